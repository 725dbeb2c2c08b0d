"""The game in a real browser: the same pictures as the headless runner's, a key walk
through the title, the level select and a match and back, a minute of play without a
console error, the page's message for a missing or broken data file, the language the
browser asks for (or the address names) in the game and on the page, and the page's size.

usage: game_test.py SITE RUNNER DATA
  SITE    the folder `make web` builds the game's page into
  RUNNER  the headless runner (build/marule-headless), DATA the folder it reads
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser, Site, message_of_changed_copy  # noqa: E402

SITE = RUNNER = DATA = None
COMPARE_JS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "compare.js")

# The key walk, in frames of the headless runner: Z on the title (level select), Z on
# "易しい" (the match). The runner's captures: the title and the level select at rest, and
# every frame of the first "Ready..." of the match (it is first shown at frame 299) for
# three seconds.
WALK_KEYS = "100 Z down\n104 Z up\n200 Z down\n204 Z up\n"
TITLE_FRAME = 180
LEVEL_FRAME = 180
READY_FRAMES = range(299, 480)
BOARD_FRAME = 480  # the reveal is over, the computer's cursor still on the way

# Where the browser and the runner may differ in a match, as [x0, y0, x1, y1) boxes: the
# frame-rate meter, whose figure counts the real second in the browser and the virtual
# one in the runner.
FPS_BOX = [0, 0, 24, 14]
# The band under the board where "Ready..." slides in and fades: nothing else is drawn
# there, so it is the same as the runner's picture at the same ReadyClock.
READY_BAND = [0, 305, 480, 360]
# The margins beside the board: backdrop, scores, key legend, level and target.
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


def start_easy_game(page):
    """From a fresh page: the title, once it takes keys, then "ゲーム開始" and "易しい"."""
    page.wait_for("typeof maruleHost !== 'undefined' && maruleHost.stats.presents > 0")
    page.pump(1.5)  # the opening curtain; the title takes no key before it is open
    page.key("Z", hold=0.08)
    page.pump(0.5)
    page.key("Z", hold=0.08)


def message_of(page):
    return page.wait_for("!document.getElementById('message').hidden && "
                         "document.getElementById('message').textContent", timeout=30)


class GamePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="marule-web-")
        cls.site_folder = os.path.join(cls.folder, "site")
        shutil.copytree(SITE, cls.site_folder)
        captures = os.path.join(cls.site_folder, "captures")
        os.mkdir(captures)
        shots = {TITLE_FRAME: "captures/title.png"}
        run_runner(cls.site_folder, TITLE_FRAME + 1, shots)
        shots = {150: "captures/level.png", BOARD_FRAME: "captures/board.png"}
        shots.update({f: f"captures/ready{f}.png" for f in READY_FRAMES})
        run_runner(cls.site_folder, BOARD_FRAME + 1, shots, WALK_KEYS)
        cls.site = Site(cls.site_folder)
        # A Japanese browser: the game's own language.
        cls.browser = Browser(languages="ja")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.site.close()
        shutil.rmtree(cls.folder)

    def setUp(self):
        self.page = self.browser.page()
        self.page.load(self.site.url)
        self.page.wait_for("typeof maruleHost !== 'undefined' && maruleHost.stats.presents > 0")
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

    def wait_until_equal(self, capture, inside=(), outside=(), timeout=10):
        """Waits until the canvas equals the capture (in the boxes); the last differences
        otherwise."""
        deadline = time.monotonic() + timeout
        while True:
            found = self.differences(capture, inside, outside)
            if found["count"] == 0 or time.monotonic() > deadline:
                return found
            self.page.pump(0.05)

    def plays(self):
        return [p[1] for p in self.page.evaluate("maruleHost.stats.plays")]

    def test_the_title_at_rest_is_the_runners_picture_to_the_pixel(self):
        # No pixel may differ: the text is the desktop renderer's, baked.
        found = self.wait_until_equal("captures/title.png")
        self.assertEqual(found["count"], 0, f"differing pixels, first: {found['first']}")

    def test_keys_walk_title_level_select_match_and_esc_back(self):
        self.assertEqual(self.wait_until_equal("captures/title.png")["count"], 0)
        self.page.key("Z", hold=0.08)
        found = self.wait_until_equal("captures/level.png")
        self.assertEqual(found["count"], 0, f"level select, first: {found['first']}")
        # Let a few frames see every key up first: a release and a new press within one
        # frame look like one held key to the menus, and a held key waits out the delay.
        self.page.pump(0.3)
        self.page.key("Z", hold=0.08)
        # The first "Ready..." plays its sound in the frame that first shows it.
        self.page.wait_for("maruleHost.stats.plays.some((p) => p[1] === 'snd/rdy.wav')")
        self.assertEqual(self.plays(), ["snd/dec.wav", "snd/dec.wav", "snd/bgm.opus",
                                        "snd/rdy.wav"])
        readies = [f"captures/ready{f}.png" for f in READY_FRAMES]
        seen = set()
        deadline = time.monotonic() + 1.5
        while time.monotonic() < deadline:
            match = self.page.evaluate(f"maruleCompare.matchAny({readies}, [{READY_BAND}])")
            self.assertIsNotNone(match, "the band under the board is no Ready... frame")
            seen.add(match)
            self.page.pump(0.1)
        self.assertGreater(len(seen), 3, "Ready... does not move on")
        # The board after the reveal, with the backdrop and the texts beside it.
        found = self.wait_until_equal("captures/board.png", MARGINS + CELL_MIDDLES, [FPS_BOX])
        self.assertEqual(found["count"], 0, f"the board, first: {found['first']}")
        self.page.key("Esc", hold=0.08)
        found = self.wait_until_equal("captures/title.png", timeout=15)
        self.assertEqual(found["count"], 0, f"back on the title, first: {found['first']}")

    def press(self, *keys):
        """Keys as a player presses them on the menus: each held a few frames; after a
        choice the menus take no key for a second."""
        for key in keys:
            self.page.key(key, hold=0.08)
            self.page.pump(1.2 if key == "Z" else 0.25)

    def test_the_settings_switch_music_and_effects_off_and_on(self):
        self.assertEqual(self.wait_until_equal("captures/title.png")["count"], 0)
        # The settings open on "完了": down to "音楽", flipped, "効果音", flipped, "完了".
        self.press("Down", "Down", "Z", "Down", "Right", "Down", "Right", "Down", "Down", "Z")
        heard = len(self.plays())
        self.press("Z", "Z")  # "ゲーム開始", "易しい": a match, silent
        self.page.pump(4)
        self.assertEqual(self.differences("captures/board.png", MARGINS, [FPS_BOX])["count"], 0,
                         "no match is running")
        self.assertEqual(self.plays()[heard:], [])
        self.page.key("Esc", hold=0.08)
        self.page.pump(3)
        self.press("Down", "Down", "Z", "Down", "Right", "Down", "Right", "Down", "Down", "Z")
        heard = len(self.plays())
        self.press("Z", "Z")
        self.page.wait_for("maruleHost.stats.plays.some((p, i) => i >= %d && "
                           "p[1] === 'snd/rdy.wav')" % heard)
        self.assertEqual(self.plays()[heard:heard + 4],
                         ["snd/dec.wav", "snd/dec.wav", "snd/bgm.opus", "snd/rdy.wav"])

    def test_a_minute_of_play_gives_no_console_error(self):
        # A game at the easy level, then a minute of presses the way a player makes them.
        start_easy_game(self.page)
        self.page.wait_for("maruleHost.stats.plays.some((p) => p[1] === 'snd/rdy.wav')")
        presents = self.page.evaluate("maruleHost.stats.presents")
        rng = random.Random(13)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            self.page.key(rng.choice(["Left", "Right", "Up", "Down", "Z", "Z", "Space"]),
                          hold=rng.uniform(0.03, 0.12))
            self.page.pump(rng.uniform(0.05, 0.4))
        # Still running: about 30 pictures a second.
        self.assertGreater(self.page.evaluate("maruleHost.stats.presents") - presents, 900)
        self.assertTrue(self.page.evaluate("!maruleHost.ended"))
        # Round after round: each begins with "Ready...".
        self.assertGreater(self.plays().count("snd/rdy.wav"), 5)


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
            page.load(self.site.url + address)
            page.wait_for("typeof maruleHost !== 'undefined' && maruleHost.stats.presents > 0")
            with open(COMPARE_JS) as f:
                page.evaluate(f.read())
            deadline = time.monotonic() + 10
            equal = None
            while equal is None and time.monotonic() < deadline:
                for language in ("ja", "en"):
                    found = page.evaluate(
                        f"maruleCompare.differences('captures/title-{language}.png', [], [])")
                    if found["count"] == 0:
                        equal = language
                page.pump(0.05)
            chosen = page.evaluate("[maruleHost.language, document.documentElement.lang, "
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
            page.wait_for("typeof maruleHost !== 'undefined'")
            cases = [  # navigator.languages, location.search, the choice
                (["ja-JP"], "", "ja"), (["JA"], "", "ja"), (["en_GB"], "", "en"),
                (["jam", "ja"], "", "ja"), (["fr", "de"], "", "en"), ([], "", "en"),
                (["en"], "?lang=ja", "ja"), (["ja"], "?x=1&lang=en", "en"),
                (["ja"], "?lang=EN", "ja"),
            ]
            for languages, search, want in cases:
                got = page.evaluate(f"maruleHost.chooseLanguage({languages!r}, {search!r})")
                self.assertEqual(got, want, f"{languages} {search}")


class PageSize(unittest.TestCase):
    def test_the_page_loads_no_more_than_its_6_mb(self):
        total = sum(os.path.getsize(os.path.join(folder, name))
                    for folder, _, files in os.walk(SITE) for name in files)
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
            return lambda site: os.remove(os.path.join(site, name))

        def damage(name, keep):
            def change(site):
                path = os.path.join(site, name)
                with open(path, "rb") as f:
                    data = f.read()
                with open(path, "wb") as f:
                    f.write(data[:keep])
            return change

        cases = [  # the change, what the message names
            (remove("chara.bmp"), "chara.bmp"),
            (damage("chara.bmp", 100), "chara.bmp"),
            (remove("text.bake"), "text.bake"),
            (damage("text.bake", 5000), "text.bake"),
        ]
        for change, name in cases:
            with self.subTest(name=name):
                self.assertIn(name, self.message_with(change))

    def test_missing_sounds_leave_a_silent_game(self):
        folder = tempfile.mkdtemp(prefix="marule-web-")
        try:
            site_copy = os.path.join(folder, "site")
            shutil.copytree(SITE, site_copy)
            shutil.rmtree(os.path.join(site_copy, "snd"))
            with Site(site_copy) as site, Browser() as browser, browser.page() as page:
                page.load(site.url)
                start_easy_game(page)
                page.pump(2)  # the closing curtain and the pause before the match
                presents = page.evaluate("maruleHost.stats.presents")
                page.pump(3)
                # The match runs: about 30 pictures a second.
                self.assertGreater(page.evaluate("maruleHost.stats.presents"), presents + 60)
                self.assertTrue(page.evaluate("document.getElementById('message').hidden"))
                self.assertEqual(page.evaluate("maruleHost.stats.plays"), [])
                uncaught = [e for e in page.errors if e.startswith("uncaught")]
                self.assertEqual(uncaught, [])
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    SITE, RUNNER, DATA = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main(verbosity=2)
