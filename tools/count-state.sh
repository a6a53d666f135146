#!/usr/bin/env bash
# Mutable state of src/ outside objects, per top folder, read by Universal Ctags:
#   file-scope    variables at namespace scope that are neither const nor constexpr, thread
#                 locals and extern declarations apart (the count the world-context work is
#                 measured by)
#   const-ptr     namespace-scope pointers to const data ("const char* gX"): mutable, but the
#                 plain const test above leaves them out, so they are shown on their own
#   thread-local  namespace-scope thread_local variables (per-thread state)
#   class-static  static data members that are neither const nor constexpr
#   local-static  function-local statics that are neither const nor constexpr (singletons made
#                 on first use, once flags, caches)
# --list prints each variable with its class instead: file, line, class, declaration.
#
#   tools/count-state.sh            # the table
#   tools/count-state.sh --list | grep file-scope | grep src/world/
set -euo pipefail

list=0
if [ "${1:-}" = "--list" ]; then
  list=1
  shift
fi
cd "${1:-$(dirname "$0")/..}"
command -v ctags >/dev/null || { echo "count-state: needs Universal Ctags (ctags)" >&2; exit 2; }

ctags -R --languages=C++ --kinds-C++=vlm -x --_xformat='%F	%n	%N	%K	%C' src 2>/dev/null |
  awk -F'\t' -v list="$list" '
# A word of the declaration, not a part of a longer name.
function has(c, word) { return c ~ ("(^|[^A-Za-z_0-9])" word "([^A-Za-z_0-9]|$)") }
{
  file = $1; name = $3; kind = $4; c = $5
  if (has(c, "constexpr") || has(c, "extern")) next
  # const in front of the type, or const right before the name (T* const name): immutable.
  leadingConst = c ~ /^[ \t]*((static|inline|constinit)[ \t]+)*const[ \t]/
  constName = c ~ ("[^A-Za-z_]const[ \t]+" name "[ \t]*(\\[|=|;|\\{|\\()")
  # A leading const that only makes the pointee const: the pointer itself can change.
  pointer = c ~ ("\\*[ \t]*" name "[ \t]*(\\[|=|;|\\{|\\()")
  what = ""
  if (kind == "variable") {
    if (has(c, "thread_local")) what = "thread-local"
    else if (constName) next
    else if (leadingConst) { if (pointer) what = "const-ptr"; else next }
    else what = "file-scope"
  } else if (kind == "local") {
    if (!has(c, "static") || has(c, "thread_local") || constName || leadingConst) next
    what = "local-static"
  } else if (kind == "member") {
    if (!has(c, "static") || has(c, "thread_local") || constName || leadingConst) next
    # A declaration in the class; a member function pointer or a method is no data.
    if (c ~ ("[ \t]" name "[ \t]*\\(")) next
    what = "class-static"
  } else next
  split(file, p, "/")
  folder = p[2]
  if (list) { sub(/^[ \t]+/, "", c); printf "%s:%s\t%s\t%s\n", file, $2, what, c; next }
  n[folder, what]++
  total[what]++
  folders[folder] = 1
}
END {
  if (list) exit
  split("file-scope const-ptr thread-local class-static local-static", cols, " ")
  printf "%-10s", "folder"
  for (i = 1; i <= 5; i++) printf " %13s", cols[i]
  printf "\n"
  k = 0
  for (f in folders) order[++k] = f
  # Folders in a fixed order: the layers from the bottom up, then anything else by name.
  split("core world screens turtles controls media net platform app", known, " ")
  m = 0
  for (i = 1; i <= 9; i++) if (known[i] in folders) { sorted[++m] = known[i]; done[known[i]] = 1 }
  for (i = 1; i <= k; i++) if (!(order[i] in done)) sorted[++m] = order[i]
  for (i = 1; i <= m; i++) {
    printf "%-10s", sorted[i]
    for (j = 1; j <= 5; j++) printf " %13d", n[sorted[i], cols[j]]
    printf "\n"
  }
  printf "%-10s", "all"
  for (j = 1; j <= 5; j++) printf " %13d", total[cols[j]]
  printf "\n"
}'
