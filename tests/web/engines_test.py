"""The page's smoke test in Firefox ESR and in WebKitGTK (tests/web/engines.py), as a new
player tries it: the title shows the headless runner's picture to the pixel, two presses
of Z lead through the level select into a match (its first "Ready..." and the board's
margins as the runner draws them), and the page reports no error on the way. Where the
engine's driver lets a test drive them: in Firefox a first touch shows the on-screen
controls and fingers on them alone make the same walk; in WebKit a click starts the
sound (its driver turns a touch into the mouse).

usage: engines_test.py SITE RUNNER DATA   (as game_test.py)
"""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import game_test  # noqa: E402
from browser import Site  # noqa: E402
from engines import Firefox, WebKit  # noqa: E402
from game_test import (FPS_BOX, LEVEL_FRAME, MARGINS, READY_BAND, READY_FIRST,  # noqa: E402
                       TITLE_FRAME, TO_A_MATCH)


class Engines(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="marule-web-")
        cls.site_folder = os.path.join(cls.folder, "site")
        shutil.copytree(game_test.SITE, cls.site_folder)
        os.mkdir(os.path.join(cls.site_folder, "captures"))
        game_test.run_runner(cls.site_folder, READY_FIRST + 1,
                             {f: f"captures/walk{f}.png"
                              for f in [TITLE_FRAME, LEVEL_FRAME, READY_FIRST]}, TO_A_MATCH)
        cls.site = Site(cls.site_folder)
        with open(game_test.COMPARE_JS) as f:
            cls.compare = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.site.close()
        shutil.rmtree(cls.folder)

    def walk_into_a_match(self, engine, by_touch=False, before=lambda page: None):
        """The walk by keys (or, `by_touch`, by fingers on the on-screen controls), after
        before(page) on the game held before its first frame."""
        with engine() as browser, browser.page() as page:
            # In the game's own language, which the runner's pictures are in: WebKit's
            # follows the environment's locale.
            page.load(self.site.url + "?holdAfter=0&lang=ja")
            page.wait_started()
            page.evaluate(self.compare)
            before(page)

            def same_as(frame, what, inside=()):
                def check():
                    found = page.evaluate(f"maruleCompare.differences("
                                          f"'captures/walk{frame}.png', {list(inside)}, "
                                          f"{[FPS_BOX]})")
                    self.assertEqual(found["count"], 0,
                                     f"{what}: differing pixels, first: {found['first']}")
                return check

            page.play(TO_A_MATCH, {
                TITLE_FRAME: same_as(TITLE_FRAME, "the title"),
                LEVEL_FRAME: same_as(LEVEL_FRAME, "the level select"),
                READY_FIRST: same_as(READY_FIRST, "the match's first Ready...",
                                     MARGINS + [READY_BAND]),
            }, by_touch=by_touch)
            self.assertEqual(page.errors, [])

    def test_firefox_shows_the_title_and_walks_into_a_match(self):
        self.walk_into_a_match(Firefox)

    def test_firefox_shows_the_controls_at_a_touch_and_its_fingers_walk_into_a_match(self):
        def first_touch(page):
            self.assertTrue(page.evaluate("document.getElementById('pad').hidden"))
            # A finger on the picture, where no control is: the controls show, the game
            # takes no key.
            page.tap(240, 180)
            page.wait_for("!document.getElementById('pad').hidden", "the controls shown")
            self.assertEqual(page.evaluate("maruleHooks.stats.inputs"), 0)
        self.walk_into_a_match(Firefox, by_touch=True, before=first_touch)

    def test_webkit_starts_the_sound_at_a_click_shows_the_title_and_walks_into_a_match(self):
        def click(page):
            self.assertNotEqual(page.evaluate("maruleHooks.audioState"), "running")
            page.click(240, 180)
            page.wait_for("maruleHooks.audioState === 'running'", "the sound started")
        self.walk_into_a_match(WebKit, before=click)

if __name__ == "__main__":
    game_test.SITE, game_test.RUNNER, game_test.DATA = (os.path.abspath(a)
                                                         for a in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main(verbosity=2)
