"""What a Windows player downloads (scripts/windows-dist), under Wine: the zip unpacked into a
folder with a Japanese name runs its game; the installer run silently puts the game, its
Start-menu entry and its entry in the installed-programs list in place, the installed game
starts (and, the real one, finds its data where it was put), and its uninstaller run silently leaves nothing of it behind but what the player
added. Both are built twice, from copies of the game's folder with other times and modes,
and must be the same bytes.

usage: dist_test.py WORK [GAME SOURCES]

WORK is this test's own folder (its Wine prefix, its builds). GAME is the Windows build's
game folder (marule.exe and its data), SOURCES the folder of the unpacked sources of the
libraries linked into it (for their licences); without them a stand-in is cross-compiled
into WORK: a program that answers --version as the game does, beside data files of a few
bytes, and sources holding only licences.
Exits 77 (skipped) where Wine, makensis, zip or the cross-compiler is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
DIST = os.path.join(SOURCE, "scripts", "windows-dist")
# The bound on one Wine program, or on the wait for the uninstaller to finish; only a
# failing test reaches it (the first start of a prefix takes a while on a loaded machine).
PATIENCE_SECONDS = 300
# Between two looks at what the uninstaller has removed, in seconds.
POLL_SECONDS = 0.2
# Any fixed time: the builds must carry it, not the files' own.
EPOCH = 1700000000
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\marule"
CROSS_COMPILER = "x86_64-w64-mingw32-g++-posix"

STAND_IN = r"""
#include <cstdio>
#include <cstring>
// Answers --version as the game does; otherwise does nothing.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) std::puts("marule " VERSION);
  return 0;
}
"""
# The stand-in's data: a few bytes each, under the game's own names.
STAND_IN_DATA = ["chara.bmp", "text.bake", "snd/bgm.mid", "snd/bgm.ogg", "snd/move.wav"]
# The licences of what is linked into the game, as the zip names them, and where the
# stand-in's sources hold each (the version after the package's name).
LICENCES = {
    "licenses/SDL2.txt": "libsdl2-2.0.0/LICENSE.txt",
    "licenses/SDL2_mixer.txt": "libsdl2-mixer-2.0.0/LICENSE.txt",
}
MINGW_LICENCE = ("licenses/mingw-w64.txt", "/usr/share/doc/mingw-w64-x86-64-dev/copyright")


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"^project\(marule .*VERSION ([0-9.]+)", f.read(), re.M).group(1)


VERSION = project_version()


def missing_tools(stand_in):
    tools = ["wine", "wineserver", "makensis", "zip"] + ([CROSS_COMPILER] if stand_in else [])
    return [t for t in tools if shutil.which(t) is None]


def make_stand_in_sources(folder):
    for path in LICENCES.values():
        os.makedirs(os.path.join(folder, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(folder, path), "w") as f:
            f.write(f"Licence of {path}\nsecond line\n")


def make_stand_in(folder):
    os.makedirs(os.path.join(folder, "snd"), exist_ok=True)
    source = os.path.join(folder, "stand_in.cpp")
    with open(source, "w") as f:
        f.write(STAND_IN)
    subprocess.run([CROSS_COMPILER, "-O2", "-static", f'-DVERSION="{VERSION}"', source, "-o",
                    os.path.join(folder, "marule.exe")], check=True)
    for name in STAND_IN_DATA:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"stand-in " + name.encode())
    # A build's leftovers, which the packages must not take.
    with open(os.path.join(folder, "CMakeCache.txt"), "w") as f:
        f.write("leftover\n")


def game_files(game):
    """What of the game's folder a player gets: the program and its data, as relative paths
    with forward slashes."""
    names = {"marule.exe", "chara.bmp", "text.bake"}
    sounds = os.path.join(game, "snd")
    if os.path.isdir(sounds):
        names |= {"snd/" + n for n in os.listdir(sounds)
                  if os.path.splitext(n)[1] in (".wav", ".mid", ".ogg")}
    return names


def tree(folder):
    """Every file below `folder`, relative, with forward slashes."""
    found = set()
    for root, _, files in os.walk(folder):
        for name in files:
            found.add(os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/"))
    return found


class Wine:
    """Windows programs in a prefix of this test's own."""

    def __init__(self, prefix):
        self.env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("DISPLAY", None)
        # Wine's background services, which the first program of a session starts, would
        # keep that program's output open: a read of it through a pipe would never end.
        # They start here with their output sent away.
        for command in (["wineserver", "-p"], ["wineboot", "-i"]):
            self.run(command, capture=False)

    def run(self, command, capture=True):
        what = " ".join(command)
        try:
            done = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                                  stderr=subprocess.PIPE if capture else subprocess.DEVNULL,
                                  timeout=PATIENCE_SECONDS)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"waited {PATIENCE_SECONDS} s for {what} to end") from None
        if capture:
            return done.returncode, done.stdout.decode(errors="replace"), \
                done.stderr.decode(errors="replace")
        return done.returncode, "", ""

    def program(self, exe, *args):
        return self.run(["wine", exe, *args])

    def unix_path(self, windows_path):
        code, out, err = self.run(["winepath", "-u", windows_path])
        assert code == 0, f"winepath -u {windows_path}: {err}"
        return out.strip()

    def registry(self, key):
        """The values of `key` as {name: (type, data)}, or None when there is no such key."""
        code, out, _ = self.run(["wine", "reg", "query", key])
        if code != 0:
            return None
        values = {}
        for line in out.splitlines():
            match = re.match(r"^\s{4}(\S+)\s{4}(REG_\w+)\s{4}(.*?)\s*$", line)
            if match:
                values[match.group(1)] = (match.group(2), match.group(3))
        return values

    def stop(self):
        Wine.stop_server(self.env["WINEPREFIX"])

    @staticmethod
    def stop_server(prefix):
        """Ends the prefix's programs and its server, and waits until it has gone."""
        for flag in ("-k", "-w"):
            try:
                subprocess.run(["wineserver", flag], env=dict(os.environ, WINEPREFIX=prefix),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=PATIENCE_SECONDS)
            except subprocess.TimeoutExpired:
                raise AssertionError(f"waited {PATIENCE_SECONDS} s for the Wine server of "
                                     f"{prefix} to end (wineserver {flag})") from None


