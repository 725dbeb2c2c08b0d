"""The game in a real browser: the same pictures as the headless runner's, a key walk
through the title, the level select and a match and back, play without a console error
(a minute, or MARULE_WEB_PLAY_SECONDS), the page's message for a missing or broken data
file, the language the browser asks for (or the address names) in the game and on the
page, and the page's size.

The page is held at the end of a frame whenever a test looks at it or sends a key (see
PageBase.play in browser.py): keys reach the frames the runner's key script names, and the
canvas is compared with the runner's capture of the same frame.

usage: game_test.py SITE RUNNER DATA [TEST... | --others CLASS...]
  SITE    the folder `make web` builds the game's page for tests into (test-site)
  RUNNER  the headless runner (build/marule-headless), DATA the folder it reads
  TEST    a class or Class.test_method to run (all of them when none is named);
          --others runs every class but those named
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import (Browser, Site, change_site_file, message_of_changed_copy,  # noqa: E402
                     served_files)

SITE = RUNNER = DATA = None
COMPARE_JS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "compare.js")
# How long the play test plays, in seconds of the game's time: a minute by hand and in the
# suite's full form (web.Game.PlayAMinute), a quarter of one in its shortened form.
PLAY_SECONDS = int(os.environ.get("MARULE_WEB_PLAY_SECONDS", "60"))


def key_script(first, keys, gap=20, hold=4):
    """Key script lines (the headless runner's format) for `keys` pressed one after the
    other from frame `first`, `gap` frames apart, each held `hold` frames as a player's
    finger holds it."""
    lines = []
    for i, key in enumerate(keys):
        frame = first + i * gap
        lines += [f"{frame} {key} down", f"{frame + hold} {key} up"]
    return "".join(line + "\n" for line in lines)


# The key walk: Z on the title (level select), Z on "易しい" (a match, whose first
# "Ready..." is shown and heard at frame 299), Esc (the title again, at rest by 650).
TO_A_MATCH = "100 Z down\n104 Z up\n200 Z down\n204 Z up\n"
WALK_KEYS = TO_A_MATCH + "490 Esc down\n494 Esc up\n"
TITLE_FRAME = 90
LEVEL_FRAME = 150
READY_FIRST = 299
READY_FRAMES = range(READY_FIRST - 1, 480, 7)  # odd and even frames: drawn and not
BOARD_FRAME = 480  # the reveal is over, the computer's cursor still on the way
TITLE_AGAIN_FRAME = 650
OPENING_FRAME = 20  # the curtain opening on the title

# The settings flipped: "設定"; from "完了" down to "音楽", flipped; "効果音", flipped;
# "完了". Then "ゲーム開始" and "易しい": a match without a sound, Esc to the title, and the
# same again, which turns both back on: the next match is heard.
FLIP_BOTH = ["Down", "Down", "Z", "Down", "Right", "Down", "Right", "Down", "Down", "Z"]
SETTINGS_KEYS = (key_script(100, FLIP_BOTH + ["Z", "Z"]) + "620 Esc down\n624 Esc up\n" +
                 key_script(760, FLIP_BOTH + ["Z", "Z"]))
BOTH_OFF_FRAME = 250  # the settings screen, both switched off
SETTINGS_DONE = [290, 950]  # back on the main menu after each "完了"
SILENT_BOARD_FRAME = 600
HEARD_READY_FRAME = 1079  # the second match's first "Ready..."

# Where the browser and the runner may differ in a match, as [x0, y0, x1, y1) boxes: the
# frame-rate meter, whose figure counts the real second in the browser (held frames too)
# and the virtual one in the runner; and the computer's rare false start before "SET!!",
# whose notice shows beside the board: it draws it by chance, on its own seed.
FPS_BOX = [0, 0, 24, 16]
COMPUTER_NOTICE = [371, 80, 480, 120]
# The band under the board where "Ready..." slides in and fades: nothing else is drawn
# there, so it is the same as the runner's picture of the same frame.
READY_BAND = [0, 305, 480, 360]
# The margins beside the board: backdrop, scores, key legend, level and target. The
# board itself differs: the computer plays another game on each seed.
MARGINS = [[0, 0, 110, 300], [371, 0, 480, 300]]
# The middle of each of the nine cells, where no cursor reaches.
CELL_MIDDLES = [[148 + 82 * i, 88 + 82 * j, 168 + 82 * i, 108 + 82 * j]
                for j in range(3) for i in range(3)]


def run_runner(folder, frames, captures, keys="", language="ja"):
    keys_file = os.path.join(folder, "keys")
    with open(keys_file, "w") as f:
        f.write(keys)
    args = [RUNNER, "--frames", str(frames), "--keys", keys_file, "--data", DATA,
            "--lang", language]
    for frame, name in captures.items():
        args += ["--capture", f"{frame}:{os.path.join(folder, name)}"]
    subprocess.run(args, check=True)


def start_held(page, url):
    """Loads the game held before its first frame, with its sound started (by a key the
    game does not play with) and loaded, so that every sound it plays is heard."""
    page.load(url + "?holdAfter=0")
    page.wait_started()
    page.key("A")
    page.wait_for("maruleHooks.audioState === 'running'", "the page's audio to start")
    page.wait_sounds_loaded()


class GamePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Each part is ended however setUpClass ends (see Site).
        cls.folder = tempfile.mkdtemp(prefix="marule-web-")
        cls.addClassCleanup(shutil.rmtree, cls.folder)
        cls.site_folder = os.path.join(cls.folder, "site")
        shutil.copytree(SITE, cls.site_folder)
        captures = os.path.join(cls.site_folder, "captures")
        os.mkdir(captures)
        shots = {f: f"captures/walk{f}.png" for f in
                 [TITLE_FRAME, LEVEL_FRAME, BOARD_FRAME, TITLE_AGAIN_FRAME, *READY_FRAMES]}
        run_runner(cls.site_folder, TITLE_AGAIN_FRAME + 1, shots, WALK_KEYS)
        shots = {f: f"captures/settings{f}.png" for f in [BOTH_OFF_FRAME, SILENT_BOARD_FRAME]}
        run_runner(cls.site_folder, SILENT_BOARD_FRAME + 1, shots, SETTINGS_KEYS)
        cls.site = Site(cls.site_folder)
        cls.addClassCleanup(cls.site.close)
        # A Japanese browser: the game's own language.
        cls.browser = Browser(languages="ja")
        cls.addClassCleanup(cls.browser.close)

    def setUp(self):
        self.page = self.browser.page()
        start_held(self.page, self.site.url)
        with open(COMPARE_JS) as f:
            self.page.evaluate(f.read())

    def tearDown(self):
        self.assertEqual(self.page.errors, [])
        warnings = [text for kind, text in self.page.console if "no baked text" in text]
        self.assertEqual(warnings, [])
        self.page.load("about:blank")
        self.page.close()

    def differences(self, capture, inside=(), outside=()):
        return self.page.evaluate(
            f"maruleCompare.differences('{capture}', {list(inside)}, {list(outside)})")

    def same_as(self, capture, what, inside=(), outside=()):
        """A check that the canvas equals the runner's capture (in the boxes)."""
        def check():
            found = self.differences(capture, inside, outside)
            self.assertEqual(found["count"], 0, f"{what} at frame {self.page.frame() - 1}, "
                             f"differing pixels, first: {found['first']}")
        return check

    def plays(self):
        return [p[1] for p in self.page.evaluate("maruleHooks.stats.plays")]

    def test_the_title_at_rest_is_the_runners_picture_to_the_pixel(self):
        # No pixel may differ: the text is the desktop renderer's, baked.
        self.page.play("", {TITLE_FRAME: self.same_as(f"captures/walk{TITLE_FRAME}.png",
                                                      "the title")})

    def test_keys_walk_title_level_select_match_and_esc_back(self):
        def no_ready_yet():
            self.assertEqual(self.plays(), ["snd/dec.wav", "snd/dec.wav", "snd/bgm.ogg"])

        def ready_heard():
            # The first "Ready..." plays its sound in the frame that first shows it.
            self.assertEqual(self.plays(), ["snd/dec.wav", "snd/dec.wav", "snd/bgm.ogg",
                                            "snd/rdy.wav"])

        checks = {
            TITLE_FRAME: self.same_as(f"captures/walk{TITLE_FRAME}.png", "the title"),
            LEVEL_FRAME: self.same_as(f"captures/walk{LEVEL_FRAME}.png", "the level select"),
            READY_FIRST - 1: no_ready_yet,
            READY_FIRST: ready_heard,
            # The board after the reveal, with the backdrop and the texts beside it.
            BOARD_FRAME: self.same_as(f"captures/walk{BOARD_FRAME}.png", "the board",
                                      MARGINS + CELL_MIDDLES, [FPS_BOX, COMPUTER_NOTICE]),
            TITLE_AGAIN_FRAME: self.same_as(f"captures/walk{TITLE_AGAIN_FRAME}.png",
                                            "back on the title"),
        }
        for frame in READY_FRAMES:
            checks.setdefault(frame, lambda: None)
            before = checks[frame]

            def ready(frame=frame, before=before):
                before()
                self.same_as(f"captures/walk{frame}.png", "the band under the board",
                             [READY_BAND])()
            checks[frame] = ready
        self.page.play(WALK_KEYS, checks)

    def test_the_settings_switch_music_and_effects_off_and_on(self):
        heard = {}

        def note_heard(frame):
            def note():
                heard[frame] = len(self.plays())
            return note

        def silent_match():
            self.same_as(f"captures/settings{SILENT_BOARD_FRAME}.png", "no match is running",
                         MARGINS, [FPS_BOX, COMPUTER_NOTICE])()
            self.assertEqual(self.plays()[heard[SETTINGS_DONE[0]]:], [])

        def heard_match():
            self.assertEqual(self.plays()[heard[SETTINGS_DONE[1]]:],
                             ["snd/dec.wav", "snd/dec.wav", "snd/bgm.ogg", "snd/rdy.wav"])

        self.page.play(SETTINGS_KEYS, {
            BOTH_OFF_FRAME: self.same_as(f"captures/settings{BOTH_OFF_FRAME}.png",
                                         "the settings, both off"),
            SETTINGS_DONE[0]: note_heard(SETTINGS_DONE[0]),
            SILENT_BOARD_FRAME: silent_match,
            SETTINGS_DONE[1]: note_heard(SETTINGS_DONE[1]),
            HEARD_READY_FRAME: heard_match,
        })

    def test_a_hidden_page_takes_no_frame_plays_no_sound_and_goes_on_from_the_same_frame(self):
        # With the scheduler's tasks, and with the timers of browsers that lack it (WebKit).
        self.hide_and_show()
        script = self.page.add_init_script("delete window.scheduler;")
        try:
            start_held(self.page, self.site.url)
            with self.subTest(waits="timers"):
                self.hide_and_show()
        finally:
            self.page.remove_init_script(script)

    def hide_and_show(self):
        tune = ("Array.from({length: 16}, (_, i) => maruleHooks.audioChannel(i))"
                ".find((c) => c && c.url === 'snd/bgm.ogg')")
        state = (f"[maruleHooks.frame, maruleHooks.stats.plays.length, maruleHooks.now(), "
                 f"{tune}.time, {tune}.paused, maruleHooks.audioState, performance.now()]")
        # A match at its own pace, its tune playing.
        self.page.play(TO_A_MATCH, {READY_FIRST: lambda: None})
        self.page.release()
        self.page.wait_for(f"{tune}.time > 0.5", "the tune playing")
        self.page.hide()
        self.page.wait_for("document.visibilityState === 'hidden'", "the page hidden")
        frame, plays, clock, tune_time = self.page.evaluate(state)[:4]
        # The hidden page's own timers go on (slowed down by the browser): a game paced by
        # timers would have taken frames by the time three of them have fired.
        self.page.evaluate("window.ticks = 0; setInterval(() => window.ticks++, 50)")
        self.page.wait_for("window.ticks >= 3", "three of the hidden page's timers")
        still = self.page.evaluate(state)
        self.assertEqual(still[:4], [frame, plays, clock, tune_time],
                         "frame, sounds played, the game's clock and the tune stand still")
        self.assertEqual(still[4:6], [True, "suspended"], "the tune paused, the effects too")

        self.page.show()
        self.page.wait_for(f"maruleHooks.frame >= {frame + 60}", "60 frames after the page showed")
        _, _, clock_now, tune_now, paused, audio, shown_for = self.page.evaluate(state)
        shown_for -= still[6]
        # The game went on from the same frame and the same moment: its clock and the tune
        # moved on by the time shown since, not by the time hidden before.
        self.assertFalse(paused)
        self.assertEqual(audio, "running")
        self.assertGreater(tune_now, tune_time)
        self.assertLess(clock_now - clock, shown_for + 1)
        self.assertLess(tune_now - tune_time, (shown_for + 1) / 1000 + 0.25)

    def test_play_gives_no_console_error(self):
        # A game at the easy level, then presses the way a player makes them, at the game's
        # own pace, for PLAY_SECONDS of the game's time.
        frames = PLAY_SECONDS * 60
        self.page.play(TO_A_MATCH, {READY_FIRST: lambda: None})
        presents = self.page.evaluate("maruleHooks.stats.presents")
        self.page.release()
        rng = random.Random(13)
        end = self.page.frame() + frames
        while self.page.frame() < end:
            key = rng.choice(["Left", "Right", "Up", "Down", "Z", "Z", "Space"])
            self.page.key(key, "down")
            self.page.wait_frames(rng.randint(2, 7))
            self.page.key(key, "up")
            self.page.wait_frames(rng.randint(3, 24))
        # Still running: every other frame drawn, less a few for the browser's own pauses.
        self.assertGreater(self.page.evaluate("maruleHooks.stats.presents") - presents,
                           frames // 2 * 17 // 18)
        self.assertTrue(self.page.evaluate("!maruleHooks.ended"))
        # Round after round, each begun with "Ready...": more than one in 12 s, where a round
        # takes about five.
        self.assertGreater(self.plays().count("snd/rdy.wav"), PLAY_SECONDS // 12)


# What a phone's page shows, in CSS px of its viewport: the picture's box, each control's
# box by its label, whether the controls show.
LAYOUT = """(() => {
  const box = (e) => { const r = e.getBoundingClientRect();
                       return [r.left, r.top, r.right, r.bottom]; };
  const controls = {};
  for (const b of document.querySelectorAll('.controls button'))
    if (b.offsetParent) controls[b.getAttribute('aria-label') || b.id] = box(b);
  // Each control's label: the lines its text takes, and whether it fits inside the button.
  const labels = {};
  for (const b of document.querySelectorAll('.controls button')) {
    if (!b.offsetParent) continue;
    const range = document.createRange();
    range.selectNodeContents(b);
    const lines = new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top)));
    labels[b.getAttribute('aria-label') || b.id] = {
      text: b.textContent, lines: lines.size,
      fits: b.scrollWidth <= b.clientWidth && b.scrollHeight <= b.clientHeight};
  }
  const keys = document.getElementById('keys');
  return {screen: box(document.getElementById('screen')), controls, labels,
          line: keys.offsetParent ? keys.textContent : null,
          viewport: [innerWidth, innerHeight], ratio: devicePixelRatio,
          scroll: [scrollX, scrollY], zoom: visualViewport ? visualViewport.scale : 1};
})()"""


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


class Phone(unittest.TestCase):
    """The page on an emulated phone (3 device pixels a CSS px, a touch screen), held
    upright and on its side: the whole picture and every control on screen, none over the
    other, and a game played by touches on the controls alone."""

    @classmethod
    def setUpClass(cls):
        # Each part is ended however setUpClass ends (see Site).
        cls.folder = tempfile.mkdtemp(prefix="marule-web-")
        cls.addClassCleanup(shutil.rmtree, cls.folder)
        cls.site_folder = os.path.join(cls.folder, "site")
        shutil.copytree(SITE, cls.site_folder)
        os.mkdir(os.path.join(cls.site_folder, "captures"))
        run_runner(cls.site_folder, TITLE_AGAIN_FRAME + 1,
                   {f: f"captures/walk{f}.png" for f in
                    [OPENING_FRAME, TITLE_FRAME, LEVEL_FRAME, TITLE_AGAIN_FRAME]}, WALK_KEYS)
        cls.site = Site(cls.site_folder)
        cls.addClassCleanup(cls.site.close)
        cls.browser = Browser(languages="ja")
        cls.addClassCleanup(cls.browser.close)

    def check_layout(self, page, device_pixels):
        shown = page.evaluate(LAYOUT)
        width, height = shown["viewport"]
        screen = shown["screen"]
        self.assertEqual(sorted(shown["controls"]),
                         sorted(["Left", "Up", "Right", "Down", "Z", "Esc", "fullscreen"]))
        # The picture whole, at a whole number of device pixels a game pixel.
        self.assertGreaterEqual(min(screen[:2]), 0, shown)
        self.assertLessEqual(screen[2], width, shown)
        self.assertLessEqual(screen[3], height, shown)
        self.assertAlmostEqual((screen[2] - screen[0]) * shown["ratio"], 480 * device_pixels,
                               delta=0.01)
        for label, box in shown["controls"].items():
            self.assertFalse(overlaps(box, screen), f"{label} covers the picture: {shown}")
            self.assertTrue(box[0] >= 0 and box[1] >= 0 and box[2] <= width and
                            box[3] <= height, f"{label} off screen: {shown}")
            # Large enough for a thumb (the fullscreen button aside).
            if label != "fullscreen":
                self.assertGreaterEqual(min(box[2] - box[0], box[3] - box[1]), 40, label)
        return shown

    def test_touches_alone_walk_from_the_title_into_a_match_and_set_a_piece(self):
        layouts = [  # the viewport in CSS px, device pixels a game pixel
            ("portrait", 390, 844, 2), ("landscape", 844, 390, 3)]
        for name, width, height, device_pixels in layouts:
            with self.subTest(layout=name), self.browser.page() as page:
                page.emulate_phone(width, height)
                page.load(self.site.url + "?holdAfter=0")
                page.wait_started()
                page.wait_sounds_loaded()
                with open(COMPARE_JS) as f:
                    page.evaluate(f.read())
                self.check_layout(page, device_pixels)

                def same_as(capture, what):
                    def check():
                        found = page.evaluate(
                            f"maruleCompare.differences('{capture}', [], [])")
                        self.assertEqual(found["count"], 0, f"{what}: {found['first']}")
                    return check

                page.play(TO_A_MATCH, {
                    TITLE_FRAME: same_as(f"captures/walk{TITLE_FRAME}.png", "the title"),
                    LEVEL_FRAME: same_as(f"captures/walk{LEVEL_FRAME}.png", "level select"),
                    READY_FIRST: lambda: None}, by_touch=True)
                # The first tap's end started the sound.
                self.assertEqual(page.evaluate("maruleHooks.audioState"), "running")
                plays = lambda: [p[1] for p in page.evaluate("maruleHooks.stats.plays")]
                self.assertIn("snd/rdy.wav", plays())
                # Frame by frame to "SET!!" (its sound), then Z at once: the computer
                # presses a quarter of a second later at the soonest, so the piece is ours.
                frame = READY_FIRST
                while "snd/crs.wav" not in plays():
                    self.assertLess(frame, READY_FIRST + 600, "no SET!! in ten seconds")
                    frame += 1
                    page.run_to(frame)
                page.play(f"{frame + 1} Z down\n{frame + 5} Z up\n", {frame + 6: lambda: None},
                          by_touch=True)
                self.assertIn("snd/seto.wav", plays())
                shown = self.check_layout(page, device_pixels)
                self.assertEqual(shown["scroll"], [0, 0])
                self.assertEqual(shown["zoom"], 1)
                self.assertEqual(page.errors, [])
                page.load("about:blank")


    def test_every_label_on_one_line_the_picture_at_the_top_the_line_tells_the_controls(self):
        # The page's own line names the on-screen controls in the page's language.
        line_says = {"ja": "Z で決定", "en": "Z chooses"}
        for language in ["ja", "en"]:
            for name, width, height in [("portrait", 390, 844), ("landscape", 844, 390)]:
                with self.subTest(language=language, layout=name), \
                        self.browser.page() as page:
                    page.emulate_phone(width, height)
                    page.load(f"{self.site.url}?lang={language}&holdAfter={TITLE_FRAME}")
                    page.wait_for(f"maruleHooks.heldAfter === {TITLE_FRAME}",
                                  f"the game held after frame {TITLE_FRAME}")
                    shown = page.evaluate(LAYOUT)
                    for label, seen in shown["labels"].items():
                        self.assertEqual((seen["lines"], seen["fits"]), (1, True),
                                         f"{label}: {seen}")
                    self.assertEqual(shown["screen"][1], 0, f"the picture's top: {shown}")
                    self.assertIn(line_says[language], shown["line"] or "", shown)
                    page.load("about:blank")

    def test_esc_on_the_title_starts_anew_and_in_a_match_goes_back(self):
        # A tab has no program to end: Esc on the title, a key or a tap on the on-screen
        # Esc, starts the game again at its opening, the page saying nothing of an end.
        for how, by_touch in [("a key", False), ("a tap", True)]:
            with self.subTest(esc=how), self.browser.page() as page:
                page.emulate_phone(390, 844)
                page.load(self.site.url + "?holdAfter=0")
                page.wait_started()
                with open(COMPARE_JS) as f:
                    page.evaluate(f.read())

                def same_as(capture, what):
                    def check():
                        found = page.evaluate(
                            f"maruleCompare.differences('{capture}', [], [])")
                        self.assertEqual(found["count"], 0, f"{what}: {found['first']}")
                    return check

                page.play(f"{TITLE_FRAME + 1} Esc down\n", by_touch=by_touch)
                page.release()
                # The page for tests holds the new run before its first frame, as it held
                # the first one. The Esc still held then is let go in it: the new run sees
                # nothing of it, and plays on as the runner's from its start.
                page.wait_for("maruleHooks.runs === 2 && maruleHooks.heldAfter === 0",
                              "a new run of the game held before its first frame")
                (page.send_touch if by_touch else page.send_key)("Esc", "up")
                page.play(WALK_KEYS, {
                    OPENING_FRAME: same_as(f"captures/walk{OPENING_FRAME}.png", "the opening"),
                    TITLE_FRAME: same_as(f"captures/walk{TITLE_FRAME}.png", "the title"),
                    TITLE_AGAIN_FRAME: same_as(f"captures/walk{TITLE_AGAIN_FRAME}.png",
                                               "back on the title from a match")},
                    by_touch=by_touch)
                shown = page.evaluate("""({runs: maruleHooks.runs, ended: maruleHooks.ended,
                    message: !document.getElementById('message').hidden,
                    canvas: !document.getElementById('screen').hidden})""")
                self.assertEqual(shown, {"runs": 2, "ended": False, "message": False,
                                         "canvas": True}, "Esc in a match went back")
                self.assertEqual(page.errors, [])
                page.load("about:blank")


class Language(unittest.TestCase):
    """The browser's languages, or `?lang=` in the address, choose the game's language and
    the page's, as the locale does on the desktop."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="marule-web-")
        cls.site_folder = os.path.join(cls.folder, "site")
        shutil.copytree(SITE, cls.site_folder)
        os.mkdir(os.path.join(cls.site_folder, "captures"))
        for language in ("ja", "en"):
            run_runner(cls.site_folder, TITLE_FRAME + 1,
                       {TITLE_FRAME: f"captures/title-{language}.png"}, language=language)
        cls.site = Site(cls.site_folder)

    @classmethod
    def tearDownClass(cls):
        cls.site.close()
        shutil.rmtree(cls.folder)

    def title_of(self, languages, address=""):
        """The language the page chose, its line under the picture, and the capture the
        title at rest equals to the pixel (None: neither)."""
        with Browser(languages=languages) as browser, browser.page() as page:
            held = ("&" if "?" in address else "?") + "holdAfter=0"
            page.load(self.site.url + address + held)
            page.wait_started()
            with open(COMPARE_JS) as f:
                page.evaluate(f.read())
            page.run_to(TITLE_FRAME)
            equal = None
            for language in ("ja", "en"):
                found = page.evaluate(
                    f"maruleCompare.differences('captures/title-{language}.png', [], [])")
                if found["count"] == 0:
                    equal = language
            chosen = page.evaluate("[maruleHooks.language, document.documentElement.lang, "
                                   "document.getElementById('help').textContent]")
            self.assertEqual(page.errors, [])
            return chosen[0], chosen[1], chosen[2], equal

    def test_the_browsers_first_language_of_the_two_decides_the_address_overrides_it(self):
        cases = [  # the browser's languages, the address's query, the language shown
            ("en-US,en", "", "en"),
            ("ja", "", "ja"),
            ("fr-FR,ja,en", "", "ja"),
            ("de-DE", "", "en"),
            ("ja", "?lang=en", "en"),
            ("en-GB", "?lang=ja", "ja"),
            ("en-GB", "?lang=fr", "en"),
        ]
        for languages, address, want in cases:
            with self.subTest(languages=languages, address=address):
                chosen, page_lang, help_line, equal = self.title_of(languages, address)
                self.assertEqual(chosen, want)
                self.assertEqual(page_lang, want)
                # The game's title is the runner's in that language, to the pixel.
                self.assertEqual(equal, want, "the title is neither language's picture")
                japanese = any(ord(c) > 0x3000 for c in help_line)
                self.assertEqual(japanese, want == "ja", help_line)

    def test_the_choice_reads_each_language_tag_as_the_desktop_does(self):
        with Browser() as browser, browser.page() as page:
            page.load(self.site.url)
            page.wait_for("typeof maruleHooks !== 'undefined'")
            cases = [  # navigator.languages, location.search, the choice
                (["ja-JP"], "", "ja"), (["JA"], "", "ja"), (["en_GB"], "", "en"),
                (["jam", "ja"], "", "ja"), (["fr", "de"], "", "en"), ([], "", "en"),
                (["en"], "?lang=ja", "ja"), (["ja"], "?x=1&lang=en", "en"),
                (["ja"], "?lang=EN", "ja"),
            ]
            for languages, search, want in cases:
                got = page.evaluate(f"maruleHooks.chooseLanguage({languages!r}, {search!r})")
                self.assertEqual(got, want, f"{languages} {search}")


class PageSize(unittest.TestCase):
    def test_the_page_loads_no_more_than_its_6_mb(self):
        total = sum(os.path.getsize(os.path.join(SITE, name)) for name in served_files(SITE))
        self.assertLessEqual(total, 6 * 1000 * 1000)


class MissingData(unittest.TestCase):
    """A data file removed from the page's folder, or replaced by a damaged one."""

    def message_with(self, change):
        text, hidden, uncaught = message_of_changed_copy(SITE, change)
        self.assertTrue(hidden)
        self.assertEqual(uncaught, [])
        return text

    def test_the_page_names_the_file_that_is_missing_or_broken(self):
        def remove(name):
            return lambda site: change_site_file(site, name, os.remove)

        def damage(name, keep):
            def cut(path):
                with open(path, "rb") as f:
                    data = f.read()
                with open(path, "wb") as f:
                    f.write(data[:keep])
            return lambda site: change_site_file(site, name, cut)

        cases = [  # the change, what the message names
            (remove("chara.bmp"), "chara.bmp"),
            (damage("chara.bmp", 100), "chara.bmp"),
            (remove("text.bake"), "text.bake"),
            (damage("text.bake", 5000), "text.bake"),
        ]
        for change, name in cases:
            with self.subTest(name=name):
                self.assertIn(name, self.message_with(change))

    def test_a_broken_or_missing_script_leaves_a_message_naming_it(self):
        def remove(name):
            return lambda site: change_site_file(site, name, os.remove)

        def cut_in_half(name):
            def cut(path):
                with open(path, "rb") as f:
                    data = f.read()
                with open(path, "wb") as f:
                    f.write(data[:len(data) // 2])
            return lambda site: change_site_file(site, name, cut)

        def both(first, second):
            return lambda site: (first(site), second(site))

        cases = [  # the change, what the message names
            (cut_in_half("marule.js"), "marule.js"),  # a SyntaxError: no load error
            (remove("marule.js"), "marule.js"),
            (remove("constants.js"), "constants.js"),
            (remove("page/start.js"), "page/start.js"),
            (cut_in_half("page/start.js"), "page/start.js"),
            (cut_in_half("page/layout.js"), "page/layout.js"),
            (remove("page/hooks.js"), "page/hooks.js"),
            # Nothing left to tell which file failed: the page's HTML says it all the same,
            # once the start-up has gone on too long.
            (both(remove("page/guard.js"), remove("page/input.js")), "marule cannot start"),
        ]
        for change, name in cases:
            with self.subTest(name=name):
                text, _, _ = message_of_changed_copy(SITE, change)
                self.assertIn(name, text)

    def test_missing_sounds_leave_a_silent_game(self):
        folder = tempfile.mkdtemp(prefix="marule-web-")
        try:
            site_copy = os.path.join(folder, "site")
            shutil.copytree(SITE, site_copy)
            shutil.rmtree(os.path.join(site_copy, "snd"))
            with Site(site_copy) as site, Browser() as browser, browser.page() as page:
                start_held(page, site.url)
                page.play(TO_A_MATCH, {READY_FIRST: lambda: None})
                presents = page.evaluate("maruleHooks.stats.presents")
                page.play("", {BOARD_FRAME: lambda: None})
                # The match runs: every other frame drawn.
                self.assertEqual(page.evaluate("maruleHooks.stats.presents") - presents,
                                 (BOARD_FRAME - READY_FIRST) // 2)
                self.assertTrue(page.evaluate("document.getElementById('message').hidden"))
                self.assertEqual(page.evaluate("maruleHooks.stats.plays"), [])
                uncaught = [e for e in page.errors if e.startswith("uncaught")]
                self.assertEqual(uncaught, [])
        finally:
            shutil.rmtree(folder)


def others_than(named):
    """The names of this file's test classes, less those named."""
    return [name for name, value in globals().items()
            if isinstance(value, type) and issubclass(value, unittest.TestCase)
            and value.__module__ == __name__ and name not in named]


if __name__ == "__main__":
    # After the three folders, the tests to run as unittest names them (all when none is
    # named), or "--others" and the classes not to run: the suite runs the file in parts.
    SITE, RUNNER, DATA = (os.path.abspath(a) for a in sys.argv[1:4])
    tests = sys.argv[4:]
    if tests[:1] == ["--others"]:
        tests = others_than(tests[1:])
    unittest.main(argv=sys.argv[:1] + tests, verbosity=2)
