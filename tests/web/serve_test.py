"""web/serve.py under clients that are careless or hostile: every request it reads is
answered, only plain files inside the site go out, a slow or idle client is cut off, its
threads are bounded and its listen queue is not, and what it cannot serve it refuses at
the start. A small site of its own in a temporary folder; loopback only.

usage: serve_test.py
"""
import http.client
import os
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE = os.path.join(os.path.dirname(os.path.dirname(HERE)), "web", "serve.py")
# The bound on any one wait for the server; only a failing test reaches it.
PATIENCE_SECONDS = 60


def make_site():
    """A site folder and, beside it, a folder of secrets some of its links lead to."""
    root = tempfile.mkdtemp(prefix="marule-serve-")
    site, outside = os.path.join(root, "site"), os.path.join(root, "outside")
    os.makedirs(os.path.join(site, "sub"))
    os.makedirs(outside)
    files = {
        "site/index.html": b"<p>page</p>",
        "site/index.html.br": b"brotli page",
        "site/index.html.gz": b"gzip page",
        "site/a.txt": b"inside",
        "outside/secret": b"secret",
        "outside/secret.gz": b"secret",
    }
    for name, data in files.items():
        with open(os.path.join(root, name), "wb") as f:
            f.write(data)
    os.symlink(os.path.join(outside, "secret"), os.path.join(site, "passwd.txt"))
    os.symlink(os.path.join(outside, "secret.gz"), os.path.join(site, "a.txt.gz"))
    os.symlink(outside, os.path.join(site, "out"))
    os.symlink("a.txt", os.path.join(site, "inside.txt"))
    os.mkfifo(os.path.join(site, "pipe.txt"))
    return root, site


class Server:
    """serve.py on a free port of 127.0.0.1, its standard error kept in a file."""

    def __init__(self, site, *args):
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [sys.executable, SERVE, "--quiet", *args, site], stdout=subprocess.PIPE,
            stderr=self.errors, text=True)
        url = self.process.stdout.readline().strip()
        if not url.startswith("http://127.0.0.1:"):
            why = self.stderr()
            self.close()
            raise RuntimeError(f"serve.py did not start: {why}")
        self.port = int(url.rsplit(":", 1)[1].strip("/"))

    def connect(self):
        return socket.create_connection(("127.0.0.1", self.port), timeout=PATIENCE_SECONDS)

    def stderr(self):
        self.errors.seek(0)
        return self.errors.read().decode(errors="replace")

    def assert_no_traceback(self, test):
        """Fails `test` with the end of what serve.py wrote when it wrote a traceback."""
        said = self.stderr()
        if "Traceback" in said:
            test.fail("serve.py wrote a traceback:\n" + "\n".join(said.splitlines()[-12:]))

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(PATIENCE_SECONDS)
        self.process.stdout.close()
        self.errors.close()


