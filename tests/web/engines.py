"""The page in the two other engines a player may bring: Debian's Firefox ESR, driven over
its own Marionette protocol (no driver program in between), and WebKitGTK, through its
WebDriver (webkit2gtk-driver) from Selenium, in a private Xvfb. Each `page()` offers what
PageBase needs (`evaluate`, `pump`, `key`, `load`) and `errors`: what went wrong in the page
as far as the engine lets a test see it.

Neither protocol sends events as Chromium's DevTools does, so `pump` only lets time pass
between two looks at the page's state; every wait is still on that state (PageBase).
"""
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time

from browser import TIMEOUT, PageBase, PageError

# WebDriver's key values for the keys the game plays with (and one it does not).
WEBDRIVER_KEYS = {"Left": "\ue012", "Up": "\ue013", "Right": "\ue014", "Down": "\ue015",
                  "Z": "z", "Space": " ", "Esc": "\ue00c", "A": "a"}


def evaluation(expression):
    """A driver's script that gives the value of the JavaScript `expression` in the page (a
    promise awaited), as Chromium's Runtime.evaluate does. The driver runs it as its own,
    not as the page's code: the page's policy allows no eval()."""
    return ("const done = arguments[arguments.length - 1];\n"
            "Promise.resolve().then(() => (\n" + expression.strip().rstrip(";") + "\n)).then(\n"
            "    (value) => done({value: value === undefined ? null : value}),\n"
            "    (error) => done({error: String(error && error.stack || error)}));")

# What the page itself noticed: uncaught errors and rejected promises from the moment
# the page's first script ran (maruleHooks.stats.uncaught).
PAGE_ERRORS = ("typeof maruleHooks === 'undefined' ? ['the page has no maruleHooks'] : "
               "maruleHooks.stats.uncaught")


def key_actions(name, kind):
    value = WEBDRIVER_KEYS[name]
    steps = {"down": ["keyDown"], "up": ["keyUp"], "press": ["keyDown", "keyUp"]}[kind]
    return [{"type": "key", "id": "keyboard",
             "actions": [{"type": step, "value": value} for step in steps]}]


# The middle of the on-screen control whose label is %s, in CSS px of the viewport.
CONTROL_MIDDLE = """(() => {
  const r = document.querySelector('.controls [aria-label=%s]').getBoundingClientRect();
  return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()"""


def finger_actions(finger, kind, at=None):
    """WebDriver actions of one finger (a touch pointer of its own, so that several stay
    down together): onto `at` and down, up, or both."""
    steps = []
    if kind in ("down", "press"):
        steps += [{"type": "pointerMove", "x": at[0], "y": at[1], "origin": "viewport"},
                  {"type": "pointerDown", "button": 0}]
    if kind in ("up", "press"):
        steps.append({"type": "pointerUp", "button": 0})
    return [{"type": "pointer", "id": finger, "parameters": {"pointerType": "touch"},
             "actions": steps}]


