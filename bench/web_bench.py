"""The browser build's figures, for `make bench` (printed, never asserted).

In headless Chromium on this machine: the size of everything the page loads; the time
from the start of the page's load to its first picture and to the title's first frame;
and, side by side in each of three rounds, 600 frames of an easy match at "60 FPS"
(every frame drawn, the user idle) played by the same key script (match_60fps.keys):
- what one frame's logic, drawing and presenting cost in wasm, measured inside the page
  (a frame wait's first sleep less the end of the previous one's), against the same
  frames of the native game in its real window (floor/native_frames.cpp, measured alike);
- Chromium's processor share (all its processes, from /proc) over those frames against
  the floor page's (floor/floor.html: a new 480 x 360 picture each frame at that rate);
- the page's frame-period error and what handing the picture to the canvas costs;
- Chromium's processor share while the game's page is hidden behind another tab in the
  match (and the frames it took meanwhile) against the floor page and a blank page (the
  browser's own) hidden alike.

Last, the first picture over an emulated slow line (1.6 Mbit/s, 150 ms; Chromium's network
emulation, a cold browser each time): the site as served beside its files sent whole.

usage: web_bench.py SITE BUILD   (the web build's test-site, the native build folder)
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "web"))
from browser import Browser, Site, served_files  # noqa: E402

BUDGET_BYTES = 6 * 1000 * 1000
# A slow mobile line: 1.6 Mbit/s down, 750 kbit/s up, 150 ms each way.
SLOW_LINE = {"offline": False, "latency": 150, "downloadThroughput": 1.6e6 / 8,
             "uploadThroughput": 750e3 / 8}


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p / 100 * len(ordered)))]


def page_sizes(site):
    """Each file as stored and as it goes out compressed (its brotli copy, where it has
    one), the copies themselves left out of the sum."""
    print("what the page loads (as stored, and sent as brotli where it has a copy):")
    total = sent = 0
    for name in served_files(site):
        path = os.path.join(site, name)
        size = os.path.getsize(path)
        small = os.path.getsize(path + ".br") if os.path.exists(path + ".br") else size
        total += size
        sent += small
        print(f"  {name:34} {size / 1000:9.1f} kB {small / 1000:9.1f} kB")
    print(f"  {'all':34} {total / 1000:9.1f} kB {sent / 1000:9.1f} kB, of the "
          f"{BUDGET_BYTES / 1e6:.0f} MB budget")


def first_frames(site_url, loads=5):
    firsts, titles = [], []
    for _ in range(loads):
        # A fresh browser each time: nothing cached, nothing compiled ahead.
        with Browser() as browser, browser.page() as page:
            page.load(site_url)
            times = page.wait_for("typeof maruleHooks !== 'undefined' && "
                                  "maruleHooks.stats.presentTimes.length >= 2 && "
                                  "maruleHooks.stats.presentTimes", timeout=30)
            firsts.append(times[0])
            titles.append(times[1])
    print(f"load to the first picture (the closed curtain), {loads} cold loads: median "
          f"{statistics.median(firsts):.0f} ms, slowest {max(firsts):.0f} ms")
    print(f"load to the title's first frame: median {statistics.median(titles):.0f} ms, "
          f"slowest {max(titles):.0f} ms")


def first_picture_on_a_slow_line(site, rounds=3):
    """The first picture over the emulated slow line, from a cold browser each time: the
    site as served (compressed copies, the program fetched beside its script) beside the
    same files sent whole (serve.py --plain)."""
    figures = {}
    for plain in (True, False):
        with Site(site, plain=plain) as server:
            times, encodings = [], set()
            for _ in range(rounds):
                with Browser() as browser, browser.page() as page:
                    def watch(message):
                        if message.get("method") == "Network.responseReceived":
                            response = message["params"]["response"]
                            if ".wasm" in response["url"]:
                                headers = {k.lower(): v
                                           for k, v in response["headers"].items()}
                                encodings.add(headers.get("content-encoding", "none"))
                    page.listeners.append(watch)
                    page.send("Network.enable")
                    page.send("Network.emulateNetworkConditions", SLOW_LINE)
                    page.load(server.url)
                    times.append(page.wait_for(
                        "typeof maruleHooks !== 'undefined' && "
                        "maruleHooks.stats.presentTimes.length >= 1 && "
                        "maruleHooks.stats.presentTimes[0]",
                        "the first picture over the slow line", timeout=120))
            figures[plain] = (statistics.median(times), max(times), sorted(encodings))
    (whole, whole_max, _), (served, served_max, encoding) = figures[True], figures[False]
    print(f"first picture over an emulated 1.6 Mbit/s 150 ms line, {rounds} cold loads: "
          f"files sent whole median {whole:.0f} ms (slowest {whole_max:.0f}); as served "
          f"(the program as {'/'.join(encoding)}) median {served:.0f} ms (slowest "
          f"{served_max:.0f}): {whole / served:.1f}x sooner")


KEYS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "match_60fps.keys")
FLOOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor", "floor.html")
# The frames measured: the easy match of KEYS, its user idle, well after its first
# "Ready..." (frame 399).
FIRST, COUNT = 600, 600
ROUNDS = 3
HIDDEN_SECONDS = 10  # how long each page is hidden for its processor share


def hidden_cpu(browser, page, frames):
    """Chromium's processor share (% of one core) while `page` is hidden behind another
    tab, HIDDEN_SECONDS after the first second, and how far the page's expression `frames`
    moved on meanwhile."""
    page.hide()
    page.wait_for("document.visibilityState === 'hidden'", "the page hidden")
    time.sleep(1)  # the tab in front settles
    first = page.evaluate(frames)
    cpu, wall = browser.cpu_seconds(), time.monotonic()
    time.sleep(HIDDEN_SECONDS)
    share = 100 * (browser.cpu_seconds() - cpu) / (time.monotonic() - wall)
    taken = page.evaluate(frames) - first
    page.show()
    return share, taken


def native_match(build):
    """The native game's work in each frame of the range, in its real window (us)."""
    out = subprocess.run([os.path.join(build, "bench", "native_frames"), KEYS, str(FIRST),
                          str(COUNT)], check=True, capture_output=True, text=True).stdout
    return json.loads(out)["work_us"]


