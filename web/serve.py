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

It is a server for one person on the loopback, and stays one under a careless or hostile
client: only plain files whose real path lies inside the folder go out (a link leading
out of it, a folder's listing, a pipe are all 404), every request read is answered, the
head of each request must come whole within --timeout, and at most --threads
connections are served at once, the next ones waiting in the listen queue.
"""
import argparse
import email.utils
import errno
import functools
import http.server
import io
import math
import os
import re
import sys
import threading
import time
from stat import S_ISREG

VERSIONED = re.compile(r"\.[0-9a-f]{10}\.[^./]+$")
# The page's Content-Security-Policy, as its <meta> gives it (web/index.html), and what no
# <meta> can say: no other site may frame the page.
POLICY = ("default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self'; media-src 'self'; connect-src 'self'; manifest-src 'self'; "
          "worker-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'")
ENCODINGS = [("br", ".br"), ("gzip", ".gz")]  # the smaller first


# A weight as HTTP writes one: 0 to 1, with at most three decimals.
VALUE = re.compile(r"\s*q\s*=\s*(0(?:\.[0-9]{0,3})?|1(?:\.0{0,3})?)\s*$")
# The head of a request (its line and headers) comes whole within this, not each byte of
# it; a connection kept open for a next request that does not come is closed after it too.
HEAD_SECONDS = 10
# Connections served at once: a browser opens six or so to one address.
THREADS = 32


def accepted(header):
    """The content codings an Accept-Encoding header takes (those with q above 0). A q
    that is no weight ("q=.", "q=1.2.3", "q=2") counts as absent, as if the browser had
    given none."""
    taken = set()
    for part in (header or "").split(","):
        coding, _, params = part.strip().partition(";")
        q = None
        for param in params.split(";"):
            weight = VALUE.match(param)
            if weight:
                q = float(weight.group(1))
        if coding and q != 0:
            taken.add(coding.strip().lower())
    return taken


class HeadReader(io.RawIOBase):
    """A connection's bytes, each read given only what is left of the time its handler
    allows for the head of the request being read (handler.deadline), if any."""

    def __init__(self, handler):
        super().__init__()
        self.handler = handler

    def readable(self):
        return True

    def readinto(self, buffer):
        connection, deadline = self.handler.connection, self.handler.deadline
        if deadline is not None:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("the head of the request did not come in time")
            connection.settimeout(left)
        return connection.recv_into(buffer)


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

    def __init__(self, *args, quiet=False, plain=False, head_seconds=HEAD_SECONDS, **kwargs):
        self.quiet = quiet
        self.plain = plain
        self.head_seconds = head_seconds
        self.deadline = None
        super().__init__(*args, **kwargs)

    def setup(self):
        super().setup()
        self.rfile.close()
        self.rfile = io.BufferedReader(HeadReader(self))

    def handle(self):
        # A browser that leaves mid-file (a page closed while it loads) is no error here.
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def handle_one_request(self):
        # A client that trickles its headers (one every few seconds) is cut off as surely
        # as one that sends nothing; a timed-out head is dropped, unanswered.
        self.deadline = time.monotonic() + self.head_seconds
        super().handle_one_request()

    def parse_request(self):
        parsed = super().parse_request()
        # The head is in: each write of the answer may take as long again.
        self.deadline = None
        self.connection.settimeout(self.head_seconds)
        return parsed

    def send_head(self):
        try:
            return self.send_file()
        except (OSError, ValueError):
            # Whatever the name or the file turned out to be (a name the system refuses,
            # a file gone meanwhile), it is not served, and the browser is told so.
            self.send_error(404, "File not found")
            return None

    def opened_inside(self, path):
        """The file at `path`, open, when it is a plain file whose real path lies in the
        site; else None. Not blocking, so a pipe put there holds no thread."""
        real = os.path.realpath(path)
        if os.path.commonpath([self.directory, real]) != self.directory:
            return None
        try:
            fd = os.open(real, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
        except OSError:
            return None
        f = os.fdopen(fd, "rb")
        if not S_ISREG(os.fstat(fd).st_mode):
            f.close()
            return None
        return f

    def send_file(self):
        path = self.translate_path(self.path)
        if "\0" in path:
            self.send_error(404, "File not found")
            return None
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, "index.html")  # never the folder's listing
        f = self.opened_inside(path)
        if f is None:
            self.send_error(404, "File not found")
            return None
        encoding = None
        if not self.plain:
            taken = accepted(self.headers.get("Accept-Encoding"))
            for coding, suffix in ENCODINGS:
                copy = self.opened_inside(path + suffix) if coding in taken else None
                if copy:
                    f.close()
                    encoding, f = coding, copy
                    break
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
        self.send_policy()
        self.end_headers()
        return f

    def send_policy(self):
        """The page's policy, with every file: the page and the worker are governed by it,
        and a file opened on its own address is framed no more than the page."""
        self.send_header("Content-Security-Policy", POLICY)

    def log_message(self, format, *args):
        if not self.quiet:
            super().log_message(format, *args)


class Server(http.server.ThreadingHTTPServer):
    """A thread for each connection, up to `threads` at once; the next connections wait
    in the listen queue until one is free."""

    # Connections waiting for a thread: a page's burst of them is taken at once.
    request_queue_size = 128

    def __init__(self, address, handler, threads):
        self.free = threading.BoundedSemaphore(threads)
        super().__init__(address, handler)

    def process_request(self, request, client_address):
        self.free.acquire()
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.free.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.free.release()  # once the connection is closed


def number(kind, least, most=None):
    """An argument's type: a number of `kind` from `least` (to `most`)."""
    def parse(text):
        try:
            value = kind(text)
        except ValueError:
            value = None
        if value is None or not math.isfinite(value) or value < least or (
                most is not None and value > most):
            span = f"from {least} to {most}" if most is not None else f"of at least {least}"
            raise argparse.ArgumentTypeError(f"takes a number {span}, not {text!r}")
        return value
    return parse


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--port", type=number(int, 0, 65535), default=0,
                        help="0, or a port that is taken, gets a free one")
    parser.add_argument("--quiet", action="store_true", help="no line per request")
    parser.add_argument("--plain", action="store_true",
                        help="no compressed copies, nothing kept by the browser")
    parser.add_argument("--timeout", type=number(float, 0.001), default=HEAD_SECONDS,
                        help=f"seconds for a request's head to come whole (default "
                        f"{HEAD_SECONDS})")
    parser.add_argument("--threads", type=number(int, 1), default=THREADS,
                        help=f"connections served at once (default {THREADS})")
    args = parser.parse_args()
    # Refused before an address is printed: a server of nothing but 404s looks as if all
    # were well.
    if not os.path.exists(args.folder):
        parser.error(f"no such folder: {args.folder}")
    if not os.path.isdir(args.folder):
        parser.error(f"not a folder: {args.folder}")
    handler = functools.partial(Handler, directory=os.path.realpath(args.folder),
                                quiet=args.quiet, plain=args.plain, head_seconds=args.timeout)
    try:
        server = Server(("127.0.0.1", args.port), handler, args.threads)
    except OSError as error:
        if error.errno != errno.EADDRINUSE:
            parser.exit(2, f"{parser.prog}: cannot serve on port {args.port}: "
                        f"{error.strerror}\n")
        server = Server(("127.0.0.1", 0), handler, args.threads)
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