def wait_for_port(path, what, process, timeout=60):
    """The port `process` writes into the file `path` once it listens. The file is there
    before its number is (created empty, then written), so the wait is for the number."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            with open(path) as f:
                written = f.read().strip()
        except FileNotFoundError:
            written = ""
        if written.isdigit():
            return int(written)
        if process.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError(f"{what} did not start (no port in {path}: {written!r})")
        time.sleep(0.05)


class Firefox:
    """A headless Firefox ESR with a profile of its own, ended and removed on close."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="marule-firefox-")
        prefs = {
            "marionette.port": 0,  # a free one, written to MarionetteActivePort
            "browser.shell.checkDefaultBrowser": False,
            "browser.startup.homepage_override.mstone": "ignore",
            "datareporting.policy.dataSubmissionEnabled": False,
            "toolkit.telemetry.reportingpolicy.firstRun": False,
            "app.update.disabledForTesting": True,
            "media.autoplay.default": 0,
        }
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in prefs.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.process = subprocess.Popen(
            ["firefox-esr", "--headless", "--marionette", "-remote-allow-system-access",
             "--no-remote", "--profile", self.profile, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            port = wait_for_port(os.path.join(self.profile, "MarionetteActivePort"),
                                 "firefox-esr's Marionette", self.process)
            self.socket = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
            self.reader = self.socket.makefile("rb")
            self.next_id = 0
            self._receive()  # its greeting
            self.send("WebDriver:NewSession", {"capabilities": {}})
            self.send("WebDriver:SetTimeouts", {"script": int(TIMEOUT * 1000)})
        except BaseException:
            self.close()
            raise

    def _receive(self):
        length = b""
        while not length.endswith(b":"):
            byte = self.reader.read(1)
            if not byte:
                raise OSError("firefox-esr closed its Marionette connection")
            length += byte
        return json.loads(self.reader.read(int(length[:-1])))

    def send(self, command, params=None):
        self.next_id += 1
        body = json.dumps([0, self.next_id, command, params or {}]).encode()
        self.socket.sendall(str(len(body)).encode() + b":" + body)
        while True:
            _, ident, error, result = self._receive()
            if ident == self.next_id:
                if error:
                    raise PageError(f"{command}: {error.get('error')}: {error.get('message')}")
                return result

    def page(self):
        return FirefoxPage(self)

    def close(self):
        if hasattr(self, "socket"):
            try:
                self.send("Marionette:Quit", {"flags": ["eForceQuit"]})
            except (OSError, PageError):
                pass
            self.reader.close()
            self.socket.close()
        if self.process.poll() is None:
            self.process.terminate()
        try:
            self.process.wait(30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(10)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# The errors Firefox kept for the page's origin: script errors (not warnings) and
# console.error calls, read in the browser's own scope.
FIREFOX_ERRORS = """const origin = arguments[0];
const errors = [];
for (const m of Services.console.getMessageArray() || []) {
  if (m instanceof Ci.nsIScriptError && !(m.flags & Ci.nsIScriptError.warningFlag) &&
      (m.sourceName || '').startsWith(origin)) errors.push(`${m.sourceName}: ${m.errorMessage}`);
}
const storage = Cc['@mozilla.org/consoleAPI-storage;1'].getService(Ci.nsIConsoleAPIStorage);
for (const e of storage.getEvents()) {
  if (e.level === 'error' && (e.filename || '').startsWith(origin))
    errors.push(`console.error: ${(e.arguments || []).join(' ')}`);
}
return errors;"""


class FirefoxPage(PageBase):
    def __init__(self, browser):
        self.browser = browser
        self.origin = None

    def evaluate(self, expression):
        result = self.browser.send("WebDriver:ExecuteAsyncScript",
                                   {"script": evaluation(expression), "args": []})["value"]
        if "error" in result:
            raise PageError(result["error"])
        return result["value"]

    def pump(self, seconds):
        time.sleep(seconds)

    def key(self, name, kind="press", modifiers=0):
        self.browser.send("WebDriver:PerformActions", {"actions": key_actions(name, kind)})

    def touch(self, label, kind="press"):
        """A finger on the on-screen control labelled `label` (Firefox drives touch
        pointers; the controls show once a finger has touched the page)."""
        at = (self.evaluate(CONTROL_MIDDLE % json.dumps(label)) if kind != "up" else None)
        self.browser.send("WebDriver:PerformActions",
                          {"actions": finger_actions(f"finger {label}", kind, at)})

    def tap(self, x, y):
        """A finger's tap at (x, y) CSS px of the viewport."""
        self.browser.send("WebDriver:PerformActions",
                          {"actions": finger_actions("finger", "press", (x, y))})

    def load(self, url, timeout=TIMEOUT):
        self.origin = url.split("?")[0].rstrip("/")
        self.browser.send("WebDriver:Navigate", {"url": url})

    @property
    def errors(self):
        self.browser.send("Marionette:SetContext", {"value": "chrome"})
        try:
            found = self.browser.send("WebDriver:ExecuteScript",
                                      {"script": FIREFOX_ERRORS, "args": [self.origin]})
        finally:
            self.browser.send("Marionette:SetContext", {"value": "content"})
        return found["value"] + self.evaluate(PAGE_ERRORS)

    def close(self):
        self.browser.send("WebDriver:ReleaseActions")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


class WebKit:
    """WebKitGTK's MiniBrowser under WebKitWebDriver, in an Xvfb of its own (WebKitGTK has
    no headless mode), ended on close."""

    def __init__(self):
        from selenium import webdriver  # only this engine's tests need Selenium
        from selenium.webdriver.webkitgtk.options import Options
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24",
                                      "-nolisten", "tcp"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.driver = None
        self.display = os.environ.get("DISPLAY")
        try:
            display = self.xvfb.stdout.readline().strip()
            if not display:
                raise RuntimeError("Xvfb did not start")
            # The driver starts the browser on the display the environment names.
            os.environ["DISPLAY"] = f":{display.decode()}"
            options = Options()
            options.binary_location = MINIBROWSER
            options.add_argument("--automation")
            self.driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver",
                                              options=options)
            self.driver.set_script_timeout(TIMEOUT)
        except BaseException:
            self.close()
            raise

    def page(self):
        return WebKitPage(self.driver)

    def close(self):
        if self.driver:
            self.driver.quit()
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            self.xvfb.wait(10)
        self.xvfb.stdout.close()
        if self.display is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.display

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class WebKitPage(PageBase):
    def __init__(self, driver):
        self.driver = driver

    def evaluate(self, expression):
        result = self.driver.execute_async_script(evaluation(expression))
        if "error" in result:
            raise PageError(result["error"])
        return result["value"]

    def pump(self, seconds):
        time.sleep(seconds)

    def key(self, name, kind="press", modifiers=0):
        self.driver.execute("actions", {"actions": key_actions(name, kind)})

    def click(self, x, y):
        """A mouse click at (x, y) CSS px of the viewport (WebKitGTK's driver makes a
        touch pointer a mouse, so it drives no touch screen)."""
        self.driver.execute("actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "x": x, "y": y, "origin": "viewport"},
                        {"type": "pointerDown", "button": 0},
                        {"type": "pointerUp", "button": 0}]}]})

    def load(self, url, timeout=TIMEOUT):
        self.driver.get(url)

    @property
    def errors(self):
        # WebKit's driver hands a test no console: what the page saw itself.
        return self.evaluate(PAGE_ERRORS)

    def close(self):
        pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
