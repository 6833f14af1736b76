#!/bin/sh
# Checks that the folders of src/ are layers: a file includes only files of its
# own folder or of the folders below it, so no two folders include each other.
# The companion tools are held to theirs: norax-net includes only base and
# input of src/ (and its own folder, the network writer included);
# norax-compare only base, input, eval, export and page (and its own folder).
# Prints the graph of includes between folders; exits 1 on any include that
# breaks these rules, naming the file and line.
#
# Usage: check-layers.sh [ROOT]   (ROOT: the tree to check, this one by default)
set -eu
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
# The layers from the ground up; a folder may include any folder left of it.
layers="base input eval report export page app"
# The tools, each with the layers of src/ it may include.
tools="norax-net:base,input norax-compare:base,input,eval,export,page"
cd "$root"
for folder in src/*; do
  [ -d "$folder" ] || continue
  case " $layers " in
    *" ${folder#src/} "*) ;;
    *) echo "check-layers: $folder is not one of the layers ($layers)" >&2; exit 1 ;;
  esac
done
tool_folders=""
for tool in $tools; do tool_folders="$tool_folders ${tool%%:*}"; done
# Every file of the tools' folders, so that a bare include can be found there.
own_files=$(for folder in $tool_folders; do
  [ -d "$folder" ] && find "$folder" -maxdepth 1 \( -name '*.h' -o -name '*.cpp' \) | sort
done)
{
  find src -name '*.h' -o -name '*.cpp'
  for folder in $tool_folders; do [ -d "$folder" ] && find "$folder" -name '*.h' -o -name '*.cpp'; done
} | sort | xargs grep -nH '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' | awk -v layers="$layers" -v tools="$tools" -v own_files="$own_files" '
  BEGIN {
    n = split(layers, names, " ")
    for (i = 1; i <= n; ++i) rank[names[i]] = i
    t = split(tools, tool_list, " ")
    for (i = 1; i <= t; ++i) {
      split(tool_list[i], parts, ":")
      tool_names[i] = parts[1]
      is_tool[parts[1]] = 1
      allowed[parts[1]] = "," parts[2] ","
    }
    f = split(own_files, files, "\n")
    for (i = 1; i <= f; ++i) present[files[i]] = 1
    bad = 0
  }
  {
    # file:line:#include "folder/name.h"
    split($0, parts, ":")
    file = parts[1]; line = parts[2]
    target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
    if (file ~ /^src\//) {
      from = substr(file, 5); sub(/\/.*/, "", from)
    } else {
      from = file; sub(/\/.*/, "", from)
    }
    if (index(target, "/") == 0) {
      # A bare name: a file of a tool'"'"'s own folder.
      if ((from in is_tool) && ((from "/" target) in present)) next
      printf "%s:%s: include \"%s\" names no folder%s\n", file, line, target,
             (from in is_tool) ? " and no file of " from : ""
      bad = 1
      next
    }
    to = target; sub(/\/.*/, "", to)
    if (!(to in rank)) {
      printf "%s:%s: include \"%s\" is outside the layers\n", file, line, target
      bad = 1
      next
    }
    if (from != to) edges[from " -> " to] += 1
    if (from in is_tool) {
      if (index(allowed[from], "," to ",") == 0) {
        printf "%s:%s: %s includes %s, which it may not (\"%s\"; it may include %s)\n", file, line, from, to,
               target, substr(allowed[from], 2, length(allowed[from]) - 2)
        bad = 1
      }
    } else if (rank[to] > rank[from]) {
      printf "%s:%s: %s includes %s, a higher layer (\"%s\")\n", file, line, from, to, target
      bad = 1
    }
  }
  END {
    print "folder graph (includes between folders):"
    for (i = 1; i <= t; ++i) row(tool_names[i])
    for (i = n; i >= 1; --i) row(names[i])
    exit bad
  }
  function row(from,    j, key, out) {
    out = ""
    for (j = n; j >= 1; --j) {
      key = from " -> " names[j]
      if (key in edges) out = out " " names[j] "(" edges[key] ")"
    }
    printf "  %-13s ->%s\n", from, (out == "" ? " (nothing)" : out)
  }'
