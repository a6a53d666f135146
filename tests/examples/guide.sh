#!/bin/sh
# guide.sh: the guide (docs/guide.md) shows only what the suite runs. Every Logo block of it is
# part of an example file; every picture it shows is one that example.sh checks, and every
# picture there is shown; every example file is run by example.sh; and the table of words holds
# each language's entry as its dictionary in data/dict has it.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
guide=$root/docs/guide.md
examples=$root/data/examples
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
status=0

# The Logo blocks, each into a file of its own, without the indent of its fence.
awk -v dir="$work" '
  /^ *```logo$/ { n++; f = dir "/block" n; indent = index($0, "`") - 1; inside = 1; next }
  inside && /^ *```$/ { inside = 0; close(f); next }
  inside { print substr($0, indent + 1) > f }
' "$guide"
blocks=$(ls "$work" | grep -c '^block' || true)
[ "$blocks" -ge 10 ] || { echo "FAIL: only $blocks Logo blocks in the guide"; status=1; }
files=$(find "$examples" -name '*.logo' | sort)
for block in "$work"/block*; do
  [ -f "$block" ] || continue
  text=$(cat "$block")
  found=
  for f in $files; do
    case "$(cat "$f")" in *"$text"*) found=$f; break ;; esac
  done
  if [ -z "$found" ]; then
    echo "FAIL: this block of the guide is part of no file in data/examples:"
    sed 's/^/  | /' "$block"
    status=1
  fi
done

# Pictures shown and pictures checked.
grep -o '](pictures/[^)]*)' "$guide" | sed 's/^](pictures\///; s/)$//' | sort -u >"$work/shown"
for p in $(cat "$work/shown"); do
  [ -s "$root/docs/pictures/$p" ] || { echo "FAIL: the guide shows $p, which docs/pictures lacks"; status=1; }
done
for p in "$root"/docs/pictures/*.png; do
  name=$(basename "$p")
  grep -qxF "$name" "$work/shown" || { echo "FAIL: the guide does not show $name"; status=1; }
  base=${name%.png}
  grep -q "picture $base \|picture \"chat-\$who\"" "$(dirname "$0")/example.sh" \
    || { echo "FAIL: example.sh makes no $name"; status=1; }
done

# Every example is run.
for f in $files; do
  name=$(basename "$f" .logo)
  grep -q -- "$name" "$(dirname "$0")/example.sh" || { echo "FAIL: example.sh never runs $f"; status=1; }
done

# The words: after the table's comment, a row's cells in the languages' order; the first word
# of the English cell is the dictionary key.
awk '
  /^<!-- The words as the dictionaries/ { table = 1; next }
  table && /^\| --- / { next }
  table && /^\| English / { next }
  table && /^\|/ {
    n = split($0, cells, "|")
    split("english czech hungarian polish portuguese portugues_brasil slovak", langs, " ")
    key = cells[2]; sub(/^ +/, "", key); sub(/ .*$/, "", key)
    for (i = 2; i < n; i++) {
      c = cells[i]; sub(/^ +/, "", c); sub(/ +$/, "", c)
      print langs[i - 1] "\t" key "\t" c
    }
    next
  }
  table && !/^\|/ && NF { table = 0 }
' "$guide" >"$work/words"
[ -s "$work/words" ] || { echo "FAIL: no table of words in the guide"; status=1; }
tab=$(printf '\t')
while IFS="$tab" read -r lang key cell; do
  entry=$(grep -m1 "^$key=" "$root/data/dict/$lang.txt" | cut -d= -f2- | tr -d '\r')
  [ "$entry" = "$cell" ] \
    || { echo "FAIL: $lang $key is '$entry' in data/dict/$lang.txt, the guide says '$cell'"; status=1; }
done <"$work/words"

[ "$status" -eq 0 ] && echo passed
exit "$status"
