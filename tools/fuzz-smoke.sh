#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each on its seed corpus, one after
# another, for FUZZ_SECONDS seconds (default 20) or FUZZ_RUNS executions
# (default 2000000), whichever comes first. The targets and the largest input
# of each come from the build (fuzz/targets.txt, written from
# fuzz/CMakeLists.txt); the compiler is the one tools/fuzz-compiler.sh finds,
# installed by tools/install-deps.sh fuzz when there is none. FUZZ_TARGETS
# (names, blank-separated) runs only those. Exits non-zero on any finding; the
# input that caused it is left in build-fuzz/artifacts/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FUZZ_BUILD:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"
runs="${FUZZ_RUNS:-2000000}"

sh "$root/tools/install-deps.sh" fuzz
cxx=$(sh "$root/tools/fuzz-compiler.sh") || {
  echo "fuzz: no clang++ on this machine builds libFuzzer targets (Debian: clang and libclang-rt-dev)" >&2
  exit 1
}
echo "fuzz: compiler $cxx"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORAX_FUZZ=ON \
  -DNORAX_SANITIZE=ON -DNORAX_TESTS=OFF >/dev/null
list="$build/fuzz/targets.txt"
if [ -n "${FUZZ_TARGETS:-}" ]; then
  for target in $FUZZ_TARGETS; do
    grep -q "^$target " "$list" || { echo "fuzz: no target $target in $list" >&2; exit 1; }
  done
  targets=$FUZZ_TARGETS
else
  targets=$(cut -d' ' -f1 "$list")
fi
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $targets

mkdir -p "$build/artifacts" "$build/logs"
failed=""
for target in $targets; do
  max_len=$(grep "^$target " "$list" | cut -d' ' -f2)
  # New inputs go to a work corpus in the build folder; the seeds stay as they are.
  work="$build/corpus/$target"
  mkdir -p "$work"
  echo "fuzz: $target (${seconds}s or $runs runs, inputs up to $max_len bytes)"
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
