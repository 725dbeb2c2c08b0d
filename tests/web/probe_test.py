"""The page and its glue in a real browser, with the probe program on the web backend:
the picture reaches the canvas exactly, keys and gamepads reach the program and leave
the page alone, audio waits for the first key, fullscreen toggles, and a missing or
broken data file gives the page's message.

usage: probe_test.py SITE   (the folder `make web` builds the probe's page into)
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import MESSAGE, Browser, Site, message_of_changed_copy  # noqa: E402

SITE = None
WIDTH, HEIGHT = 480, 360
KEY_NAMES = ["Left", "Up", "Right", "Down", "Z", "Space", "Esc"]

# A fake standard-layout gamepad the page's poll finds in place of navigator's own, and
# the browser's events when it comes and goes; padAsks counts the page's polls.
FAKE_PAD = """
window.fakePad = {connected: true, index: 0, mapping: 'standard', axes: [0, 0, 0, 0],
                  buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
window.padAsks = 0;
navigator.getGamepads = () => { padAsks++; return [fakePad.connected ? fakePad : null]; };
window.padEvent = (type) => {
  const event = new Event(type);
  Object.defineProperty(event, 'gamepad', {value: fakePad});
  window.dispatchEvent(event);
};
"""


def test_colour(x, y):
    return (x & 255, y & 255, (x + 2 * y) & 255, 255)


class ProbePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = Site(SITE)
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.site.close()

    def setUp(self):
        self.page = self.browser.page()
        self.page.load(self.site.url)
        self.wait_pictures()

    def wait_pictures(self):
        self.page.wait_for("typeof maruleHost !== 'undefined' && maruleHost.stats.presents > 1",
                           "the program's second picture")

    def tearDown(self):
        self.assertEqual(self.page.errors, [])
        self.page.load("about:blank")
        self.page.close()

    def pixel(self, x, y):
        w, _, data = self.page.canvas_rgba()
        i = (y * w + x) * 4
        return tuple(data[i:i + 4])

    def logged(self, line):
        """Waits until the program has logged `line`; fails when it never does."""
        return self.page.wait_until(lambda: ("log", line) in self.page.console,
                                    f"the program to log {line!r}")

    def not_logged(self, line):
        """Whether `line` is still unlogged once two more frames have read every key and
        pad sent before."""
        self.page.wait_frames(2)
        return ("log", line) not in self.page.console

    def test_the_canvas_holds_the_picture_exactly(self):
        w, h, data = self.page.canvas_rgba()
        self.assertEqual((w, h), (WIDTH, HEIGHT))
        wrong = [(x, y) for y in range(h) for x in range(w)
                 if tuple(data[(y * w + x) * 4:(y * w + x) * 4 + 4]) != test_colour(x, y)]
        self.assertEqual(wrong[:10], [], f"{len(wrong)} pixels differ")
        self.assertEqual(self.page.evaluate("document.title"), "marule")

    def test_every_key_reaches_the_program_and_none_scrolls_the_page(self):
        self.page.evaluate("""window.unhandled = [];
            window.addEventListener('keydown', (e) => {
              if (!e.defaultPrevented) window.unhandled.push(e.key); });""")
        for index, name in enumerate(KEY_NAMES[:-1]):  # Esc ends the program
            with self.subTest(key=name):
                self.page.key(name, "down")
                self.assertTrue(self.logged(f"key {name} down"))
                # The program shows the key as a white box while it is down, drawn in the
                # frame that logs it.
                self.assertEqual(self.pixel(20 * index + 5, 5), (255, 255, 255, 255))
                self.page.key(name, "up")
                self.assertTrue(self.logged(f"key {name} up"))
        self.assertEqual(self.page.evaluate("window.unhandled"), [])
        self.assertEqual(self.page.evaluate("[window.scrollX, window.scrollY]"), [0, 0])

    def test_a_key_let_go_with_a_modifier_held_is_let_go(self):
        self.page.key("Left", "down")
        self.assertTrue(self.logged("key Left down"))
        self.page.key("Left", "up", modifiers=2)  # Ctrl
        self.assertTrue(self.logged("key Left up"))
        # A shortcut's press is the browser's, not the game's.
        self.page.key("Z", "down", modifiers=2)
        self.assertTrue(self.not_logged("key Z down"))

    def test_a_press_and_release_between_two_frames_still_counts(self):
        self.page.key("Z", "press")
        self.assertTrue(self.logged("key Z down"))
        self.assertTrue(self.logged("key Z up"))

    def test_audio_starts_with_the_first_key_and_is_silent_before(self):
        # The probe plays its effect on channel 1 and its tune on channel 0.
        self.page.wait_sounds_loaded()
        self.page.evaluate("maruleHost.audioPlay(1); maruleHost.audioPlay(0)")
        self.assertEqual(self.page.evaluate("maruleHost.audioState"), "none")
        self.assertEqual(self.page.evaluate("maruleHost.stats.plays.length"), 0)
        self.page.key("Z")
        self.page.wait_for("maruleHost.stats.plays.length >= 1", "the effect played")
        self.assertEqual(self.page.evaluate("maruleHost.audioState"), "running")
        self.page.key("Space")
        plays = self.page.wait_for(
            "maruleHost.stats.plays.length >= 2 && maruleHost.stats.plays", "the tune played")
        self.assertEqual([p[1] for p in plays], ["snd/seto.wav", "snd/bgm.opus"])
        # The tune decodes and plays in this browser.
        self.page.wait_for("maruleHost.audioChannel(0).time > 0.1", "the tune to go on")
        self.assertFalse(self.page.evaluate("maruleHost.audioChannel(0).failed"))

    def test_f11_and_the_button_toggle_fullscreen(self):
        self.page.key("F11")
        self.page.wait_for("document.fullscreenElement === document.getElementById('stage')")
        self.page.key("F11")
        self.page.wait_for("document.fullscreenElement === null")
        self.page.key("Enter", modifiers=1)  # Alt+Enter
        self.page.wait_for("document.fullscreenElement !== null")
        self.page.evaluate("document.exitFullscreen()")
        self.page.wait_for("document.fullscreenElement === null")
        self.page.click("#fullscreen")
        self.page.wait_for("document.fullscreenElement !== null")
        # The button took no focus: space still goes to the program, not to the button.
        self.page.key("Space")
        self.assertTrue(self.logged("key Space down"))
        self.assertNotEqual(self.page.evaluate("document.activeElement.id"), "fullscreen")
        self.assertTrue(self.page.evaluate("document.fullscreenElement !== null"))
        self.page.click("#fullscreen")
        self.page.wait_for("document.fullscreenElement === null")

    def test_the_picture_grows_by_whole_steps_centred_with_sharp_pixels(self):
        cases = [  # the window, the scale the picture takes in it
            ((1280, 800), 2), ((1920, 1200), 3), ((500, 400), 1), ((300, 200), 1),
            # 2 would fit the height, but not with the line under the picture.
            ((1000, 730), 1)]
        for (w, h), scale in cases:
            with self.subTest(window=(w, h)):
                self.page.send("Emulation.setDeviceMetricsOverride", {
                    "width": w, "height": h, "deviceScaleFactor": 1, "mobile": False})
                box = self.page.wait_for(f"""(() => {{
                    const r = document.getElementById('screen').getBoundingClientRect();
                    return r.width === {480 * scale} && [r.left, r.top, r.width, r.height];
                    }})()""")
                self.assertEqual(box[2:], [480 * scale, 360 * scale])
                if w > 480 * scale:
                    self.assertAlmostEqual(box[0], (w - 480 * scale) / 2, delta=1)
        self.page.send("Emulation.clearDeviceMetricsOverride")
        self.assertEqual(self.page.evaluate(
            "getComputedStyle(document.getElementById('screen')).imageRendering"), "pixelated")
        self.assertEqual(self.page.evaluate("getComputedStyle(document.body).backgroundColor"),
                         "rgb(0, 0, 0)")

    def test_a_gamepad_plays_as_the_keyboard(self):
        self.page.evaluate(FAKE_PAD)
        # The browser has reported no pad: the page does not ask for them.
        self.page.evaluate("fakePad.buttons[0].pressed = true")
        self.assertTrue(self.not_logged("key Z down"))
        self.assertEqual(self.page.evaluate("padAsks"), 0, "pads asked for while none is there")
        self.page.evaluate("fakePad.buttons[0].pressed = false; padEvent('gamepadconnected')")
        cases = [  # what the pad does, the key it acts as
            ("fakePad.buttons[0].pressed = true", "fakePad.buttons[0].pressed = false", "Z"),
            ("fakePad.buttons[1].pressed = true", "fakePad.buttons[1].pressed = false", "Space"),
            ("fakePad.buttons[14].pressed = true", "fakePad.buttons[14].pressed = false",
             "Left"),
            ("fakePad.axes[1] = -0.9", "fakePad.axes[1] = 0", "Up"),
            ("fakePad.axes[0] = 0.5", "fakePad.axes[0] = 0.3", "Right"),
        ]
        for press, release, key in cases:
            with self.subTest(key=key):
                self.page.evaluate(press)
                self.assertTrue(self.logged(f"key {key} down"))
                self.page.evaluate(release)
                self.assertTrue(self.logged(f"key {key} up"))
        # A stick leaning inside the dead zone (40 %) presses nothing.
        before = len(self.page.console)
        self.page.evaluate("fakePad.axes[0] = 0.35; fakePad.axes[1] = -0.35")
        self.page.wait_frames(2)
        self.assertEqual(self.page.console[before:], [])
        # Pulled out while pressing Down: Down is let go and the pads are not asked again.
        self.page.evaluate("fakePad.buttons[13].pressed = true")
        self.assertTrue(self.logged("key Down down"))
        self.page.evaluate("fakePad.connected = false; padEvent('gamepaddisconnected')")
        self.assertTrue(self.logged("key Down up"))
        asks = self.page.evaluate("padAsks")
        self.page.wait_frames(3)
        self.assertEqual(self.page.evaluate("padAsks"), asks, "pads asked for once it is gone")

    def test_keys_held_when_the_page_loses_focus_are_let_go(self):
        self.page.key("Left", "down")
        self.assertTrue(self.logged("key Left down"))
        self.page.evaluate("window.dispatchEvent(new Event('blur'))")
        self.assertTrue(self.logged("key Left up"))

    def test_frames_go_on_in_browsers_without_the_scheduler(self):
        # Where there is no scheduler.postTask, the waits fall back to timers.
        script = self.page.add_init_script("delete window.scheduler;")
        try:
            self.page.load(self.site.url)
            self.wait_pictures()
            self.assertFalse(self.page.evaluate("'scheduler' in window"))
            waits = self.page.evaluate("maruleHost.stats.waits.length")
            self.page.wait_for(f"maruleHost.stats.waits.length > {waits + 30}",
                               "30 more frame waits that ended on timers")
        finally:
            self.page.remove_init_script(script)

    def test_esc_ends_the_program_with_a_message(self):
        self.page.key("Esc")
        self.assertIn("ended", self.page.wait_for(MESSAGE, "the page's message"))


class MissingData(unittest.TestCase):
    """The probe's data file removed, or replaced by one that is no bitmap."""

    def run_with(self, change):
        text, hidden, uncaught = message_of_changed_copy(
            SITE, lambda site: change(os.path.join(site, "chara.bmp")))
        self.assertTrue(hidden)
        self.assertEqual(uncaught, [])
        return text

    def test_the_page_says_which_file_is_missing_or_broken(self):
        def garbage(path):
            with open(path, "wb") as f:
                f.write(b"not a bitmap at all" * 10)
        for change, why in [(os.remove, "cannot be opened"), (garbage, "not a BMP")]:
            with self.subTest(why=why):
                text = self.run_with(change)
                self.assertIn("chara.bmp", text)
                self.assertIn(why, text)


if __name__ == "__main__":
    SITE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
