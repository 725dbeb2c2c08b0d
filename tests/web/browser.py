"""Drives the page in Debian's Chromium, headless, over the DevTools protocol.

`Site` serves a folder with web/serve.py on a free port of 127.0.0.1; `Browser` starts a
Chromium of its own (a fresh profile, nothing fetched from the network) and gives a
`Page`: load a URL, send keys, read the canvas pixels exactly, run JavaScript in the page
and collect every console error and uncaught exception. `PageBase` holds what any
browser's page offers the tests: the waits on the page's state and the game's frames.
"""
import base64
import glob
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
    """A static server for `folder`; `url` is its address. It writes to the test's own
    standard error, so one left running keeps the test's output open and CTest waits for
    it until the test times out: a class that starts one in setUpClass ends it with
    addClassCleanup, which runs however setUpClass ends (tearDownClass does not run when
    a later part, the browser, fails to start)."""

    def __init__(self, folder, port=0, plain=False):
        """`port`: that one (a server started again on its address); `plain`: the files
        alone, uncompressed and never kept (serve.py --plain)."""
        self.process = subprocess.Popen(
            ["/usr/bin/python3", SERVE, "--quiet", "--port", str(port), folder] +
            (["--plain"] if plain else []),
            stdout=subprocess.PIPE, text=True)
        self.url = self.process.stdout.readline().strip()
        if not self.url.startswith("http://127.0.0.1:") or (
                port and not self.url.endswith(f":{port}/")):
            self.close()
            raise RuntimeError("the static server did not start")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        if not self.process.stdout.closed:
            self.process.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def site_file(site, name):
    """The path in the site folder `site` of the file the page knows as `name`
    ("chara.bmp", "snd/dec.wav"): its name there carries its version."""
    stem, extension = os.path.splitext(name)
    found = glob.glob(os.path.join(glob.escape(site), f"{glob.escape(stem)}.{'[0-9a-f]' * 10}"
                                   f"{glob.escape(extension)}"))
    if len(found) != 1:
        raise FileNotFoundError(f"{name} in {site}: {found}")
    return found[0]


def served_files(site):
    """Every file of the site folder but the compressed copies beside them (the page loads
    one of the three), as paths relative to it."""
    return sorted(os.path.relpath(os.path.join(folder, name), site)
                  for folder, _, names in os.walk(site) for name in names
                  if not name.endswith((".br", ".gz")))


def change_site_file(site, name, change):
    """change(path) on the file the page knows as `name`, its compressed copies dropped so
    that the server hands out the changed file itself."""
    path = site_file(site, name)
    for copy in (path + ".br", path + ".gz"):
        if os.path.exists(copy):
            os.remove(copy)
    change(path)


# The page's message in place of the picture, once it shows one: the scripts' own, or the
# one the page's HTML holds for a start-up its scripts did not take over.
MESSAGE = """(() => {
  for (const id of ['message', 'no-start']) {
    const shown = document.getElementById(id);
    if (shown && !shown.hidden && getComputedStyle(shown).visibility === 'visible') {
      return shown.innerText;
    }
  }
  return false;
})()"""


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
            text = page.wait_for(MESSAGE, "the page's message")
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
    "A": ("a", "KeyA", 65),  # a key the game does not play with
}

# How long a wait on the page's state may take: generous, for a loaded machine.
TIMEOUT = 90.0

# What the page shows of the game, for the message of a wait that ran out.
GAME_STATE = """(() => {
  if (typeof maruleHooks === 'undefined') return {page: location.href, host: 'not yet'};
  const message = document.getElementById('message');
  return {frame: maruleHooks.frame, heldAfter: maruleHooks.heldAfter,
          shownFrame: maruleHooks.shownFrame, presents: maruleHooks.stats.presents,
          ended: maruleHooks.ended, message: message.hidden ? null : message.textContent};
})()"""


class PageError(Exception):
    pass


class WaitTimedOut(AssertionError):
    """A wait on the page's state ran out: what it waited for, and what it saw last."""


