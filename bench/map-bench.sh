#!/bin/sh
# Measures the map of NORAX.HTML on large synthetic networks: the size of the
# page and the time headless Chromium takes to render it, and the peak memory
# of the run with and without the map.
#
#   sh bench/map-bench.sh [--links "N ..."] [--periods G] [--keep]
#
# With --periods G the networks have G groups and the run folder an
# NXPERIODMAP.CSV of G periods and a whole day, so the map carries the
# colourings of G + 1 periods besides the whole day's.
#
# Builds NORAX in Release (BUILD_DIR, default build-bench-run), makes networks
# of 1 and 5 million links (default) with norax-net synth, and gives each an
# NXNODES.CSV that places the synthetic grid's nodes 500 feet apart. For each
# it runs a validation and an analysis run with HTMLREPORT, and prints:
#   page MB     size of NORAX.HTML
#   render s    wall time of a Chromium screenshot of the page, less that of an
#               empty page (the browser's own start)
#   peak MB     peak resident memory of the run with the map, and without
#               NXNODES.CSV (no map)
# The networks are deleted at the end unless --keep is given (under SCRATCH,
# default /tmp).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench-run}
scratch_root=${SCRATCH:-/tmp}
sizes="1000000 5000000"
keep=0
periods=0
while [ $# -gt 0 ]; do
  case "$1" in
    --links) sizes=$2; shift ;;
    --periods) periods=$2; shift ;;
    --keep) keep=1 ;;
    *) echo "usage: sh bench/map-bench.sh [--links \"N ...\"] [--periods G] [--keep]" >&2; exit 2 ;;
  esac
  shift
done
for tool in /usr/bin/time /usr/bin/chromium; do
  if [ ! -x $tool ]; then
    echo "map-bench: $tool is missing (sh tools/install-deps.sh test)" >&2
    exit 1
  fi
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target norax norax-net >/dev/null

scratch=$(mktemp -d "$scratch_root/norax-map-bench.XXXXXX")
cleanup() { [ "$keep" = 1 ] || rm -rf "$scratch"; }
trap cleanup EXIT INT TERM

now_ns() { date +%s%N; }

# shot PAGE: seconds a Chromium screenshot of PAGE takes.
shot() {
  rm -rf "$scratch/profile"
  start=$(now_ns)
  timeout 300 /usr/bin/chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$scratch/profile" --hide-scrollbars --window-size=1200,2000 \
    --screenshot="$scratch/shot.png" "file://$1" >/dev/null 2>&1
  stop=$(now_ns)
  echo $(( (stop - start) / 1000000 ))
}

# peak DIR: peak resident memory (KB) of a run of NORAX in DIR.
peak() {
  (cd "$1" && /usr/bin/time -f %M -o "$scratch/mem" "$build/norax" >/dev/null)
  tail -n 1 "$scratch/mem"
}

echo "<!DOCTYPE html><html><body></body></html>" >"$scratch/empty.html"
printf "%8s %-10s %8s %9s %12s %14s\n" links run "page MB" "render s" "peak MB" "peak MB no map"
for links in $sizes; do
  rm -rf "$scratch/run"
  mkdir -p "$scratch/run"
  run=$scratch/run
  if [ "$periods" -gt 0 ]; then
    "$build/norax-net" synth "$run/VAVUZI.XXX" --links "$links" --seed 1 --groups "$periods" >/dev/null
    awk -v g="$periods" 'BEGIN { printf "period,group,hours\r\n"; for (i = 1; i <= g; ++i) printf "P%d,%d,\r\n", i, i
      printf "Daily,,\r\n" }' >"$run/NXPERIODMAP.CSV"
  else
    "$build/norax-net" synth "$run/VAVUZI.XXX" --links "$links" --seed 1 >/dev/null
  fi
  # The grid's side, as norax-net synth chooses it: the smallest that holds
  # the links, at most 255.
  side=$(awk -v n="$links" 'BEGIN { s = 2; while (s < 255 && 4 * s * (s - 1) < n) ++s; print s }')
  awk -v s="$side" 'BEGIN { print "node,x,y"
    for (r = 0; r < s; ++r) for (c = 0; c < s; ++c) print r * s + c + 1 "," c * 500 "," (-r * 500) }' \
    >"$run/nodes.csv"
  awk 'BEGIN { for (i = 0; i < 75; ++i) print "" }' >"$run/NXRATES.SYN"
  # Labels for every facility and area type of the synthetic networks.
  cp "$root/bench/synth-labels.SYN" "$run/NXLABELS.SYN"
  for kind in VALIDATE ANALYSIS; do
    printf " %s\nY\n HTMLREPORT\nY\n" $kind >"$run/PROFILE.MAS"
    rm -f "$run/NXNODES.CSV"
    bare=$(peak "$run")
    cp "$run/nodes.csv" "$run/NXNODES.CSV"
    with=$(peak "$run")
    empty_ms=$(shot "$scratch/empty.html")
    page_ms=$(shot "$run/NORAX.HTML")
    bytes=$(stat -c %s "$run/NORAX.HTML")
    awk -v l="$links" -v k="$kind" -v b="$bytes" -v p="$page_ms" -v e="$empty_ms" -v w="$with" -v n="$bare" \
      'BEGIN { printf "%8d %-10s %8.2f %9.2f %12.1f %14.1f\n", l, tolower(k), b / 1e6, (p - e) / 1000, w / 1024, n / 1024 }'
  done
done
