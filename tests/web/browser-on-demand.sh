#!/bin/sh
# browser-on-demand.sh LOGO_RUN: logo-run's window mode loads the browser engine with its first
# web window and not before, as the loader itself reports what it loads (LD_DEBUG=files): a run
# without a web object has the class "Web" but loads neither logo-run-web.so nor Qt WebEngine; a
# run that makes one loads both, and its browser shows the page of a loopback HTTP server; with
# no module beside logo-run, making one is the class's error and the run goes on.
set -u
runner=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(mktemp -d) || exit 1
server=
trap 'rm -rf "$dir"; if [ -n "$server" ]; then kill "$server" 2>/dev/null; fi' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
. "$(dirname "$0")/page-server.sh"
engine='logo-run-web\.so|libQt6WebEngine'

# A page with a control on it, as most window-mode runs have.
LD_DEBUG=files "$runner" --timeout 60 --window \
  -e 'newpage new "button [name b1] print (list class? "web count pagelist)' >"$dir/out" 2>"$dir/err"
[ "$(cat "$dir/out")" = "true 1" ] || fail "no class Web or no page: $(cat "$dir/out")"
grep -q 'logo-run-window\.so' "$dir/err" || fail "the loader reported nothing"
if grep -qE "$engine" "$dir/err"; then
  grep -E "$engine" "$dir/err" | head -n 3
  fail "a run without a web object loaded the engine"
fi
echo "no web object: the class, no engine"

# The page's server (page-server.sh).
start_page_server
cat >"$dir/web.logo" <<LOGO
newpage
new "web [name w1 size [300 200]]
ask "w1 [setaddress "|http://127.0.0.1:$port/page.html|]
make "n 0
while [and not equal? ask "w1 [title] "Browsed :n < 3000] [wait 10 make "n :n + 1]
print ask "w1 [(list size title)]
LOGO
LD_DEBUG=files "$runner" --timeout 60 --window "$dir/web.logo" >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -eq 0 ] || fail "the web run's status $status: $(grep -v '^ *[0-9]*:' "$dir/err")"
[ "$(cat "$dir/out")" = "[300 200] Browsed" ] || fail "the web window showed: $(cat "$dir/out")"
grep -q 'logo-run-web\.so' "$dir/err" || fail "the web module was not loaded"
grep -q 'libQt6WebEngineCore' "$dir/err" || fail "the engine was not loaded"
echo "a web object: the module and the engine, the page shown"

# logo-run and its window module without the web module beside them.
mkdir "$dir/bin"
cp "$runner" "$dir/bin/logo-run"
ln -s "$(dirname "$runner")/logo-run-window.so" "$dir/bin/logo-run-window.so"
printf 'newpage\nnew "web [name w1]\nprint "after\n' >"$dir/missing.logo"
# Line by line, so the line after the error runs.
"$dir/bin/logo-run" --timeout 60 --window --lines "$dir/missing.logo" >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -eq 1 ] || fail "without the module the status is $status: $(cat "$dir/err")"
grep -q '^logo-run: no web window: .*logo-run-web\.so' "$dir/err" || fail "no reason given: $(cat "$dir/err")"
grep -q 'error 83' "$dir/err" "$dir/out" || fail "not the class's error: $(cat "$dir/err")"
[ "$(cat "$dir/out")" = after ] || fail "the run did not go on: $(cat "$dir/out")"
echo "no web module: the class's error"
