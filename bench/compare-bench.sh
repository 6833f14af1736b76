#!/bin/sh
# Measures norax-compare joining two runs of large synthetic networks against
# the cost of reading the two NXLINKS.CSV files.
#
#   sh bench/compare-bench.sh [--quick] [--runs N] [--sizes "N ..."] [--keep]
#
# Builds NORAX, norax-net and norax-compare in Release (BUILD_DIR, default
# build-bench-run). For 1 and 16 million links (--quick: 1 million only) it
# makes two networks with the same links and different volumes and times
# (norax-net synth, seeds 1 and 2), runs NORAX on each with STATCSV and
# LINKCSV under SCRATCH (default /tmp), and then, after one warm-up round,
# N times (default 5; 3 with --quick):
#   cat       both NXLINKS.CSV to /dev/null: the bytes from the file cache
#   read      both files through the comparison's CSV reader, every field the
#             join uses parsed (norax-compare-read)
#   compare   norax-compare of the two runs (COMPARE-LINKS.CSV, COMPARE.CSV,
#             COMPARE.HTML)
# and prints the median wall time, the ratio of compare to cat and to read,
# the peak resident memory and the memory per link. The synthetic networks
# are not in ascending A and B order (each street's two directions follow
# each other, and beyond 260 000 links the grid repeats), but the two runs
# hold the same links in the same order, so the join reads them side by
# side. Two more cases: both files sorted by A and B first (compare-sorted,
# the merge), and the second run's rows reversed (compare-held: joined through
# the index of both runs' keys). The files are deleted at the end unless --keep.
set -eu
bench_name=compare-bench
bench_usage="sh bench/compare-bench.sh [--quick] [--runs N] [--sizes \"N ...\"] [--keep]"
sizes="1000000 16000000"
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

# sorted_copy FROM TO: the run folder with NXLINKS.CSV in ascending A and B.
sorted_copy() {
  mkdir -p "$2"
  cp "$1/NXSTATS.CSV" "$2/"
  head -n 1 "$1/NXLINKS.CSV" >"$2/NXLINKS.CSV"
  tail -n +2 "$1/NXLINKS.CSV" | LC_ALL=C sort -t, -k1,1n -k2,2n -s -S 25% >>"$2/NXLINKS.CSV"
}

# reversed_copy FROM TO: the run folder with the rows of NXLINKS.CSV reversed.
reversed_copy() {
  mkdir -p "$2"
  cp "$1/NXSTATS.CSV" "$2/"
  head -n 1 "$1/NXLINKS.CSV" >"$2/NXLINKS.CSV"
  tail -n +2 "$1/NXLINKS.CSV" | tac >>"$2/NXLINKS.CSV"
}

[ "$quick" = 1 ] && sizes=1000000

printf '| links | NXLINKS MB (both) | cat s | read s | compare s | x cat | x read | MB | compare-sorted s | x read | MB | compare-held s | x read | MB | bytes/link |\n'
printf '|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
for links in $sizes; do
  base="$scratch/base-$links" alt="$scratch/alt-$links"
  make_run "$base" 1 "$links"
  make_run "$alt" 2 "$links"
  sorted_copy "$base" "$scratch/sbase-$links"
  sorted_copy "$alt" "$scratch/salt-$links"
  reversed_copy "$alt" "$scratch/ralt-$links"
  out="$scratch/out-$links"
  mkdir -p "$out"
  : >"$scratch/samples"
  round=0
  while [ $round -le "$runs" ]; do
    measure cat "$scratch" sh -c "cat '$base/NXLINKS.CSV' '$alt/NXLINKS.CSV' >/dev/null"
    measure read "$scratch" "$build/norax-compare-read" "$base/NXLINKS.CSV" "$alt/NXLINKS.CSV"
    measure compare "$scratch" "$build/norax-compare" "$base" "$alt" --out "$out"
    measure sorted "$scratch" "$build/norax-compare" "$scratch/sbase-$links" "$scratch/salt-$links" --out "$out"
    measure held "$scratch" "$build/norax-compare" "$base" "$scratch/ralt-$links" --out "$out"
    if [ $round = 0 ]; then : >"$scratch/samples"; fi  # the warm-up round
    round=$((round + 1))
  done
  mb=$(( ($(stat -c %s "$base/NXLINKS.CSV") + $(stat -c %s "$alt/NXLINKS.CSV")) / 1000000 ))
  awk -v links="$links" -v mb="$mb" -v cat_us="$(median cat 2)" -v read_us="$(median read 2)" \
      -v cmp_us="$(median compare 2)" -v cmp_kb="$(median compare 3)" \
      -v srt_us="$(median sorted 2)" -v srt_kb="$(median sorted 3)" \
      -v held_us="$(median held 2)" -v held_kb="$(median held 3)" 'BEGIN {
    printf "| %d | %d | %.3f | %.3f | %.3f | %.1f | %.2f | %.0f | %.3f | %.2f | %.0f | %.3f | %.2f | %.0f | %.0f |\n",
      links, mb, cat_us / 1e6, read_us / 1e6, cmp_us / 1e6, cmp_us / cat_us, cmp_us / read_us, cmp_kb / 1024,
      srt_us / 1e6, srt_us / read_us, srt_kb / 1024, held_us / 1e6, held_us / read_us, held_kb / 1024,
      held_kb * 1024 / links }'
  awk -v links="$links" -v read_s="$(median read 4)" -v cmp_s="$(median compare 4)" \
      -v srt_s="$(median sorted 4)" -v held_s="$(median held 4)" 'BEGIN {
    printf "|   processor s (%d links) | read %.2f | compare %.2f (x %.2f) | sorted %.2f (x %.2f) | held %.2f (x %.2f) |\n",
      links, read_s, cmp_s, cmp_s / read_s, srt_s, srt_s / read_s, held_s, held_s / read_s }'
  rm -rf "$base" "$alt" "$scratch/sbase-$links" "$scratch/salt-$links" "$scratch/ralt-$links" "$out"
done
