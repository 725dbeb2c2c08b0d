"""The site as a server hands it out: every file under a versioned name with its
compressed copies, which web/serve.py sends with their Content-Encoding and the right
cache lifetime; the program fetched beside its script; and in Chromium, a page that can
be installed, caches itself on the first visit, plays without a network after it, and
whose next build replaces that cache, once no page of the older build that may still
need its files is open. The page's Content-Security-Policy, in it and as
web/serve.py's header: the game plays under it, and no other site frames the page.

Beside it, the same site built for tests: a hold of the game from the page's address is
the tests' alone, so a link to a player's page never freezes the game.

usage: site_test.py SITE TESTS   (the folders `make web` builds the game's page into, for
                                  players and for tests: site/, test-site/)
"""
import functools
import gzip
import http.client
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Site, served_files, site_file  # noqa: E402

SITE = TESTS = None
FINISH_SITE = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "tools", "web", "finish-site")
VERSIONED = re.compile(r"\.[0-9a-f]{10}\.[^./]+$")
# A slow mobile line: 1.6 Mbit/s down, 750 kbit/s up, 150 ms.
SLOW_LINE = {"offline": False, "latency": 150, "downloadThroughput": 1.6e6 / 8,
             "uploadThroughput": 750e3 / 8}


def brotli_decompress(data):
    return subprocess.run(["brotli", "-d", "-c"], input=data, check=True,
                          stdout=subprocess.PIPE).stdout


def get(url, path, encodings=None):
    parts = urllib.parse.urlsplit(url)
    connection = http.client.HTTPConnection(parts.hostname, parts.port, timeout=60)
    try:
        connection.request("GET", path, headers={"Accept-Encoding": encodings} if encodings
                           else {})
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()
    finally:
        connection.close()


def copy_of_site(site=None):
    folder = tempfile.mkdtemp(prefix="marule-site-")
    copy = os.path.join(folder, "site")
    shutil.copytree(site or SITE, copy)
    return folder, copy


class Files(unittest.TestCase):
    """What the build puts in the site folder."""

    def test_every_file_but_the_page_and_its_worker_carries_its_version(self):
        for name in served_files(SITE):
            with self.subTest(name=name):
                if name in ("index.html", "sw.js"):
                    continue
                self.assertRegex(name, VERSIONED)

    def test_every_compressed_copy_is_its_file_and_what_the_page_loads_first_has_them(self):
        for name in served_files(SITE):
            path = os.path.join(SITE, name)
            with open(path, "rb") as f:
                data = f.read()
            for suffix, decompress in ((".br", brotli_decompress), (".gz", gzip.decompress)):
                if os.path.exists(path + suffix):
                    with self.subTest(name=name + suffix), open(path + suffix, "rb") as f:
                        self.assertEqual(decompress(f.read()), data)
        for name in ["index.html", "marule.wasm", "marule.js", "page/start.js", "text.bake",
                     "chara.bmp"]:
            path = os.path.join(SITE, name) if name == "index.html" else site_file(SITE, name)
            self.assertTrue(os.path.exists(path + ".br") and os.path.exists(path + ".gz"), name)

    def test_the_page_and_its_worker_name_only_files_the_site_has(self):
        with open(os.path.join(SITE, "index.html"), encoding="utf-8") as f:
            page = f.read()
        with open(os.path.join(SITE, "sw.js"), encoding="utf-8") as f:
            worker = f.read()
        files = set(served_files(SITE))
        named = set(re.findall(r'(?:href|src)="([^"]+)"', page))
        cached = set(json.loads(re.search(r"const kFiles = (\[.*?\]);", worker, re.S).group(1)))
        self.assertTrue(named)
        self.assertLessEqual(named, files)
        # The worker caches the whole site: every file, the page under its folder's address.
        self.assertEqual(cached - {"./"}, files - {"sw.js"})


