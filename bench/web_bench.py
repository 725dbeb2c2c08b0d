"""The browser build's figures, for `make bench` (printed, never asserted).

In headless Chromium on this machine: the size of everything the page loads; the time
from the start of the page's load to its first picture and to the title's first frame;
and, measured inside the page over 600 frames of a match at "60 FPS" (every frame
drawn): the frame-period error, what one frame's logic and drawing cost in wasm (the
wait's start less the previous wait's end) and what handing the picture to the canvas
costs, and Chromium's processor share for the page (all its processes, from /proc).
The desktop's figures for the same (DrawMatch, the real window's pacing and processor
share) are printed by draw_match_bench and real_window_bench before this.

Last, the first picture over an emulated slow line (1.6 Mbit/s, 150 ms; Chromium's network
emulation, a cold browser each time): the site as served beside its files sent whole.

usage: web_bench.py SITE
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "web"))
from browser import Browser, Site, served_files  # noqa: E402

BUDGET_BYTES = 6 * 1000 * 1000
# A slow mobile line: 1.6 Mbit/s down, 750 kbit/s up, 150 ms each way.
SLOW_LINE = {"offline": False, "latency": 150, "downloadThroughput": 1.6e6 / 8,
             "uploadThroughput": 750e3 / 8}
FRAMES = 600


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
            times = page.wait_for("typeof maruleHost !== 'undefined' && "
                                  "maruleHost.stats.presentTimes.length >= 2 && "
                                  "maruleHost.stats.presentTimes", timeout=30)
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
                        "typeof maruleHost !== 'undefined' && "
                        "maruleHost.stats.presentTimes.length >= 1 && "
                        "maruleHost.stats.presentTimes[0]",
                        "the first picture over the slow line", timeout=120))
            figures[plain] = (statistics.median(times), max(times), sorted(encodings))
    (whole, whole_max, _), (served, served_max, encoding) = figures[True], figures[False]
    print(f"first picture over an emulated 1.6 Mbit/s 150 ms line, {rounds} cold loads: "
          f"files sent whole median {whole:.0f} ms (slowest {whole_max:.0f}); as served "
          f"(the program as {'/'.join(encoding)}) median {served:.0f} ms (slowest "
          f"{served_max:.0f}): {whole / served:.1f}x sooner")


def press(page, *keys):
    """Keys as a player presses them on the menus: each held a few frames, the next one
    after the menus take keys again (a second after a choice)."""
    for key in keys:
        page.key(key, "down")
        page.wait_frames(5)
        page.key(key, "up")
        page.wait_frames(70 if key == "Z" else 15)


def match_figures(site_url):
    with Browser() as browser, browser.page() as page:
        page.load(site_url)
        page.wait_started()
        page.wait_for("maruleHost.frame > 60", "the title open")
        # "設定", down to "フレームレート", "60 FPS", "完了"; then "ゲーム開始", "易しい".
        press(page, "Down", "Down", "Z", "Down", "Down", "Down", "Right", "Down", "Z")
        press(page, "Z", "Z")
        page.wait_for("maruleHost.stats.plays.some((p) => p[1] === 'snd/rdy.wav')", timeout=30)
        page.wait_frames(150)  # past the reveal of the board
        start = page.evaluate("maruleHost.stats.waits.length")
        cpu, wall = browser.cpu_seconds(), time.monotonic()
        page.wait_for(f"maruleHost.stats.waits.length >= {start + FRAMES + 1}", timeout=60)
        cpu, wall = browser.cpu_seconds() - cpu, time.monotonic() - wall
        waits = page.evaluate("maruleHost.stats.waits")[-(FRAMES + 1):]
        costs = page.evaluate(f"maruleHost.stats.presentCosts.slice(-{FRAMES})")
        errors = page.errors
    # Each wait was asked to end `period` ms after the previous frame's mark (the clock's
    # whole millisecond when that wait ended): its period error is how much later it did.
    # The game counts whole milliseconds, so the real period is off by up to the fraction
    # of a millisecond the previous wait ended past its mark, whatever the wait does.
    period_errors, late, work = [], [], []
    for (_, _, woke_before), (began, deadline, woke) in zip(waits, waits[1:]):
        mark = int(woke_before)
        period_errors.append(abs((woke - woke_before) - (deadline - mark)))
        late.append(woke - deadline)
        work.append(began - woke_before)
    print(f"frame pacing in the page, {FRAMES} frames of an easy match at 60 FPS: period "
          f"error median {statistics.median(period_errors):.2f} ms, "
          f"p99 {percentile(period_errors, 99):.2f} ms; the wait ends after its deadline "
          f"by median {statistics.median(late):.2f} ms, p99 {percentile(late, 99):.2f} ms")
    print(f"one frame's logic and drawing in wasm (DrawMatch included): median "
          f"{statistics.median(work) * 1000:.0f} us, p99 {percentile(work, 99) * 1000:.0f} us; "
          f"the picture to the canvas: median {statistics.median(costs) * 1000:.0f} us")
    print(f"Chromium's processor share for the page: {100 * cpu / wall:.1f} % of one core")
    if errors:
        print(f"(the page reported errors: {errors[:3]})")


def main():
    site = os.path.abspath(sys.argv[1])
    page_sizes(site)
    with Site(site) as server:
        first_frames(server.url)
        match_figures(server.url)
    first_picture_on_a_slow_line(site)
    return 0


if __name__ == "__main__":
    sys.exit(main())