def page_match(site_url):
    """The page playing the same frames: each frame's work (us), the frame waits' period
    errors and lateness (ms), the pictures' cost to the canvas (us), Chromium's processor
    share over the range (% of one core) and the errors the page reported."""
    with open(KEYS) as f:
        script = "".join(line for line in f if line.strip() and not line.startswith("#"))
    with Browser() as browser, browser.page() as page:
        page.load(site_url + "?holdAfter=0")
        page.wait_started()
        # Held frame for frame through the menus, as the runner plays the script; then
        # at the game's own pace, well before the range.
        page.play(script, {FIRST - 60: lambda: None})
        page.release()
        page.wait_for(f"maruleHooks.frame >= {FIRST}", f"frame {FIRST}")
        cpu, wall = browser.cpu_seconds(), time.monotonic()
        page.wait_for(f"maruleHooks.frame >= {FIRST + COUNT}", f"frame {FIRST + COUNT}")
        cpu, wall = browser.cpu_seconds() - cpu, time.monotonic() - wall
        # Wait N's first sleep ends frame N - 1's work.
        waits = page.evaluate(f"maruleHooks.stats.waits.filter((w) => w[3] >= {FIRST} && "
                              f"w[3] <= {FIRST + COUNT})")
        costs = page.evaluate(f"maruleHooks.stats.presentCosts.slice(-{COUNT})")
        hidden, hidden_frames = hidden_cpu(browser, page, "maruleHooks.frame")
        errors = page.errors
    # Each wait was asked to end `period` ms after the previous frame's mark (the clock's
    # whole millisecond when that wait ended): its period error is how much later it did.
    # The game counts whole milliseconds, so the real period is off by up to the fraction
    # of a millisecond the previous wait ended past its mark, whatever the wait does.
    period_errors, late, work = [], [], []
    for (_, _, woke_before, frame_before), (began, deadline, woke, frame) in zip(waits,
                                                                                 waits[1:]):
        if frame != frame_before + 1:
            continue  # a frame that did not sleep: its neighbours' work is not its own
        mark = int(woke_before)
        period_errors.append(abs((woke - woke_before) - (deadline - mark)))
        late.append(woke - deadline)
        work.append((began - woke_before) * 1000)
    return {"work": work, "period_errors": period_errors, "late": late,
            "costs": [c * 1000 for c in costs], "cpu": 100 * cpu / wall, "hidden": hidden,
            "hidden_frames": hidden_frames, "errors": errors}


