#!/bin/sh
# pack-only-runtime.sh LOGO_PACK LOGO_RUNTIME LOGO_RUN: logo-pack --program takes the runtime
# and programs packed from it, and refuses any other file (the project itself, another program)
# with a clear error, status 1 and no output file; what it packs from the runtime runs.
set -u
pack=$1 runtime=$2 other=$3
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fail() {
  echo "FAIL: $*"
  exit 1
}
printf 'print "packed\n\nbye\n' >p.logo
for wrong in p.logo "$other"; do
  "$pack" --program "$wrong" -o out p.logo >stdout 2>stderr
  status=$?
  [ "$status" -eq 1 ] || fail "--program $wrong: status $status"
  grep -q "is not the runtime: --program takes the program logo-runtime" stderr \
    || fail "--program $wrong: $(cat stderr)"
  [ ! -s stdout ] || fail "--program $wrong said: $(cat stdout)"
  [ ! -e out ] && [ ! -e out.part ] || fail "--program $wrong left a file"
  echo "refused: $(basename "$wrong")"
done
# The runtime, then a program packed from it, which gives up its archive for the new one.
"$pack" --program "$runtime" -o first p.logo >/dev/null || fail "the runtime was refused"
printf 'print "again\n\nbye\n' >q.logo
"$pack" --program first -o second q.logo >/dev/null || fail "a packed program was refused"
for program in first:packed second:again; do
  out=$(QT_QPA_PLATFORM=offscreen LOGO_RUNTIME_NO_DIALOGS=1 LOGO_RUNTIME_QUIT_AFTER=10 \
    XDG_RUNTIME_DIR="$dir" "./${program%%:*}" 2>/dev/null)
  [ "$out" = "${program#*:}" ] || fail "./${program%%:*} printed '$out'"
done
echo "packed from the runtime and from a packed program, both run"
