"""Drives the page in Debian's Chromium, headless, over the DevTools protocol.

`Site` serves a folder with web/serve.py on a free port of 127.0.0.1; `Browser` starts a
Chromium of its own (a fresh profile, nothing fetched from the network) and gives a
`Page`: load a URL, send keys, read the canvas pixels exactly, run JavaScript in the page
and collect every console error and uncaught exception.
"""
import base64
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SERVE = os.path.join(SOURCE, "web", "serve.py")


class Site:
    """A static server for `folder`; `url` is its address."""

    def __init__(self, folder):
        self.process = subprocess.Popen(
            ["/usr/bin/python3", SERVE, "--quiet", folder],
            stdout=subprocess.PIPE, text=True)
        self.url = self.process.stdout.readline().strip()
        if not self.url.startswith("http://127.0.0.1:"):
            self.close()
            raise RuntimeError("the static server did not start")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.process.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def message_of_changed_copy(site, change):
    """Serves a copy of the page's folder `site` after change(copy) and loads it: the
    message the page then shows, whether the picture is hidden, and the uncaught errors."""
    folder = tempfile.mkdtemp(prefix="marule-site-")
    try:
        site_copy = os.path.join(folder, "site")
        shutil.copytree(site, site_copy)
        change(site_copy)
        with Site(site_copy) as server, Browser() as browser, browser.page() as page:
            page.load(server.url)
            text = page.wait_for("!document.getElementById('message').hidden && "
                                 "document.getElementById('message').textContent", timeout=30)
            hidden = page.evaluate("document.getElementById('screen').hidden")
            uncaught = [e for e in page.errors if e.startswith("uncaught")]
            return text, hidden, uncaught
    finally:
        shutil.rmtree(folder)


def chromium_arguments(profile, languages=None):
    args = [
        "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--no-default-browser-check", "--disable-extensions", "--mute-audio",
        "--remote-debugging-port=0", f"--user-data-dir={profile}", "--window-size=1280,800",
    ]
    # The languages its pages see in navigator.languages ("ja", "fr-FR,en"); its own
    # otherwise, which follow the environment's locale (en-US under C).
    if languages:
        args.append(f"--accept-lang={languages}")
    # Chromium refuses to start its sandbox as root; anyone else keeps it.
    if os.geteuid() == 0:
        args.append("--no-sandbox")
    return args


