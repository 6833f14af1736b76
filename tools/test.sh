#!/bin/sh
# Builds NORAX and runs every test, two at a time. With NORAX_SANITIZE=1 the build uses
# AddressSanitizer and UndefinedBehaviorSanitizer, in its own build folder.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/tools/install-deps.sh" test
if [ "${NORAX_SANITIZE:-0}" = "1" ]; then
  build="$root/build-sanitize"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DNORAX_SANITIZE=ON -DNORAX_BENCH=ON -DNORAX_TESTS=ON
else
  build="$root/build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DNORAX_BENCH=ON -DNORAX_TESTS=ON
fi
cmake --build "$build" -j2
cd "$build"
ctest -j2 --output-on-failure
