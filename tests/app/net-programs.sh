#!/usr/bin/env bash
# Two logo-run programs over loopback: a relay server and a client exchange words, a raw peer
# killed in the middle of a frame costs the server only that connection, and a client whose
# server process is killed sees the connection end, also in the middle of a users request.
# Every wait reads a line the other side prints, with a generous bound.
#   net-programs.sh LOGO_RUN
set -u
run=$1
. "$(dirname "$0")/../net/net-support.sh"

server_text='make "done "false
new "net [name s style server port 0 nickName hub onStatusChanged [print status] onReceive [print (list "got sender message) ifelse message = "bye [make "done "true] [send sender "thanks]]]
ask "s [connect]
print (list "port ask "s [port])
waituntil [:done]
waituntil [(count ask "s [users]) = 1]
show ask "s [users]'

echo "--- a server, a raw peer killed in the middle of a frame, a client"
start server "$run" --window --timeout "$bound" -e "$server_text"
await "$server" "port "
port=${got#port }

# The raw peer says hello as eve, reads the welcome, starts a frame of 100 bytes and is killed.
peer_script='exec 3<>"/dev/tcp/127.0.0.1/$1"
printf "\a6!a0!eve" >&3
head -c 9 <&3 >/dev/null
printf "\a100!W1!3!evethe first part only" >&3
echo welcomed
exec sleep "$2"'
start peer bash -c "$peer_script" peer "$port" "$bound"
await "$server" "Client connected: 127.0.0.1 (127.0.0.1)"
await "$peer" welcomed
kill -9 "$peer_pid"
await "$server" "Client disconnected: 127.0.0.1 (127.0.0.1)"

client_text="make \"answer []
new \"net [name c style client server 127.0.0.1 port $port nickName ann onReceive [make \"answer (list sender message)]]
ask \"c [connect]
waituntil [ask \"c [connected?]]
show ask \"c [users]
ask \"c [send \"hub \"hello]
waituntil [not empty? :answer]
show :answer
ask \"c [send \"hub \"bye]"
client=$(timeout "$bound" "$run" --window --timeout "$bound" -e "$client_text" 2>&1)
status=$?
sed 's/^/  client | /' <<<"$client"
[ $status -eq 0 ] || fail "the client ended with status $status"
grep -qxF "[hub ann]" <<<"$client" || fail "eve is still among the users"
grep -qxF "[hub thanks]" <<<"$client" || fail "no answer from the server"
await "$server" "got ann hello"
await "$server" "[hub]"
wait "$server_pid" || fail "the server ended with a failure"

echo "--- a client whose server process is killed"
start server2 "$run" --window --timeout "$bound" -e "$server_text"
await "$server2" "port "
port=${got#port }
client_text="new \"net [name c style client server 127.0.0.1 port $port nickName ann onStatusChanged [print status]]
ask \"c [connect]
waituntil [ask \"c [connected?]]
print \"connected
waituntil [empty? ask \"c [users]]
show (list ask \"c [connected?] ask \"c [users])"
start client2 "$run" --window --timeout "$bound" -e "$client_text"
await "$client2" connected
# The client asks for the users again and again: the kill ends one of those waits.
kill -9 "$server2_pid"
wait "$client2_pid" || fail "the client ended with a failure"
# Its status handler and its last line may come in either order.
rest=$(cat <&"$client2")
sed 's/^/  | /' <<<"$rest"
grep -qxF "Disconnected from the server" <<<"$rest" || fail "no disconnection reported"
grep -qxF "[false []]" <<<"$rest" || fail "still connected, or users still answer"
echo "passed"
