#!/usr/bin/env python3
"""Loopback servers for the update tests; they bind 127.0.0.x only.

    update_server.py http <folder> <certificate or -> <key or ->
        Serves the files of <folder> on 127.0.0.1 (a free port, printed as "PORT <n>"), over TLS
        when a certificate is given. The first part of the path picks the behaviour, the rest names
        the file: /plain/<f> whole with its length; /nolength/<f> without a Content-Length;
        /extra/<f> with 100 more bytes than the file (announced); /cut/<f> announcing the whole and
        closing halfway; /slow/<f> announcing the whole and sending it in 20 pieces 0.1 s apart;
        /drip/<f> announcing the whole and sending one byte every 0.1 s. A path ending in ".sig" is
        served whole, except under /nosig/, where it is missing.
    update_server.py dns <address> <answer>
        Answers every A query sent to <address>:53 with <answer>; prints "PORT 53" once listening.
"""
import http.server
import socket
import ssl
import struct
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    folder = "."

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        parts = path.strip("/").split("/", 1)
        if len(parts) != 2 or "/" in parts[1] or parts[1].startswith("."):
            self.send_error(404)
            return
        mode, name = parts
        try:
            with open(f"{self.folder}/{name}", "rb") as f:
                body = f.read()
        except OSError:
            self.send_error(404)
            return
        if name.endswith(".sig"):
            if mode == "nosig":
                self.send_error(404)
                return
            mode = "plain"
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if mode == "extra":
            body += b"\0" * 100
        if mode != "nolength":
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if mode == "cut":
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if mode in ("slow", "drip"):
            piece = max(1, -(-len(body) // 20)) if mode == "slow" else 1
            try:
                for at in range(0, len(body), piece):
                    self.wfile.write(body[at:at + piece])
                    self.wfile.flush()
                    time.sleep(0.1)
            except OSError:
                pass  # the client gave up
            return
        self.wfile.write(body)


def serve_http(folder, certificate, key):
    Handler.folder = folder
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if certificate != "-":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


def serve_dns(address, answer):
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((address, 53))
    print("PORT 53", flush=True)
    while True:
        query, peer = sock.recvfrom(512)
        if len(query) < 12:
            continue
        # The question runs from byte 12 to the end of its name plus type and class.
        end = 12
        while end < len(query) and query[end] != 0:
            end += query[end] + 1
        question = query[12:end + 5]
        header = query[:2] + struct.pack(">HHHHH", 0x8180, 1, 1, 0, 0)
        record = b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 60, 4) + socket.inet_aton(answer)
        sock.sendto(header + question + record, peer)


if __name__ == "__main__":
    if sys.argv[1] == "http":
        serve_http(*sys.argv[2:5])
    else:
        serve_dns(*sys.argv[2:4])