class Serving(unittest.TestCase):
    """web/serve.py, asked as a browser asks."""

    @classmethod
    def setUpClass(cls):
        cls.site = Site(SITE)

    @classmethod
    def tearDownClass(cls):
        cls.site.close()

    def test_each_file_goes_out_in_the_encoding_the_browser_takes(self):
        wasm = "/" + os.path.relpath(site_file(SITE, "marule.wasm"), SITE)
        with open(SITE + wasm, "rb") as f:
            original = f.read()
        cases = [  # Accept-Encoding, the Content-Encoding sent, how to undo it
            ("gzip, deflate, br", "br", brotli_decompress),
            ("gzip", "gzip", gzip.decompress),
            ("br;q=0, gzip", "gzip", gzip.decompress),
            ("identity", None, lambda data: data),
            (None, None, lambda data: data),
        ]
        for accept, sent, undo in cases:
            with self.subTest(accept=accept):
                status, headers, body = get(self.site.url, wasm, accept)
                self.assertEqual(status, 200)
                self.assertEqual(headers.get("Content-Encoding"), sent)
                self.assertEqual(headers["Content-Type"], "application/wasm")
                self.assertEqual(undo(body), original)

    def test_versioned_files_are_kept_for_a_year_the_page_is_asked_for_each_time(self):
        cases = [  # the address, its Cache-Control
            ("/" + os.path.relpath(site_file(SITE, "page/start.js"), SITE),
             "public, max-age=31536000, immutable"),
            ("/" + os.path.relpath(site_file(SITE, "snd/dec.wav"), SITE),
             "public, max-age=31536000, immutable"),
            ("/", "no-cache"), ("/index.html", "no-cache"), ("/sw.js", "no-cache"),
        ]
        for path, cache in cases:
            with self.subTest(path=path):
                status, headers, _ = get(self.site.url, path, "br")
                self.assertEqual(status, 200)
                self.assertEqual(headers["Cache-Control"], cache)
                self.assertEqual(headers["Vary"], "Accept-Encoding")
        self.assertEqual(get(self.site.url, "/missing.js")[0], 404)


