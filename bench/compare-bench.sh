#!/bin/sh
# Measures norax-compare joining two runs of large synthetic networks against
# the cost of reading the two NXLINKS.CSV files, in every order the join meets.
#
#   sh bench/compare-bench.sh [--quick] [--runs N] [--sizes "N ..."] [--keep]
#
# Builds NORAX, norax-net and norax-compare in Release (BUILD_DIR, default
# build-bench-run). For 1, 4 and 16 million links (--quick: 1 million only)
# it makes two networks with the same links and different volumes and times
# (norax-net synth, seeds 1 and 2), runs NORAX on each with STATCSV and
# LINKCSV under SCRATCH (default /tmp), makes the other orders from copies of
# their NXLINKS.CSV, and then, after one warm-up round, N times (default 3;
# 3 with --quick), each case once a round (interleaved):
#   cat        both NXLINKS.CSV to /dev/null: the bytes from the file cache
#   read       both files through the comparison's CSV reader, every field
#              the join uses parsed (norax-compare-read): the floor
#   same       the runs as NORAX writes them: the same links in the same
#              order, read side by side
#   sorted     both files sorted by A and B: merged
#   shuffled   the second run's rows in a scattered order   } joined through
#   reversed   the second run's rows reversed               } sorted runs on
#   appended   the second run with 1 % more links at its end} disk
#   base-only  the base run with 1 % more links at its end  }
# It prints, for each case, the median wall time and its ratio to read, the
# median processor time (user and system) and its ratio to read's, the median
# peak resident memory and that memory per link. The synthetic networks are
# not in ascending A and B order (each street's two directions follow each
# other, and beyond 260 000 links the grid repeats). The files are deleted at
# the end unless --keep.
set -eu
bench_name=compare-bench
bench_usage="sh bench/compare-bench.sh [--quick] [--runs N] [--sizes \"N ...\"] [--keep]"
sizes="1000000 4000000 16000000"
bench_runs=3
. "$(dirname "$0")/common.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNORAX_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target norax norax-net norax-compare norax-compare-read >/dev/null

# make_run DIR SEED LINKS: a synthetic network and NORAX's CSV outputs for it.
make_run() {
  synth_run_files "$1" ' VALIDATE\nY\n STATCSV\nY\n LINKCSV\nY\n'
  "$build/norax-net" synth "$1/VAVUZI.XXX" --links "$3" --seed "$2" >/dev/null
  (cd "$1" && "$build/norax" >/dev/null)
  rm "$1/VAVUZI.XXX"
}

# copy_with FROM TO FILTER: the run folder, its NXLINKS.CSV rows through FILTER.
copy_with() {
  mkdir -p "$2"
  cp "$1/NXSTATS.CSV" "$2/"
  head -n 1 "$1/NXLINKS.CSV" >"$2/NXLINKS.CSV"
  tail -n +2 "$1/NXLINKS.CSV" | sh -c "$3" >>"$2/NXLINKS.CSV"
}

# The rows in a scattered order, the same in every run of the script: row i
# goes to place i * 7919 modulo a prime above 16 million.
shuffle="awk '{ print (NR * 7919) % 16777259 \",\" \$0 }' | LC_ALL=C sort -t, -k1,1n -s -S 25% | cut -d, -f2-"

[ "$quick" = 1 ] && sizes=1000000
cases="same sorted shuffled reversed appended base-only"

printf '| links | NXLINKS MB (both) | case | s | x read | cpu s | cpu x read | MB | bytes/link |\n'
printf '|---:|---:|:---|---:|---:|---:|---:|---:|---:|\n'
for links in $sizes; do
  base="$scratch/base-$links" alt="$scratch/alt-$links"
  make_run "$base" 1 "$links"
  make_run "$alt" 2 "$links"
  extra=$((links / 100))
  copy_with "$base" "$scratch/sorted-base" "LC_ALL=C sort -t, -k1,1n -k2,2n -s -S 25%"
  copy_with "$alt" "$scratch/sorted-alt" "LC_ALL=C sort -t, -k1,1n -k2,2n -s -S 25%"
  copy_with "$alt" "$scratch/shuffled-alt" "$shuffle"
  copy_with "$alt" "$scratch/reversed-alt" "tac"
  # 1 % more links: the first rows again with A beyond every node of the network.
  more="awk -F, -v OFS=, -v n=$extra '{ print } NR <= n { extra[NR] = \$0 } END {
    for (i = 1; i <= n; ++i) { \$0 = extra[i]; \$1 = \$1 + 1000000000; print } }'"
  copy_with "$alt" "$scratch/appended-alt" "$more"
  copy_with "$base" "$scratch/base-only-base" "$more"
  out="$scratch/out"
  mkdir -p "$out"
  : >"$scratch/samples"
  round=0
  while [ $round -le "$runs" ]; do
    measure cat "$scratch" sh -c "cat '$base/NXLINKS.CSV' '$alt/NXLINKS.CSV' >/dev/null"
    measure read "$scratch" "$build/norax-compare-read" "$base/NXLINKS.CSV" "$alt/NXLINKS.CSV"
    for c in $cases; do
      first=$base second=$alt
      case $c in
        sorted) first=$scratch/sorted-base second=$scratch/sorted-alt ;;
        base-only) first=$scratch/base-only-base ;;
        same) ;;
        *) second=$scratch/$c-alt ;;
      esac
      measure "$c" "$scratch" "$build/norax-compare" "$first" "$second" --out "$out"
    done
    if [ $round = 0 ]; then : >"$scratch/samples"; fi  # the warm-up round
    round=$((round + 1))
  done
  mb=$(( ($(stat -c %s "$base/NXLINKS.CSV") + $(stat -c %s "$alt/NXLINKS.CSV")) / 1000000 ))
  for c in cat read $cases; do
    awk -v links="$links" -v mb="$mb" -v c="$c" -v us="$(median "$c" 2)" -v kb="$(median "$c" 3)" \
        -v cpu="$(median "$c" 4)" -v read_us="$(median read 2)" -v read_cpu="$(median read 4)" 'BEGIN {
      printf "| %d | %d | %s | %.3f | %.2f | %.2f | %.2f | %.1f | %.1f |\n", links, mb, c, us / 1e6, us / read_us,
        cpu, (read_cpu > 0 ? cpu / read_cpu : 0), kb / 1024, kb * 1024 / links }'
  done
  rm -rf "$base" "$alt" "$scratch"/sorted-* "$scratch"/*-alt "$scratch/base-only-base" "$out"
done