def floor_cpu(floor_url):
    """Chromium's processor share (% of one core) for the floor page over COUNT frames;
    then while it is hidden (and the pictures it put meanwhile); then with a blank page in
    its place, hidden: the browser's own."""
    with Browser() as browser, browser.page() as page:
        page.load(floor_url)
        page.wait_for("window.floorFrames >= 120", "the floor page's first 120 pictures")
        start = page.evaluate("window.floorFrames")
        cpu, wall = browser.cpu_seconds(), time.monotonic()
        page.wait_for(f"window.floorFrames >= {start + COUNT}", f"{COUNT} more pictures")
        shown = 100 * (browser.cpu_seconds() - cpu) / (time.monotonic() - wall)
        hidden, pictures = hidden_cpu(browser, page, "window.floorFrames")
        page.load("about:blank")
        return shown, hidden, pictures, hidden_cpu(browser, page, "0")[0]


def match_figures(site, build):
    """The page's match against the native game's and the floor page's, ROUNDS rounds of
    each in turn, so a slow drift of the machine touches all three alike."""
    folder = tempfile.mkdtemp(prefix="marule-bench-")
    try:
        served = os.path.join(folder, "site")
        shutil.copytree(site, served)
        shutil.copy(FLOOR, os.path.join(served, "floor.html"))
        rounds = []
        with Site(served) as server:
            for _ in range(ROUNDS):
                native = native_match(build)
                page = page_match(server.url)
                floor = floor_cpu(server.url + "floor.html")
                rounds.append((native, page, floor))
    finally:
        shutil.rmtree(folder)

    # Means, not medians: the page's clock counts in steps of 0.1 ms (it is not
    # cross-origin isolated), each reading rounded up or down at random, which a mean
    # averages out and a median does not.
    mean = statistics.fmean
    wasm = statistics.median([mean(p["work"]) for _, p, _ in rounds])
    wasm99 = statistics.median([percentile(p["work"], 99) for _, p, _ in rounds])
    native = statistics.median([mean(n) for n, _, _ in rounds])
    native99 = statistics.median([percentile(n, 99) for n, _, _ in rounds])
    ratio = statistics.median([mean(p["work"]) / mean(n) for n, p, _ in rounds])
    print(f"a match frame at \"60 FPS\" (logic, drawing, presenting; frames {FIRST} to "
          f"{FIRST + COUNT - 1} of {os.path.relpath(KEYS)}, the mean of each round, the "
          f"median of {ROUNDS} rounds): wasm in Chromium {wasm:.0f} us (p99 {wasm99:.0f}), "
          f"native in its window {native:.0f} us (p99 {native99:.0f}): {ratio:.2f}x native")
    costs = statistics.median([mean(p["costs"]) for _, p, _ in rounds])
    print(f"  of which the picture to the canvas (page/layout.js): {costs:.0f} us")
    game_cpu = statistics.median([p["cpu"] for _, p, _ in rounds])
    floor = statistics.median([f[0] for _, _, f in rounds])
    cpu_ratio = statistics.median([p["cpu"] / f[0] for _, p, f in rounds])
    print(f"Chromium's processor share over those frames: the game's page {game_cpu:.1f} % of "
          f"one core, the floor page (a new 480 x 360 picture each frame at the same rate) "
          f"{floor:.1f} %: {cpu_ratio:.2f}x the floor")
    hidden = statistics.median([p["hidden"] for _, p, _ in rounds])
    floor_hidden = statistics.median([f[1] for _, _, f in rounds])
    frames = max(p["hidden_frames"] for _, p, _ in rounds)
    floor_frames = max(f[2] for _, _, f in rounds)
    blank = statistics.median([f[3] for _, _, f in rounds])
    print(f"hidden behind another tab for {HIDDEN_SECONDS} s: the game's page {hidden:.1f} % "
          f"of one core ({frames} frames taken at most), the floor page {floor_hidden:.1f} % "
          f"({floor_frames} pictures put at most), a blank page {blank:.1f} %")
    errors = [e for p in rounds for e in p[1]["period_errors"]]
    late = [e for p in rounds for e in p[1]["late"]]
    print(f"frame pacing in the page over those frames: period error median "
          f"{statistics.median(errors):.2f} ms, p99 {percentile(errors, 99):.2f} ms; the wait "
          f"ends after its deadline by median {statistics.median(late):.2f} ms, "
          f"p99 {percentile(late, 99):.2f} ms")
    reported = [e for p in rounds for e in p[1]["errors"]]
    if reported:
        print(f"(the page reported errors: {reported[:3]})")


def main():
    site = os.path.abspath(sys.argv[1])
    build = os.path.abspath(sys.argv[2])
    page_sizes(site)
    with Site(site) as server:
        first_frames(server.url)
    match_figures(site, build)
    first_picture_on_a_slow_line(site)
    return 0


if __name__ == "__main__":
    sys.exit(main())
