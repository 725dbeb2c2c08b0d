#!/usr/bin/env python3
"""Serves a folder of static files on 127.0.0.1 and prints the address it listens on.

The page needs no server-side code: this is a plain static server, with the media types
the page's files need (a wasm file must be application/wasm to compile while it loads).
Where a file has a precompressed copy beside it (FILE.br, FILE.gz) and the browser takes
that encoding, the copy goes out with its Content-Encoding, as any static server can be
set up to do. Files whose names carry their version (NAME.0123456789.EXT) may be kept by
the browser for a year; the page and its service worker are asked for again each time, so
a rebuilt page is seen at once. --plain serves the files alone, each sent whole and never
kept: the site as it was before compression and caching, for comparing the two.
"""
import argparse
import email.utils
import functools
import http.server
import os
import re
import sys

VERSIONED = re.compile(r"\.[0-9a-f]{10}\.[^./]+$")
ENCODINGS = [("br", ".br"), ("gzip", ".gz")]  # the smaller first


def accepted(header):
    """The content codings an Accept-Encoding header takes (those with q above 0)."""
    taken = set()
    for part in (header or "").split(","):
        coding, _, params = part.strip().partition(";")
        q = re.search(r"q\s*=\s*([0-9.]+)", params)
        if coding and not (q and float(q.group(1) or 0) == 0):
            taken.add(coding.strip().lower())
    return taken


class Handler(http.server.SimpleHTTPRequestHandler):
    # Connections kept open: a page's dozens of files need no handshake each.
    protocol_version = "HTTP/1.1"
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".ogg": "audio/ogg",
        ".bmp": "image/bmp",
        ".bin": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
    }

    def __init__(self, *args, quiet=False, plain=False, **kwargs):
        self.quiet = quiet
        self.plain = plain
        super().__init__(*args, **kwargs)

    def handle(self):
        # A browser that leaves mid-file (a page closed while it loads) is no error here.
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()  # the 404
        encoding, sent = None, path
        if not self.plain:
            taken = accepted(self.headers.get("Accept-Encoding"))
            for coding, suffix in ENCODINGS:
                if coding in taken and os.path.isfile(path + suffix):
                    encoding, sent = coding, path + suffix
                    break
        try:
            f = open(sent, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        stat = os.fstat(f.fileno())
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        if not self.plain:
            self.send_header("Vary", "Accept-Encoding")
        if self.plain:
            cache = "no-store"
        elif VERSIONED.search(path):
            cache = "public, max-age=31536000, immutable"
        else:
            cache = "no-cache"
        self.send_header("Cache-Control", cache)
        self.end_headers()
        return f

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=0,
                        help="0, or a port that is taken, gets a free one")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    parser.add_argument("--plain", action="store_true",
                        help="no compressed copies, nothing kept by the browser")
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.folder, quiet=args.quiet,
                                plain=args.plain)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
