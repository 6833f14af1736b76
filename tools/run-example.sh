#!/bin/sh
# Installs what is missing, builds NORAX, and runs it on the bundled example:
# the loaded network is built from examples/basic/links.csv by norax-net, and
# the run's files land in build/example-run/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j2
run="$root/build/example-run"
rm -rf "$run"
mkdir -p "$run"
for f in "$root"/examples/basic/*; do case "$(basename "$f")" in links.csv|network-options) ;; *) cp "$f" "$run"/ ;; esac; done
"$root/build/norax-net" build "$root/examples/basic/links.csv" "$run/VAVUZI.XXX" $(cat "$root/examples/basic/network-options")
cd "$run"
"$root/build/norax"
echo "report: $run/NORAX.OUT"
