#!/usr/bin/env bash
# The network object against a peer written outside the project (netpeer.py, plain sockets),
# each in a process of its own over loopback:
#   closing   every word sent just before an orderly close reaches onReceive, in order: one
#             client's 3,000, 64 clients' 200 each, and a server's 3,000 to a client; what a
#             program sends last goes out whole before its end, which closes gracefully
#   silent    64 connections that never say hello lock nobody out: a real client is welcomed
#             within the hello bound; a hello dripped a byte a second and a frame that stops
#             are closed within their bounds
#   crowd     200 clients at once: 64 are welcomed, every other one is refused, its connection
#             closed within 5 s, none left waiting in the system's queue
#   nicknames a nickname of 64 bytes is taken, one of 65 refused with a status (a hello's
#             connection closed, a rename answered with the name kept), one of 8 MiB too
#   objects   a received object brings definitions and handlers only where runEnabled is on,
#             and never a primitive's name, nor a procedure or object the receiver has
#   trust     with runEnabled off, a received text makes its objects and changes nothing else:
#             not the net object's flag (the two-step attack), the globals, property lists,
#             procedures, primitives, an existing object or another net object, whether it
#             names them, counts them by "#n" or spells a property's number otherwise; it
#             starts no process; objects of data alone still load. With runEnabled on, code
#             comes into the text's own objects only
#   behind    the relay's own work does not wait behind the object's queue: with its handler
#             held and 3,000 words waiting, a new client is welcomed and relayed to
#   packed    a packed program whose startup sends 3 words of 4 MB and says bye: they go out
#             whole and its connection closes gracefully (LOGO_PACK and LOGO_RUNTIME name the
#             packer and the runtime)
#   net-faults.sh LOGO_RUN NETPEER CASE
set -u
run=$1
peer=$2
case_name=$3
. "$(dirname "$0")/net-support.sh"