def ask(port, path, headers):
    """The status, headers and body of the answer to GET `path`, or why there is none."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=PATIENCE_SECONDS)
    try:
        connection.putrequest("GET", path, skip_accept_encoding=True)
        for name, value in headers.items():
            connection.putheader(name, value)
        connection.endheaders()
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()
    except (http.client.RemoteDisconnected, ConnectionResetError):
        return "the connection was closed with no answer"
    except TimeoutError:
        return f"no answer within {PATIENCE_SECONDS} s"
    finally:
        connection.close()


def closed(sock):
    """True once the server has closed `sock` without a word (waits for it)."""
    try:
        return sock.recv(1) == b""
    except ConnectionResetError:
        return True


def listen_queue(port):
    """The backlog of the socket listening on 127.0.0.1:`port`, as the kernel reports
    it (the socket diagnostics of netlink: the queue ss shows), or None for no such
    socket."""
    NETLINK_SOCK_DIAG, SOCK_DIAG_BY_FAMILY, NLMSG_DONE, NLMSG_ERROR = 4, 20, 3, 2
    NLM_F_REQUEST, NLM_F_DUMP, TCP_LISTEN = 0x1, 0x300, 10
    # struct inet_diag_req_v2: family, protocol, extensions, pad, states, then the
    # socket's id (ports, addresses, interface, cookie), which a dump does not filter by.
    request = struct.pack("=BBBBI", socket.AF_INET, socket.IPPROTO_TCP, 0, 0,
                          1 << TCP_LISTEN) + bytes(40) + struct.pack("=II", 0xFFFFFFFF,
                                                                     0xFFFFFFFF)
    header = struct.pack("=IHHII", 16 + len(request), SOCK_DIAG_BY_FAMILY,
                         NLM_F_REQUEST | NLM_F_DUMP, 1, 0)
    with socket.socket(socket.AF_NETLINK, socket.SOCK_DGRAM, NETLINK_SOCK_DIAG) as diag:
        diag.sendall(header + request)
        while True:
            data = diag.recv(65536)
            while data:
                length, kind = struct.unpack_from("=IH", data)
                if kind == NLMSG_DONE:
                    return None
                if kind == NLMSG_ERROR:
                    raise OSError("the kernel refused the socket diagnostics")
                # struct inet_diag_msg: its source port at 4, the queues at 56 and 60.
                sport, = struct.unpack_from(">H", data, 16 + 4)
                _, most = struct.unpack_from("=II", data, 16 + 56)
                if sport == port:
                    return most
                data = data[(length + 3) & ~3:]


class Requests(unittest.TestCase):
    """What each request gets."""

    @classmethod
    def setUpClass(cls):
        cls.root, cls.site = make_site()
        cls.server = Server(cls.site)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        shutil.rmtree(cls.root)

    def test_every_request_read_is_answered_and_only_plain_files_inside_go_out(self):
        cases = [  # the path, its Accept-Encoding, the status, the body, its encoding
            ("/index.html", "br;q=.", 200, b"brotli page", "br"),  # no weight: as if none
            ("/index.html", "gzip;q=1.2.3", 200, b"gzip page", "gzip"),
            ("/index.html", "br;q=2, gzip", 200, b"brotli page", "br"),
            ("/index.html", "br;q=0, gzip", 200, b"gzip page", "gzip"),
            ("/index.html", "br;q=0.000, gzip;q=0.5", 200, b"gzip page", "gzip"),
            ("/index.html", "gzip;q=0, br;q=0", 200, b"<p>page</p>", None),
            ("/index.html%00.js", "", 404, None, None),
            ("/%00", "", 404, None, None),
            ("/passwd.txt", "", 404, None, None),  # a link out of the site
            ("/out/secret", "", 404, None, None),  # under a folder linked from outside
            ("/inside.txt", "", 200, b"inside", None),  # a link that stays inside
            ("/a.txt", "gzip", 200, b"inside", None),  # its copy leads out: not sent
            ("/sub/", "", 404, None, None),  # a folder without a page: no listing
            ("/pipe.txt", "", 404, None, None),  # neither opened to wait nor sent
        ]
        for path, accept, status, body, encoding in cases:
            with self.subTest(path=path, accept=accept):
                answer = ask(self.server.port, path, {"Accept-Encoding": accept} if accept
                             else {})
                self.assertIsInstance(answer, tuple, answer)
                got_status, headers, got_body = answer
                self.assertEqual(got_status, status)
                self.assertEqual(headers.get("Content-Encoding"), encoding)
                if body is not None:
                    self.assertEqual(got_body, body)
        self.server.assert_no_traceback(self)


class SlowClients(unittest.TestCase):
    """Clients that hold a connection without finishing a request."""

    HEAD_SECONDS = 1  # the server's --timeout here
    TICK_SECONDS = 0.2  # a slow client's pace: well within the timeout, each time
    TICKS = 40  # far more than the timeout allows in all

    @classmethod
    def setUpClass(cls):
        cls.root, cls.site = make_site()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def test_a_client_sending_nothing_or_a_header_at_a_time_is_cut_off(self):
        cases = [  # a slow client: its first bytes, then what it sends each tick
            ("a client that sends nothing", b"", b""),
            ("a client that sends a header each tick", b"GET / HTTP/1.1\r\n",
             b"X-Slow: 1\r\n"),
        ]
        server = Server(self.site, "--timeout", str(self.HEAD_SECONDS))
        try:
            for name, first, each in cases:
                with self.subTest(client=name), server.connect() as sock:
                    sock.sendall(first)
                    for _ in range(self.TICKS):
                        readable, _, _ = select.select([sock], [], [], self.TICK_SECONDS)
                        if readable:
                            break
                        sock.sendall(each)
                    else:
                        self.fail(f"the server never cut off {name}: "
                                  f"{self.TICKS} ticks of {self.TICK_SECONDS} s")
                    self.assertTrue(closed(sock), "answered, not cut off")
            # The next client is served as ever.
            self.assertEqual(ask(server.port, "/a.txt", {})[0], 200)
            server.assert_no_traceback(self)
        finally:
            server.close()

    def test_connections_beyond_the_threads_wait_for_one_to_be_free(self):
        server = Server(self.site, "--timeout", str(self.HEAD_SECONDS), "--threads", "2")
        try:
            slow = [server.connect() for _ in range(2)]
            for sock in slow:
                sock.sendall(b"GET / HTTP/1.1\r\n")
            with server.connect() as asking:
                asking.sendall(b"GET /a.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                # The answer waits for a thread: one of the slow clients cut off first.
                readable, _, _ = select.select([asking, *slow], [], [], PATIENCE_SECONDS)
                self.assertTrue(readable, "neither an answer nor a slow client cut off")
                self.assertFalse(readable == [asking],
                                 "answered while two slow clients held both threads")
                self.assertTrue(any(closed(sock) for sock in readable if sock in slow))
                answer = b""
                while chunk := asking.recv(65536):
                    answer += chunk
                self.assertTrue(answer.startswith(b"HTTP/1.1 200 "), answer)
            for sock in slow:
                sock.close()
        finally:
            server.close()

    def test_the_listen_queue_takes_a_burst(self):
        server = Server(self.site)
        try:
            try:
                queue = listen_queue(server.port)
            except OSError as error:  # no socket diagnostics on this system
                self.skipTest(f"the kernel's socket diagnostics: {error}")
            with open("/proc/sys/net/core/somaxconn") as f:
                most = int(f.read())
            self.assertGreaterEqual(queue, min(128, most))
        finally:
            server.close()


class CommandLine(unittest.TestCase):
    """What it cannot serve it refuses, before printing an address."""

    def test_a_folder_or_port_it_cannot_serve_is_refused(self):
        root, site = make_site()
        try:
            cases = [  # the arguments, what the message says
                ([os.path.join(root, "missing")], "no such folder"),
                ([os.path.join(site, "a.txt")], "not a folder"),
                (["--port", "99999", site], "--port: takes a number from 0 to 65535"),
                (["--port", "http", site], "--port: takes a number from 0 to 65535"),
                (["--timeout", "0", site], "--timeout: takes a number"),
                (["--threads", "0", site], "--threads: takes a number of at least 1"),
            ]
            for args, message in cases:
                with self.subTest(args=args):
                    process = subprocess.Popen([sys.executable, SERVE, *args],
                                               stdout=subprocess.PIPE,
                                               stderr=subprocess.PIPE, text=True)
                    try:
                        printed = process.stdout.readline()
                        self.assertEqual(printed, "", "it went on to serve")
                        _, err = process.communicate(timeout=PATIENCE_SECONDS)
                    finally:
                        if process.poll() is None:
                            process.kill()
                            process.communicate()
                    self.assertEqual(process.returncode, 2)
                    self.assertIn(message, err)
                    self.assertNotIn("Traceback", err)
        finally:
            shutil.rmtree(root)


if __name__ == "__main__":
    unittest.main(verbosity=2)
