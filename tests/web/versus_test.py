"""Two players in a real browser: red joins on the level select with the right Shift, and
in the match blue plays with W A S D and the left Shift, red with the cursor keys and the
right Shift, at one keyboard. Each frame looked at equals the headless runner's capture of
the same frame after the same keys (named by the runner's names for them), pixel for
pixel but for the frame-rate meter: a match of two has no computer, so nothing in it
differs between the two.

usage: versus_test.py SITE RUNNER DATA
  SITE    the folder `make web` builds the game's page for tests into (test-site)
  RUNNER  the headless runner (build/marule-headless), DATA the folder it reads
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402
from browser import Browser, Site  # noqa: E402

SITE = RUNNER = DATA = None
COMPARE_JS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "compare.js")

# The keys of a match of two as the keyboard sends them, by the runner's names for what
# they hold: blue's by their place, red's cursor keys (which are the game for one's too)
# and the two Shifts, told apart by their place alone.
browser.KEYS.update({
    "BlueLeft": ("a", "KeyA", 65),
    "BlueUp": ("w", "KeyW", 87),
    "BlueRight": ("d", "KeyD", 68),
    "BlueDown": ("s", "KeyS", 83),
    "BlueAction": ("Shift", "ShiftLeft", 16),
    "RedLeft": ("ArrowLeft", "ArrowLeft", 37),
    "RedUp": ("ArrowUp", "ArrowUp", 38),
    "RedRight": ("ArrowRight", "ArrowRight", 39),
    "RedDown": ("ArrowDown", "ArrowDown", 40),
    "RedAction": ("Shift", "ShiftRight", 16),
    "Q": ("q", "KeyQ", 81),  # a key neither player plays with
})

# Z on the title (the level select), red's right Shift (red joins: the screen says so),
# Z on "易しい" (a match of two, its first "Ready..." at frame 299). In "Ready...": blue
# one cell right, red one cell up, then both action keys in the same frame: two false
# starts, "Penalty!" on both sides.
WALK = ("100 Z down\n104 Z up\n140 RedAction down\n144 RedAction up\n"
        "200 Z down\n204 Z up\n"
        "400 BlueRight down\n404 BlueRight up\n410 RedUp down\n414 RedUp up\n"
        "440 BlueAction down\n440 RedAction down\n446 BlueAction up\n446 RedAction up\n")
JOINED_FRAME = 160
MOVED_FRAME = 430
PENALTIES_FRAME = 470
FPS_BOX = [0, 0, 24, 16]


class VersusPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Each part is ended however setUpClass ends (see Site).
        cls.folder = tempfile.mkdtemp(prefix="marule-web-versus-")
        cls.addClassCleanup(shutil.rmtree, cls.folder)
        cls.site_folder = os.path.join(cls.folder, "site")
        shutil.copytree(SITE, cls.site_folder)
        os.mkdir(os.path.join(cls.site_folder, "captures"))
        keys = os.path.join(cls.folder, "keys")
        with open(keys, "w") as f:
            f.write(WALK)
        args = [RUNNER, "--frames", str(PENALTIES_FRAME + 1), "--keys", keys, "--data", DATA,
                "--lang", "ja"]
        for frame in (JOINED_FRAME, MOVED_FRAME, PENALTIES_FRAME):
            args += ["--capture", f"{frame}:{cls.capture(frame)}"]
        subprocess.run(args, check=True)
        cls.site = Site(cls.site_folder)
        cls.addClassCleanup(cls.site.close)
        cls.browser = Browser(languages="ja")
        cls.addClassCleanup(cls.browser.close)

    @classmethod
    def capture(cls, frame):
        return os.path.join(cls.site_folder, "captures", f"versus{frame}.png")

    def setUp(self):
        self.page = self.browser.page()
        self.page.load(self.site.url + "?holdAfter=0")
        self.page.wait_started()
        self.page.key("Q")  # starts the page's audio, as a player's first key would
        with open(COMPARE_JS) as f:
            self.page.evaluate(f.read())

    def tearDown(self):
        self.assertEqual(self.page.errors, [])
        self.page.load("about:blank")
        self.page.close()

    def same_as_runner(self, frame, what):
        def check():
            found = self.page.evaluate(
                f"maruleCompare.differences('captures/versus{frame}.png', [], {[FPS_BOX]})")
            self.assertEqual(found["count"], 0, f"{what} at frame {frame}, differing "
                             f"pixels, first: {found['first']}")
        return check

    def ink(self, box, rgb):
        """Pixels of exactly this colour in the box [x0, y0, x1, y1) of the canvas."""
        return self.page.evaluate(f"""(() => {{
          const [x0, y0, x1, y1] = {list(box)}, [r, g, b] = {list(rgb)};
          const d = document.getElementById('screen').getContext('2d')
              .getImageData(x0, y0, x1 - x0, y1 - y0).data;
          let n = 0;
          for (let i = 0; i < d.length; i += 4)
            n += d[i] === r && d[i + 1] === g && d[i + 2] === b ? 1 : 0;
          return n;
        }})()""")

    def test_both_keyboards_keys_walk_into_a_match_of_two(self):
        def penalties():
            self.same_as_runner(PENALTIES_FRAME, "both false starts")()
            # "Penalty!" beside each score, in each player's colour.
            self.assertGreater(self.ink([0, 75, 130, 110], [60, 90, 180]), 20)
            self.assertGreater(self.ink([360, 75, 480, 110], [180, 90, 60]), 20)

        self.page.play(WALK, {
            JOINED_FRAME: self.same_as_runner(JOINED_FRAME, "the level select, red joined"),
            MOVED_FRAME: self.same_as_runner(MOVED_FRAME, "both cursors moved"),
            PENALTIES_FRAME: penalties,
        })


if __name__ == "__main__":
    SITE, RUNNER, DATA = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main(verbosity=2)
