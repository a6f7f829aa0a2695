#!/usr/bin/env python3
"""A scripted HTTP server for the update-check and speed-test tests, on 127.0.0.1.

The script is a JSON object from request path to answer, for GET and POST alike:
  {"status": 200, "body": "...", "headers": {"Location": "..."}}   a plain answer
  {"body_bytes": 10485760}                                        that many bytes of "x" as the body
  {"stall": 5}                                                     nothing for that many seconds
  {"body_bytes": 1048577, "then_stall": 30}                        the bytes, then silence for that many
                                                                   seconds with one more byte announced
A path that is not in the script answers 404. "{port}" in a body or header is replaced by the server's
port. A POST's body is read whole before the answer. Each request is appended to the record file as one
JSON line (method, path, headers; for a POST the body's size and its multipart file parts' names and sizes).
With --tls-cert and --tls-key it speaks HTTPS. Prints "PORT <n>" once it listens.
"""
import argparse
import http.server
import json
import ssl
import sys
import threading
import time

from http_server import parse_multipart


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    args = parser.parse_args()
    with open(args.script, encoding="utf-8") as f:
        script = json.load(f)
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def record(self, extra):
            entry = {"method": self.command, "path": self.path, "headers": dict(self.headers.items())}
            entry.update(extra)
            with lock:
                with open(args.record, "a", encoding="utf-8") as out:
                    out.write(json.dumps(entry) + "\n")

        def read_body(self):
            if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
                body = b""
                while True:
                    size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                    if size == 0:
                        while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                            pass
                        return body
                    body += self.rfile.read(size)
                    self.rfile.readline()
            return self.rfile.read(int(self.headers.get("Content-Length", "0")))

        def do_GET(self):
            self.record({})
            self.answer()

        def do_POST(self):
            body = self.read_body()
            parts = parse_multipart(self.headers.get("Content-Type", ""), body) or []
            self.record({"body_size": len(body),
                         "files": [{"field": d.get("name"), "filename": d.get("filename"), "size": len(c)}
                                   for d, _, c in parts if "filename" in d]})
            self.answer()

        def answer(self):
            port = str(self.server.server_address[1])
            entry = script.get(self.path, {"status": 404, "body": "not found"})
            if "stall" in entry:
                time.sleep(entry["stall"])
                self.close_connection = True
                return
            if "body_bytes" in entry:
                payload = b"x" * entry["body_bytes"]
            else:
                payload = entry.get("body", "").replace("{port}", port).encode("utf-8")
            self.send_response(entry.get("status", 200))
            self.send_header("Content-Type", entry.get("content_type", "application/json"))
            announced = len(payload) + (1 if "then_stall" in entry else 0)
            self.send_header("Content-Length", str(announced))
            for name, value in entry.get("headers", {}).items():
                self.send_header(name, value.replace("{port}", port))
            self.end_headers()
            try:
                self.wfile.write(payload)
                if "then_stall" in entry:
                    self.wfile.flush()
                    time.sleep(entry["then_stall"])
                    self.close_connection = True
            except (BrokenPipeError, ConnectionResetError):
                pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
