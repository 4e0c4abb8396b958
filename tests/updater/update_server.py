#!/usr/bin/env python3
"""Update server for the Updrift tests.

Serves a folder on 127.0.0.1 (a free port, printed as "PORT <n>" once listening)
and logs every requested path, one per line. A rules file (JSON, read at every
request) makes single paths misbehave:
  {"/updates/a.dll": {"status": 404}}             answer with that status
  {"/updates/a.dll": {"truncate": 10}}            announce the whole file, send 10 bytes, close
  {"/updates/a.dll": {"redirect": "http://127.0.0.1:{port}/x", "status": 302}}
  {"/updates/a.dll": {"length": 1073741824}}      announce that length, send zeros until the client leaves
  {"/updates/a.dll": {"chunked": 2048}}           that many zero bytes, chunked, no length
  {"/updates/a.dll": {"stall": true}}             read the request, never answer
  {"/updates/a.dll": {"drip": 0.2}}               announce the whole file, send a byte every 0.2 s
  {"/updates/a.dll": {"serve": "/updates/b.dll"}}  answer with another path's file
With --cert and --key it speaks TLS; a handshake the client breaks off is logged
as "TLS-REFUSED <reason>".
"""
import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--directory", required=True)
    parser.add_argument("--rules")
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    log_lock = threading.Lock()

    class Handler(http.server.SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def __init__(self, *a, **kw):
            super().__init__(*a, directory=args.directory, **kw)

        def log_message(self, *a):
            pass

        def rules(self):
            if not args.rules or not os.path.exists(args.rules):
                return {}
            with open(args.rules) as f:
                return json.load(f)

        def do_GET(self):
            with log_lock, open(args.log, "a") as f:
                f.write(self.path + "\n")
            rule = self.rules().get(self.path)
            if rule is None:
                return super().do_GET()
            if "serve" in rule:
                self.path = rule["serve"]
                return super().do_GET()
            port = self.server.server_address[1]
            if "redirect" in rule:
                self.send_response(rule.get("status", 302))
                self.send_header("Location", rule["redirect"].replace("{port}", str(port)))
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif "truncate" in rule:
                path = self.translate_path(self.path)
                with open(path, "rb") as f:
                    data = f.read()
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(data[: rule["truncate"]])
                self.wfile.flush()
                self.close_connection = True
            elif "length" in rule:
                self.send_response(200)
                self.send_header("Content-Length", str(rule["length"]))
                self.end_headers()
                try:
                    block = b"\0" * 65536
                    for _ in range(rule["length"] // len(block)):
                        self.wfile.write(block)
                except OSError:
                    pass
                self.close_connection = True
            elif "chunked" in rule:
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                remaining = rule["chunked"]
                try:
                    while remaining > 0:
                        n = min(remaining, 65536)
                        self.wfile.write(b"%x\r\n" % n + b"\0" * n + b"\r\n")
                        remaining -= n
                    self.wfile.write(b"0\r\n\r\n")
                except OSError:
                    pass
                self.close_connection = True
            elif "drip" in rule:
                with open(self.translate_path(self.path), "rb") as f:
                    data = f.read()
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                try:
                    for i in range(len(data)):
                        self.wfile.write(data[i:i + 1])
                        self.wfile.flush()
                        time.sleep(rule["drip"])
                except OSError:
                    pass
                self.close_connection = True
            elif rule.get("stall"):
                time.sleep(120)
                self.close_connection = True
            else:
                status = rule.get("status", 500)
                body = b"failure\n"
                self.send_response(status)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True

        def get_request(self):
            sock, address = self.socket.accept()
            if context is None:
                return sock, address
            try:
                return context.wrap_socket(sock, server_side=True), address
            except (ssl.SSLError, OSError) as e:
                # A client that refuses the certificate ends the handshake; log why.
                with log_lock, open(args.log, "a") as f:
                    f.write("TLS-REFUSED %s\n" % getattr(e, "reason", e))
                sock.close()
                raise

    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
