#!/usr/bin/env bash
# Builds the runtime's Debian package, build/package/logo-runtime_VERSION_amd64.deb: the program
# logo-runtime, logo-run with its modules, logo-pack, the demo (packed, with its source), the
# manual pages, the demo's desktop entry and, in /usr/share/doc/logo-runtime/, the README, the
# guide with its pictures and the examples (packaging/Package.cmake). Only the targets the
# package holds are built (the target logo-package), not the tests.
#
#   bash scripts/package.sh           build the package
#   bash scripts/package.sh --check   and then, as root, run lintian on it (where it is
#                                     installed), install it with apt-get, list its documents,
#                                     run the installed /usr/bin/logo-run on an example, a
#                                     program packed by the installed logo-pack and the guide's
#                                     commands with the installed paths, and remove it again
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: bash scripts/package.sh [--check]" >&2; exit 2 ;;
esac
bash scripts/build.sh logo-package
rm -f build/package/logo-runtime_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls "$PWD"/build/package/logo-runtime_*_amd64.deb)
echo "package: $deb"
[ "$check" = 1 ] || exit 0

fail() { echo "package.sh: $*" >&2; exit 1; }
# lintian's verdict: what it reports, then the counts; an error fails the check.
if command -v lintian >/dev/null; then
  lintian_status=0
  lintian --no-cfg --fail-on error "$deb" >build/package/lintian.txt 2>&1 || lintian_status=$?
  grep -v 'running with root privileges' build/package/lintian.txt | sed 's/^/  /' || true
  errors=$(grep -c '^E: ' build/package/lintian.txt || true)
  warnings=$(grep -c '^W: ' build/package/lintian.txt || true)
  echo "lintian: $errors errors, $warnings warnings"
  [ "$lintian_status" -eq 0 ] || fail "lintian found errors in the package"
else
  echo "lintian: not installed, not run (bash scripts/deps.sh installs it)"
fi

if dpkg-query -W -f='${Status}' logo-runtime 2>/dev/null | grep -q "install ok installed"; then
  fail "logo-runtime is installed already; the check installs and removes its own"
fi
work=$(mktemp -d)
cleanup() {
  apt-get purge -y logo-runtime >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive
apt-get install -y "$deb" >/dev/null
mkdir "$work/home"
export HOME="$work/home" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"

# The documents in Debian's place: the README, the guide and every picture it shows, every
# example, the copyright and the changelog.
doc=/usr/share/doc/logo-runtime
echo "$doc:"
(cd "$doc" && find . -mindepth 1 | sort | sed 's|^\./|  |')
for f in README.md guide.md copyright changelog.gz; do
  [ -s "$doc/$f" ] || fail "no $doc/$f"
done
for p in docs/pictures/*.png; do
  cmp -s "$p" "$doc/pictures/$(basename "$p")" || fail "$doc/pictures lacks $(basename "$p")"
done
(cd data && find examples -type f) | while read -r e; do
  cmp -s "data/$e" "$doc/$e" || fail "$doc lacks $e"
done
[ -f /usr/share/man/man1/logo-run.1.gz ] || fail "no manual page of logo-run"

# Headless, and an example in the main window from the folder its files are in.
[ "$(/usr/bin/logo-run -e 'print sum 2 3')" = 5 ] || fail "logo-run -e gave no 5"
example=$doc/examples/turtle-art.logo
(cd "$(dirname "$example")" &&
  /usr/bin/logo-run --window --media null --timeout 120 --save-window "$work/window.png" \
    "$example" >"$work/out" 2>"$work/err") || { cat "$work/err" >&2; fail "logo-run --window $example failed"; }
# An error line, with or without the file and line logo-run puts before it.
error_line='^\([^ ]*:[0-9]*: \)\{0,1\}error '
! grep -q "$error_line" "$work/err" || { cat "$work/err" >&2; fail "$example reported an error"; }
[ -s "$work/window.png" ] || fail "logo-run saved no picture of $example"
# A program packed by the installed packer from the installed runtime.
printf 'print "packed\n' >"$work/hello.logo"
/usr/bin/logo-pack --program /usr/bin/logo-runtime -o "$work/hello" "$work/hello.logo" >/dev/null
out=$(LOGO_RUNTIME_NO_DIALOGS=1 LOGO_RUNTIME_QUIT_AFTER=10 "$work/hello" 2>/dev/null)
[ "$out" = packed ] || fail "the packed program printed '$out'"

# The guide's commands as an installed system runs them: each shell block of the guide, with
# the installed paths of its table for the build tree's, run in a folder of its own. A packed
# program that would stay open ends after a while; every block must end well.
guide=$doc/guide.md
awk '
  /^\| in the build tree \| installed \|$/ { table = 1; next }
  table && /^\| --- / { next }
  table && /^\| `/ {
    n = split($0, cells, "`")
    if (n >= 5) print cells[2] "\t" cells[4]
    next
  }
  table { exit }
' "$guide" >"$work/paths"
[ "$(wc -l <"$work/paths")" -ge 5 ] || fail "the guide has no table of installed paths"
awk -v dir="$work/blocks" '
  BEGIN { system("mkdir -p \"" dir "\"") }
  /^ *```sh$/ { n++; f = sprintf("%s/%02d.sh", dir, n); inside = 1; next }
  inside && /^ *```$/ { inside = 0; close(f); next }
  inside { print > f }
' "$guide"
mkdir "$work/guide"
tab=$(printf '\t')
ran=0
for block in "$work"/blocks/*.sh; do
  while IFS="$tab" read -r from to; do
    sed -i "s|$from|$to|g" "$block"
  done <"$work/paths"
  if grep -qE '(^|[ =])(build|data)/' "$block"; then
    cat "$block" >&2
    fail "a guide command keeps a build-tree path"
  fi
  if ! (cd "$work/guide" && LOGO_RUNTIME_NO_DIALOGS=1 LOGO_RUNTIME_QUIT_AFTER=8 sh "$block" \
    >"$work/block.out" 2>&1); then
    cat "$block" "$work/block.out" >&2
    fail "a guide command failed"
  fi
  if grep -q "$error_line\|logo-pack: .*not\|FATAL" "$work/block.out"; then
    cat "$block" "$work/block.out" >&2
    fail "a guide command reported an error"
  fi
  ran=$((ran + 1))
done
[ "$ran" -ge 5 ] || fail "only $ran shell blocks in the guide"
for made in hello hello.png clicked.png melody video flower; do
  [ -s "$work/guide/$made" ] || fail "the guide's commands made no $made"
done
echo "the guide's $ran commands ran with the installed paths; they made:" \
  "$(cd "$work/guide" && ls | tr '\n' ' ')"

[ -z "$(ls -A "$HOME")" ] || fail "the runs wrote into HOME"
apt-get purge -y logo-runtime >/dev/null
! dpkg-query -W -f='${Status}' logo-runtime 2>/dev/null | grep -q "install ok installed" ||
  fail "the package stayed installed"
echo "package check: lintian, installed, documents in $doc, ran $example, a packed program" \
  "and the guide's commands, removed"
