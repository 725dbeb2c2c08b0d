// The game's clock and the page's visibility: the monotonic clock the game reads, the
// frame waits it sleeps in, and the pause of a hidden page, from which it goes on at the
// same frame.
'use strict';

const maruleClock = (() => {
  // The game's clock: the page's monotonic clock (performance.now()) less the time the
  // page has spent hidden. It stands still while the page is hidden, so a game that comes
  // back goes on from the very moment it stopped, and the frame it was waiting for is not
  // late: the rules' frames are never caught up, and neither is a hidden span.
  let hiddenSince = null;  // performance.now() when the page was hidden; null while shown
  let hiddenMs = 0;        // the time hidden before that

  function now() {
    return (hiddenSince === null ? performance.now() : hiddenSince) - hiddenMs;
  }

  // Wakes the game when now() reaches `deadline`. The scheduler's delayed tasks end
  // within a few tenths of a millisecond of their time, well inside the game's
  // whole-millisecond clock, so they aim at the deadline itself. Nested timers (a game's
  // waits are always nested: each starts in the last one's callback) fire 2 to 4 ms late,
  // so where there is no scheduler a timer aims that much short, and the last stretch is
  // taken in message-channel turns, which the browser runs at once. A hidden page's wait
  // keeps no timer: it is parked, and goes on once the page shows again.
  // (Every browser with the scheduler has TaskController too, which a hidden page's wait
  // needs to drop its task.)
  const hasScheduler = typeof scheduler !== 'undefined' && !!scheduler.postTask &&
      typeof TaskController !== 'undefined';
  const kShortOfDeadlineMs = hasScheduler ? 0 : 4;
  let tasks = hasScheduler ? new TaskController({priority: 'user-blocking'}) : null;
  let timer = null;
  function delayed(task, ms) {
    if (!hasScheduler) {
      timer = setTimeout(task, ms);
      return;
    }
    scheduler.postTask(task, {delay: ms, signal: tasks.signal}).catch((e) => {
      if (e.name !== 'AbortError') throw e;  // the game's own failures stay seen
    });
  }
  // Drops the delayed task of the wait in progress.
  function cancelDelayed() {
    if (!hasScheduler) {
      clearTimeout(timer);
      return;
    }
    tasks.abort();
    tasks = new TaskController({priority: 'user-blocking'});
  }
  const turns = new MessageChannel();
  let pendingTurn = null;
  turns.port1.onmessage = () => {
    const turn = pendingTurn;
    pendingTurn = null;
    if (turn) turn();
  };
  let sleeping = null;  // the check of the wait in progress, while a task or turn is due

  function sleepUntil(deadline, wakeUp) {
    const began = now();
    const check = () => {
      sleeping = null;
      if (hiddenSince !== null) {
        parked = check;
        return;
      }
      const left = deadline - now();
      if (left <= 0) {
        maruleHooks.slept(began, deadline, now());
        wakeUp();
        return;
      }
      sleeping = check;
      if (left > kShortOfDeadlineMs) {
        delayed(check, left - kShortOfDeadlineMs);
      } else {
        pendingTurn = check;
        turns.port2.postMessage(0);
      }
    };
    check();
  }

  // While the page is hidden (another tab, a minimised window, a locked phone, a page
  // kept in the back-forward cache) the game takes no frame and makes no sound: its wait,
  // or the next frame's start, is parked with no timer left; the tune is paused and the
  // effects' audio context suspended. Shown again, the game goes on from the same frame
  // and the sound with it.
  let parked = null;  // how the game goes on once the page shows again

  // Runs `go` now, or once the page shows again.
  function goOnWhenShown(go) {
    if (hiddenSince === null) {
      go();
    } else {
      parked = go;
    }
  }

  function hide() {
    if (hiddenSince !== null) return;
    hiddenSince = performance.now();
    if (sleeping) {
      cancelDelayed();
      pendingTurn = null;
      parked = sleeping;
      sleeping = null;
    }
    maruleAudio.pause();
  }

  function show() {
    if (hiddenSince === null) return;
    hiddenMs += performance.now() - hiddenSince;
    hiddenSince = null;
    maruleAudio.resume();
    const go = parked;
    parked = null;
    if (go && !maruleLayout.ended) go();
  }

  function followVisibility() {
    if (document.visibilityState === 'hidden') {
      hide();
    } else {
      show();
    }
  }

  function listen() {
    document.addEventListener('visibilitychange', followVisibility);
    window.addEventListener('pagehide', hide);
    window.addEventListener('pageshow', followVisibility);
    followVisibility();  // a page opened in a background tab starts hidden
  }

  return {
    now, sleepUntil, goOnWhenShown, listen,
    // Whether the page counts as hidden, and whether the game waits for it to show.
    get hidden() { return hiddenSince !== null; },
    get parked() { return !!parked; },
  };
})();
