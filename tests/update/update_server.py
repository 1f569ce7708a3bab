#!/usr/bin/env python3
"""Loopback servers for the update tests; they bind 127.0.0.x only.

    update_server.py http <folder> <certificate or -> <key or ->
        Serves the files of <folder> on 127.0.0.1 (a free port, printed as "PORT <n>"), over TLS
        when a certificate is given. The first part of the path picks the behaviour, the rest names
        the file: /plain/<f> whole with its length; /nolength/<f> without a Content-Length;
        /extra/<f> with 100 more bytes than the file (announced); /cut/<f> announcing the whole and
        closing halfway; /slow/<f> announcing the whole and sending it in 20 pieces 0.1 s apart;
        /drip/<f> announcing the whole and sending one byte every 0.1 s; /gzipped/<f> a gigabyte of
        zeros in gzip (about a megabyte) as "Transfer-Encoding: gzip, chunked", unasked, in place of
        the file; /encoded/<f> the same gzip stream as "Content-Encoding: gzip", without a length.
        A path ending in ".sig" is served whole, except under /nosig/, where it is missing.
    update_server.py gzip <file>
        Writes the gzip stream /gzipped/ sends to <file>, for a server of the test's own to send.
    update_server.py dns <address> <answer>
        Answers every A query sent to <address>:53 with <answer>; prints "PORT 53" once listening.
"""
import http.server
import socket
import ssl
import struct
import sys
import time
import zlib

GZIPPED_ZEROS = 1 << 30


def gzipped_zeros():
    """Yields the gzip stream of GZIPPED_ZEROS zero bytes in pieces, never holding more than a
    piece. A full flush leaves the compressor without history, so every further mebibyte of zeros
    compresses to the same piece: it is compressed once and repeated, followed by an empty last
    block and the trailer of the whole."""
    mebibyte = bytes(1 << 20)
    compressor = zlib.compressobj(6, zlib.DEFLATED, 31)
    yield compressor.compress(mebibyte) + compressor.flush(zlib.Z_FULL_FLUSH)
    piece = compressor.compress(mebibyte) + compressor.flush(zlib.Z_FULL_FLUSH)
    checksum = zlib.crc32(mebibyte, zlib.crc32(mebibyte))
    for _ in range(GZIPPED_ZEROS // len(mebibyte) - 2):
        yield piece
        checksum = zlib.crc32(mebibyte, checksum)
    yield piece + b"\x03\x00" + struct.pack("<II", checksum, GZIPPED_ZEROS & 0xFFFFFFFF)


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
        if mode in ("gzipped", "encoded"):
            self.send_gzipped_zeros(mode == "gzipped")
            return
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

    def send_gzipped_zeros(self, as_transfer_coding):
        # Chunks need HTTP/1.1; the connection still ends with the answer.
        self.protocol_version = "HTTP/1.1"
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if as_transfer_coding:
            self.send_header("Transfer-Encoding", "gzip, chunked")
        else:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            for piece in gzipped_zeros():
                if as_transfer_coding:
                    piece = b"%x\r\n%s\r\n" % (len(piece), piece)
                self.wfile.write(piece)
            if as_transfer_coding:
                self.wfile.write(b"0\r\n\r\n")
        except OSError:
            pass  # the client gave up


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
    elif sys.argv[1] == "gzip":
        with open(sys.argv[2], "wb") as out:
            for piece in gzipped_zeros():
                out.write(piece)
    else:
        serve_dns(*sys.argv[2:4])
