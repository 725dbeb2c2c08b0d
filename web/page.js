// The page around the game: the canvas and its scaling, the keyboard, the on-screen
// controls of a touch screen and gamepads, the clock the frame waits sleep on, Web Audio,
// fullscreen, the message shown when the game cannot start, and the language the game and
// the page speak. The game's own code
// reaches all of this through library.js, which calls into `maruleHost`; nothing here
// knows the game's rules.
'use strict';

const maruleHost = (() => {
  // The numbers shared with the game come from constants.js, written from its headers.
  const kWidth = maruleConstants.width;
  const kHeight = maruleConstants.height;
  // The game's keys, by the game's numbers for them.
  const K = maruleConstants.keys;
  const kKeyIndex = {
    ArrowLeft: K.Left, ArrowUp: K.Up, ArrowRight: K.Right, ArrowDown: K.Down,
    z: K.Z, Z: K.Z, ' ': K.Space, Spacebar: K.Space, Escape: K.Esc, Esc: K.Esc,
  };
  // Where `key` is no Latin letter (a Cyrillic layout's 'я' where Z sits, an input method
  // composing, a dead key), the key's place decides, as the desktop does.
  const kCodeIndex = {
    ArrowLeft: K.Left, ArrowUp: K.Up, ArrowRight: K.Right, ArrowDown: K.Down, KeyZ: K.Z,
    Space: K.Space, Escape: K.Esc,
  };
  // A match of two: blue's W A S D and both players' Shifts go by their place on the
  // keyboard, whatever it types (the game itself makes the cursor keys red's too).
  const kPlaceIndex = {
    KeyA: K.BlueLeft, KeyW: K.BlueUp, KeyD: K.BlueRight, KeyS: K.BlueDown,
    ShiftLeft: K.BlueAction, ShiftRight: K.RedAction,
  };
  // Input events queued for the game, as small numbers: (key << 1) | down, or kLetGo when
  // the page lost the keyboard and every key it held must count as released.
  const kLetGo = maruleConstants.letGo;
  // Added to the events of the on-screen controls, a holder of keys of their own.
  const kTouchInput = maruleConstants.touchInput;
  // Each gamepad slot's values, and the stick's lean at full tilt, as the game reads them.
  const kPadValues = maruleConstants.padValues;
  const kStickFullLean = maruleConstants.stickFullLean;
  // The data files the game reads at start-up, put into its file system before it runs.
  const kDataFolder = maruleConstants.dataFolder;
  // Each file's name in the site, which carries its version (chara.bmp ->
  // chara.0123456789.bmp), so that a server may let browsers keep it for good; the game and
  // the page name them as they are in the data folder.
  const kSiteNames = JSON.parse(document.body.dataset.names || '{}');
  function located(name) {
    return kSiteNames[name] || name;
  }

  // The page's own words in the game's two languages: the line under the picture and the
  // messages shown in its place.
  const kWords = {
    en: {
      keys: 'Cursor keys move \u00b7 Z or space chooses and sets \u00b7 Esc goes back \u00b7 F11',
      fullscreen: 'fullscreen',
      cannotStart: 'The game cannot start. Reload the page to try again.',
      ended: 'marule has ended. Reload the page to play again.',
      internalError: 'marule stopped after an internal error. Reload the page to start again.',
      noProgram: 'marule cannot start: its program (marule.js) could not be loaded.',
      noCode: 'marule cannot start: its compiled code (marule.wasm) could not be loaded.',
      soundNote: 'Sound starts with a key press, a click or a tap on the page: browsers do ' +
          'not count a gamepad\'s buttons.',
    },
    ja: {
      keys: 'カーソルキーで移動 \u00b7 Z かスペースキーで決定・設置 \u00b7 Esc で戻る \u00b7 F11',
      fullscreen: '全画面表示',
      cannotStart: 'ゲームを開始できません。ページを再読み込みして、もう一度お試しください。',
      ended: 'marule は終了しました。もう一度遊ぶには、ページを再読み込みしてください。',
      internalError: '内部エラーのため marule が停止しました。ページを再読み込みして、' +
          '始め直してください。',
      noProgram: 'marule を開始できません。プログラム（marule.js）を読み込めませんでした。',
      noCode: 'marule を開始できません。コンパイル済みのコード（marule.wasm）を' +
          '読み込めませんでした。',
      soundNote: '音は、ページでキーを押すか、クリックかタップをすると鳴り始めます' +
          '（ブラウザはゲームパッドのボタンを数えません）。',
    },
  };

  // The language, as the desktop reads the locale: `?lang=ja` or `?lang=en` in the
  // address first, else the first of the browser's languages that is Japanese or English
  // ("ja-JP", "en-GB", ...); English when it names neither.
  function chooseLanguage(languages, search) {
    const named = new URLSearchParams(search).get('lang');
    if (named === 'ja' || named === 'en') return named;
    for (const tag of languages || []) {
      const primary = String(tag).split(/[-_.@]/)[0].toLowerCase();
      if (primary === 'ja' || primary === 'en') return primary;
    }
    return 'en';
  }
  const language = chooseLanguage(
      navigator.languages || [navigator.language], window.location.search);
  const words = kWords[language];

  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const message = document.getElementById('message');
  const help = document.getElementById('help');
  const keysLine = document.getElementById('keys');
  const soundNote = document.getElementById('sound-note');
  const pad = document.getElementById('pad');
  const actions = document.getElementById('actions');
  const fullscreenButton = document.getElementById('fullscreen');
  const context = canvas.getContext('2d', {alpha: false});

  const queue = [];
  // What tests and benchmarks read: when things happened, in performance.now() ms.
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
  let ended = false;

  // ---- The game's frames, for tests ----

  // The frame the game is in, numbered as the headless runner numbers them (each frame
  // wait begins the next one, from 1), and the frame in which the picture now on the
  // canvas was presented. A test can hold the game at the end of a frame: it then compares
  // the canvas with the runner's capture of that very frame, and a key it sends meanwhile
  // reaches the next frame, as a line of the runner's key script would. The page's address
  // can ask for a hold from the start (?holdAfter=0: before the first frame), so no frame
  // runs before the test takes over. A player's page never holds.
  let frame = 0;
  let shownFrame = 0;
  const holdFromStart = new URLSearchParams(location.search).get('holdAfter');
  let holdAfterFrame = holdFromStart === null ? Infinity : Number(holdFromStart);
  let resumeHeld = null;  // wakes the game while it is held

  // A frame begins at once, unless a test holds the game or the page is hidden (then it
  // begins once the page shows again).
  function frameBegins(number, wakeUp) {
    frame = number;
    if (number > holdAfterFrame) {
      resumeHeld = wakeUp;
    } else {
      goOnWhenShown(wakeUp);
    }
  }

  // Lets the game run through frame `last` and hold when the next one begins (Infinity:
  // run on). False when the game is already past that frame.
  function holdAfter(last) {
    if (frame > last + 1 || (frame === last + 1 && !resumeHeld)) return false;
    holdAfterFrame = last;
    if (resumeHeld && frame <= last) {
      const wake = resumeHeld;
      resumeHeld = null;
      goOnWhenShown(wake);
    }
    return true;
  }

  // ---- The picture ----

  // The picture grows by whole steps of device pixels (on a phone of 3 device pixels per
  // CSS px, 2 or 4 per game pixel as well as 3), the largest that fits with what must stay
  // on screen beside it; a screen too small for one device pixel a game pixel gets the
  // fraction that fits, never a picture cut at its edges.
  function cssScale(width, height) {
    const ratio = window.devicePixelRatio || 1;
    const steps = Math.floor(Math.min(width * ratio / kWidth, height * ratio / kHeight) + 1e-9);
    if (steps >= 1) return steps / ratio;
    return Math.max(0.01, Math.min(width / kWidth, height / kHeight));
  }

  // The on-screen controls show on a touch screen: where the main pointer is coarse, or
  // once a finger has touched the page (a laptop with a touch screen).
  const coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
  let touched = false;
  function touchScreen() {
    return touched || !!(coarse && coarse.matches);
  }

  // A thumb's room for the controls, in CSS px: a key of the pad (three of them across) and
  // the space around the pad. Larger keys where they cost the picture no step.
  const kKeySizes = [64, 56, 48, 40];
  const kGap = 12;

  // Places the picture, the line under it and, on a touch screen, the controls: beside the
  // picture ("side") or under it ("under"), whichever lets it grow more. The line under the
  // picture names the keys; with the controls it folds into them (the fullscreen button goes
  // with Esc) and shows only the sound note. In fullscreen without controls the line gives
  // way when the picture grows a step without it.
  function layout() {
    const touch = touchScreen();
    const noteShown = !soundNote.hidden;
    pad.hidden = actions.hidden = !touch;
    (touch ? actions : help).appendChild(fullscreenButton);
    fullscreenButton.hidden = !stage.requestFullscreen;
    keysLine.hidden = touch || noteShown;
    help.classList.toggle('note', noteShown);
    help.hidden = touch && !noteShown;
    const width = window.innerWidth;
    const height = window.innerHeight;
    let scale;
    let arrangement = '';
    let key = kKeySizes[0];
    if (touch) {
      help.style.maxWidth = '';
      const line = help.hidden ? 0 : help.offsetHeight;
      let best = null;
      for (const size of kKeySizes) {
        // Each cluster (the pad, the action buttons) takes a square of `room` px.
        const room = 3 * size + 2 * kGap;
        const picks = [];
        if (height >= room) {
          picks.push({scale: cssScale(width - 2 * room, height - line), arrangement: 'side'});
        }
        if (width >= 2 * room) {
          picks.push({scale: cssScale(width, height - room - line), arrangement: 'under'});
        }
        // A tie goes to the side in landscape, under the picture in portrait.
        if (width <= height) picks.reverse();
        for (const pick of picks) {
          if (!best || pick.scale > best.scale) best = {...pick, key: size};
        }
      }
      const smallest = kKeySizes[kKeySizes.length - 1];
      ({scale, arrangement, key} = best || {
        scale: cssScale(width, height - 3 * smallest - 2 * kGap - line),
        arrangement: 'under', key: smallest});
    } else {
      help.hidden = false;
      const fit = (reserve) => cssScale(width, height - reserve);
      scale = fit(help.offsetHeight);
      if (document.fullscreenElement === stage && !noteShown && fit(0) > scale) {
        scale = fit(0);
        help.hidden = true;
      }
    }
    stage.className = arrangement;
    stage.style.setProperty('--key', `${key}px`);
    stage.style.setProperty('--gap', `${kGap}px`);
    canvas.style.width = `${kWidth * scale}px`;
    canvas.style.height = `${kHeight * scale}px`;
    help.style.maxWidth = canvas.style.width;
    message.style.width = canvas.style.width;
    message.style.minHeight = canvas.style.height;
  }

  function open(caption, width, height) {
    document.title = caption;
    canvas.width = width;
    canvas.height = height;
    layout();
  }

  // The game's picture where it lies in the game's memory, as the canvas reads it: made
  // again only when that memory is replaced (it grew) or the picture moved.
  let picture = null;
  function pictureAt(buffer, offset, width, height) {
    if (!picture || picture.buffer !== buffer || picture.offset !== offset ||
        picture.image.width !== width || picture.image.height !== height) {
      const pixels = new Uint8ClampedArray(buffer, offset, width * height * 4);
      picture = {buffer, offset, image: new ImageData(pixels, width, height)};
    }
    return picture.image;
  }

  // Puts the boxes of the picture that changed (x, y, width, height each) on the canvas;
  // none when nothing did.
  function present(buffer, offset, width, height, boxes) {
    if (ended) return;
    const began = performance.now();
    if (boxes.length) {
      const image = pictureAt(buffer, offset, width, height);
      for (let i = 0; i + 3 < boxes.length; i += 4) {
        context.putImageData(image, 0, 0, boxes[i], boxes[i + 1], boxes[i + 2], boxes[i + 3]);
      }
    }
    keep(stats.presentCosts, performance.now() - began);
    stats.presents++;
    shownFrame = frame;
    if (stats.presentTimes.length < 16) stats.presentTimes.push(performance.now());
  }

  // The canvas as it is, every pixel exactly (not a scaled screenshot): RGBA, base64.
  function canvasPixelsBase64() {
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    const chunk = 0x8000;
    for (let i = 0; i < data.length; i += chunk) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + chunk));
    }
    return btoa(text);
  }

  // Shows `text` in place of the picture: the page never leaves a black canvas behind.
  function showMessage(text) {
    message.textContent = text;
    message.hidden = false;
    canvas.hidden = true;
    layout();
  }

  function fatal(text) {
    ended = true;
    soundNote.hidden = true;
    stopAllAudio();
    showMessage(`${text}\n\n${words.cannotStart}`);
  }

  function close() {
    if (ended) return;  // a message that says why the game stopped stays
    ended = true;
    soundNote.hidden = true;
    stopAllAudio();
    showMessage(words.ended);
  }

  // ---- Keys and gamepads ----

  function keyIndex(event) {
    if (event.key in kKeyIndex) return kKeyIndex[event.key];
    // A Latin letter is the key that types it, wherever it sits (the 'y' at Z's place on
    // a German layout is no Z).
    if (/^[A-Za-z]$/.test(event.key)) return undefined;
    return kCodeIndex[event.code];
  }

  function isFullscreenToggle(event) {
    return event.key === 'F11' || (event.key === 'Enter' && event.altKey);
  }

  function onKey(event) {
    const down = event.type === 'keydown';
    if (down) startAudio();
    if (isFullscreenToggle(event)) {
      event.preventDefault();
      if (down && !event.repeat) toggleFullscreen();
      return;
    }
    const keys = [keyIndex(event), kPlaceIndex[event.code]].filter((k) => k !== undefined);
    if (keys.length === 0) return;
    // Browser shortcuts (Alt+Left goes back, Ctrl+Z, ...) stay the browser's; a release
    // always reaches the game, so no key stays down because a modifier came between.
    if (down && (event.ctrlKey || event.altKey || event.metaKey)) return;
    // The cursor keys and space would scroll the page, Esc would leave fullscreen.
    event.preventDefault();
    if (event.repeat) return;
    for (const key of keys) queue.push((key << 1) | (down ? 1 : 0));
    stats.inputs++;
  }

  function nextInput() {
    return queue.length ? queue.shift() : -1;
  }

  // ---- The on-screen controls ----

  // Each finger (pointer) on the controls holds the key of the button under it, and slides
  // from one button to the next as a thumb rolls over a pad; several fingers hold several
  // keys. The controls are a holder of keys of their own, so a finger and the keyboard on
  // the same key never let go of each other's.
  const fingers = new Map();  // pointerId -> the game's key number, or undefined
  const touchHeld = new Set();

  function controlAt(x, y) {
    const element = document.elementFromPoint(x, y);
    const button = element && element.closest('.controls [data-key]');
    return button ? button : null;
  }

  function updateTouchKeys() {
    const now = new Set();
    for (const key of fingers.values()) if (key !== undefined) now.add(key);
    for (const key of touchHeld) {
      if (!now.has(key)) {
        queue.push(kTouchInput + (key << 1));
        stats.inputs++;
      }
    }
    for (const key of now) {
      if (!touchHeld.has(key)) {
        queue.push(kTouchInput + ((key << 1) | 1));
        stats.inputs++;
      }
    }
    touchHeld.clear();
    for (const key of now) touchHeld.add(key);
    for (const button of document.querySelectorAll('.controls [data-key]')) {
      button.classList.toggle('held', now.has(K[button.dataset.key]));
    }
  }

  function onFinger(event) {
    if (event.type === 'pointerdown') {
      const button = controlAt(event.clientX, event.clientY);
      if (!button || !(button.dataset.key in K)) return;
      event.preventDefault();
      fingers.set(event.pointerId, K[button.dataset.key]);
    } else if (!fingers.has(event.pointerId)) {
      return;
    } else if (event.type === 'pointermove') {
      const button = controlAt(event.clientX, event.clientY);
      fingers.set(event.pointerId, button ? K[button.dataset.key] : undefined);
    } else {  // up, cancelled, or the page lost it
      fingers.delete(event.pointerId);
    }
    updateTouchKeys();
  }

  function letGoOfFingers() {
    fingers.clear();
    updateTouchKeys();
  }

  // The gamepads the browser has reported, by their index. Browsers report a pad only
  // once it has been used on the page (Chrome: after its first button press), with
  // gamepadconnected; while none is there the pads are not asked for at all. A browser
  // without the event is asked at every poll.
  const padsSeen = new Set();
  const padEvents = 'ongamepadconnected' in window;

  function watchPads() {
    if (!navigator.getGamepads) return;
    window.addEventListener('gamepadconnected', (e) => padsSeen.add(e.gamepad.index));
    window.addEventListener('gamepaddisconnected', (e) => padsSeen.delete(e.gamepad.index));
    // Pads already reported before the page listened.
    for (const pad of navigator.getGamepads()) {
      if (pad && pad.connected) padsSeen.add(pad.index);
    }
  }

  // Fills `out` (an Int32Array of kPadValues x slots) with each gamepad slot's state:
  // connected, the pressed buttons as bits of the standard layout, the left stick's x and
  // y in -kStickFullLean..kStickFullLean. Only pads the browser maps to the standard
  // layout play.
  function pollPads(out, slots) {
    out.fill(0);
    if (!navigator.getGamepads || (padEvents && !padsSeen.size)) return;
    const pads = navigator.getGamepads();
    for (let i = 0; i < Math.min(pads.length, slots); i++) {
      const pad = pads[i];
      if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
      let buttons = 0;
      for (let b = 0; b < Math.min(pad.buttons.length, 31); b++) {
        if (pad.buttons[b].pressed) buttons |= 1 << b;
      }
      out[i * kPadValues] = 1;
      out[i * kPadValues + 1] = buttons;
      out[i * kPadValues + 2] = Math.round((pad.axes[0] || 0) * kStickFullLean);
      out[i * kPadValues + 3] = Math.round((pad.axes[1] || 0) * kStickFullLean);
    }
  }

  // ---- Fullscreen ----

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  // ---- The clock ----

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
        keep(stats.waits, [began, deadline, now(), frame]);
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

  // ---- A hidden page ----

  // While the page is hidden (another tab, a minimised window, a locked phone, a page
  // kept in the back-forward cache) the game takes no frame and makes no sound: its wait,
  // or the next frame's start, is parked with no timer left; the tune is paused and the
  // effects' audio context suspended. Shown again, the game goes on from the same frame
  // and the sound with it.
  let parked = null;  // how the game goes on once the page shows again
  let tuneToResume = null;  // the tune's element, paused by the hiding
  let audioToResume = false;  // the audio context was suspended by the hiding
  let audioResuming = false;  // and is being resumed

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
    const tune = channels.find((c) => c && c.tune && c.element && !c.element.paused);
    if (tune) {
      tune.element.pause();
      tuneToResume = tune.element;
    }
    if (audio && audio.state === 'running') {
      audio.suspend().catch(() => {});
      audioToResume = true;
    }
  }

  function show() {
    if (hiddenSince === null) return;
    hiddenMs += performance.now() - hiddenSince;
    hiddenSince = null;
    if (!ended) {
      if (audioToResume) {
        audioResuming = true;
        audio.resume().catch(() => {}).then(() => { audioResuming = false; });
      }
      if (tuneToResume) tuneToResume.play().catch(() => {});
    }
    audioToResume = false;
    tuneToResume = null;
    const go = parked;
    parked = null;
    if (go && !ended) go();
  }

  function followVisibility() {
    if (document.visibilityState === 'hidden') {
      hide();
    } else {
      show();
    }
  }

  // ---- Sound ----

  // Browsers start audio only after a key press or a click on the page; before that
  // every play is silent. The effects are decoded ahead, off line, so the first sound
  // after that press is not lost to decoding. Each channel holds one sound: a play
  // restarts it from the top and cuts only that channel's previous sound. The tune
  // streams through an audio element rather than being decoded whole (three minutes of
  // stereo would be 70 MB).
  let audio = null;
  let decoder = null;
  const channels = [];
  const decoded = new Map();  // url -> Promise of its AudioBuffer, or of null

  function decodedOf(url) {
    if (!decoded.has(url)) {
      if (!decoder) decoder = new OfflineAudioContext(1, 1, 48000);
      decoded.set(url, fetch(located(url))
          .then((response) => response.ok ? response.arrayBuffer() : null)
          .then((bytes) => bytes && decoder.decodeAudioData(bytes))
          .catch(() => null));  // an unreadable file leaves its channel silent
    }
    return decoded.get(url);
  }

  // Called on every gesture that lets a page start its sound (a key, a click, the end of a
  // tap): the first creates the audio context, any later one resumes it if the browser
  // suspended it (created on a touch's start, which does not count, or interrupted).
  function startAudio() {
    if (typeof AudioContext === 'undefined') return;
    if (!audio) {
      try {
        audio = new AudioContext();
      } catch (e) {
        audio = null;
        return;
      }
      audio.addEventListener('statechange', updateSoundNote);
    }
    if (audio.state === 'suspended' || audio.state === 'interrupted') {
      audio.resume().catch(() => {});
    }
    updateSoundNote();
  }

  // A player with only a gamepad is told how to start the sound: browsers count none of a
  // pad's buttons as a gesture that may start it.
  let padSeen = false;
  function updateSoundNote() {
    const show = padSeen && !ended && !(audio && audio.state === 'running');
    if (soundNote.hidden !== show) return;
    soundNote.hidden = !show;
    layout();
  }

  // The gestures that count: a key (onKey), a mouse button's press, a touch's end.
  function onGesture(event) {
    if (event.type === 'pointerdown' && event.pointerType !== 'mouse') return;
    startAudio();
  }

  function audioOpen(index, url, tune) {
    audioClose(index);
    if (!url) return;  // opened on nothing: every play is silent
    const channel = {url, tune: !!tune, buffer: null, source: null, element: null,
      failed: false};
    channels[index] = channel;
    if (channel.tune) {
      channel.element = new Audio();
      channel.element.preload = 'auto';
      channel.element.addEventListener('error', () => {
        channel.element = null;
        channel.failed = true;
      });
      channel.element.src = located(url);
    } else {
      decodedOf(url).then((buffer) => {
        channel.buffer = buffer;
        channel.failed = !buffer;
      });
    }
  }

  function audioStop(index) {
    const channel = channels[index];
    if (!channel) return;
    if (channel.source) {
      try { channel.source.stop(); } catch (e) { /* already ended */ }
      channel.source.disconnect();
      channel.source = null;
    }
    if (channel.element) channel.element.pause();
  }

  function audioPlay(index) {
    const channel = channels[index];
    // A context the page is resuming (shown again) plays what is started meanwhile.
    if (ended || !channel || !audio || (audio.state !== 'running' && !audioResuming)) return;
    if (channel.tune) {
      if (!channel.element) return;
      channel.element.currentTime = 0;
      channel.element.play().catch(() => {});
    } else {
      if (!channel.buffer) return;
      audioStop(index);
      const source = audio.createBufferSource();
      source.buffer = channel.buffer;
      source.connect(audio.destination);
      source.start();
      channel.source = source;
    }
    stats.plays.push([index, channel.url, performance.now()]);
  }

  function audioClose(index) {
    audioStop(index);
    const channel = channels[index];
    if (channel && channel.element) channel.element.removeAttribute('src');
    channels[index] = null;
  }

  // What a channel holds, for tests: its file, whether it has sound to play, how far the
  // tune has played (s), whether it could not be loaded, and whether its loading is over
  // either way (the tune's once the browser knows what it streams).
  function audioChannel(index) {
    const channel = channels[index];
    if (!channel) return null;
    const kHaveMetadata = 1;
    return {
      url: channel.url,
      ready: channel.tune ? !!channel.element : !!channel.buffer,
      time: channel.element ? channel.element.currentTime : 0,
      paused: channel.element ? channel.element.paused : null,  // the tune's element
      failed: channel.failed,
      settled: channel.failed ||
          (channel.tune ? channel.element.readyState >= kHaveMetadata : !!channel.buffer),
    };
  }

  function stopAllAudio() {
    for (let i = 0; i < channels.length; i++) audioClose(i);
  }

  // ---- Start-up ----

  // Once the program is in, the service worker caches the rest of the site for play
  // without a network; not sooner, so it takes no bandwidth from the first picture.
  function registerWorker() {
    if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
    navigator.serviceWorker.register('sw.js').catch((error) =>
      console.warn(`marule plays without a network only once it is loaded: ${error}`));
  }

  // Fetches the data files before the game starts; a file that cannot be had is left
  // out, and the game says in its own words what it misses.
  function loadData(names) {
    return Promise.all(names.map((name) =>
      fetch(located(name))
          .then((response) => response.ok ? response.arrayBuffer() : null)
          .catch(() => null)
          .then((bytes) => [name, bytes])));
  }

  function boot(dataFiles) {
    // The picture's size until the game opens its window with it.
    canvas.width = kWidth;
    canvas.height = kHeight;
    document.documentElement.lang = language;
    keysLine.textContent = words.keys;
    soundNote.textContent = words.soundNote;
    fullscreenButton.textContent = words.fullscreen;
    window.addEventListener('error', (event) =>
      stats.uncaught.push(`${event.message} (${event.filename}:${event.lineno})`));
    window.addEventListener('unhandledrejection', (event) =>
      stats.uncaught.push(`unhandled rejection: ${event.reason}`));
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    for (const type of ['pointerdown', 'pointerup', 'touchend', 'click']) {
      window.addEventListener(type, onGesture, true);
    }
    window.addEventListener('gamepadconnected', () => {
      padSeen = true;
      updateSoundNote();
    });
    // A finger anywhere shows the controls, on a screen that did not say it has touch.
    window.addEventListener('pointerdown', (event) => {
      if (event.pointerType === 'touch' && !touched) {
        touched = true;
        layout();
      }
    }, true);
    for (const type of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel',
      'lostpointercapture']) {
      stage.addEventListener(type, onFinger);
    }
    // No menu from a long press, no text selected by a finger held on a control.
    stage.addEventListener('contextmenu', (event) => event.preventDefault());
    stage.addEventListener('selectstart', (event) => event.preventDefault());
    if (coarse && coarse.addEventListener) coarse.addEventListener('change', layout);
    // Keys let go while the page could not see them must not stay down.
    window.addEventListener('blur', () => {
      queue.push(kLetGo);
      letGoOfFingers();
    });
    window.addEventListener('resize', layout);
    watchPads();
    document.addEventListener('visibilitychange', followVisibility);
    window.addEventListener('pagehide', hide);
    window.addEventListener('pageshow', followVisibility);
    followVisibility();  // a page opened in a background tab starts hidden
    document.addEventListener('fullscreenchange', layout);
    fullscreenButton.addEventListener('mousedown', (e) => e.preventDefault());  // no focus
    fullscreenButton.addEventListener('click', () => {
      startAudio();
      toggleFullscreen();
    });
    layout();

    // The program, its data and the script around it are fetched side by side (the page's
    // head asked for them already): the compiled code need not wait for the script.
    const data = loadData(dataFiles);
    const program = fetch(located('marule.wasm'));
    program.catch(() => {});  // said in the page's message once the program asks for it
    window.Module = {
      // Compiled as it arrives; where the server names it otherwise than application/wasm,
      // from its bytes.
      instantiateWasm: (imports, receive) => {
        const instantiate = (response) => WebAssembly.instantiateStreaming
          ? WebAssembly.instantiateStreaming(response.clone(), imports)
              .catch(() => response.arrayBuffer()
                  .then((bytes) => WebAssembly.instantiate(bytes, imports)))
          : response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
        program.then((response) => {
          if (!response.ok) throw new Error(`marule.wasm: ${response.status}`);
          return instantiate(response);
        }).then((result) => {
          receive(result.instance, result.module);
          registerWorker();
        }, () => fatal(words.noCode));
        return {};
      },
      locateFile: (name) => located(name),
      arguments: ['--lang', language],
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      preRun: [() => {
        Module.addRunDependency('data');
        data.then((files) => {
          Module.FS.mkdir(kDataFolder);
          for (const [name, bytes] of files) {
            if (bytes) Module.FS.writeFile(`${kDataFolder}/${name}`, new Uint8Array(bytes));
          }
          Module.removeRunDependency('data');
        });
      }],
      onAbort: () => fatal(words.internalError),
    };
    const script = document.createElement('script');
    script.src = located('marule.js');
    script.addEventListener('error', () => fatal(words.noProgram));
    document.body.appendChild(script);
  }

  return {
    kWidth, kHeight, kLetGo, kDataFolder, language, chooseLanguage, stats, boot, open, present,
    canvasPixelsBase64,
    showMessage, fatal, close, now, nextInput, pollPads, sleepUntil, startAudio, toggleFullscreen,
    audioOpen, audioPlay, audioStop, audioClose, audioChannel, frameBegins, holdAfter,
    get audioState() { return audio ? audio.state : 'none'; },
    get ended() { return ended; },
    get frame() { return frame; },
    get shownFrame() { return shownFrame; },
    // The last frame the game ran before it was held, or null while it runs.
    get heldAfter() { return resumeHeld ? frame - 1 : null; },
    // Whether the page counts as hidden, and whether the game waits for it to show.
    get hidden() { return hiddenSince !== null; },
    get parked() { return !!parked; },
  };
})();

// The page names the data files its program reads at start-up.
maruleHost.boot((document.body.dataset.files || '').split(/\s+/).filter(Boolean));