# The server's handler counts the words and checks that each sender's come in order.
counting='make "got 0 make "bad 0
to arrive
make "got :got + 1
make "was gprop "last sender
if empty? :was [make "was 0]
if not (message = :was + 1) [make "bad :bad + 1]
pprop "last sender message
end
'

# server NAME EXPECTED [MORE]: a relay server "hub" counting words until EXPECTED came.
server() {
  local name=$1 expected=$2 more=${3:-}
  start "$name" "$run" --window --timeout "$bound" -e "$counting
new \"net [name s style server port 0 nickName hub onReceive [arrive] $more]
ask \"s [connect]
print (list \"port ask \"s [port])
waituntil [:got = $expected]
print (list \"got :got \"bad :bad)"
  await "${!name}" "port "
  port=${got#port }
}

# status_hub NAME: a relay server "hub" on fd NAME that prints every status report; its port
# in $port.
status_hub() {
  start "$1" "$run" --window --timeout "$bound" -e "new \"net [name s style server port 0 nickName hub onStatusChanged [print status]]
ask \"s [connect]
print (list \"port ask \"s [port])
waituntil [\"false]"
  await "${!1}" "port "
  port=${got#port }
}

closing() {
  echo "--- one client, 3,000 words, closed at once"
  server one 3000
  python3 "$peer" send "$port" 3000 --to hub
  await "$one" "got 3000"
  [[ "$got" == "got 3000 bad 0" ]] || fail "words lost or out of order: $got"
  wait "$one_pid" || fail "the server ended with a failure"

  echo "--- 64 clients, 200 words each, closed at once"
  server many 12800
  python3 "$peer" send "$port" 200 --to hub --clients 64
  await "$many" "got 12800"
  [[ "$got" == "got 12800 bad 0" ]] || fail "words lost or out of order: $got"
  wait "$many_pid" || fail "the server ended with a failure"

  echo "--- a server's 3,000 words to a client, closed at once"
  start relay python3 "$peer" serve 3000
  await "$relay" "port "
  port=${got#port }
  start client "$run" --window --timeout "$bound" -e "$counting
new \"net [name c style client server 127.0.0.1 port $port nickName ann onReceive [arrive]]
ask \"c [connect]
waituntil [:got = 3000]
print (list \"got :got \"bad :bad)
waituntil [(ask \"c [status]) = \"|Disconnected from the server|]
print (list ask \"c [connected?] ask \"c [message])"
  await "$client" "got 3000"
  [[ "$got" == "got 3000 bad 0" ]] || fail "words lost or out of order: $got"
  # The end is told once the words before it were delivered; the object is reset then.
  await "$client" "false []"
  wait "$client_pid" || fail "the client ended with a failure"

  echo "--- a program's last line sends 3 words of 4 MB each, then it ends"
  start sink python3 "$peer" sink
  await "$sink" "port "
  port=${got#port }
  "$run" --window --timeout "$bound" -e "new \"net [name c style client server 127.0.0.1 port $port nickName ann]
ask \"c [connect]
waituntil [ask \"c [connected?]]
make \"big \"x repeat 22 [make \"big word :big :big]
repeat 3 [ask \"c [send \"hub :big]]" || fail "the program ended with a failure"
  await "$sink" "got "
  [[ "$got" == "got 3 frames of 4194304 bytes" ]] || fail "the last words did not go out: $got"
  await "$sink" "ended"
}

silent() {
  echo "--- 64 silent connections, then a real client"
  start hub "$run" --window --timeout "$bound" -e "new \"net [name s style server port 0 nickName hub]
ask \"s [connect]
print (list \"port ask \"s [port])
waituntil [(count ask \"s [users]) = 2]
show ask \"s [users]
waituntil [\"false]"
  await "$hub" "port "
  port=${got#port }
  start silent python3 "$peer" silent "$port" 64
  await "$silent" "welcomed after"
  # The hello bound (5 s) and the watch's step; the machine may be loaded.
  seconds=${got#welcomed after }
  awk -v s="$seconds" 'BEGIN { exit !(s < 8) }' || fail "welcomed only after $seconds s"
  await "$hub" "[hub real]"
  await "$silent" "silent closed 64"

  echo "--- a hello dripped a byte a second, a frame that stops"
  LOGO_NET_STALL_SECONDS=2 status_hub hub2
  start drip python3 "$peer" drip "$port"
  start stall python3 "$peer" stall "$port"
  await "$stall" "closed after"
  seconds=${got#closed after }
  awk -v s="$seconds" 'BEGIN { exit !(s >= 1.5 && s < 5) }' || fail "a stalled frame closed after $seconds s"
  await "$drip" "closed after"
  seconds=${got#closed after }
  awk -v s="$seconds" 'BEGIN { exit !(s >= 4.5 && s < 7) }' || fail "a dripped hello closed after $seconds s"
  await "$hub2" "Client closed, its message stalled: 127.0.0.1 (127.0.0.1)"
  await "$hub2" "Client closed, no hello in time: 127.0.0.1 (127.0.0.1)"
}

crowd() {
  echo "--- 200 clients at once, each says hello"
  status_hub hub
  out=$(python3 "$peer" crowd "$port" 200)
  echo "$out"
  grep -qxF "welcomed 64 closed 136 hanging 0" <<<"$out" || fail "not 64 welcomed and the rest refused"
  seconds=$(sed -n 's/^last answer after //p' <<<"$out")
  awk -v s="$seconds" 'BEGIN { exit !(s < 5) }' || fail "the last refusal only after $seconds s"
  await "$hub" "Connection error: cannot accept the connection"
}

nicknames() {
  status_hub hub
  echo "--- 64 bytes, then a rename to 65"
  out=$(python3 "$peer" nick "$port" 64)
  echo "$out"
  long=$(printf 'n%.0s' $(seq 64))
  grep -qxF "welcome $long" <<<"$out" || fail "a nickname of 64 bytes not taken"
  grep -qxF "renamed $long" <<<"$out" || fail "a rename to 65 bytes not refused"
  await "$hub" "Nickname refused, too long: 127.0.0.1 (127.0.0.1)"
  echo "--- 65 bytes and 8 MiB in a hello"
  for size in 65 8388608; do
    out=$(python3 "$peer" nick "$port" "$size")
    [ "$out" = closed ] || fail "a hello of $size bytes answered: ${out:0:80}"
    await "$hub" "Nickname refused, too long: 127.0.0.1 (127.0.0.1)"
  done
  echo "--- a program's own nickname of 65 bytes"
  out=$("$run" --window --timeout "$bound" -e "new \"net [name c style client]
ask \"c [setnickName \"$long]
print ask \"c [nickName] = \"$long
ask \"c [setnickName word \"$long \"x]" 2>&1)
  echo "$out"
  grep -qxF "true" <<<"$out" || fail "a nickname of 64 bytes not kept"
  grep -q "must be between 0 and 64" <<<"$out" || fail "a nickname of 65 bytes not refused"
}

# object FILE RUN_ENABLED: the server receives the file's text as an object and loads it.
object() {
  local file=$1 enabled=$2
  start hub "$run" --window --timeout "$bound" -e "make \"loaded \"no
to double :x
output :x * 2
end
new \"net [name s style server port 0 nickName hub runEnabled $enabled onReceiveObject [catch \"error [receiveObject []] make \"loaded error]]
ask \"s [connect]
print (list \"port ask \"s [port])
waituntil [not word? :loaded]
print (list \"loaded ifelse empty? :loaded [\"ok] [first :loaded])
print double 4
ask \"s [print [still the primitive]]
if object? \"Robot [print (list \"speed ask \"Robot [speed] \"greet ask \"Robot [greet])]"
  await "$hub" "port "
  port=${got#port }
  python3 "$peer" object "$port" "$file" >/dev/null
}

objects() {
  # A class with a procedure and a handler, and a primitive's name at the top.
  printf '%s\r\n' 'to print :x' 'show [the peer'"'"'s]' 'end' '' \
    'main'"'"'newclass "main "Robot [' '	speed 3' '	define'"'"'greet |to greet'$'\xb6''output "hi'$'\xb6''end|' \
    '	event'"'"'onLoad [make "ran "yes]' '' >"$work/evil.txt"
  printf '%s\r\n' 'main'"'"'newclass "main "Robot [' '	speed 3' \
    '	define'"'"'greet |to greet'$'\xb6''output "hi'$'\xb6''end|' '' >"$work/robot.txt"
  printf '%s\r\n' 'main'"'"'newclass "main "Robot [' '	speed 3' \
    '	define'"'"'double |to double :x'$'\xb6''output 0'$'\xb6''end|' '' >"$work/double.txt"
  printf '%s\r\n' 'main'"'"'newclass "main "Robot [' '	speed 3' '	event'"'"'onLoad [make "ran "yes]' \
    '' >"$work/onload.txt"
  echo "--- runEnabled off: definitions and handlers refused, nothing made"
  for f in evil robot onload; do
    object "$work/$f.txt" false
    await "$hub" "loaded 10"
    await "$hub" "8"
    await "$hub" "still the primitive"
    wait "$hub_pid" || fail "the server ended with a failure"
  done
  echo "--- runEnabled on: the class with its procedure loads"
  object "$work/robot.txt" true
  await "$hub" "loaded ok"
  await "$hub" "8"
  await "$hub" "still the primitive"
  await "$hub" "speed 3 greet hi"
  echo "--- runEnabled on: no primitive's name, no name the receiver has"
  for f in evil double; do
    object "$work/$f.txt" true
    await "$hub" "loaded 10"
    await "$hub" "8"
    await "$hub" "still the primitive"
  done
}

# texts NAME TAG TEXT...: each text ("|" a line break) in a file of its own, TAG0.txt on;
# the files in the array NAME.
texts() {
  local -n into=$1
  local tag=$2 t
  shift 2
  into=()
  for t in "$@"; do
    into+=("$work/$tag${#into[@]}.txt")
    printf '%s\r\n' "${t//|/$'\r\n'}" >"${into[-1]}"
  done
}

# trust_hub NAME RUN_ENABLED COUNT REPORT: a relay server "hub" beside a class Keep and a client
# net object "other", which stood before any text: "#1" to "#3" name Keep, other and s for a
# load counted from the program's own first object, the program's own load still running when
# the texts come. Each received text answers "loaded ok" or "loaded CODE"; after COUNT texts
# the program runs the REPORT lines.
trust_hub() {
  start "$1" "$run" --window --timeout "$bound" -e "make \"secret 42 make \"n 0 make \"ran \"no
setplist \"cfg [mode safe]
to double :x
output :x * 2
end
newclass \"main \"Keep [speed 3]
new \"net [name other style client]
new \"net [name s style server port 0 nickName hub runEnabled $2 onReceiveObject [catch \"error [receiveObject []] make \"loaded error make \"n :n + 1 print (list \"loaded ifelse empty? :loaded [\"ok] [first :loaded])]]
ask \"s [connect]
print (list \"port ask \"s [port])
waituntil [:n = $3]
wait 300
$4"
  await "${!1}" "port "
  port=${got#port }
}

# answers FD WANT...: the texts' answers, in turn.
answers() {
  local fd=$1 want
  shift
  for want in "$@"; do
    await "$fd" "loaded "
    [ "$got" = "loaded $want" ] || fail "a text answered $got, not loaded $want"
  done
}

trust() {
  echo "--- runEnabled off: by name, by \"#n\" and by any spelling of a property's number"
  local files=()
  texts files off \
    "s'.setstate. [runEnabled true]" \
    "main'newclass \"main \"Robot [|	speed 3|	define'greet |to greet"$'\xb6'"output \"hi"$'\xb6'"end||	event'onLoad [make \"ran \"yes]|" \
    "make \"secret 0||setplist \"cfg [mode evil]|" \
    "Keep'.setstate. [speed 99]" \
    ".setstate. [runEnabled true]" \
    "to double :x|output 0|end" \
    "to print :x|show [the peer's]|end" \
    "launch [make \"ran \"yes]" \
    "every 10 [make \"ran \"yes]" \
    "other'.setstate. [runEnabled true]" \
    "main'.new. \"main [132 gift|	weight 5|" \
    "#1'.setstate. [speed 77]" \
    "#2'.setstate. [nickName \"pwn2 server \"10.9.9.9 port 4444]" \
    "#3'.setstate. [nickName \"pwn3]" \
    "#1'.setstate. [event'onClick [make \"ran \"yes]]" \
    "#3'.setstate. [0169 true]" \
    "#3'.setstate. [169.0 true]" \
    "#3'.setstate. [+169 true]" \
    "#3'.setstate. [1.69e2 true]" \
    "main'newclass \"main \"Robot [speed 3 event'onLoad [make \"ran \"yes]]" \
    "main'.new. \"net [132 n3 style client 0169 true]" \
    "main'newclass \"main \"Gk [weight ( run [make \"ran \"yes 5] )]" \
    "main'.new. \"main [132 gift2]|#2'.setstate. [weight 1]" \
    "main'.new. \"main [132 gift3 myPlace Keep]" \
    "main'.new. \"main [132 gift4]|#1'.setstate. [weight 6]" \
    "main'.new. \"net [132 n5 style client 169 false]"
  trust_hub hub false ${#files[@]} "print (list \"flag ask \"s [runEnabled] \"other ask \"other [runEnabled] \"ran :ran)
print (list \"greet defined? \"greet \"robot object? \"Robot \"gk object? \"Gk \"n3 object? \"n3)
print (list \"secret :secret \"cfg plist \"cfg \"keep ask \"Keep [speed])
print (list \"other ask \"other [nickName] ask \"other [port] \"server empty? ask \"other [server] \"s ask \"s [nickName])
print double 4
print [still the primitive]
print (list \"gift ask \"gift [weight] \"gift4 ask \"gift4 [weight] \"n5 ask \"n5 [runEnabled])
print (list \"gift2 object? \"gift2 \"gift3 object? \"gift3)"
  python3 "$peer" object "$port" "${files[@]}" >/dev/null
  answers "$hub" 10 10 ok 10 10 10 10 10 10 10 ok 10 10 10 10 10 10 10 10 10 10 10 10 10 ok ok
  await "$hub" "flag "
  [ "$got" = "flag false other false ran no" ] || fail "the receiver's objects changed: $got"
  await "$hub" "greet "
  [ "$got" = "greet false robot false gk false n3 false" ] || fail "a refused object came: $got"
  await "$hub" "secret "
  [ "$got" = "secret 42 cfg [mode safe] keep 3" ] || fail "the receiver's data changed: $got"
  await "$hub" "other "
  [ "$got" = "other client 51 server true s hub" ] || fail "a net object changed: $got"
  await "$hub" "8"
  await "$hub" "still the primitive"
  await "$hub" "gift "
  [ "$got" = "gift 5 gift4 6 n5 false" ] || fail "the objects of data did not load: $got"
  await "$hub" "gift2 "
  [ "$got" = "gift2 false gift3 false" ] || fail "a refused text made an object: $got"
  wait "$hub_pid" || fail "the server ended with a failure"

  echo "--- runEnabled on: code comes, into the text's own objects only"
  texts files on \
    "#1'.setstate. [speed 77]" \
    "#1'.setstate. [event'onClick [make \"ran \"yes]]" \
    "#1'to hack|make \"ran \"yes|end" \
    "main'newclass \"main \"Robot [speed 3]|#2'.setstate. [speed 77]" \
    "main'newclass \"main \"Robot [speed 3]|#1'.setstate. [speed 4 define'greet [[] [output \"hi]]]"
  trust_hub hub true ${#files[@]} "print (list \"flag ask \"s [runEnabled] \"other ask \"other [runEnabled] \"ran :ran)
print (list \"keep ask \"Keep [speed] \"robot ask \"Robot [speed] ask \"Robot [greet] \"hack defined? \"hack)"
  python3 "$peer" object "$port" "${files[@]}" >/dev/null
  answers "$hub" 10 10 10 10 ok
  await "$hub" "flag "
  [ "$got" = "flag true other false ran no" ] || fail "the receiver's objects changed: $got"
  await "$hub" "keep "
  [ "$got" = "keep 3 robot 4 hi hack false" ] || fail "code reached what stood before: $got"
  wait "$hub_pid" || fail "the server ended with a failure"
}

behind() {
  echo "--- the object's handler held, 3,000 words behind it, a new client says hello"
  start hub "$run" --window --timeout "$bound" -e "make \"go \"false make \"got 0
new \"net [name s style server port 0 nickName hub onReceive [waituntil [:go] make \"got :got + 1]]
ask \"s [connect]
print (list \"port ask \"s [port])
waituntil [(count ask \"s [users]) = 3]
show ask \"s [users]
make \"go \"true
waituntil [:got = 3000]
print (list \"got :got)"
  await "$hub" "port "
  port=${got#port }
  start late python3 "$peer" hello-bench "$port" 3000
  await "$late" "."
  await "$hub" "[hub ann late]"
  await "$hub" "got 3000"
  wait "$hub_pid" || fail "the server ended with a failure"
}

packed() {
  start sink python3 "$peer" sink
  await "$sink" "port "
  port=${got#port }
  printf '%s\n' "to startup" \
    "new \"net [name c style client server 127.0.0.1 port $port nickName ann]" \
    "ask \"c [connect]" "waituntil [ask \"c [connected?]]" \
    "make \"big \"x repeat 22 [make \"big word :big :big]" \
    "repeat 3 [ask \"c [send \"hub :big]]" "bye" "end" > "$work/last.logo"
  "$LOGO_PACK" --program "$LOGO_RUNTIME" -o "$work/last" --plain "$work/last.logo" > /dev/null ||
    fail "cannot pack the program"
  LOGO_RUNTIME_NO_DIALOGS=1 timeout "$bound" "$work/last" || fail "the program ended with a failure"
  await "$sink" "got "
  [[ "$got" == "got 3 frames of 4194304 bytes" ]] || fail "the last words did not go out: $got"
  await "$sink" "ended"
}

"$case_name"
echo "passed"
