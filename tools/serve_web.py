#!/usr/bin/env python3
"""Serves the web build's page, compressed, as a real host would.

    tools/serve_web.py PAGE_DIR [--lan] [--port N] [--exit-with-stdin]

Only the page's own files are served (index.html, lashline.js,
lashline.wasm, lashline.data, the web app manifest and the icons); anything
else is 404, nothing is listed. A file is sent as its precompressed
FILE.gz with Content-Encoding: gzip to browsers that accept gzip, with an
ETag. Caching is what a real host should send: index.html is
"Cache-Control: no-cache" (asked again each visit, a 304 when unchanged);
the game's files, which the page asks for under its build's stamp
(lashline.wasm?v=STAMP), are "public, max-age=31536000, immutable", so a
second visit starts from the browser's cache without asking; the manifest
and icons may be kept a day. Without --lan the server listens on 127.0.0.1
only; with --lan on every address of the machine, so a phone on the same
network can open it. The addresses to open are printed on stdout, one a
line; the first line is "serving http://HOST:PORT/". --port 0 (the
default is 8080) picks a free port; a port out of range or in use is one
line on stderr and exit status 2. With --exit-with-stdin the server stops
when its standard input closes, so a test that started it cannot leave it
behind, however the test ends.
"""
import errno
import http.server
import os
import socket
import sys
import threading

PAGE_FILES = {
    "index.html": "text/html; charset=utf-8",
    "lashline.js": "text/javascript; charset=utf-8",
    "lashline.wasm": "application/wasm",
    "lashline.data": "application/octet-stream",
    "manifest.webmanifest": "application/manifest+json",
    "icon-192.png": "image/png",
    "icon-512.png": "image/png",
}
STAMPED_FILES = {"lashline.js", "lashline.wasm", "lashline.data"}
KEEP_A_DAY = {"manifest.webmanifest", "icon-192.png", "icon-512.png"}


def cache_control(name, query):
    """What a browser may keep: a stamped request names one build's file for good."""
    if name in STAMPED_FILES and any(p.startswith("v=") and len(p) > 2 for p in query.split("&")):
        return "public, max-age=31536000, immutable"
    if name in KEEP_A_DAY:
        return "public, max-age=86400"
    return "no-cache"


def lan_addresses():
    """The machine's IPv4 addresses other than loopback."""
    found = set()
    try:
        for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
            found.add(info[4][0])
    except OSError:
        pass
    # The address the machine would use to reach another network (no packet is sent).
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.connect(("192.0.2.1", 9))
            found.add(s.getsockname()[0])
    except OSError:
        pass
    return sorted(a for a in found if not a.startswith("127."))


def make_handler(page_dir):
    class Handler(http.server.BaseHTTPRequestHandler):
        server_version = "lashline-serve"

        def do_HEAD(self):
            self.respond(send_body=False)

        def do_GET(self):
            self.respond(send_body=True)

        def respond(self, send_body):
            target = self.path.split("#", 1)[0]
            query = target.split("?", 1)[1] if "?" in target else ""
            name = target.split("?", 1)[0].lstrip("/") or "index.html"
            caching = cache_control(name, query)
            if name not in PAGE_FILES:
                self.send_error(404, "not part of the page")
                return
            path = os.path.join(page_dir, name)
            gz = path + ".gz"
            accepts_gzip = "gzip" in self.headers.get("Accept-Encoding", "")
            use_gz = accepts_gzip and os.path.exists(gz)
            try:
                served = gz if use_gz else path
                with open(served, "rb") as f:
                    body = f.read()
                stamp = os.stat(served)
            except OSError:
                self.send_error(404, "not built")
                return
            # Revalidation as a real host offers it: browsers then keep the
            # files, and the compiled WebAssembly with them, between visits.
            etag = f'"{stamp.st_mtime_ns:x}-{stamp.st_size:x}{"-gz" if use_gz else ""}"'
            if self.headers.get("If-None-Match") == etag:
                self.send_response(304)
                self.send_header("ETag", etag)
                self.send_header("Cache-Control", caching)
                self.end_headers()
                return
            self.send_response(200)
            self.send_header("ETag", etag)
            self.send_header("Content-Type", PAGE_FILES[name])
            if use_gz:
                self.send_header("Content-Encoding", "gzip")
            self.send_header("Vary", "Accept-Encoding")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", caching)
            self.end_headers()
            if send_body:
                self.wfile.write(body)

        def log_message(self, fmt, *args):
            sys.stderr.write("serve: " + (fmt % args) + "\n")

    return Handler


def main(argv):
    args = argv[1:]
    lan = "--lan" in args
    exit_with_stdin = "--exit-with-stdin" in args
    port = 8080
    if "--port" in args:
        i = args.index("--port")
        given = args[i + 1] if i + 1 < len(args) else ""
        try:
            port = int(given)
        except ValueError:
            port = -1
        if not 0 <= port <= 65535:
            print(f"serve: --port needs a port number from 1 to 65535 (0: any free one), "
                  f"got '{given}'", file=sys.stderr)
            return 2
        del args[i:i + 2]
    rest = [a for a in args if a not in ("--lan", "--exit-with-stdin")]
    if len(rest) != 1 or not os.path.isdir(rest[0]):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    page_dir = os.path.abspath(rest[0])
    host = "0.0.0.0" if lan else "127.0.0.1"
    try:
        server = http.server.ThreadingHTTPServer((host, port), make_handler(page_dir))
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            print(f"serve: port {port} is in use on {host} (is the page served already?); "
                  f"stop that server or give another port, e.g. --port 0 for any free one",
                  file=sys.stderr)
        else:
            print(f"serve: cannot listen on {host}:{port} ({e.strerror or e}); "
                  f"give another port with --port N", file=sys.stderr)
        return 2
    port = server.server_address[1]
    print(f"serving http://127.0.0.1:{port}/", flush=True)
    if lan:
        addresses = lan_addresses()
        for a in addresses:
            print(f"on the network: http://{a}:{port}/", flush=True)
        if not addresses:
            print("serve: no network address found besides this machine's own", file=sys.stderr)
    if exit_with_stdin:
        def watch():
            sys.stdin.buffer.read()  # returns at end of input
            server.shutdown()
        threading.Thread(target=watch, daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