class PageBase:
    """What the tests do with a page in any browser, on top of what each browser's page
    provides: `evaluate(expression)` (the value of a JavaScript expression, awaited when a
    promise; raises on an exception in the page), `pump(seconds)` (takes in the page's
    events for at most that long), `key(name, kind)` and, where the browser can drive a
    touch screen, `touch(label, kind)` (a finger on the on-screen control of that name).

    Every wait here waits for a state of the page or the game, never for an amount of
    time: `wait_for` an expression, `wait_until` a condition of the test's own, the game
    held at a frame (`run_to`), a number of frames gone by (`wait_frames`), a key script
    played frame for frame as the headless runner plays it (`play`). Each takes `timeout`
    seconds at most (TIMEOUT unless told) and then fails with WaitTimedOut, saying what it
    waited for, the last value or exception it saw, and what the page showed then.
    """

    def evaluate(self, expression):
        raise NotImplementedError

    def pump(self, seconds):
        raise NotImplementedError

    def key(self, name, kind="press", modifiers=0):
        raise NotImplementedError

    def touch(self, label, kind="press"):
        raise NotImplementedError

    def hide(self):
        """Hides the page, as another tab brought in front of it does."""
        raise NotImplementedError

    def show(self):
        """Shows the hidden page again."""
        raise NotImplementedError

    def wait_until(self, condition, what, timeout=TIMEOUT, show=GAME_STATE, interval=0.02):
        """Waits until condition() returns something truthy and returns it. An exception
        from it counts as "not yet" (a page that is still loading has no game to ask) and is
        kept for the message should the wait run out. `show`: a JavaScript expression for
        that message, what the page showed."""
        deadline = time.monotonic() + timeout
        last, failure = None, None
        while True:
            try:
                last, failure = condition(), None
                if last:
                    return last
            except (websocket.WebSocketException, OSError):
                raise  # the browser itself has gone: nothing to wait for
            except Exception as e:  # noqa: BLE001 - any other failure is retried until the end
                failure = e
            if time.monotonic() > deadline:
                break
            self.pump(interval)
        try:
            shown = self.evaluate(show) if show else None
        except Exception as e:  # noqa: BLE001
            shown = f"(cannot tell: {e})"
        seen = f"the last exception: {failure!r}" if failure else f"the last value: {last!r}"
        raise WaitTimedOut(f"waited {timeout:g} s for {what}; {seen}; the page: {shown}")

    def wait_for(self, expression, what=None, timeout=TIMEOUT, show=GAME_STATE):
        """Waits until the JavaScript `expression` is truthy in the page; returns its
        value. `what` names the state in the message should the wait run out."""
        return self.wait_until(lambda: self.evaluate(expression), what or expression,
                               timeout, show)

    # ---- The game's frames (maruleHooks, web/page/hooks.js) ----

    def wait_started(self, timeout=TIMEOUT):
        """Waits until the game has shown its first picture."""
        self.wait_for("typeof maruleHooks !== 'undefined' && maruleHooks.stats.presents > 0",
                      "the game's first picture", timeout)

    def frame(self):
        """The frame the game is in (1, 2, ...: each frame wait begins the next one)."""
        return self.evaluate("maruleHooks.frame")

    def wait_frames(self, count, timeout=TIMEOUT):
        """Waits until `count` more frames have begun. From 2 on, every key sent before
        has been read by a frame that has run to its end."""
        first = self.frame()
        self.wait_for(f"maruleHooks.frame >= {first + count}",
                      f"{count} frames after frame {first}", timeout)

    def run_to(self, frame, timeout=TIMEOUT):
        """Lets the game run through `frame` and holds it there, before the next frame
        reads any key (on a page loaded with ?holdAfter=N, or already held before it). The
        canvas then shows what the headless runner's capture of that frame shows."""
        if not self.evaluate(f"maruleHooks.holdAfter({frame})"):
            raise PageError(f"the game is past frame {frame}: {self.evaluate(GAME_STATE)}")
        self.wait_for(f"maruleHooks.heldAfter === {frame}", f"the game held after frame {frame}",
                      timeout)

    def release(self):
        """Lets a held game run on, at its own pace."""
        self.evaluate("maruleHooks.holdAfter(Infinity)")

    def send_key(self, name, kind, timeout=TIMEOUT):
        """Sends a key and waits until the page has queued it for the game."""
        queued = self.evaluate("maruleHooks.stats.inputs")
        self.key(name, kind)
        self.wait_for(f"maruleHooks.stats.inputs > {queued}",
                      f"the page to take key {name} {kind}", timeout)

    def send_touch(self, label, kind, timeout=TIMEOUT):
        """Puts a finger on the control `label` ("down"), takes it off ("up") or both
        ("press") and waits until the page has queued what it did for the game."""
        queued = self.evaluate("maruleHooks.stats.inputs")
        self.touch(label, kind)
        self.wait_for(f"maruleHooks.stats.inputs > {queued}",
                      f"the page to take a touch {kind} on {label}", timeout)

    def play(self, script, checks=None, timeout=TIMEOUT, by_touch=False):
        """Plays a key script of the headless runner's ("FRAME KEY down|up|press" lines)
        frame for frame on a held game: each key reaches the frame its line names, as a key
        or, `by_touch`, as a finger on the on-screen control of that key. At each frame of
        `checks` (frame -> function) the game is held and the check called, so it sees the
        canvas of that frame. The game stays held after the last of them."""
        events = []
        for line in script.splitlines():
            if line.strip():
                number, name, kind = line.split()
                events.append((int(number), name, kind))
        steps = [(frame - 1, 1, (name, kind)) for frame, name, kind in events]
        steps += [(frame, 0, check) for frame, check in (checks or {}).items()]
        for frame, is_key, step in sorted(steps, key=lambda s: (s[0], s[1])):
            self.run_to(frame, timeout)
            if is_key:
                (self.send_touch if by_touch else self.send_key)(*step, timeout=timeout)
            else:
                step()

    def wait_sounds_loaded(self, timeout=TIMEOUT):
        """Waits until every sound channel the game opened has its sound at hand (or has
        failed to get it): a play before that is silent, as it would be for a player."""
        self.wait_for("Array.from({length: 16}, (_, i) => maruleHooks.audioChannel(i))"
                      ".every((c) => !c || c.settled)",
                      "every sound channel loaded", timeout)


