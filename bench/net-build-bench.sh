#!/bin/sh
# Measures norax-net build on large link tables: time, peak resident memory
# and memory per link.
#
#   sh bench/net-build-bench.sh [--quick] [--runs N] [--sizes "N ..."] [--keep]
#
# Builds norax-net in Release (BUILD_DIR, default build-bench-run). For 1 and
# 4 million rows (--quick: 1 million only) it writes a link table of random
# links between 60 000 node numbers (a count, a volume and the usual columns,
# about 43 bytes a row) under SCRATCH (default /tmp), builds it N times
# (default 5; 3 with --quick) after one warm-up, and prints the median wall
# time, the peak resident memory and the bytes of peak memory per link. Then
# once under `ulimit -v 300000`: the build ends normally, or with one line on
# standard error and status 2 (exhausted memory named with its stage and
# file), never with an abort.
set -eu
bench_name=net-build-bench
bench_usage="sh bench/net-build-bench.sh [--quick] [--runs N] [--sizes \"N ...\"] [--keep]"
sizes="1000000 4000000"
. "$(dirname "$0")/common.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNORAX_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target norax-net >/dev/null

[ "$quick" = 1 ] && sizes=1000000

for size in $sizes; do
  dir="$scratch/build-$size"
  mkdir -p "$dir"
  awk -v n="$size" 'BEGIN {
    srand(1)
    print "link_id,from_node_id,to_node_id,facility_type,lanes,length,free_speed,capacity,area_type,volume_g1_v1"
    for (i = 1; i <= n; ++i) {
      a = int(rand() * 60000) + 1; b = int(rand() * 60000) + 1; if (a == b) b = a % 60000 + 1
      printf "%d,%d,%d,3,2,0.%d,35,1800,1,%d\n", i, a, b, int(rand() * 90) + 10, int(rand() * 20000)
    }
  }' >"$dir/links.csv"
  measure warm-up "$dir" "$build/norax-net" build links.csv NET.XXX
  i=0
  while [ $i -lt "$runs" ]; do
    measure "build-$size" "$dir" "$build/norax-net" build links.csv NET.XXX
    i=$((i + 1))
  done
  peak=$(median "build-$size" 3)
  echo "build $size rows: $(( $(median "build-$size" 2) / 1000 )) ms, peak $peak kB," \
    "$(awk -v p="$peak" -v n="$size" 'BEGIN { printf "%.0f", p * 1024 / n }') bytes per link"
  status=0
  (cd "$dir" && ulimit -v 300000 && exec "$build/norax-net" build links.csv LIMITED.XXX) >/dev/null 2>"$scratch/limited" ||
    status=$?
  echo "build $size rows under ulimit -v 300000: status $status, $(wc -l <"$scratch/limited") line(s) on standard error" \
    "$(head -c 200 "$scratch/limited")"
  rm -f "$dir/links.csv" "$dir/NET.XXX" "$dir/LIMITED.XXX"
done
