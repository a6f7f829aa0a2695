#!/usr/bin/env python3
"""A scripted HTTP GET server for the update-check tests, on 127.0.0.1.

The script is a JSON object from request path to answer:
  {"status": 200, "body": "...", "headers": {"Location": "..."}}   a plain answer
  {"body_bytes": 10485760}                                        that many bytes of "x" as the body
  {"stall": 5}                                                     nothing for that many seconds
A path that is not in the script answers 404. "{port}" in a body or header is replaced by the server's
port. Each request is appended to the record file as one JSON line (path and headers).
With --tls-cert and --tls-key it speaks HTTPS. Prints "PORT <n>" once it listens.
"""
import argparse
import http.server
import json
import ssl
import sys
import threading
import time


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

        def do_GET(self):
            with lock:
                with open(args.record, "a", encoding="utf-8") as out:
                    out.write(json.dumps({"path": self.path, "headers": dict(self.headers.items())}) + "\n")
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
            self.send_header("Content-Length", str(len(payload)))
            for name, value in entry.get("headers", {}).items():
                self.send_header(name, value.replace("{port}", port))
            self.end_headers()
            try:
                self.wfile.write(payload)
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
