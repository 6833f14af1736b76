#!/bin/sh
# Installs what is missing (Debian packages), for one of three jobs:
#   sh tools/install-deps.sh build   what building the three programs needs: a
#                                    C++ compiler, CMake, make, and PROJ
#                                    (libproj-dev, with pkg-config to find it),
#                                    with which norax-net reprojects node
#                                    coordinates (the default)
#   sh tools/install-deps.sh test    that, and what the tests and benchmarks
#                                    need: GoogleTest, Google Benchmark, zlib
#                                    (the browser tests read Chromium's
#                                    screenshots with it), Chromium (renders
#                                    the HTML pages), gdal-bin (its ogrinfo
#                                    opens NXLINKS.GEOJSON), dpkg-dev (checks
#                                    the Debian package) and time (the
#                                    benchmark scripts)
#   sh tools/install-deps.sh fuzz    that of build, and a clang that builds
#                                    libFuzzer targets (clang and
#                                    libclang-rt-dev, the compiler and runtime
#                                    of Debian's default version), unless
#                                    tools/fuzz-compiler.sh finds one already
set -eu
job=${1:-build}
case "$job" in
  build | test | fuzz) ;;
  *) echo "usage: sh tools/install-deps.sh [build | test | fuzz]" >&2; exit 2 ;;
esac
missing=""
if [ "$job" = fuzz ] && ! sh "$(dirname "$0")/fuzz-compiler.sh" >/dev/null; then
  missing="$missing clang libclang-rt-dev"
fi
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v make >/dev/null 2>&1 || missing="$missing make"
[ -f /usr/include/proj.h ] || missing="$missing libproj-dev"
command -v pkg-config >/dev/null 2>&1 || missing="$missing pkg-config"
if [ "$job" = test ]; then
  [ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
  [ -f /usr/include/benchmark/benchmark.h ] || missing="$missing libbenchmark-dev"
  [ -f /usr/include/zlib.h ] || missing="$missing zlib1g-dev"
  [ -x /usr/bin/chromium ] || missing="$missing chromium"
  command -v ogrinfo >/dev/null 2>&1 || missing="$missing gdal-bin"
  command -v dpkg-shlibdeps >/dev/null 2>&1 || missing="$missing dpkg-dev"
  [ -x /usr/bin/time ] || missing="$missing time"
fi
if [ -n "$missing" ]; then
  echo "installing:$missing"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  # The programs' build takes nothing beyond the packages named; the tests take
  # what Chromium recommends as well (its fonts among them).
  recommends=""
  [ "$job" = test ] || recommends="--no-install-recommends"
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $recommends $missing
fi
