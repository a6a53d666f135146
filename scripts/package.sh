#!/usr/bin/env bash
# Builds the runtime's Debian package, build/package/logo-runtime_VERSION_amd64.deb: the program
# logo-runtime, logo-run with its modules, logo-pack, the demo (packed, with its source) and the
# examples, the manual pages and the demo's desktop entry (packaging/Package.cmake).
#
#   bash scripts/package.sh           build the package
#   bash scripts/package.sh --check   and then, as root, install it with apt-get, run the
#                                     installed /usr/bin/logo-run on an example and a program
#                                     packed by the installed logo-pack, and remove it again
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: bash scripts/package.sh [--check]" >&2; exit 2 ;;
esac
bash scripts/build.sh
rm -f build/package/logo-runtime_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls "$PWD"/build/package/logo-runtime_*_amd64.deb)
echo "package: $deb"
[ "$check" = 1 ] || exit 0

if dpkg-query -W -f='${Status}' logo-runtime 2>/dev/null | grep -q "install ok installed"; then
  echo "package.sh: logo-runtime is installed already; the check installs and removes its own" >&2
  exit 1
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
fail() { echo "package.sh: $*" >&2; exit 1; }
# Headless, and an example in the main window from the folder its files are in.
[ "$(/usr/bin/logo-run -e 'print sum 2 3')" = 5 ] || fail "logo-run -e gave no 5"
example=/usr/share/logo-runtime/examples/turtle-art.logo
[ -f "$example" ] || example=/usr/share/logo-runtime/demo/demo.logo
(cd "$(dirname "$example")" &&
  /usr/bin/logo-run --window --media null --timeout 120 --save-window "$work/window.png" \
    "$example" >"$work/out" 2>"$work/err") || { cat "$work/err" >&2; fail "logo-run --window $example failed"; }
! grep -q '^error ' "$work/err" || { cat "$work/err" >&2; fail "$example reported an error"; }
[ -s "$work/window.png" ] || fail "logo-run saved no picture of $example"
# A program packed by the installed packer from the installed runtime.
printf 'print "packed\n' >"$work/hello.logo"
/usr/bin/logo-pack --program /usr/bin/logo-runtime -o "$work/hello" "$work/hello.logo" >/dev/null
out=$(LOGO_RUNTIME_NO_DIALOGS=1 LOGO_RUNTIME_QUIT_AFTER=10 "$work/hello" 2>/dev/null)
[ "$out" = packed ] || fail "the packed program printed '$out'"
[ -f /usr/share/man/man1/logo-run.1 ] || fail "no manual page of logo-run"
[ -z "$(ls -A "$HOME")" ] || fail "the runs wrote into HOME"
apt-get purge -y logo-runtime >/dev/null
! dpkg-query -W -f='${Status}' logo-runtime 2>/dev/null | grep -q "install ok installed" ||
  fail "the package stayed installed"
echo "package check: installed, ran $example and a packed program, removed"