class Page(PageBase):
    """One page of Chromium over its DevTools connection. `errors` collects console
    errors, uncaught exceptions and error log entries (failed loads) as text, `console`
    every console message."""

    def __init__(self, url):
        self.target = url.rsplit("/", 1)[1]  # .../devtools/page/TARGET
        self.cover = None  # the tab in front of this one while it is hidden
        self.ws = websocket.create_connection(url, suppress_origin=True, timeout=60)
        self.next_id = 0
        self.fingers = {}  # control label -> the touch point on it
        self.errors = []
        self.console = []
        self.loaded = set()  # loader ids whose document has fired its load event
        self.listeners = []  # functions called with every event the page sends
        self.send("Runtime.enable")
        self.send("Log.enable")
        self.send("Page.enable")
        self.send("Page.setLifecycleEventsEnabled", {"enabled": True})

    def close(self):
        if self.cover:  # a test that ended while the page was hidden leaves no tab behind
            self.show()
        self.ws.close()

    def _event(self, message):
        for listener in self.listeners:
            listener(message)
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
        elif method == "Page.lifecycleEvent" and params.get("name") == "load":
            self.loaded.add(params.get("loaderId"))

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
        """Takes in the page's events for `seconds` (a step of a wait, never a wait of its
        own)."""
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

    def load(self, url, timeout=TIMEOUT):
        """Opens `url` and waits until its document is there and has fired its load event
        (its scripts have run; the game itself may still be starting)."""
        result = self.send("Page.navigate", {"url": url})
        if result.get("errorText"):
            raise PageError(f"cannot load {url}: {result['errorText']}")
        loader = result.get("loaderId")
        self.wait_until(lambda: loader in self.loaded, f"the document of {url} to load",
                        timeout, show="location.href + ' ' + document.readyState")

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

    def key(self, name, kind="press", modifiers=0):
        """Sends a key as the keyboard would: "down", "up", or "press": down and at once
        up (the game still counts a press that is over before its next frame)."""
        key, code, vk = KEYS[name]
        for k in (["keyDown", "keyUp"] if kind == "press" else
                  ["keyDown" if kind == "down" else "keyUp"]):
            params = {"type": k, "key": key, "code": code, "windowsVirtualKeyCode": vk,
                      "nativeVirtualKeyCode": vk, "modifiers": modifiers}
            if k == "keyDown" and key == " ":
                params["text"] = " "
            self.send("Input.dispatchKeyEvent", params)

    def touch(self, label, kind="press"):
        """A finger on the on-screen control whose aria-label is `label`, as a touch screen
        reports it: "down" puts it there (beside any other fingers down), "up" lifts it,
        "press" does both. Needs Emulation.setTouchEmulationEnabled."""
        if kind in ("down", "press"):
            x, y = self.evaluate(f"""(() => {{
                const r = document.querySelector('.controls [aria-label={json.dumps(label)}]')
                    .getBoundingClientRect();
                return [r.left + r.width / 2, r.top + r.height / 2]; }})()""")
            ident = max([p["id"] for p in self.fingers.values()], default=0) + 1
            self.fingers[label] = {"x": x, "y": y, "id": ident}
            self.send("Input.dispatchTouchEvent", {"type": "touchStart",
                                                   "touchPoints": list(self.fingers.values())})
        if kind in ("up", "press"):
            point = self.fingers.pop(label)
            self.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": [point]})

    def slide(self, label, to):
        """Moves the finger on control `label` onto the control `to`, without lifting it."""
        x, y = self.evaluate(f"""(() => {{
            const r = document.querySelector('.controls [aria-label={json.dumps(to)}]')
                .getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2]; }})()""")
        point = self.fingers.pop(label)
        point.update(x=x, y=y)
        self.fingers[to] = point
        self.send("Input.dispatchTouchEvent", {"type": "touchMove",
                                               "touchPoints": list(self.fingers.values())})

    def emulate_phone(self, width, height, scale=3):
        """Makes the page a phone's of width x height CSS px at `scale` device pixels a CSS
        px, with a touch screen; until the next call."""
        self.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": True})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def hide(self):
        """Hides the page: a new tab in front of it."""
        self.cover = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]

    def show(self):
        """Brings the page to the front again and closes the tab that hid it."""
        self.send("Target.activateTarget", {"targetId": self.target})
        if self.cover:
            self.send("Target.closeTarget", {"targetId": self.cover})
            self.cover = None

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
        data = base64.b64decode(self.evaluate("maruleHooks.canvasPixelsBase64()"))
        return size[0], size[1], data

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