class Installed(unittest.TestCase):
    """The page in Chromium as an installable, offline web app."""

    def test_the_page_is_installable_caches_itself_and_plays_offline(self):
        folder, site = copy_of_site(TESTS)  # played held, from the address
        server = Site(site)
        try:
            with Browser() as browser, browser.page() as page:
                page.load(server.url)
                page.wait_started()
                self.assertEqual(page.send("Page.getInstallabilityErrors"),
                                 {"installabilityErrors": []})
                manifest = page.send("Page.getAppManifest")
                self.assertEqual(manifest.get("errors"), [])
                parsed = json.loads(manifest["data"])
                self.assertIn(parsed["display"], ("fullscreen", "standalone"))
                self.assertEqual(parsed["orientation"], "any")
                self.assertEqual(sorted(i["sizes"] for i in parsed["icons"]),
                                 ["192x192", "512x512"])
                for icon in parsed["icons"]:
                    size = int(icon["sizes"].split("x")[0])
                    with open(os.path.join(site, icon["src"]), "rb") as f:
                        png = f.read(24)
                    self.assertEqual([int.from_bytes(png[16:20], "big"),
                                      int.from_bytes(png[20:24], "big")], [size, size])
                first = self.cache_of(page)
                # The server gone: the page reloads from the cache and plays, sound and all.
                server.close()
                page.load(server.url + "?holdAfter=0")
                page.wait_started()
                page.wait_sounds_loaded()
                page.key("A")
                page.play("100 Z down\n104 Z up\n", {150: lambda: None})
                self.assertIn("snd/dec.wav", [p[1] for p in page.evaluate(
                    "maruleHooks.stats.plays")])
                self.assertEqual(page.errors, [])
                # The next build, whose worker and page name another version, replaces that
                # cache once its page has replaced the older one.
                for name in ("sw.js", "index.html"):
                    path = os.path.join(site, name)
                    with open(path, encoding="utf-8") as f:
                        text = f.read()
                    for copy in (path + ".br", path + ".gz"):
                        os.remove(copy)
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(text.replace(first[len("marule-"):], "0123456789abcdef"))
                server = Site(site, port=urllib.parse.urlsplit(server.url).port)
                page.load(server.url)
                page.wait_started()
                page.evaluate("navigator.serviceWorker.getRegistration().then((r) => r.update())")
                self.assertEqual(self.cache_of(page, "marule-0123456789abcdef"),
                                 "marule-0123456789abcdef")
        finally:
            server.close()
            shutil.rmtree(folder)

    def test_an_open_page_of_an_older_build_keeps_its_files_until_it_goes(self):
        folder, site = copy_of_site()
        stage = os.path.join(folder, "stage")
        shutil.copytree(os.path.join(os.path.dirname(SITE), "stage", "site"), stage)
        server = Site(site)
        try:
            with Browser() as browser, browser.page() as page:
                page.load(server.url)
                page.wait_started()
                old = self.cache_of(page)
                sound = os.path.relpath(site_file(site, "snd/dec.wav"), site)
                with open(os.path.join(site, sound), "rb") as f:
                    sound_bytes = len(f.read())
                # The next build, one of its sounds changed, replaces the site's folder.
                with open(os.path.join(stage, "snd", "dec.wav"), "ab") as f:
                    f.write(b"\0\0")
                subprocess.run(["/usr/bin/python3", FINISH_SITE, stage, site, "chara.bmp",
                                "text.bake"], check=True)
                self.assertFalse(os.path.exists(os.path.join(site, sound)))
                with open(os.path.join(site, "sw.js"), encoding="utf-8") as f:
                    new = "marule-" + re.search(r"const kVersion = '(\w+)'", f.read()).group(1)
                page.evaluate("navigator.serviceWorker.getRegistration().then((r) => r.update())")
                page.wait_for(f"""(async () => {{
                    const r = await navigator.serviceWorker.getRegistration();
                    return !r.installing && !r.waiting && r.active.state === 'activated' &&
                        navigator.serviceWorker.controller === r.active &&
                        await caches.has({json.dumps(new)}); }})()""",
                              "the next build's worker in charge of the open page")
                # The open page of the older build still has the sound it has yet to fetch
                # (no longer in the browser's own cache either, as a file never fetched).
                page.send("Network.enable")
                page.send("Network.clearBrowserCache")
                self.assertEqual(page.evaluate(
                    f"fetch({json.dumps(sound)}).then(async (r) => "
                    "[r.status, (await r.arrayBuffer()).byteLength])"), [200, sound_bytes])
                self.assertEqual(sorted(page.evaluate("caches.keys()")), sorted([old, new]))
                # Replaced by a page of the next build, it lets the older cache go.
                page.load(server.url)
                page.wait_started()
                self.assertEqual(self.cache_of(page, new), new)
                self.assertEqual(page.errors, [])
        finally:
            server.close()
            shutil.rmtree(folder)

    def test_too_little_storage_for_the_offline_copy_is_said_and_leaves_no_cache(self):
        with Site(SITE) as server, Browser() as browser, browser.page() as page:
            # Room for a tenth of the site.
            page.send("Storage.overrideQuotaForOrigin",
                      {"origin": server.url.rstrip("/"), "quotaSize": 150_000})
            page.load(server.url)
            page.wait_started()
            note = page.wait_for("!document.getElementById('offline-note').hidden && "
                                 "document.getElementById('offline-note').textContent",
                                 "the page's word that it will not play offline")
            self.assertIn("without a network", note)
            self.assertEqual(page.evaluate("caches.keys()"), [])
            self.assertEqual(page.errors, [])

    def cache_of(self, page, name=None):
        """Waits until the service worker is active and the origin holds one cache (named
        `name`, when given); returns its name."""
        page.wait_for("navigator.serviceWorker.ready.then((r) => !!r.active)",
                      "the service worker active")
        wanted = f"k[0] === {json.dumps(name)}" if name else "true"
        return page.wait_for(f"caches.keys().then((k) => k.length === 1 && {wanted} && k[0])",
                             f"the site's one cache {name or ''}")

    def test_the_program_is_fetched_beside_its_script_not_after_it(self):
        with Site(SITE) as server, Browser() as browser, browser.page() as page:
            requests, finished = {}, {}

            def watch(message):
                method, params = message.get("method"), message.get("params", {})
                if method == "Network.requestWillBeSent":
                    requests[params["requestId"]] = (params["request"]["url"],
                                                     params["timestamp"])
                elif method == "Network.loadingFinished":
                    finished[params["requestId"]] = params["timestamp"]

            page.listeners.append(watch)
            page.send("Network.enable")
            page.send("Network.emulateNetworkConditions", SLOW_LINE)
            page.load(server.url)
            page.wait_started()
            sent = {os.path.basename(url).split(".")[0] + os.path.splitext(url)[1]: (ident, at)
                    for ident, (url, at) in requests.items()}
            script_id, _ = sent["marule.js"]
            _, wasm_sent = sent["marule.wasm"]
            self.assertLess(wasm_sent, finished[script_id],
                            "the program's fetch waited for its script")


