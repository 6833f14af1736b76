#!/bin/sh
# Installs what building needs and is missing (a compiler, CMake, make, PROJ:
# nothing the tests need), builds the three programs norax, norax-net and
# norax-compare (not the test suite), and runs NORAX on every bundled example
# in examples/. For each example the binary inputs are made by norax-net from
# text: the loaded network from links.csv with the header settings in
# network-options (with counts.csv and volumes.csv where an example has
# them), or from the GMNS tables link.csv, counts.csv, link_performance.csv
# and node.csv with the build options in network-options; the auxiliary
# file from aux.csv and the dBASE table from table.csv (named in
# table-options) when there are such files. Each run's
# files, NORAX.OUT among them, land in build/examples/<example>/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
sh "$root/tools/install-deps.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DNORAX_TESTS=OFF
cmake --build "$root/build" -j2 --target norax norax-net norax-compare
net="$root/build/norax-net"
for example in "$root"/examples/*/; do
  name=$(basename "$example")
  run="$root/build/examples/$name"
  rm -rf "$run"
  mkdir -p "$run"
  for f in "$example"*; do
    case "$(basename "$f")" in
      *.csv | network-options | table-options | SOURCES.txt) ;;
      *) cp "$f" "$run"/ ;;
    esac
  done
  # The extension of the binary files comes from VELMAR.CTL, as the program
  # itself takes it.
  ext=XXX
  if [ -f "$run/VELMAR.CTL" ]; then
    ext=$(awk 'found { print substr($0, 1, 3); exit } substr($0, 2, 5) == "FILEO" { found = 1 }' "$run/VELMAR.CTL")
  fi
  if [ -f "$example/link.csv" ]; then
    # A GMNS network; NXNODES.CSV and NXNODEMAP.CSV land beside the network.
    "$net" build "$example/link.csv" "$run/VAVUZI.$ext" --options "$example/network-options" \
      --counts "$example/counts.csv" --volumes "$example/link_performance.csv" --nodes "$example/node.csv"
  elif [ -f "$example/node.csv" ]; then
    # Node coordinates: NXNODES.CSV lands beside the network, for the maps.
    # A count table (counts.csv) and a volumes table (volumes.csv) are joined
    # where the example has them (NXCOUNTS.CSV and NXPERIODMAP.CSV land
    # beside the network when network-options maps periods and classes).
    set -- --nodes "$example/node.csv"
    if [ -f "$example/counts.csv" ]; then set -- "$@" --counts "$example/counts.csv"; fi
    if [ -f "$example/volumes.csv" ]; then set -- "$@" --volumes "$example/volumes.csv"; fi
    "$net" build "$example/links.csv" "$run/VAVUZI.$ext" --options "$example/network-options" "$@"
  else
    "$net" build "$example/links.csv" "$run/VAVUZI.$ext" --options "$example/network-options"
  fi
  if [ -f "$example/aux.csv" ]; then
    "$net" aux "$example/aux.csv" "$run/ZARNAUX.$ext"
  fi
  if [ -f "$example/table.csv" ]; then
    "$net" dbf "$example/table.csv" "$run/$(head -n 1 "$example/table-options")"
  fi
  echo "== example $name"
  (cd "$run" && "$root/build/norax")
  echo "report: $run/NORAX.OUT"
done
