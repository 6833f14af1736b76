#!/bin/sh
# Measures whole runs of NORAX over large synthetic networks against the cost
# of reading the network file.
#
#   sh bench/run-bench.sh [--quick] [--runs N] [--keep]
#
# Builds NORAX in Release (BUILD_DIR, default build-bench-run) with the
# micro-benchmarks, makes networks of 1, 4 and 16 million links (G = 1, V = 1)
# and of 4 million links with G = 3, V = 4 under SCRATCH (default /tmp), and
# for each, after one warm-up round, runs N times (default 5; 3 with --quick):
#   cat         the network file to /dev/null: the floor, reading the bytes
#   validate    a validation run without exports
#   analysis    an analysis run
#   exports     a validation run with ASCII and TWOWAY (VAVUZI.ASC, VAVUZI2.ASC)
# and prints the median wall time, links per second, the ratio to cat and the
# peak resident memory of each. "export MB/s" is the size of VAVUZI.ASC and
# VAVUZI2.ASC over the extra time of the exports run beyond the validation
# run; "ns/link" is that extra time per link (flat when the merge is linear).
# --quick: the 1 million link network only. The networks are deleted at the
# end unless --keep is given.
set -eu
bench_name=run-bench
bench_usage="sh bench/run-bench.sh [--quick] [--runs N] [--keep]"
. "$(dirname "$0")/common.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNORAX_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target norax norax-net >/dev/null
synth="$build/norax-net synth"

if [ "$quick" = 1 ]; then
  cases="1000000:1:1"
else
  cases="1000000:1:1 4000000:1:1 16000000:1:1 4000000:3:4"
fi

results="$scratch/results"
: >"$results"
for case in $cases; do
  links=${case%%:*}
  rest=${case#*:}
  groups=${rest%%:*}
  values=${rest#*:}
  echo "run-bench: $links links, G=$groups V=$values" >&2
  rm -rf "$scratch/val" "$scratch/ana" "$scratch/exp" "$scratch/net"
  $synth "$scratch/net" --links "$links" --seed 1 --groups "$groups" --values "$values" >/dev/null
  setup_run "$scratch/val" " VALIDATE\nY\n"
  setup_run "$scratch/ana" " ANALYSIS\nY\n"
  setup_run "$scratch/exp" " VALIDATE\nY\n ASCII\nY\n TWOWAY\nY\n"
  : >"$scratch/samples"
  round=0
  while [ $round -le "$runs" ]; do
    measure cat "$scratch" cat "$scratch/net"
    measure val "$scratch/val" "$build/norax"
    measure ana "$scratch/ana" "$build/norax"
    measure exp "$scratch/exp" "$build/norax"
    # The exports leave the next run to compete with their write-back: measure
    # their size, drop them and let the file system settle.
    export_bytes=$(( $(stat -c %s "$scratch/exp/VAVUZI.ASC") + $(stat -c %s "$scratch/exp/VAVUZI2.ASC") ))
    rm -f "$scratch/exp/VAVUZI.ASC" "$scratch/exp/VAVUZI2.ASC"
    sync -f "$scratch" 2>/dev/null || sync
    if [ $round = 0 ]; then : >"$scratch/samples"; fi  # the warm-up round is not counted
    round=$((round + 1))
  done
  size=$(stat -c %s "$scratch/net")
  echo "$links $groups $values $size $export_bytes $(median cat 2) $(median cat 3) $(median val 2) $(median val 3)" \
    "$(median ana 2) $(median ana 3) $(median exp 2) $(median exp 3)" >>"$results"
done
rm -rf "$scratch/net"

awk -v runs="$runs" '
function ratio(t, c) { return c > 0 ? sprintf("%.1f", t / c) : "-" }
function rate(a, b) { return b > 0 ? sprintf("%.0f", a / b) : "-" }
BEGIN {
  printf "%-9s %-5s %8s %7s | %7s %6s %5s %6s | %7s %5s %6s | %7s %5s %6s %8s %7s\n",
    "links", "G/V", "file MB", "cat s", "val s", "Mlk/s", "xcat", "MB", "ana s", "xcat", "MB",
    "exp s", "xcat", "MB", "exp MB/s", "ns/link"
}
{
  links = $1; size = $4; exbytes = $5
  cat = $6 / 1e6; val = $8 / 1e6; ana = $10 / 1e6; ext = $12 / 1e6
  extra = ext - val
  printf "%-9d %-5s %8.0f %7.3f | %7.3f %6.1f %5s %6.1f | %7.3f %5s %6.1f | %7.3f %5s %6.1f %8s %7s\n",
    links, $2 "/" $3, size / 1e6, cat, val, links / val / 1e6, ratio(val, cat), $9 / 1024,
    ana, ratio(ana, cat), $11 / 1024, ext, ratio(ext, cat), $13 / 1024,
    rate(exbytes / 1e6, extra), rate(extra * 1e9, links)
}
END { printf "median of %d runs after a warm-up; MB = peak resident memory\n", runs }
' "$results"
