#!/usr/bin/env python3
"""A peer of the relay protocol written apart from the runtime, over plain sockets.

The network tests and the net bench drive a logo-run relay server (or client) with it from
another process. Frames are BEL, the body's length in decimal and "!"; a body is the kind, the
string count and "!", each string as its length, "!" and its bytes, then the text.

  netpeer.py send PORT COUNT [--to NICK] [--clients K]
      K clients (1) each say hello, send the words 1 .. COUNT to NICK (everybody when none) at
      once and close the socket at once (an orderly end); prints "sent TOTAL".
  netpeer.py serve COUNT
      a relay server of its own: prints "port P", welcomes one client, sends it the words
      1 .. COUNT and closes at once; prints "sent COUNT".
  netpeer.py sink
      a relay server of its own: prints "port P", welcomes one client and sends it 2,000
      words it need not read, then reads until the client ends; prints "got N frames of
      LEN bytes" (the last frame's text) and "ended", or "reset" when it was reset.
  netpeer.py silent PORT K
      K connections that never say hello, then a client that does: prints "welcomed after S"
      (seconds), and "silent closed N" once the server has closed N of the silent ones; the
      client stays until the server ends it.
  netpeer.py drip PORT | stall PORT
      a hello dripped a byte a second, or a welcomed client that starts a frame and stops:
      prints "closed after S" when the server ends the connection.
  netpeer.py nick PORT SIZE
      a hello with a nickname of SIZE bytes: prints "welcome NAME" or "closed"; then, when
      welcomed, a rename to SIZE + 1 bytes: prints "renamed NAME" with the name answered.
  netpeer.py crowd PORT K
      K clients connect at once, then each says hello: prints "welcomed W closed C hanging H"
      and "last answer after S" (the longest wait, in seconds, from a hello to its welcome
      or close); a connection that has heard nothing within 20 s hangs. The welcomed stay until the end.
  netpeer.py object PORT FILE...
      says hello as mallory and sends each file's bytes as objects to the server's object,
      in turn.
  netpeer.py deliver-bench PORT K N
      K clients send N words each to the server's object ("hub"), whose handler answers the
      last one; prints the seconds from the first send to that answer.
  netpeer.py relay-bench PORT N
      one client sends N words to another through the server; prints the seconds and the
      words per second from the first send to the last word's arrival.
  netpeer.py hello-bench PORT N
      one client sends N words to the server's object, then another says hello: prints the
      seconds until its welcome; both stay until the server closes them.
"""
import socket
import sys
import threading
import time


def frame(body):
    return b"\x07" + str(len(body)).encode() + b"!" + body


def message(kind, strings, text):
    body = kind.encode() + str(len(strings)).encode() + b"!"
    for s in strings:
        body += str(len(s)).encode() + b"!" + s
    return frame(body + text)


class Frames:
    """Cuts the bytes of one connection into (kind, strings, text)."""

    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""

    def next(self, timeout=30.0):
        self.sock.settimeout(timeout)
        while True:
            got = self._cut()
            if got is not None:
                return got
            data = self.sock.recv(1 << 16)
            if not data:
                return None
            self.buffer += data

    def _cut(self):
        if not self.buffer:
            return None
        if self.buffer[:1] != b"\x07":
            raise ValueError("not a frame")
        bang = self.buffer.find(b"!")
        if bang < 0:
            return None
        size = int(self.buffer[1:bang])
        if len(self.buffer) < bang + 1 + size:
            return None
        body = self.buffer[bang + 1:bang + 1 + size]
        self.buffer = self.buffer[bang + 1 + size:]
        kind = chr(body[0])
        at = body.find(b"!", 1)
        count = int(body[1:at])
        at += 1
        strings = []
        for _ in range(count):
            cut = body.find(b"!", at)
            n = int(body[at:cut])
            strings.append(body[cut + 1:cut + 1 + n])
            at = cut + 1 + n
        return kind, strings, body[at:]


