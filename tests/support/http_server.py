"""A small web server on 127.0.0.1 for one test (Python's http.server), plain or over TLS.

Serves the files below --root: the request path, percent-decoded to bytes, is the file's path
below the root, so names in any encoding (GBK too) are served as they are. A missing file is a 404.
Every request is logged to --log as one JSON line: the decoded path (latin-1, one character a byte),
the login of its Authorization header, and whether it came over TLS.

--body PATH=HOW (repeatable) sends that path's file otherwise than whole with its length:
  short        announces 100 bytes more than the file holds, sends the file and closes
  cut          announces no length, sends the first half of the file and closes
  chunked      chunked transfer coding, the file in two chunks and the last chunk
  chunked-cut  chunked, the first half of the file in one chunk, then closes without the last chunk
  endless      announces no length and sends the file over and over until the client gives up
--redirect PATH=URL answers PATH with a 302 to URL. Prints "PORT <n>" once it listens; runs until
it is killed.
"""
import argparse
import base64
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import urllib.parse


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--body", action="append", default=[])
    p.add_argument("--redirect", action="append", default=[])
    return p.parse_args()


ARGS = parse_args()
LOG_LOCK = threading.Lock()
REDIRECTS = dict(r.split("=", 1) for r in ARGS.redirect)
BODIES = dict(b.rsplit("=", 1) for b in ARGS.body)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, format, *args):
        pass

    def log_request_line(self, raw_path):
        user = password = None
        auth = self.headers.get("Authorization", "")
        if auth.startswith("Basic "):
            user, _, password = base64.b64decode(auth[6:]).decode("latin-1").partition(":")
        entry = {"path": raw_path.decode("latin-1"), "user": user, "password": password,
                 "tls": isinstance(self.connection, ssl.SSLSocket)}
        with LOG_LOCK, open(ARGS.log, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")

    def do_GET(self):
        raw_path = urllib.parse.unquote_to_bytes(self.path.split("?", 1)[0])
        self.log_request_line(raw_path)
        if self.path in REDIRECTS:
            self.send_response(302)
            self.send_header("Location", REDIRECTS[self.path])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        file = os.path.join(os.fsencode(ARGS.root), raw_path.lstrip(b"/"))
        if b".." in raw_path.split(b"/") or not os.path.isfile(file):
            self.send_error(404)
            return
        with open(file, "rb") as f:
            body = f.read()
        how = BODIES.get(raw_path.decode("latin-1"), "whole")
        half = len(body) // 2
        self.close_connection = True
        self.protocol_version = "HTTP/1.1"
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Connection", "close")
        if how in ("whole", "short"):
            self.send_header("Content-Length", str(len(body) + (100 if how == "short" else 0)))
        if how.startswith("chunked"):
            self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        if how in ("whole", "short"):
            self.wfile.write(body)
        elif how == "cut":
            self.wfile.write(body[:half])
        elif how == "chunked":
            for part in (body[:half], body[half:]):
                if part:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            self.wfile.write(b"0\r\n\r\n")
        elif how == "chunked-cut":
            self.wfile.write(b"%x\r\n%s\r\n" % (half, body[:half]))
        elif how == "endless":
            try:
                while True:
                    self.wfile.write(body)
            except OSError:
                pass
        self.wfile.flush()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    context = None

    def finish_request(self, request, client_address):
        # The handshake runs in the request's own thread, so a client that only connects (or
        # speaks plain HTTP) holds up nobody.
        if self.context:
            try:
                request.settimeout(10)
                request = self.context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        self.RequestHandlerClass(request, client_address, self)


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if ARGS.cert:
        Server.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        Server.context.load_cert_chain(ARGS.cert, ARGS.key)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