def run_dist(game, out, sources, epoch=EPOCH):
    done = subprocess.run([DIST, "--licenses", sources, game, out],
                          env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return done.returncode, done.stdout.decode()


def build(game, out, sources):
    code, output = run_dist(game, out, sources)
    assert code == 0, f"windows-dist failed:\n{output}"
    return (os.path.join(out, f"marule-{VERSION}-windows-x86_64.zip"),
            os.path.join(out, f"marule-{VERSION}-setup.exe"))


class WindowsDist(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = WORK
        cls.game = GAME
        cls.builds = tempfile.mkdtemp(prefix="builds-", dir=WORK)
        cls.zip, cls.setup = build(cls.game, os.path.join(cls.builds, "first"), SOURCES)
        # A new prefix each run: nothing a failed run installed is found there.
        prefix = os.path.join(WORK, "wine")
        if os.path.isdir(prefix):
            Wine.stop_server(prefix)
            shutil.rmtree(prefix)
        cls.wine = Wine(prefix)

    @classmethod
    def tearDownClass(cls):
        cls.wine.stop()
        shutil.rmtree(cls.builds)

    def test_the_same_bytes_from_the_same_sources(self):
        # Another copy of the game's folder: other file times, other modes, another path,
        # another umask.
        copy = os.path.join(self.builds, "copy of the game")
        for path in game_files(self.game):
            os.makedirs(os.path.dirname(os.path.join(copy, path)), exist_ok=True)
            shutil.copyfile(os.path.join(self.game, path), os.path.join(copy, path))
        for path in tree(copy):
            os.chmod(os.path.join(copy, path), 0o600)
            os.utime(os.path.join(copy, path), (EPOCH + 12345, EPOCH + 12345))
        old = os.umask(0o077)
        try:
            again = build(copy, os.path.join(self.builds, "second"), SOURCES)
        finally:
            os.umask(old)
        for first, second in zip((self.zip, self.setup), again):
            with open(first, "rb") as a, open(second, "rb") as b:
                self.assertTrue(a.read() == b.read(), f"{second} differs from {first}")

    def test_the_zip_holds_the_game_and_its_texts_in_order(self):
        top = f"marule-{VERSION}/"
        with zipfile.ZipFile(self.zip) as z:
            entries = z.infolist()
            names = [e.filename for e in entries]
            self.assertEqual(names, sorted(names), "entries in byte order")
            files = {n[len(top):] for n in names if not n.endswith("/")}
            self.assertTrue(all(n.startswith(top) for n in names), names)
            self.assertEqual(files, game_files(self.game) | {"LICENSE.txt", "README.txt"} |
                             set(LICENCES) | {MINGW_LICENCE[0]})
            for e in entries:
                self.assertEqual(e.extra, b"", f"{e.filename}: no extra fields")
                self.assertEqual(e.date_time, time.gmtime(EPOCH)[:6], e.filename)
            texts = {n: z.read(top + n) for n in ["README.txt", "LICENSE.txt", MINGW_LICENCE[0]]
                     + list(LICENCES)}
        for name, text in texts.items():
            with self.subTest(name):
                self.assertTrue(text.startswith(b"\xef\xbb\xbf"), "a UTF-8 byte-order mark")
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "CRLF line ends")
                self.assertGreater(text.count(b"\r\n"), 1, "not empty")
        with open(MINGW_LICENCE[1], "rb") as f:
            self.assertEqual(texts[MINGW_LICENCE[0]][3:].replace(b"\r\n", b"\n"), f.read())
        readme = texts["README.txt"]
        readme = readme.decode("utf-8-sig")
        self.assertIn(f"marule {VERSION} for Windows", readme)
        self.assertIn(f"marule {VERSION} Windows 版", readme)
        self.assertNotIn("@VERSION@", readme)

    def test_a_missing_licence_stops_the_build(self):
        sources = os.path.join(self.builds, "sources without SDL2_mixer's licence")
        shutil.copytree(SOURCES, sources)
        for entry in os.listdir(sources):
            if entry.startswith("libsdl2-mixer-"):
                os.remove(os.path.join(sources, entry, "LICENSE.txt"))
        code, output = run_dist(self.game, os.path.join(self.builds, "unlicensed"), sources)
        self.assertEqual(code, 2, output)
        self.assertIn("no licence of SDL2_mixer", output)
        self.assertFalse(os.path.exists(os.path.join(self.builds, "unlicensed")),
                         "nothing is written")

    def test_the_zip_unpacked_anywhere_runs(self):
        folder = os.path.join(self.builds, "ダウンロード", "ゲーム")
        with zipfile.ZipFile(self.zip) as z:
            z.extractall(folder)
        exe = os.path.join(folder, f"marule-{VERSION}", "marule.exe")
        code, out, err = self.wine.program(exe, "--version")
        self.assertEqual((code, out.strip()), (0, f"marule {VERSION}"), err)
        self.assert_finds_its_data(exe, "Z:" + os.path.dirname(exe).replace("/", "\\"))

    def test_installed_started_and_uninstalled_silently(self):
        code, _, err = self.wine.program(self.setup, "/S")
        self.assertEqual(code, 0, err)
        values = self.wine.registry(UNINSTALL_KEY)
        self.assertIsNotNone(values, f"no {UNINSTALL_KEY} after the install")
        location = values["InstallLocation"][1]
        folder = self.wine.unix_path(location)
        self.assertTrue(location.lower().endswith(r"\appdata\local\programs\marule"), location)
        uninstaller = location + r"\uninstall.exe"
        for name, expected in [
                ("DisplayName", ("REG_SZ", "marule")),
                ("DisplayVersion", ("REG_SZ", VERSION)),
                ("Publisher", ("REG_SZ", "The marule developers")),
                ("UninstallString", ("REG_SZ", f'"{uninstaller}"')),
                ("QuietUninstallString", ("REG_SZ", f'"{uninstaller}" /S')),
                ("NoModify", ("REG_DWORD", "0x1")),
                ("NoRepair", ("REG_DWORD", "0x1"))]:
            with self.subTest(name):
                self.assertEqual(values.get(name), expected)
        with zipfile.ZipFile(self.zip) as z:
            shipped = {n.split("/", 1)[1] for n in z.namelist() if not n.endswith("/")}
        self.assertEqual(tree(folder), shipped | {"uninstall.exe"})
        kind, size = values["EstimatedSize"]
        self.assertEqual(kind, "REG_DWORD")
        on_disk = sum(os.path.getsize(os.path.join(folder, f)) for f in shipped)
        self.assertTrue(on_disk <= int(size, 16) * 1024 < on_disk + 1024 * len(shipped),
                        f"the list shows {int(size, 16)} KiB for {on_disk} bytes")
        # Where this user's Start menu is, as Windows tells its programs.
        menu = self.wine.registry(
            r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders")
        shortcut = os.path.join(self.wine.unix_path(menu["Programs"][1]), "marule.lnk")
        self.assertTrue(os.path.isfile(shortcut), f"no Start-menu entry at {shortcut}")

        code, out, err = self.wine.program(os.path.join(folder, "marule.exe"), "--version")
        self.assertEqual((code, out.strip()), (0, f"marule {VERSION}"), err)
        self.assert_finds_its_data(os.path.join(folder, "marule.exe"), location)

        # A file of the player's own stays, and so does its folder; the rest goes.
        with open(os.path.join(folder, "notes.txt"), "w") as f:
            f.write("mine\n")
        self.uninstall(folder, uninstaller, leaves={"notes.txt"})
        self.assertFalse(os.path.exists(shortcut), "the Start-menu entry is left")
        os.remove(os.path.join(folder, "notes.txt"))
        os.rmdir(folder)

        # Installed again, and uninstalled as the list's Uninstall button would.
        code, _, err = self.wine.program(self.setup, "/S")
        self.assertEqual(code, 0, err)
        self.assertTrue(os.path.isfile(shortcut), "no Start-menu entry after a second install")
        self.uninstall(folder, uninstaller, leaves=None)
        self.assertFalse(os.path.exists(shortcut), "the Start-menu entry is left")

    def assert_finds_its_data(self, exe, folder):
        """The game's --help names the folder it found its data in: the one it was unpacked
        or installed into (`folder`, as Windows names it), and nothing missing there. The
        stand-in knows no --help."""
        if not REAL_GAME:
            return
        code, out, err = self.wine.program(exe, "--help")
        self.assertEqual(code, 0, err)
        self.assertIn(f"Data folder: {folder}", out.splitlines(), out)

    def uninstall(self, folder, uninstaller, leaves):
        """Runs the uninstaller silently and waits until it has removed the game's files
        (`leaves` the files it must leave; None: the folder itself must go too) and its
        registry key."""
        code, _, err = self.wine.program(uninstaller, "/S")
        self.assertEqual(code, 0, err)
        # The uninstaller copies itself away and goes on from there, so that it can delete
        # itself: its first process ends at once.
        deadline = time.monotonic() + PATIENCE_SECONDS
        while True:
            left = tree(folder) if os.path.isdir(folder) else None
            key = self.wine.registry(UNINSTALL_KEY)
            done = key is None and (left is None if leaves is None else left == leaves)
            if done:
                break
            if time.monotonic() > deadline:
                self.fail(f"waited {PATIENCE_SECONDS} s for the uninstaller to remove "
                          f"{UNINSTALL_KEY} and the files in {folder}: key "
                          f"{'present' if key is not None else 'gone'}, files left {left}")
            time.sleep(POLL_SECONDS)


def main():
    global WORK, GAME, SOURCES, REAL_GAME
    if len(sys.argv) not in (2, 4):
        sys.exit(__doc__)
    WORK = os.path.abspath(sys.argv[1])
    os.makedirs(WORK, exist_ok=True)
    GAME, SOURCES = (os.path.abspath(a) for a in sys.argv[2:4]) if len(sys.argv) == 4 \
        else ("", "")
    REAL_GAME = bool(GAME)
    missing = missing_tools(stand_in=not GAME)
    if missing:
        print(f"skipped: {', '.join(missing)} missing (scripts/install-deps windows installs "
              "them): the Windows downloads are not tested here")
        sys.exit(77)
    if not GAME:
        GAME = os.path.join(WORK, "stand-in")
        SOURCES = os.path.join(WORK, "stand-in sources")
        for folder in (GAME, SOURCES):
            shutil.rmtree(folder, ignore_errors=True)
        make_stand_in(GAME)
        make_stand_in_sources(SOURCES)
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
