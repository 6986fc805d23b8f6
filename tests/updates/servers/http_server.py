#!/usr/bin/python3
"""A small HTTP(S) server for the transfer tests, on 127.0.0.1 only.

Prints its port on the first line of standard output, then serves:
  /status/<code>              that status with its standard reason
  /redirect/<code>?to=<url>   that redirect status to the address
  /stall?seconds=<n>          accepts the request and sends nothing for n s
  .../endless                 200 and zeros without end, no length announced,
                              until the client goes (at most 4 GiB)
  /trickle?seconds=<n>        200 and a byte every 0.2 s for n s, no length
  /announce/<n>               200 announcing a body of n bytes, then the
                              connection closes without one
  /cookie                     sets a cookie and redirects to /cookie/check
  /cookie/check               200 when the cookie came back, else 403
  any other path              the file of the served folder (If-Modified-Since
                              gives 304 when the file is not newer); a file
                              "<name>.cookie" beside it is sent as Set-Cookie
Each request's method, path and headers go to the log as one JSON line.
"""

import argparse
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

COOKIE = "session=tessaly-test"
MAX_STALL_SECONDS = 60


class Handler(SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_lock = threading.Lock()

    def setup(self):
        super().setup()
        if isinstance(self.connection, ssl.SSLSocket):
            self.connection.do_handshake()

    def log_message(self, format, *args):
        pass

    def log_request_json(self):
        entry = {"method": self.command, "path": self.path, "headers": dict(self.headers.items())}
        with self.log_lock, open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def answer(self, code, headers=(), body=b""):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        if code != 304:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body and code != 304:
            self.wfile.write(body)

    def stream(self, block, count, pause):
        """200 with `count` blocks, `pause` s apart, the end told by closing."""
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        try:
            for _ in range(count):
                self.wfile.write(block)
                self.wfile.flush()
                if pause:
                    time.sleep(pause)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    def do_GET(self):
        self.log_request_json()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        parts = url.path.strip("/").split("/")
        route = parts[0]
        if route == "status" and len(parts) == 2 and parts[1].isdigit():
            code = int(parts[1])
            return self.answer(code, body=b"status page\n")
        if route == "redirect" and len(parts) == 2 and parts[1].isdigit():
            return self.answer(int(parts[1]), [("Location", query["to"][0])], b"moved\n")
        if parts[-1] == "endless":
            return self.stream(b"\0" * 65536, 65536, 0)
        if route == "announce" and len(parts) == 2 and parts[1].isdigit():
            self.send_response(200)
            self.send_header("Content-Length", parts[1])
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            return None
        if route == "trickle":
            seconds = min(float(query.get("seconds", ["30"])[0]), MAX_STALL_SECONDS)
            return self.stream(b"x", int(seconds / 0.2), 0.2)
        if route == "stall":
            time.sleep(min(float(query.get("seconds", ["30"])[0]), MAX_STALL_SECONDS))
            return self.answer(200, body=b"late\n")
        if url.path == "/cookie":
            return self.answer(302, [("Set-Cookie", COOKIE + "; Path=/"), ("Location", "/cookie/check")])
        if url.path == "/cookie/check":
            sent = self.headers.get("Cookie", "")
            return self.answer(200 if COOKIE in sent else 403, body=b"cookie\n")
        return super().do_GET()

    def end_headers(self):
        cookie = os.path.join(self.directory, urllib.parse.urlsplit(self.path).path.lstrip("/") + ".cookie")
        if os.path.isfile(cookie):
            with open(cookie, encoding="utf-8") as f:
                self.send_header("Set-Cookie", f.read().strip())
        super().end_headers()


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that refuses the certificate or goes away is no server fault


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True, help="the folder served")
    parser.add_argument("--log", required=True, help="one JSON line per request")
    parser.add_argument("--cert", help="PEM certificate: serve https")
    parser.add_argument("--key", help="PEM key of the certificate")
    args = parser.parse_args()

    root = os.path.abspath(args.root)
    server = Server(("127.0.0.1", 0), lambda *a, **k: Handler(*a, directory=root, **k))
    server.log_path = args.log
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        # The handshake runs in the request's thread, not in the accept loop.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
