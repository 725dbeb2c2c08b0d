// What tests and benchmarks see of the page: the frame the game is in, a hold at the end
// of a frame, when things happened, and read-outs of the page's parts. The game's own glue
// (maruleHost) never reads any of it back; a player's page runs the same with or without
// anyone looking.
'use strict';

// A property of the window, not a declaration of the page's: the scripts of a test driver
// that runs them beside the page's own (Firefox's Marionette) see no other.
window.maruleHooks = (() => {
  // When things happened, in performance.now() ms.
  const stats = {
    presents: 0,
    inputs: 0,         // keyboard and on-screen control events queued for the game so far
    presentTimes: [],  // the first few presents
    waits: [],         // [began, deadline, woke, frame] of the last frame waits that slept
    presentCosts: [],  // ms each of the last pictures took to reach the canvas
    uncaught: [],      // uncaught errors and rejections, for browsers whose drivers show none
    plays: [],         // [channel, url, time] of the plays that sounded
  };
  const kKeep = 4096;
  function keep(list, entry) {
    if (list.length >= kKeep) list.shift();
    list.push(entry);
  }
  // From the page's first script on, so that a failure of the others is counted too.
  window.addEventListener('error', (event) =>
    stats.uncaught.push(`${event.message} (${event.filename}:${event.lineno})`));
  window.addEventListener('unhandledrejection', (event) =>
    stats.uncaught.push(`unhandled rejection: ${event.reason}`));

  // The frame the game is in, numbered as the headless runner numbers them (each frame
  // wait begins the next one, from 1), and the frame in which the picture now on the
  // canvas was presented. A test can hold the game at the end of a frame: it then compares
  // the canvas with the runner's capture of that very frame, and a key it sends meanwhile
  // reaches the next frame, as a line of the runner's key script would. A player's page
  // never holds unless a script in it asks (holdAfter): no link can freeze a game. The page
  // built for tests (the build's test-site/, its body marked data-for-tests) also takes a
  // hold from the start from its address, ?holdAfter=N with N a plain whole number of
  // frames (0: before the first frame), so no frame runs before the test takes over.
  let frame = 0;
  let shownFrame = 0;
  let holdAfterFrame = holdFromAddress();
  let resumeHeld = null;  // wakes the game while it is held

  function holdFromAddress() {
    if (!document.body.hasAttribute('data-for-tests')) return Infinity;
    const asked = new URLSearchParams(location.search).get('holdAfter');
    if (asked === null) return Infinity;
    if (/^[0-9]+$/.test(asked) && Number.isSafeInteger(Number(asked))) return Number(asked);
    console.warn(`holdAfter=${asked} is no whole number of frames: the game runs on`);
    return Infinity;
  }

  // A frame begins at once, unless a test holds the game or the page is hidden (then it
  // begins once the page shows again).
  function frameBegins(number, wakeUp) {
    frame = number;
    if (number > holdAfterFrame) {
      resumeHeld = wakeUp;
    } else {
      maruleClock.goOnWhenShown(wakeUp);
    }
  }

  // The game's run has ended and a new one follows, numbered from frame 1 again as the
  // runner numbers a run. On the page for tests, a hold that the address asked for holds
  // the new run as it held the first, so a test plays it from its start too.
  let runs = 1;
  function runEnded() {
    runs++;
    frame = 0;
    shownFrame = 0;
    resumeHeld = null;
    holdAfterFrame = holdFromAddress();
  }

  // Lets the game run through frame `last` and hold when the next one begins (Infinity:
  // run on). False when the game is already past that frame.
  function holdAfter(last) {
    if (frame > last + 1 || (frame === last + 1 && !resumeHeld)) return false;
    holdAfterFrame = last;
    if (resumeHeld && frame <= last) {
      const wake = resumeHeld;
      resumeHeld = null;
      maruleClock.goOnWhenShown(wake);
    }
    return true;
  }

  // A picture reached the canvas; its drawing began at `began`.
  function presented(began) {
    keep(stats.presentCosts, performance.now() - began);
    stats.presents++;
    shownFrame = frame;
    if (stats.presentTimes.length < 16) stats.presentTimes.push(performance.now());
  }

  // A frame wait that slept from `began` until `woke`, for `deadline` (the game's clock).
  function slept(began, deadline, woke) {
    keep(stats.waits, [began, deadline, woke, frame]);
  }

  return {
    stats, frameBegins, holdAfter, presented, slept, runEnded,
    get frame() { return frame; },
    // The runs of the game so far: 1, and one more each time it starts anew.
    get runs() { return runs; },
    get shownFrame() { return shownFrame; },
    // The last frame the game ran before it was held, or null while it runs.
    get heldAfter() { return resumeHeld ? frame - 1 : null; },
    // The page's parts as they are.
    now: () => maruleClock.now(),
    get hidden() { return maruleClock.hidden; },
    get parked() { return maruleClock.parked; },
    audioChannel: (index) => maruleAudio.channel(index),
    get audioState() { return maruleAudio.state; },
    get ended() { return maruleLayout.ended; },
    canvasPixelsBase64: () => maruleLayout.canvasPixelsBase64(),
    get language() { return maruleLayout.language; },
    chooseLanguage: (languages, search) => maruleLayout.chooseLanguage(languages, search),
  };
})();
