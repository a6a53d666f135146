# Sourced by the web scripts (which set dir and fail): start_page_server starts a loopback HTTP
# server in the background that answers every request with one page, titled "Browsed", red all
# over, and sets server (its process) and port. It serves until the script kills it.
start_page_server() {
  python3 -c '
import http.server
class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = (b"<html><head><title>Browsed</title></head>"
                b"<body style=\"background:#ff0000\">page</body></html>")
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Page)
print(server.server_port, flush=True)
server.serve_forever()
' >"$dir/port" &
  server=$!
  tries=0
  while [ ! -s "$dir/port" ]; do
    tries=$((tries + 1))
    [ "$tries" -lt 200 ] || fail "the page's server did not start"
    sleep 0.05
  done
  port=$(head -n 1 "$dir/port")
}
