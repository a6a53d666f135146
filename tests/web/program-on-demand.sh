#!/bin/sh
# program-on-demand.sh LOGO_PACK LOGO_RUNTIME PNG_PROBE: the packed program loads the browser
# engine with its first web window and not before, as the loader itself reports what it loads
# (LD_DEBUG=files). A program without a web object has the class "Web" but loads no part of Qt
# WebEngine; one that makes a web window loads it from the module inside the program and shows
# the page of a loopback HTTP server, drawn (its red is in the window's picture).
set -u
pack=$1
runtime=$2
probe=$3
dir=$(mktemp -d) || exit 1
server=
trap 'rm -rf "$dir"; if [ -n "$server" ]; then kill "$server" 2>/dev/null; fi' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
. "$(dirname "$0")/page-server.sh"
run() {
  LOGO_RUNTIME_NO_DIALOGS=1 LD_DEBUG=files "$@" >"$dir/out" 2>"$dir/err"
}

# A page with a control on it, as most programs have; the program ends itself.
printf 'to startup\nnewpage\nnew "button [name b1]\nprint (list class? "web count pagelist)\nbye\nend\n' \
  >"$dir/plain.logo"
"$pack" --program "$runtime" -o "$dir/plain" --plain "$dir/plain.logo" >/dev/null || fail "no pack"
LOGO_RUNTIME_QUIT_AFTER=60 run "$dir/plain"
grep -q 'true 1' "$dir/out" "$dir/err" || fail "no class Web or no page: $(grep -v '^ *[0-9]*:' "$dir/err")"
grep -q 'libQt6Widgets' "$dir/err" || fail "the loader reported nothing"
if grep -q 'libQt6WebEngine' "$dir/err"; then
  grep 'libQt6WebEngine' "$dir/err" | head -n 3
  fail "a program without a web object loaded the engine"
fi
echo "no web object: the class, no engine"

# The page's server (page-server.sh).
start_page_server
cat >"$dir/web.logo" <<LOGO
to startup
newpage
new "web [name w1 size [300 200]]
ask "w1 [setaddress "|http://127.0.0.1:$port/page.html|]
make "n 0
while [and not equal? ask "w1 [title] "Browsed :n < 3000] [wait 10 make "n :n + 1]
print ask "w1 [(list size title)]
end
LOGO
"$pack" --program "$runtime" -o "$dir/web" --plain "$dir/web.logo" >/dev/null || fail "no pack"
LOGO_RUNTIME_GRAB="20:$dir/web.png" run "$dir/web"
status=$?
[ "$status" -eq 0 ] || fail "the web run's status $status: $(grep -v '^ *[0-9]*:' "$dir/err")"
grep -q '\[300 200\] Browsed' "$dir/out" "$dir/err" ||
  fail "the web window showed: $(grep -v '^ *[0-9]*:' "$dir/err")"
grep -q 'libQt6WebEngineCore' "$dir/err" || fail "the engine was not loaded"
size=$("$probe" "$dir/web.png") || fail "no picture of the window"
w=${size% *}
h=${size#* }
others=$("$probe" "$dir/web.png" 0 0 "$w" "$h" 255 0 0) || fail "the picture cannot be read"
[ "$others" -lt $((w * h)) ] || fail "the page was not drawn: no red in the window"
echo "a web object: the engine from the program, the page shown and drawn"
