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
from browser import (MESSAGE, Browser, Site, change_site_file,  # noqa: E402
                     message_of_changed_copy)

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
        # Each part is ended however setUpClass ends (see Site).
        cls.site = Site(SITE)
        cls.addClassCleanup(cls.site.close)
        cls.browser = Browser()
        cls.addClassCleanup(cls.browser.close)

    def setUp(self):
        self.page = self.browser.page()
        self.page.load(self.site.url)
        self.wait_pictures()

    def wait_pictures(self):
        self.page.wait_for("typeof maruleHooks !== 'undefined' && maruleHooks.stats.presents > 1",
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
        for index, name in enumerate(KEY_NAMES[:-1]):  # Esc ends the run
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

    def test_z_is_the_key_that_types_it_or_the_key_at_its_place_on_a_non_latin_layout(self):
        cases = [  # what the key types, where it sits, whether it is the game's Z
            ("z", "KeyZ", True),
            ("Z", "KeyZ", True),       # with Shift or Caps Lock
            ("z", "KeyY", True),       # German: Z sits where US Y does
            ("y", "KeyZ", False),      # and that layout's Y at Z's place is no Z
            ("w", "KeyZ", False),      # French: W at Z's place
            ("\u044f", "KeyZ", True),  # Russian: 'я' at Z's place, no Latin letter there
            ("\u042f", "KeyZ", True),  # 'Я'
            ("Process", "KeyZ", True),  # an input method composing
            ("\u044f", "KeyQ", False),  # a Cyrillic letter elsewhere is nothing
        ]
        for key, code, is_z in cases:
            with self.subTest(key=key, code=code):
                for kind in ("keyDown", "keyUp"):
                    self.page.send("Input.dispatchKeyEvent", {"type": kind, "key": key,
                                                              "code": code})
                if is_z:
                    self.assertTrue(self.logged("key Z down"))
                    self.assertTrue(self.logged("key Z up"))
                else:
                    self.assertTrue(self.not_logged("key Z down"))
                self.page.console.clear()

    def test_a_press_and_release_between_two_frames_still_counts(self):
        self.page.key("Z", "press")
        self.assertTrue(self.logged("key Z down"))
        self.assertTrue(self.logged("key Z up"))

    def test_audio_starts_with_the_first_key_and_is_silent_before(self):
        # The probe plays its effect on channel 1 and its tune on channel 0.
        self.page.wait_sounds_loaded()
        self.page.evaluate("maruleHost.audioPlay(1); maruleHost.audioPlay(0)")
        self.assertEqual(self.page.evaluate("maruleHooks.audioState"), "none")
        self.assertEqual(self.page.evaluate("maruleHooks.stats.plays.length"), 0)
        self.page.key("Z")
        self.page.wait_for("maruleHooks.stats.plays.length >= 1", "the effect played")
        self.assertEqual(self.page.evaluate("maruleHooks.audioState"), "running")
        self.page.key("Space")
        plays = self.page.wait_for(
            "maruleHooks.stats.plays.length >= 2 && maruleHooks.stats.plays", "the tune played")
        self.assertEqual([p[1] for p in plays], ["snd/seto.wav", "snd/bgm.ogg"])
        # The tune decodes and plays in this browser.
        self.page.wait_for("maruleHooks.audioChannel(0).time > 0.1", "the tune to go on")
        self.assertFalse(self.page.evaluate("maruleHooks.audioChannel(0).failed"))

    def changes(self):
        """How many fullscreenchange events the page has handled. The page lays itself out
        again on each, moving its button back into place, and a click begun before that
        would straddle the move and be lost: a step waits for the event, not only for
        the state, which the browser shows a moment before it."""
        return self.page.evaluate("window.changes === undefined ? (window.changes = 0,"
                                  " document.addEventListener('fullscreenchange',"
                                  " () => changes++), 0) : changes")

    def press_until_fullscreen(self, press):
        """Presses until the page is in fullscreen: a request the browser refuses (its
        fullscreenerror event), as it may do just after leaving fullscreen, is pressed
        again, as a player would, at most five times."""
        self.page.evaluate("window.refusals = window.refusals || 0; window.counting ||"
                           " document.addEventListener('fullscreenerror', () => refusals++);"
                           " window.counting = true")
        for _ in range(5):
            refused, changed = self.page.evaluate("refusals"), self.changes()
            press()
            if self.page.wait_for(f"document.fullscreenElement !== null && changes > {changed}"
                                  f" ? 'in' : refusals > {refused} ? 'refused' : ''",
                                  "fullscreen, or its refusal") == "in":
                return
        self.fail("the browser refused fullscreen five times")

    def test_f11_and_the_button_toggle_fullscreen(self):
        # The browser refuses a request for fullscreen while it is still leaving it (the
        # window not yet back to its size), so each new request waits until the window
        # is as it was; a loaded machine takes its time over that.
        width, height = self.page.evaluate("[innerWidth, innerHeight]")

        def windowed():
            return (f"document.fullscreenElement === null && changes > {self.changes()} && "
                    f"innerWidth === {width} && innerHeight === {height}")

        self.press_until_fullscreen(lambda: self.page.key("F11"))
        self.assertEqual(self.page.evaluate("document.fullscreenElement.id"), "stage")
        back = windowed()
        self.page.key("F11")
        self.page.wait_for(back, "the window back from fullscreen")
        self.press_until_fullscreen(lambda: self.page.key("Enter", modifiers=1))  # Alt+Enter
        back = windowed()
        self.page.evaluate("document.exitFullscreen()")
        self.page.wait_for(back, "the window back from fullscreen")
        self.press_until_fullscreen(lambda: self.page.click("#fullscreen"))
        # The button took no focus: space still goes to the program, not to the button.
        self.page.key("Space")
        self.assertTrue(self.logged("key Space down"))
        self.assertNotEqual(self.page.evaluate("document.activeElement.id"), "fullscreen")
        self.assertTrue(self.page.evaluate("document.fullscreenElement !== null"))
        back = windowed()
        self.page.click("#fullscreen")
        self.page.wait_for(back, "the window back from fullscreen")

    def test_a_click_on_the_fullscreen_button_survives_a_layout(self):
        # The page lays itself out on every resize; a click pressed before one and released
        # after is still the player's click.
        x, y = self.page.evaluate("""(() => {
            const r = document.getElementById('fullscreen').getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
        click = {"x": x, "y": y, "button": "left", "clickCount": 1}
        self.page.send("Input.dispatchMouseEvent", {"type": "mousePressed", **click})
        self.page.evaluate("window.dispatchEvent(new Event('resize'))")
        self.page.send("Input.dispatchMouseEvent", {"type": "mouseReleased", **click})
        self.page.wait_for("document.fullscreenElement !== null", "fullscreen from the click")
        self.page.evaluate("document.exitFullscreen()")

    def test_the_picture_grows_by_whole_steps_centred_with_sharp_pixels(self):
        cases = [  # the window, the scale the picture takes in it
            ((1280, 800), 2), ((1920, 1200), 3), ((500, 400), 1),
            # 2 would fit the height, but not with the line under the picture.
            ((1000, 730), 1),
            # Whole steps of device pixels: 3 of them a game pixel at 2 a CSS px.
            ((800, 600, 2), 1.5), ((1700, 1100, 2), 2.5),
            # Too small for one pixel a game pixel: the fraction that fits, never cut.
            ((300, 200), None)]
        for window, scale in cases:
            w, h, ratio = (*window, 1)[:3]
            with self.subTest(window=window):
                self.page.send("Emulation.setDeviceMetricsOverride", {
                    "width": w, "height": h, "deviceScaleFactor": ratio, "mobile": False})
                wanted = f"< {w}" if scale is None else f"=== {480 * scale}"
                box = self.page.wait_for(f"""(() => {{
                    const r = document.getElementById('screen').getBoundingClientRect();
                    return r.width {wanted} &&
                        [r.left, r.top, r.right, r.bottom, r.width, r.height];
                    }})()""", f"the picture's width {wanted}")
                self.assertAlmostEqual(box[4] / box[5], 480 / 360, delta=0.01)
                self.assertTrue(box[0] >= 0 and box[1] >= 0 and box[2] <= w and box[3] <= h,
                                box)
                self.assertAlmostEqual(box[0], (w - box[4]) / 2, delta=1)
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
        # A stick leaning inside the dead zone (40 %) presses nothing. A pad alone also
        # holds red's keys, whose lines may come after the one awaited: two frames on, all
        # of the last release is in.
        self.page.wait_frames(2)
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

    def test_the_controls_show_on_a_touch_screen_only_each_labelled_with_its_key(self):
        controls = """[...document.querySelectorAll('.controls button')]
            .filter((b) => b.offsetParent).map((b) => b.getAttribute('aria-label') || b.id)"""
        self.assertEqual(self.page.evaluate(controls), [])
        self.page.emulate_phone(390, 844)
        self.page.load(self.site.url)
        self.wait_pictures()
        self.assertEqual(sorted(self.page.evaluate(controls)),
                         sorted(["Left", "Up", "Right", "Down", "Z", "Esc", "fullscreen"]))
        self.assertEqual(self.page.evaluate(
            "[...document.querySelectorAll('.controls [data-key]')].every("
            "(b) => b.tagName === 'BUTTON')"), True)

    def test_fingers_on_the_controls_hold_their_keys_together_and_slide(self):
        self.page.emulate_phone(844, 390)
        self.page.load(self.site.url)
        self.wait_pictures()
        self.page.touch("Left", "down")
        self.assertTrue(self.logged("key Left down"))
        self.page.touch("Z", "down")  # a second thumb
        self.assertTrue(self.logged("key Z down"))
        self.page.touch("Left", "up")
        self.assertTrue(self.logged("key Left up"))
        self.assertTrue(self.not_logged("key Z up"), "Z is still held")
        # A thumb rolled from one direction to the next lets go of the first.
        self.page.touch("Up", "down")
        self.assertTrue(self.logged("key Up down"))
        self.page.slide("Up", "Right")
        self.assertTrue(self.logged("key Right down"))
        self.assertTrue(self.logged("key Up up"))
        self.page.touch("Right", "up")
        self.assertTrue(self.logged("key Right up"))
        self.page.touch("Z", "up")
        self.assertTrue(self.logged("key Z up"))
        # A finger on the keyboard's key too: the keyboard letting go leaves it down.
        self.page.touch("Down", "down")
        self.page.key("Down", "down")
        self.assertTrue(self.logged("key Down down"))
        self.page.console.clear()
        self.page.key("Down", "up")
        self.assertTrue(self.not_logged("key Down up"))
        self.page.touch("Down", "up")
        self.assertTrue(self.logged("key Down up"))
        # Nothing of that scrolled, zoomed or selected anything.
        self.assertEqual(self.page.evaluate(
            "[scrollX, scrollY, visualViewport.scale, String(getSelection())]"), [0, 0, 1, ""])

    def test_a_tap_starts_the_sound_that_a_touch_began_suspended(self):
        self.page.emulate_phone(390, 844)
        # The page's audio contexts, for the test to suspend as a browser may.
        script = self.page.add_init_script("""window.audioContexts = [];
            window.AudioContext = class extends AudioContext {
              constructor(...args) { super(...args); window.audioContexts.push(this); } };""")
        try:
            self.page.load(self.site.url)
        finally:
            self.page.remove_init_script(script)
        self.wait_pictures()
        self.page.wait_sounds_loaded()
        # A touch's start lets no page start its sound; its end does, and so does any
        # later gesture when the browser suspended it again.
        self.page.touch("Up", "down")
        self.assertEqual(self.page.evaluate("maruleHooks.audioState"), "none")
        self.page.touch("Up", "up")
        self.page.wait_for("maruleHooks.audioState === 'running'", "the sound started")
        self.page.evaluate("audioContexts[0].suspend()")
        self.page.wait_for("maruleHooks.audioState === 'suspended'", "the sound suspended")
        self.page.key("A")
        self.page.wait_for("maruleHooks.audioState === 'running'", "the sound resumed by a key")

    def test_a_gamepad_player_is_told_how_to_start_the_sound(self):
        note = "!document.getElementById('sound-note').hidden"
        self.assertFalse(self.page.evaluate(note))
        self.page.evaluate(FAKE_PAD + "padEvent('gamepadconnected')")
        self.assertTrue(self.page.evaluate(note))
        text = self.page.evaluate("document.getElementById('sound-note').textContent")
        self.assertIn("gamepad", text)
        # On screen under the picture, whole.
        box = self.page.evaluate("""(() => { const r = document.getElementById('help')
            .getBoundingClientRect(); return [r.top, r.bottom, innerHeight]; })()""")
        self.assertLessEqual(box[1], box[2])
        self.page.key("A")
        self.page.wait_for(f"!({note})", "the note gone once the sound runs")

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
            waits = self.page.evaluate("maruleHooks.stats.waits.length")
            self.page.wait_for(f"maruleHooks.stats.waits.length > {waits + 30}",
                               "30 more frame waits that ended on timers")
        finally:
            self.page.remove_init_script(script)

    def test_esc_ends_the_run_and_the_page_says_no_end(self):
        # A tab has no program to end: the page stops the run's sound and waits for the
        # next run (the game's page starts one at once), with no message of an end.
        self.page.key("Esc")
        self.page.wait_for("maruleHooks.runs === 2", "the run ended")
        self.assertFalse(self.page.evaluate(MESSAGE))


class MissingData(unittest.TestCase):
    """The probe's data file removed, or replaced by one that is no bitmap."""

    def run_with(self, change):
        text, hidden, uncaught = message_of_changed_copy(
            SITE, lambda site: change_site_file(site, "chara.bmp", change))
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