class Browser:
    """A headless Chromium with a profile of its own, ended and removed on close; its
    pages see `languages` as the browser's languages when given."""

    def __init__(self, chromium="chromium", languages=None):
        self.profile = tempfile.mkdtemp(prefix="marule-chromium-")
        self.process = subprocess.Popen(
            [chromium, *chromium_arguments(self.profile, languages), "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.port = None
        deadline = time.monotonic() + 30
        # "DevTools listening on ws://127.0.0.1:PORT/devtools/browser/ID" on standard error.
        while time.monotonic() < deadline:
            line = self.process.stderr.readline()
            if not line:
                break
            found = re.search(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", line)
            if found:
                self.port = int(found.group(1))
                break
        if self.port is None:
            self.close()
            raise RuntimeError("chromium did not open its DevTools port")
        # Keep reading its standard error, so a full pipe never stalls it.
        self.drain = threading.Thread(target=self._drain, daemon=True)
        self.drain.start()

    def _drain(self):
        for _ in self.process.stderr:
            pass

    def page(self):
        """The first page target, connected."""
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list") as reply:
            targets = json.load(reply)
        for target in targets:
            if target["type"] == "page":
                return Page(target["webSocketDebuggerUrl"])
        raise RuntimeError("chromium shows no page")

    def cpu_seconds(self):
        """User and system time of Chromium and all its processes so far, from /proc."""
        total = 0
        ticks = os.sysconf("SC_CLK_TCK")
        for pid in self._process_tree():
            try:
                with open(f"/proc/{pid}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                total += (int(fields[11]) + int(fields[12])) / ticks
            except (OSError, IndexError, ValueError):
                pass
        return total

    def _process_tree(self):
        children = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append(int(entry))
        tree, todo = [], [self.process.pid]
        while todo:
            pid = todo.pop()
            tree.append(pid)
            todo.extend(children.get(pid, []))
        return tree

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)
        if hasattr(self, "drain"):
            self.drain.join(10)
        self.process.stderr.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# Input.dispatchKeyEvent's description of each key the game plays with, and F11.
KEYS = {
    "Left": ("ArrowLeft", "ArrowLeft", 37),
    "Up": ("ArrowUp", "ArrowUp", 38),
    "Right": ("ArrowRight", "ArrowRight", 39),
    "Down": ("ArrowDown", "ArrowDown", 40),
    "Z": ("z", "KeyZ", 90),
    "Space": (" ", "Space", 32),
    "Esc": ("Escape", "Escape", 27),
    "F11": ("F11", "F11", 122),
    "Enter": ("Enter", "Enter", 13),
}


class PageError(Exception):
    pass


class Page:
    """One page over its DevTools connection. `errors` collects console errors, uncaught
    exceptions and error log entries (failed loads) as text, `console` every console
    message."""

    def __init__(self, url):
        self.ws = websocket.create_connection(url, suppress_origin=True, timeout=60)
        self.next_id = 0
        self.errors = []
        self.console = []
        self.send("Runtime.enable")
        self.send("Log.enable")
        self.send("Page.enable")

    def close(self):
        self.ws.close()

    def _event(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", "")))
                            for a in params.get("args", []))
            self.console.append((params["type"], text))
            if params["type"] in ("error", "assert"):
                self.errors.append(f"console.{params['type']}: {text}")
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            self.errors.append(f"uncaught: {text}")
        elif method == "Log.entryAdded":
            entry = params["entry"]
            if entry["level"] == "error":
                self.errors.append(f"log: {entry['text']} {entry.get('url', '')}".strip())

    def send(self, method, params=None):
        self.next_id += 1
        ident = self.next_id
        self.ws.send(json.dumps({"id": ident, "method": method, "params": params or {}}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == ident:
                if "error" in message:
                    raise PageError(f"{method}: {message['error']}")
                return message.get("result", {})
            self._event(message)

    def pump(self, seconds):
        """Takes in the page's events for `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            self.ws.settimeout(left)
            try:
                self._event(json.loads(self.ws.recv()))
            except websocket.WebSocketTimeoutException:
                return
            finally:
                self.ws.settimeout(60)

    def add_init_script(self, source):
        """Runs `source` in every document this page loads from now on, before its own
        scripts; returns what remove_init_script takes."""
        return self.send("Page.addScriptToEvaluateOnNewDocument",
                         {"source": source})["identifier"]

    def remove_init_script(self, identifier):
        self.send("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier})

    def load(self, url):
        self.send("Page.navigate", {"url": url})

    def evaluate(self, expression, await_promise=True):
        """The value of a JavaScript expression in the page (awaited when a promise)."""
        result = self.send("Runtime.evaluate", {
            "expression": expression, "awaitPromise": await_promise,
            "returnByValue": True})
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise PageError(details.get("exception", {}).get("description")
                            or details.get("text"))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=10.0, interval=0.02):
        """Waits until `expression` is truthy in the page; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise PageError(f"timed out waiting for {expression}")
            self.pump(interval)

    def key(self, name, kind="press", modifiers=0, hold=0.0):
        """Sends a key as the keyboard would: "down", "up", or "press": down, `hold`
        seconds, up. (The game reads keys once a frame: a key a person presses stays
        down for a few frames.)"""
        key, code, vk = KEYS[name]
        for k in (["keyDown", "keyUp"] if kind == "press" else
                  ["keyDown" if kind == "down" else "keyUp"]):
            params = {"type": k, "key": key, "code": code, "windowsVirtualKeyCode": vk,
                      "nativeVirtualKeyCode": vk, "modifiers": modifiers}
            if k == "keyDown" and key == " ":
                params["text"] = " "
            self.send("Input.dispatchKeyEvent", params)
            if k == "keyDown" and kind == "press" and hold > 0:
                self.pump(hold)

    def click(self, selector):
        """Clicks the middle of the element `selector` finds, as the mouse would."""
        x, y = self.evaluate(f"""(() => {{
            const r = document.querySelector({json.dumps(selector)}).getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2]; }})()""")
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y,
                                                   "button": "left", "clickCount": 1})

    def canvas_rgba(self):
        """The canvas's pixels exactly: (width, height, RGBA bytes)."""
        size = self.evaluate("[document.getElementById('screen').width, "
                             "document.getElementById('screen').height]")
        data = base64.b64decode(self.evaluate("maruleHost.canvasPixelsBase64()"))
        return size[0], size[1], data

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
