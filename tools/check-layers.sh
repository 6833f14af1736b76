#!/bin/sh
# Checks that the folders of src/ are layers: a file includes only files of its
# own folder or of the folders below it, so no two folders include each other.
# Prints the graph of includes between folders; exits 1 on any include that
# goes up (or sideways) a layer, naming the file and line.
#
# The layers from the ground up; a folder may include any folder left of it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
layers="base input eval report export page app"
cd "$root/src"
for folder in *; do
  [ -d "$folder" ] || continue
  case " $layers " in
    *" $folder "*) ;;
    *) echo "check-layers: src/$folder is not one of the layers ($layers)" >&2; exit 1 ;;
  esac
done
find . -name '*.h' -o -name '*.cpp' | sort | sed 's#^\./##' | while read -r file; do
  grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed "s#^#$file:#" || true
done | awk -v layers="$layers" '
  BEGIN {
    n = split(layers, names, " ")
    for (i = 1; i <= n; ++i) rank[names[i]] = i
    bad = 0
  }
  {
    # file:line:#include "folder/name.h"
    split($0, parts, ":")
    file = parts[1]; line = parts[2]
    from = file; sub(/\/.*/, "", from)
    target = $0; sub(/^[^"]*"/, "", target); sub(/".*$/, "", target)
    if (index(target, "/") == 0) {
      printf "src/%s:%s: include \"%s\" names no folder\n", file, line, target
      bad = 1
      next
    }
    to = target; sub(/\/.*/, "", to)
    if (!(to in rank)) {
      printf "src/%s:%s: include \"%s\" is outside the layers\n", file, line, target
      bad = 1
      next
    }
    if (from != to) edges[from " -> " to] += 1
    if (rank[to] > rank[from]) {
      printf "src/%s:%s: %s includes %s, a higher layer (\"%s\")\n", file, line, from, to, target
      bad = 1
    }
  }
  END {
    print "folder graph (includes between folders):"
    for (i = n; i >= 1; --i) {
      out = ""
      for (j = n; j >= 1; --j) {
        key = names[i] " -> " names[j]
        if (key in edges) out = out " " names[j] "(" edges[key] ")"
      }
      printf "  %-7s ->%s\n", names[i], (out == "" ? " (nothing)" : out)
    }
    exit bad
  }'
