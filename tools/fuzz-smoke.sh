#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each on its seed corpus, one after
# another, for FUZZ_SECONDS seconds (default 20) or FUZZ_RUNS executions
# (default 2000000), whichever comes first. Exits non-zero on any finding; the
# input that caused it is left in build-fuzz/artifacts/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FUZZ_BUILD:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"
runs="${FUZZ_RUNS:-2000000}"

if ! command -v clang++ >/dev/null 2>&1 || ! ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  sudo_cmd=""
  if [ "$(id -u)" != "0" ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update
  $sudo_cmd apt-get install -y clang libclang-rt-14-dev
fi

targets="network_fuzz auxiliary_fuzz dbf_header_fuzz dbf_table_fuzz profile_fuzz control_file_fuzz labels_fuzz rates_fuzz two_way_fuzz node_map_fuzz node_coordinates_fuzz csv_records_fuzz"
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORAX_FUZZ=ON -DNORAX_SANITIZE=ON
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $targets

mkdir -p "$build/artifacts" "$build/logs"
failed=""
for target in $targets; do
  # New inputs go to a work corpus in the build folder; the seeds stay as they are.
  work="$build/corpus/$target"
  mkdir -p "$work"
  # The readers of length-framed records read 256 KiB blocks: their inputs may
  # run past a block, as their largest seeds do.
  case "$target" in
    network_fuzz | auxiliary_fuzz) max_len=1048576 ;;
    *) max_len=8192 ;;
  esac
  echo "fuzz: $target (${seconds}s or $runs runs)"
  if ! "$build/fuzz/$target" "$work" "$root/fuzz/corpus/$target" \
      -max_total_time="$seconds" -runs="$runs" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
      -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
      >"$build/logs/$target.log" 2>&1; then
    failed="$failed $target"
    tail -n 40 "$build/logs/$target.log"
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$build/logs/$target.log" || true
done

if [ -n "$failed" ]; then
  echo "fuzz: findings in:$failed" >&2
  exit 1
fi
echo "fuzz: no findings"
