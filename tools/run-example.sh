#!/bin/sh
# Installs what is missing, builds NORAX, and runs it on every bundled example
# in examples/. For each example the binary inputs are made by norax-net from
# text: the loaded network from links.csv (with the options in
# network-options), the auxiliary file from aux.csv when there is one. Each
# run's files, NORAX.OUT among them, land in build/examples/<example>/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j2
for example in "$root"/examples/*/; do
  name=$(basename "$example")
  run="$root/build/examples/$name"
  rm -rf "$run"
  mkdir -p "$run"
  for f in "$example"*; do
    case "$(basename "$f")" in
      links.csv | network-options | aux.csv | table.csv | table-options) ;;
      *) cp "$f" "$run"/ ;;
    esac
  done
  # The extension of the binary files comes from VELMAR.CTL, as the program
  # itself takes it.
  ext=XXX
  if [ -f "$run/VELMAR.CTL" ]; then
    ext=$(awk 'found { print substr($0, 1, 3); exit } substr($0, 2, 5) == "FILEO" { found = 1 }' "$run/VELMAR.CTL")
  fi
  # shellcheck disable=SC2046
  "$root/build/norax-net" build "$example/links.csv" "$run/VAVUZI.$ext" $(cat "$example/network-options")
  if [ -f "$example/aux.csv" ]; then
    "$root/build/norax-net" aux "$example/aux.csv" "$run/ZARNAUX.$ext"
  fi
  if [ -f "$example/table.csv" ]; then
    # shellcheck disable=SC2046
    "$root/build/norax-net" dbf "$example/table.csv" "$run/$(cat "$example/table-options")"
  fi
  echo "== example $name"
  (cd "$run" && "$root/build/norax")
  echo "report: $run/NORAX.OUT"
done
