#!/usr/bin/env python3
"""Serves the page on 127.0.0.1 (or HOST), giving the precompressed .br or .gz beside a file
when the browser takes it. Usage: serve.py FOLDER [PORT]; PORT 0 picks a free one. Prints the
address. BUMPER_SERVE_RATE (bytes a second) slows every response to that rate."""
import functools
import http.server
import os
import sys
import time

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
         ".webmanifest": "application/manifest+json", ".ttc": "font/collection", ".html": "text/html"}


class Handler(http.server.SimpleHTTPRequestHandler):
    rate = float(os.environ.get("BUMPER_SERVE_RATE", "0"))

    def log_message(self, *args):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404)
            return None
        accepted = self.headers.get("Accept-Encoding", "")
        body, encoding = path, None
        for suffix, name in ((".br", "br"), (".gz", "gzip")):
            if name in accepted and os.path.isfile(path + suffix):
                body, encoding = path + suffix, name
                break
        f = open(body, "rb")
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.end_headers()
        return f

    def copyfile(self, source, outputfile):
        if self.rate <= 0:
            return super().copyfile(source, outputfile)
        piece = 16384
        start = time.monotonic()
        sent = 0
        while True:
            data = source.read(piece)
            if not data:
                return
            outputfile.write(data)
            sent += len(data)
            wait = start + sent / self.rate - time.monotonic()
            if wait > 0:
                time.sleep(wait)


def main():
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    host = os.environ.get("HOST", "127.0.0.1")
    server = http.server.ThreadingHTTPServer((host, port), functools.partial(Handler, directory=folder))
    print("serving the game at http://%s:%d/" % (host, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
