#!/usr/bin/env python3
"""A scripted HTTP(S) upload server for tests, on 127.0.0.1.

Answers each request with the next entry of a script and records what it received. The script is a
JSON list; the last entry repeats once the list is used up. An entry is either
  {"status": 200, "body": "...", "content_type": "application/json"}   (body may hold "{authorization}",
                                                                       replaced by the request's header)
or
  {"stall": 5}   which answers nothing for that many seconds and then closes the connection.
Each request is appended to the record file as one JSON line: method, path, headers, form fields and
file parts (name, file name, content type, size, sha256; the content itself is saved beside the record).
Prints "PORT <n>" once it listens.
"""
import argparse
import hashlib
import http.server
import json
import os
import ssl
import sys
import threading
import time


def parse_multipart(content_type, body):
    boundary = None
    for piece in content_type.split(";"):
        piece = piece.strip()
        if piece.startswith("boundary="):
            boundary = piece[len("boundary="):].strip('"')
    if boundary is None:
        return None
    parts = []
    for chunk in body.split(b"--" + boundary.encode())[1:]:
        if chunk.startswith(b"--"):
            break
        chunk = chunk[2:] if chunk.startswith(b"\r\n") else chunk
        head, _, content = chunk.partition(b"\r\n\r\n")
        if content.endswith(b"\r\n"):
            content = content[:-2]
        headers = {}
        for line in head.decode("utf-8", "replace").split("\r\n"):
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        disposition = {}
        for piece in headers.get("content-disposition", "").split(";")[1:]:
            key, _, value = piece.strip().partition("=")
            disposition[key] = value.strip('"')
        parts.append((disposition, headers.get("content-type"), content))
    return parts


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
    state = {"count": 0}
    record_dir = os.path.dirname(os.path.abspath(args.record))

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            with lock:
                index = state["count"]
                state["count"] += 1
            entry = script[min(index, len(script) - 1)]
            record = {"method": "POST", "path": self.path, "headers": dict(self.headers.items()),
                      "fields": {}, "files": []}
            for disposition, content_type, content in parse_multipart(self.headers.get("Content-Type", ""), body) or []:
                if "filename" in disposition:
                    saved = os.path.join(record_dir, "request-%d-%s" % (index, disposition.get("name", "file")))
                    with open(saved, "wb") as out:
                        out.write(content)
                    record["files"].append({"name": disposition.get("name"), "filename": disposition["filename"],
                                            "content_type": content_type, "size": len(content),
                                            "sha256": hashlib.sha256(content).hexdigest(), "saved": saved})
                else:
                    record["fields"][disposition.get("name")] = content.decode("utf-8", "replace")
            with lock:
                with open(args.record, "a", encoding="utf-8") as out:
                    out.write(json.dumps(record) + "\n")
            if "stall" in entry:
                time.sleep(entry["stall"])
                self.close_connection = True
                return
            text = entry.get("body", "").replace("{authorization}", self.headers.get("Authorization", ""))
            payload = text.encode("utf-8")
            self.send_response(entry.get("status", 200))
            self.send_header("Content-Type", entry.get("content_type", "application/json"))
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)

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
