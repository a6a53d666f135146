#!/usr/bin/env bash
# The include graph of src/, read from the #include "..." lines, at one of four levels:
#   folders        the top folders (core, world, screens ...)
#   libraries      the libraries: the top folders, with turtles/base, net/base, media/player and
#                  media/voice apart
#   core           the folders of src/core (values, names, eval ...)
#   units PREFIX   the units under src/PREFIX (a unit is a file without its extension, so a
#                  header and its source are one node)
# It prints every edge with the number of include lines behind it, then every circle (a set of
# nodes that all reach each other, found by the closure of the graph) with its members.
# --dot prints the graph for Graphviz instead.
#
#   tools/include-graph.sh folders
#   tools/include-graph.sh units core          # the circle among core's files
#   tools/include-graph.sh --dot libraries | dot -Tsvg > graph.svg
set -euo pipefail

dot=0
if [ "${1:-}" = "--dot" ]; then
  dot=1
  shift
fi
level=${1:-folders}
prefix=${2:-}
case $level in
  folders | libraries | core) ;;
  units) [ -n "$prefix" ] || { echo "include-graph: units needs a folder, such as core" >&2; exit 2; } ;;
  *) echo "include-graph: the level is folders, libraries, core or units FOLDER" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# One line per include: the including file and the included one, both relative to src/.
grep -rHo --include='*.h' --include='*.cpp' --include='*.inc' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' src |
  sed -E 's|^src/([^:]*):.*"([^"]*)"$|\1 \2|' |
  awk -v level="$level" -v prefix="$prefix" -v dot="$dot" '
function node(path,   n, p) {
  n = split(path, p, "/")
  if (level == "folders") return n > 1 ? p[1] : ""
  if (level == "libraries") {
    if (n > 2 && (p[1] "/" p[2] ~ /^(turtles\/base|net\/base|media\/player|media\/voice)$/))
      return p[1] "/" p[2]
    return n > 1 ? p[1] : ""
  }
  if (level == "core") return (p[1] == "core" && n > 2) ? p[2] : ""
  # units: inside the prefix only, the extension dropped
  if (index(path, prefix "/") != 1) return ""
  sub(/\.(h|cpp|inc)$/, "", path)
  return substr(path, length(prefix) + 2)
}
{
  a = node($1); b = node($2)
  if (a == "" || b == "" || a == b) next
  if (!(a SUBSEP b in count)) edges[++ne] = a SUBSEP b
  count[a, b]++
  if (!(a in seen)) { seen[a] = 1; names[++nn] = a }
  if (!(b in seen)) { seen[b] = 1; names[++nn] = b }
  reach[a, b] = 1
}
END {
  if (dot) {
    print "digraph includes {"
    print "  rankdir=TB; node [shape=box, fontsize=10];"
    for (i = 1; i <= ne; i++) {
      split(edges[i], e, SUBSEP)
      printf "  \"%s\" -> \"%s\" [label=%d];\n", e[1], e[2], count[e[1], e[2]]
    }
    print "}"
    exit
  }
  # Sorted edges: the caller sorts the lines below; circles come after a marker.
  for (i = 1; i <= ne; i++) {
    split(edges[i], e, SUBSEP)
    printf "edge\t%s -> %s\t%d\n", e[1], e[2], count[e[1], e[2]]
  }
  # The closure (Warshall), then the nodes that reach each other.
  for (k = 1; k <= nn; k++) {
    nk = names[k]
    for (i = 1; i <= nn; i++) {
      ni = names[i]
      if (!((ni, nk) in reach)) continue
      for (j = 1; j <= nn; j++)
        if ((nk, names[j]) in reach) reach[ni, names[j]] = 1
    }
  }
  for (i = 1; i <= nn; i++) {
    ni = names[i]
    if (ni in placed || !((ni, ni) in reach)) continue
    members = ni; size = 1; placed[ni] = 1
    for (j = 1; j <= nn; j++) {
      nj = names[j]
      if (nj in placed) continue
      if (((ni, nj) in reach) && ((nj, ni) in reach)) { members = members " " nj; size++; placed[nj] = 1 }
    }
    printf "circle\t%d\t%s\n", size, members
  }
}' > "$out"
if [ "$dot" = 1 ]; then
  cat "$out"
  exit 0
fi
echo "Edges (includer -> included: include lines):"
grep '^edge' "$out" | cut -f2- | sort | awk -F'\t' '{printf "  %-50s %5d\n", $1, $2}'
circles=$(grep -c '^circle' "$out" || true)
if [ "$circles" = 0 ]; then
  echo "No circle."
  exit 0
fi
echo "Circles (nodes that all reach each other):"
grep '^circle' "$out" | sort -t$'\t' -k2,2nr | while IFS=$'\t' read -r _ size members; do
  echo "  $size nodes:"
  tr ' ' '\n' <<<"$members" | sort | fmt -w 96 | sed 's/^/    /'
done
