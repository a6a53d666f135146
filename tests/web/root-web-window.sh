#!/bin/sh
# root-web-window.sh LOGO_RUN LOGO_PACK LOGO_RUNTIME: run as root (as CI and many containers
# are, or taken for root by LOGO_WEB_AS_ROOT=1), a web window whose browser sandbox is on is
# the class's error 83, saying why and naming QTWEBENGINE_DISABLE_SANDBOX, before the engine
# is loaded, and the run goes on, in logo-run and in a packed program alike. With the sandbox
# turned off the window opens, and the engine's account of its set-up reaches standard error
# only when QT_LOGGING_RULES asks for it.
set -u
run=$1 pack=$2 runtime=$3
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
export LOGO_WEB_AS_ROOT=1 XDG_RUNTIME_DIR="$dir"
unset QTWEBENGINE_DISABLE_SANDBOX QTWEBENGINE_CHROMIUM_FLAGS QT_LOGGING_RULES
why='error 83: A web window cannot open while the program runs as root: .*QTWEBENGINE_DISABLE_SANDBOX=1'

# Line by line (-e), so the line after the error runs.
LD_DEBUG=files "$run" --timeout 60 --window \
  -e "$(printf 'newpage\nnew "web [name w1 size [300 200]]\nprint "after')" >"$dir/out" 2>"$dir/err"
status=$?
grep -v '^ *[0-9]*:' "$dir/err" >"$dir/said"
[ "$status" -eq 1 ] || fail "refused: status $status: $(cat "$dir/said")"
[ "$(cat "$dir/out")" = after ] || fail "refused: the run did not go on: $(cat "$dir/out")"
grep -q "^$why" "$dir/said" || fail "refused: no reason given: $(cat "$dir/said")"
! grep -q 'zygote\|--no-sandbox is not supported' "$dir/said" || fail "refused: the engine started"
! grep -q 'libQt6WebEngineCore' "$dir/err" || fail "refused: the engine was loaded"
echo "logo-run as root, sandbox on: error 83 with the reason, the run goes on"

printf 'newpage\nnew "web [name w1 size [300 200]]\nprint ask "w1 [size]\n' >"$dir/opens.logo"
for off in QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox; do
  env "$off" "$run" --timeout 60 --window "$dir/opens.logo" >"$dir/out" 2>"$dir/err"
  status=$?
  [ "$status" -eq 0 ] || fail "$off: status $status: $(cat "$dir/err")"
  [ "$(cat "$dir/out")" = "300 200" ] || fail "$off: the window showed: $(cat "$dir/out")"
  ! grep -q 'qt\.webenginecontext\|GL Type' "$dir/err" || fail "$off: the set-up went to stderr"
  echo "$off: the window opens, the engine's set-up stays off stderr"
done
QTWEBENGINE_DISABLE_SANDBOX=1 QT_LOGGING_RULES=qt.webenginecontext.info=true \
  "$run" --timeout 60 --window "$dir/opens.logo" >"$dir/out" 2>"$dir/err" || fail "asked: failed"
grep -q '^qt\.webenginecontext:' "$dir/err" || fail "asked for, the set-up was not shown"
echo "QT_LOGGING_RULES asks for the set-up: shown"

# The packed program: the launched process that makes the window fails, startup goes on.
cat >"$dir/packed.logo" <<'LOGO'
to startup
newpage
launch [new "web [name w1]]
wait 1000
print "after
bye
end
LOGO
"$pack" --program "$runtime" -o "$dir/packed" "$dir/packed.logo" >/dev/null || fail "no pack"
LOGO_RUNTIME_NO_DIALOGS=1 LOGO_RUNTIME_QUIT_AFTER=30 "$dir/packed" >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -eq 0 ] || fail "packed: status $status: $(cat "$dir/err")"
[ "$(cat "$dir/out")" = after ] || fail "packed: the program did not go on: $(cat "$dir/out")"
grep -q "^error 83 .*: A web window cannot open while the program runs as root: .*QTWEBENGINE_DISABLE_SANDBOX=1" \
  "$dir/err" || fail "packed: no reason given: $(cat "$dir/err")"
echo "the packed program as root: error 83 with the reason, the program goes on"
