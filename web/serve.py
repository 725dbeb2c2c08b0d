#!/usr/bin/env python3
"""Serves a folder of static files on 127.0.0.1 and prints the address it listens on.

The page needs no server-side code: this is a plain static server, with the media types
the page's files need (a wasm file must be application/wasm to compile while it loads)
and nothing cached, so a rebuilt page is seen at once.
"""
import argparse
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".opus": "audio/ogg",
        ".bmp": "image/bmp",
        ".bin": "application/octet-stream",
    }

    def __init__(self, *args, quiet=False, **kwargs):
        self.quiet = quiet
        super().__init__(*args, **kwargs)

    def handle(self):
        # A browser that leaves mid-file (a page closed while it loads) is no error here.
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=0,
                        help="0, or a port that is taken, gets a free one")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.folder, quiet=args.quiet)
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
