#!/bin/sh
# tools/check-layers.sh passes on the tree as it is, and fails, naming the
# file and line, on a copy of the tree with one include that breaks the rules:
# the program's layers, and the layers each tool may use.
# Usage: check_layers_test.sh SOURCE_DIR
set -u
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
tree=$scratch/tree
mkdir -p "$tree/tools"
cp -R "$source_dir/src" "$source_dir/norax-net" "$source_dir/norax-compare" "$tree/"
cp "$source_dir/tools/check-layers.sh" "$tree/tools/"

# expect STATUS MESSAGE: runs the check on the copy; its status must be
# STATUS and its output must hold MESSAGE.
expect() {
  sh "$tree/tools/check-layers.sh" "$tree" >"$scratch/out" 2>&1
  status=$?
  if [ "$status" -ne "$1" ] || ! grep -qF -- "$2" "$scratch/out"; then
    echo "FAILED: $case_name: status $status (expected $1), output:" >&2
    cat "$scratch/out" >&2
    failures=$((failures + 1))
  fi
}

# with_include FILE INCLUDE STATUS MESSAGE: the include as the first line of
# FILE while the check runs, then FILE as it was.
with_include() {
  case_name="$1 includes $2"
  cp "$tree/$1" "$scratch/saved"
  { echo "#include \"$2\""; cat "$scratch/saved"; } >"$tree/$1"
  expect "$3" "$4"
  cp "$scratch/saved" "$tree/$1"
}

case_name="the tree as it is"
expect 0 "folder graph"

while IFS='|' read -r file include message; do
  with_include "$file" "$include" 1 "$file:1: $message"
done <<'CASES'
norax-net/net_nodes.cpp|export/csv_outputs.h|norax-net includes export, which it may not
norax-net/net_csv.cpp|eval/stats.h|norax-net includes eval, which it may not
norax-net/net_dump.cpp|page/html_parts.h|norax-net includes page, which it may not
norax-net/net_csv.cpp|csv_reader.h|include "csv_reader.h" names no folder and no file of norax-net
norax-compare/link_join.cpp|report/report_driver.h|norax-compare includes report, which it may not
norax-compare/run_outputs.cpp|app/program.h|norax-compare includes app, which it may not
norax-compare/figure_table.cpp|net_csv.h|include "net_csv.h" names no folder and no file of norax-compare
src/input/labels.cpp|eval/stats.h|input includes eval, a higher layer
src/export/fit_csv.cpp|page/html_parts.h|export includes page, a higher layer
src/base/csv_text.cpp|net_csv.h|include "net_csv.h" names no folder
CASES

# What the tools may use is allowed.
with_include norax-compare/link_join.cpp page/html_parts.h 0 "norax-compare -> page"
with_include norax-net/net_csv.cpp input/network.h 0 "norax-net"

[ "$failures" -eq 0 ] && echo "check-layers: every case as expected"
exit $((failures != 0))
