#!/bin/sh
# Installs what building and testing NORAX needs and is missing: a C++
# compiler, CMake, GoogleTest, Google Benchmark, Chromium, which the tests of
# the HTML page render it with, zlib, which they read its screenshots with,
# gdal-bin, whose ogrinfo the test of NXLINKS.GEOJSON opens it with, time,
# which the benchmark script uses, and PROJ (libproj-dev, with pkg-config to
# find it), with which norax-net reprojects node coordinates (Debian packages).
set -eu
missing=""
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v make >/dev/null 2>&1 || missing="$missing make"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
[ -f /usr/include/benchmark/benchmark.h ] || missing="$missing libbenchmark-dev"
[ -f /usr/include/zlib.h ] || missing="$missing zlib1g-dev"
[ -x /usr/bin/chromium ] || missing="$missing chromium"
command -v ogrinfo >/dev/null 2>&1 || missing="$missing gdal-bin"
[ -x /usr/bin/time ] || missing="$missing time"
[ -f /usr/include/proj.h ] || missing="$missing libproj-dev"
command -v pkg-config >/dev/null 2>&1 || missing="$missing pkg-config"
if [ -n "$missing" ]; then
  echo "installing:$missing"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing
fi