def connect(port):
    sock = socket.create_connection(("127.0.0.1", port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return sock


def hello(port, nick):
    sock = connect(port)
    sock.sendall(message("a", [], nick))
    frames = Frames(sock)
    welcome = frames.next()
    if welcome is None or welcome[0] != "b":
        raise RuntimeError("no welcome")
    return sock, frames, welcome[2]


def closed_after(sock, start, limit=120.0):
    """Reads until the server ends the connection; answers the seconds since start."""
    sock.settimeout(limit)
    try:
        while sock.recv(1 << 16):
            pass
    except (ConnectionResetError, socket.timeout):
        pass
    return time.monotonic() - start


def words(sender, to, first, count):
    strings = [sender] + ([to] if to else [])
    return b"".join(message("W", strings, str(i).encode()) for i in range(first, first + count))


def cmd_send(port, count, to=None, clients=1):
    socks = []
    for k in range(clients):
        sock, _, nick = hello(port, b"peer%d" % k)
        socks.append((sock, nick))
    target = to.encode() if to else None
    for sock, nick in socks:
        sock.sendall(words(nick, target, 1, count))
        sock.close()
    print("sent", clients * count, flush=True)


def welcome_one():
    """A relay server of its own: prints its port, takes one client and welcomes it."""
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print("port", server.getsockname()[1], flush=True)
    sock, _ = server.accept()
    frames = Frames(sock)
    kind, _, nick = frames.next()
    assert kind == "a"
    sock.sendall(message("b", [], nick))
    return sock, frames


def cmd_serve(count):
    sock, _ = welcome_one()
    sock.sendall(b"".join(message("w", [b"hub"], str(i).encode()) for i in range(1, count + 1)))
    sock.shutdown(socket.SHUT_WR)
    closed_after(sock, time.monotonic())
    sock.close()
    print("sent", count, flush=True)


def cmd_sink():
    sock, frames = welcome_one()
    sock.sendall(b"".join(message("w", [b"hub"], str(i).encode()) for i in range(1, 2001)))
    count, size, how = 0, 0, "ended"
    try:
        while True:
            got = frames.next(60)
            if got is None:
                break
            count, size = count + 1, len(got[2])
    except ConnectionResetError:
        how = "reset"
    print("got %d frames of %d bytes" % (count, size), flush=True)
    print(how, flush=True)


def cmd_silent(port, count):
    silent = [connect(port) for _ in range(count)]
    start = time.monotonic()
    sock, _, _ = hello(port, b"real")
    print("welcomed after %.1f" % (time.monotonic() - start), flush=True)
    closed = 0
    for s in silent:
        s.settimeout(30)
        try:
            if not s.recv(1):
                closed += 1
        except ConnectionResetError:
            closed += 1
        except socket.timeout:
            pass
    print("silent closed", closed, flush=True)
    # The real one stays until the server ends it.
    closed_after(sock, start)


def cmd_drip(port):
    sock = connect(port)
    start = time.monotonic()

    def drip():
        try:
            for b in message("a", [], b"slowcoach"):
                sock.send(bytes([b]))
                time.sleep(1)
        except OSError:
            pass

    threading.Thread(target=drip, daemon=True).start()
    print("closed after %.1f" % closed_after(sock, start), flush=True)


def cmd_stall(port):
    sock, _, nick = hello(port, b"staller")
    sock.sendall(b"\x07" b"100!W1!7!stallerpart of it")
    print("closed after %.1f" % closed_after(sock, time.monotonic()), flush=True)


def cmd_nick(port, size):
    sock = connect(port)
    frames = Frames(sock)
    try:
        # A server that refuses at the frame's length may close before the rest is sent.
        sock.sendall(message("a", [], b"n" * size))
        got = frames.next()
    except (BrokenPipeError, ConnectionResetError):
        got = None
    if got is None:
        print("closed", flush=True)
        return
    print("welcome", got[2].decode(), flush=True)
    sock.sendall(message("X", [], b"m" * (size + 1)))
    got = frames.next()
    print("renamed", got[2].decode() if got else "-", flush=True)
    sock.close()


def cmd_crowd(port, count):
    start = time.monotonic()
    gate = threading.Barrier(count)
    outcome = [None] * count
    answered = [0.0] * count
    sent = [None] * count
    keep = []

    def one(k):
        try:
            sock = socket.create_connection(("127.0.0.1", port), timeout=20)
            keep.append(sock)
            # Every connection stands before any hello comes (those the system holds back
            # go on when the wait ends).
            try:
                gate.wait(3)
            except threading.BrokenBarrierError:
                pass
            sent[k] = time.monotonic()
            sock.sendall(message("a", [], b"crowd%d" % k))
            got = Frames(sock).next(20)
            outcome[k] = "welcomed" if got is not None and got[0] == "b" else "closed"
        except (ConnectionResetError, BrokenPipeError, ConnectionRefusedError):
            outcome[k] = "closed"
        except socket.timeout:
            outcome[k] = "hanging"
        answered[k] = time.monotonic() - (sent[k] or start)

    threads = [threading.Thread(target=one, args=(k,), daemon=True) for k in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print("welcomed %d closed %d hanging %d" % tuple(
        outcome.count(w) for w in ("welcomed", "closed", "hanging")), flush=True)
    print("last answer after %.1f" % max((a for a, o in zip(answered, outcome) if o != "hanging"), default=0),
          flush=True)
    for sock in keep:
        sock.close()


def cmd_object(port, paths):
    sock, _, nick = hello(port, b"mallory")
    for path in paths:
        with open(path, "rb") as f:
            sock.sendall(message("O", [nick, b"hub"], f.read()))
    sock.shutdown(socket.SHUT_WR)
    closed_after(sock, time.monotonic())
    print("sent object", flush=True)


def cmd_deliver_bench(port, clients, count):
    socks = [hello(port, b"bench%d" % k) for k in range(clients)]
    batches = [words(nick, b"hub", 1, count) for _, _, nick in socks]
    start = time.monotonic()
    for (sock, _, _), batch in zip(socks, batches):
        sock.sendall(batch)
    # The handler answers whoever sent the last word it counts.
    done = threading.Event()

    def listen(frames):
        got = frames.next(120)
        if got is not None and got[2] == b"done":
            done.set()

    threads = [threading.Thread(target=listen, args=(f,), daemon=True) for _, f, _ in socks]
    for t in threads:
        t.start()
    done.wait(120)
    print("%.3f" % (time.monotonic() - start), flush=True)


def cmd_relay_bench(port, count):
    a, _, ann = hello(port, b"ann")
    b, bframes, bob = hello(port, b"bob")
    batch = words(ann, bob, 1, count)
    start = time.monotonic()
    sender = threading.Thread(target=a.sendall, args=(batch,))
    sender.start()
    last = b""
    for _ in range(count):
        got = bframes.next(120)
        if got is None:
            break
        last = got[2]
    seconds = time.monotonic() - start
    sender.join()
    print("%.3f %d %s" % (seconds, int(count / seconds), last.decode()), flush=True)


def cmd_hello_bench(port, count):
    a, _, ann = hello(port, b"ann")
    a.sendall(words(ann, b"hub", 1, count))
    time.sleep(0.2)
    start = time.monotonic()
    late, _, _ = hello(port, b"late")
    print("%.3f" % (time.monotonic() - start), flush=True)
    # Both stay until the server ends them.
    closed_after(late, start)
    closed_after(a, start)


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    what, args = argv[1], argv[2:]
    to = None
    clients = 1
    if "--to" in args:
        i = args.index("--to")
        to = args[i + 1]
        del args[i:i + 2]
    if "--clients" in args:
        i = args.index("--clients")
        clients = int(args[i + 1])
        del args[i:i + 2]
    commands = {
        "send": lambda: cmd_send(int(args[0]), int(args[1]), to, clients),
        "serve": lambda: cmd_serve(int(args[0])),
        "sink": cmd_sink,
        "silent": lambda: cmd_silent(int(args[0]), int(args[1])),
        "drip": lambda: cmd_drip(int(args[0])),
        "stall": lambda: cmd_stall(int(args[0])),
        "nick": lambda: cmd_nick(int(args[0]), int(args[1])),
        "crowd": lambda: cmd_crowd(int(args[0]), int(args[1])),
        "object": lambda: cmd_object(int(args[0]), args[1:]),
        "deliver-bench": lambda: cmd_deliver_bench(int(args[0]), int(args[1]), int(args[2])),
        "relay-bench": lambda: cmd_relay_bench(int(args[0]), int(args[1])),
        "hello-bench": lambda: cmd_hello_bench(int(args[0]), int(args[1])),
    }
    if what not in commands:
        print(__doc__)
        return 2
    commands[what]()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
