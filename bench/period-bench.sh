#!/bin/sh
# What the counts by period and class cost at 4 million links of 3 groups x 2
# value columns, with one count per link in NXCOUNTS.CSV, for a network in A-B
# order and the same network shuffled:
#   the link pass alone   norax_bench's PeriodPass cases (with and without the
#                         counts), repetitions interleaved at random
#   reading NXCOUNTS.CSV  norax_bench's PeriodCountsRead
#   the whole run         a validation run with the fit table (FITCSV), with
#                         and without NXCOUNTS.CSV and NXPERIODMAP.CSV beside
#                         the network, the four runs of a round one after the
#                         other, N rounds (default 5)
# and prints the median processor time (user and system, steadier than wall
# time on a shared machine) of each and the ratio with counts to without.
# The networks and count files are those norax_bench makes under /tmp
# (norax-period-bench-4000000 and -s), made by its first run.
#
#   sh bench/period-bench.sh [--runs N] [--keep]
set -eu
bench_name=period-bench
bench_usage="sh bench/period-bench.sh [--runs N] [--keep]"
. "$(dirname "$0")/common.sh"
build=${BUILD_DIR:-$root/build}

cmake --build "$build" -j2 --target norax norax_bench >/dev/null
"$build/norax_bench" --benchmark_filter='PeriodPass|PeriodCountsRead' --benchmark_repetitions="$runs" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/_median/ { name = $1; sub(/\/4000000_median/, "", name); cpu[name] = $4; print "pass-bench " name " " $4 " ms" }
       END {
         printf "pass alone, A-B order: x %.2f\n", cpu["BM_PeriodPassWithCounts"] / cpu["BM_PeriodPassWithout"]
         printf "pass alone, shuffled:  x %.2f\n", cpu["BM_PeriodPassShuffledWithCounts"] / cpu["BM_PeriodPassShuffledWithout"]
       }'

for order in ab shuffled; do
  net=/tmp/norax-period-bench-4000000
  [ "$order" = shuffled ] && net=$net-s
  for counts in with without; do
    dir="$scratch/$order-$counts"
    synth_run_files "$dir" " VALIDATE\nY\n FITCSV\nY\n"
    # The types of these networks are those of the default grid.
    rm "$dir/NXLABELS.SYN"
    ln -sf "$net/VAVUZI.XXX" "$dir/VAVUZI.XXX"
    if [ "$counts" = with ]; then
      ln -sf "$net/NXCOUNTS.CSV" "$dir/NXCOUNTS.CSV"
      ln -sf "$net/NXPERIODMAP.CSV" "$dir/NXPERIODMAP.CSV"
    fi
  done
done
: >"$scratch/samples"
round=0
while [ $round -le "$runs" ]; do
  for run in ab-without ab-with shuffled-without shuffled-with; do
    rm -f "$scratch/$run/NORAX.OUT" "$scratch/$run/NXFIT.CSV"
    measure "$run" "$scratch/$run" "$build/norax"
  done
  # The first round warms the page cache and is not counted.
  [ $round = 0 ] && : >"$scratch/samples"
  round=$((round + 1))
done
for run in ab-without ab-with shuffled-without shuffled-with; do
  echo "whole run $run: $(median "$run" 4) s of processor time, $(median "$run" 3) KB at the peak"
done
awk -v a="$(median ab-with 4)" -v b="$(median ab-without 4)" -v c="$(median shuffled-with 4)" \
  -v d="$(median shuffled-without 4)" \
  'BEGIN { printf "whole run, A-B order: x %.2f\nwhole run, shuffled:  x %.2f\n", a / b, c / d }'
