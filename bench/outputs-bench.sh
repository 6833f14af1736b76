#!/bin/sh
# Measures the large outputs of a run against their floors: NXLINKS.GEOJSON
# against NXLINKS.CSV and against cat writing the same bytes, and the two-way
# merge (VAVUZI2.ASC) against cat writing its bytes.
#
#   sh bench/outputs-bench.sh [--quick] [--runs N] [--sizes "N ..."] [--keep]
#
# Builds NORAX in Release (BUILD_DIR, default build-bench-run), makes networks
# of 1, 4 and 16 million links (default; --quick: 1 million) with an
# NXNODES.CSV placing every node of the synthetic grid, and for each, after
# one warm-up round, runs N times (default 3):
#   val       a validation run without outputs: what every run below shares
#   csv       with LINKCSV
#   geo       with LINKGEO
#   ascii     with ASCII (VAVUZI.ASC)
#   twoway    with ASCII and TWOWAY (VAVUZI.ASC, then the merge into VAVUZI2.ASC)
#   cat geo   cat NXLINKS.GEOJSON into a new file in the run folder: the floor
#   cat two   cat VAVUZI2.ASC the same way
# and prints the processor time each output adds to the validation run (csv,
# geo: over val; twoway: over ascii), the GeoJSON's over the CSV's, each
# over its cat, the MB/s of the bytes written over that time, and the peak
# resident memory of the geo and twoway runs.
set -eu
bench_name=outputs-bench
bench_usage="sh bench/outputs-bench.sh [--quick] [--runs N] [--sizes \"N ...\"] [--keep]"
bench_runs=3
sizes="1000000 4000000 16000000"
. "$(dirname "$0")/common.sh"
[ "$quick" = 1 ] && sizes=1000000

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNORAX_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target norax norax-net >/dev/null

results="$scratch/results"
: >"$results"
for links in $sizes; do
  echo "$bench_name: $links links" >&2
  rm -rf "$scratch/val" "$scratch/csv" "$scratch/geo" "$scratch/asc" "$scratch/two" "$scratch/net"
  "$build/norax-net" synth "$scratch/net" --links "$links" --seed 1 --groups 1 --values 2 >/dev/null
  # The grid's side, as norax-net synth chooses it (at most 255 nodes a side).
  side=$(awk -v n="$links" 'BEGIN { s = 2; while (s < 255 && 4 * s * (s - 1) < n) ++s; print s }')
  awk -v s="$side" 'BEGIN { print "node,x,y"
    for (r = 0; r < s; ++r) for (c = 0; c < s; ++c) printf "%d,%.6f,%.6f\r\n", r * s + c + 1, -93.5 + c * 0.00137, 45.1 - r * 0.00091 }' \
    >"$scratch/nodes.csv"
  setup_run "$scratch/val" " VALIDATE\nY\n"
  setup_run "$scratch/csv" " VALIDATE\nY\n LINKCSV\nY\n"
  setup_run "$scratch/geo" " VALIDATE\nY\n LINKGEO\nY\n"
  setup_run "$scratch/asc" " VALIDATE\nY\n ASCII\nY\n"
  setup_run "$scratch/two" " VALIDATE\nY\n ASCII\nY\n TWOWAY\nY\n"
  for run in val csv geo asc two; do cp "$scratch/nodes.csv" "$scratch/$run/NXNODES.CSV"; done
  : >"$scratch/samples"
  round=0
  while [ $round -le "$runs" ]; do
    measure val "$scratch/val" "$build/norax"
    measure csv "$scratch/csv" "$build/norax"
    measure geo "$scratch/geo" "$build/norax"
    measure asc "$scratch/asc" "$build/norax"
    measure two "$scratch/two" "$build/norax"
    measure catgeo "$scratch/geo" sh -c 'cat NXLINKS.GEOJSON >copy.GEOJSON'
    measure cattwo "$scratch/two" sh -c 'cat VAVUZI2.ASC >copy.ASC'
    geo_bytes=$(stat -c %s "$scratch/geo/NXLINKS.GEOJSON")
    csv_bytes=$(stat -c %s "$scratch/csv/NXLINKS.CSV")
    two_bytes=$(stat -c %s "$scratch/two/VAVUZI2.ASC")
    # The outputs leave the next run to compete with their write-back: drop
    # them and let the file system settle.
    rm -f "$scratch"/*/NX*.GEOJSON "$scratch"/*/NXLINKS.CSV "$scratch"/*/VAVUZI*.ASC "$scratch"/*/copy.*
    sync -f "$scratch" 2>/dev/null || sync
    if [ $round = 0 ]; then : >"$scratch/samples"; fi  # the warm-up round is not counted
    round=$((round + 1))
  done
  echo "$links $csv_bytes $geo_bytes $two_bytes $(median val 4) $(median csv 4) $(median geo 4) $(median asc 4)" \
    "$(median two 4) $(median catgeo 4) $(median cattwo 4) $(median geo 3) $(median two 3) $(median val 3)" >>"$results"
done
rm -rf "$scratch/net"

awk -v runs="$runs" '
function ratio(t, c) { return c > 0 ? sprintf("%.2f", t / c) : "-" }
function rate(bytes, t) { return t > 0 ? sprintf("%.0f", bytes / 1e6 / t) : "-" }
BEGIN {
  printf "%-9s | %7s %7s %6s %7s %6s %7s %6s | %7s %7s %6s %7s %6s\n",
    "links", "csv s", "geo s", "geo MB", "xcsv", "xcat", "MB/s", "peak", "two MB", "two s", "xcat", "MB/s", "peak"
}
{
  links = $1; csv = $6 - $5; geo = $7 - $5; two = $9 - $8
  printf "%-9d | %7.2f %7.2f %6.0f %7s %6s %7s %6.1f | %7.0f %7.2f %6s %7s %6.1f\n",
    links, csv, geo, $3 / 1e6, ratio(geo, csv), ratio(geo, $10), rate($3, geo), $12 / 1024,
    $4 / 1e6, two, ratio(two, $11), rate($4, two), $13 / 1024
}
END {
  printf "csv, geo, two: processor seconds the output adds (median of %d runs after a warm-up); xcsv:\n", runs
  printf "geo over csv; xcat: over cat writing the same bytes; peak: peak resident MB of the run\n"
}
' "$results"
awk '{ printf "a validation run alone: %.1f MB at %d links\n", $14 / 1024, $1 }' "$results"