class Holds(unittest.TestCase):
    """Where a page takes a hold of the game from its address: never on a player's page,
    and on the page for tests only from a plain whole number of frames."""

    # What a link may carry, and the frame after which the page for tests holds the game
    # (None: it runs on). Number() reads the first five as 0, -1, -Infinity and 16.
    ADDRESSES = [
        ("?holdAfter", None), ("?holdAfter=", None), ("?holdAfter=%20", None),
        ("?holdAfter=-1", None), ("?holdAfter=-Infinity", None), ("?holdAfter=0x10", None),
        ("?holdAfter=1e1", None), ("?holdAfter=2.5", None),
        ("?holdAfter=30", 30), ("?holdAfter=0", 0), ("?lang=en&holdAfter=00", 0),
    ]
    RUN_ON = 40  # frames a game that is not held goes through

    def held_after(self, page, url):
        """Loads `url`; the frame after which the game holds, or None once it has run
        past RUN_ON frames without a hold."""
        page.load(url)
        return page.wait_for(
            f"(maruleHooks.frame > {self.RUN_ON} || maruleHooks.heldAfter !== null) && "
            "[maruleHooks.heldAfter]",
            f"the game past frame {self.RUN_ON} or held")[0]

    def test_a_link_never_holds_a_players_game_and_the_tests_page_takes_whole_numbers(self):
        with Site(SITE) as players, Site(TESTS) as tests, Browser() as browser, \
                browser.page() as page:
            for address, held in self.ADDRESSES:
                with self.subTest(address=address):
                    self.assertIsNone(self.held_after(page, players.url + address),
                                      "a player's page held the game")
                    self.assertEqual(self.held_after(page, tests.url + address), held)
            self.assertEqual(page.errors, [])


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


class Policy(unittest.TestCase):
    """The page's Content-Security-Policy: what it uses and nothing more, as a <meta> in the
    page and from web/serve.py as a header, which alone can forbid other sites to frame it."""

    # Records the page's violations of its policy from the start, before its own scripts.
    RECORD = """window.maruleViolations = [];
document.addEventListener('securitypolicyviolation', (e) =>
  maruleViolations.push(`${e.effectiveDirective} ${e.blockedURI}`));"""

    def meta_policy(self):
        with open(os.path.join(SITE, "index.html"), encoding="utf-8") as f:
            found = re.search(r'<meta http-equiv="Content-Security-Policy" content="([^"]*)">',
                              f.read())
        self.assertIsNotNone(found, "the page has no policy of its own")
        return found.group(1)

    def test_serve_sends_the_pages_policy_and_forbids_frames(self):
        policy = self.meta_policy() + "; frame-ancestors 'none'"
        with Site(SITE) as server:
            script = "/" + os.path.relpath(site_file(SITE, "marule.js"), SITE)
            for path in ["/", "/sw.js", script]:
                with self.subTest(path=path):
                    status, headers, _ = get(server.url, path, "br")
                    self.assertEqual(status, 200)
                    self.assertEqual(headers.get("Content-Security-Policy"), policy)

    def test_the_page_plays_under_its_policy_and_no_other_site_frames_it(self):
        folder = tempfile.mkdtemp(prefix="marule-site-")
        # Another site (another port: another origin), served without any policy of its own.
        other = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(
            QuietHandler, directory=folder))
        threading.Thread(target=other.serve_forever, daemon=True).start()
        try:
            with Site(TESTS) as server, Browser() as browser, browser.page() as page:
                page.add_init_script(self.RECORD)
                page.load(server.url + "?holdAfter=0")
                page.wait_started()
                page.key("A")  # the sound started, so that it plays under the policy too
                page.wait_sounds_loaded()
                page.play("100 Z down\n104 Z up\n200 Z down\n204 Z up\n", {300: lambda: None})
                self.assertGreater(len(page.evaluate("maruleHooks.stats.plays")), 0)
                self.assertEqual(page.errors, [])
                self.assertEqual(page.evaluate("maruleViolations"), [])
                # The policy is in force: an image from elsewhere than the site is refused.
                page.evaluate("new Image().src = 'data:image/gif;base64,R0lGODlhAQABAAAAACw='")
                page.wait_for("maruleViolations.some((v) => v.startsWith('img-src data'))",
                              "the page's policy to refuse an image of another origin")
                # The other site frames the page in vain.
                with open(os.path.join(folder, "frame.html"), "w", encoding="utf-8") as f:
                    f.write(f'<!doctype html><iframe src="{server.url}"></iframe>')
                page.load(f"http://127.0.0.1:{other.server_address[1]}/frame.html")

                def framed():
                    tree = page.send("Page.getFrameTree")["frameTree"]
                    frame = (tree.get("childFrames") or [{}])[0].get("frame", {})
                    return frame.get("url", "about:blank") != "about:blank" and frame
                frame = page.wait_until(framed, "the frame of another site loaded or refused")
                self.assertEqual(frame.get("unreachableUrl"), server.url,
                                 f"another site framed the page: {frame['url']}")
        finally:
            other.shutdown()
            other.server_close()
            shutil.rmtree(folder)


if __name__ == "__main__":
    SITE, TESTS = (os.path.abspath(a) for a in sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
