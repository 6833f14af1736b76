#!/bin/sh
# Measures the reviewer's outputs on large synthetic networks: whole runs with
# and without NORAX.HTML, NXSTATS.CSV, NXLINKS.CSV and NXFIT.CSV, the page's
# size and the time headless Chromium takes to render it.
#
#   sh bench/page-bench.sh [--sizes "1000000 5000000 16000000"] [--runs N] [--keep]
#
# Builds NORAX in Release (BUILD_DIR, default build-bench-run), makes a network
# of each size with `norax-net synth` under SCRATCH (default /tmp), and for
# each, after one warm-up round, runs N times (default 3):
#   plain     a validation run without the new outputs
#   all       the same run with HTMLREPORT, STATCSV, LINKCSV and FITCSV
#   render    /usr/bin/chromium --headless --dump-dom of NORAX.HTML, with a
#             fresh profile (browser start included)
# and prints the median wall time and peak resident memory of each, their
# ratio, the page's size and number of SVG points, the size of NXLINKS.CSV and
# its rate: its size over the CPU time (user + system) the run with the new
# outputs adds to the plain run.
set -eu
bench_name=page-bench
bench_usage='sh bench/page-bench.sh [--sizes "1000000 5000000 16000000"] [--runs N] [--keep]'
bench_runs=3
sizes="1000000 5000000 16000000"
. "$(dirname "$0")/common.sh"
if [ ! -x /usr/bin/chromium ]; then
  echo "page-bench: /usr/bin/chromium is missing (sh tools/install-deps.sh test installs it)" >&2
  exit 1
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNORAX_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target norax norax-net >/dev/null

printf "%10s %9s %7s %9s %7s %6s %8s %8s %9s %9s %9s\n" links "plain s" "MB" "all s" "MB" "x" "page KB" points "render s" "links MB" "MB/s"
for links in $sizes; do
  echo "page-bench: $links links" >&2
  rm -rf "$scratch/plain" "$scratch/all" "$scratch/net"
  "$build/norax-net" synth "$scratch/net" --links "$links" --seed 1 >/dev/null
  setup_run "$scratch/plain" " VALIDATE\nY\n"
  setup_run "$scratch/all" " VALIDATE\nY\n HTMLREPORT\nY\n STATCSV\nY\n LINKCSV\nY\n FITCSV\nY\n"
  : >"$scratch/samples"
  round=0
  while [ $round -le "$runs" ]; do
    measure plain "$scratch/plain" "$build/norax"
    measure all "$scratch/all" "$build/norax"
    rm -rf "$scratch/profile"
    measure render "$scratch" /usr/bin/chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
      --disable-background-networking --disable-component-update --disable-sync \
      --user-data-dir="$scratch/profile" --dump-dom "file://$scratch/all/NORAX.HTML"
    [ $round = 0 ] && : >"$scratch/samples"  # the warm-up round is not counted
    round=$((round + 1))
  done
  page=$(wc -c <"$scratch/all/NORAX.HTML")
  points=$(grep -o "<circle" "$scratch/all/NORAX.HTML" | wc -l)
  csv=$(wc -c <"$scratch/all/NXLINKS.CSV")
  awk -v links="$links" -v pw="$(median plain 2)" -v pm="$(median plain 3)" -v aw="$(median all 2)" \
      -v am="$(median all 3)" -v rw="$(median render 2)" -v page="$page" -v points="$points" -v csv="$csv" \
      -v pc="$(median plain 4)" -v ac="$(median all 4)" 'BEGIN {
    extra = ac - pc; if (extra <= 0) extra = 0.001
    printf "%10d %9.3f %7.1f %9.3f %7.1f %6.1f %8.0f %8d %9.2f %9.0f %9.0f\n", links, pw / 1e6, pm / 1024,
      aw / 1e6, am / 1024, aw / pw, page / 1024, points, rw / 1e6, csv / 1e6, csv / 1e6 / extra }'
done
