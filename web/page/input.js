// The game's input: the keyboard, the on-screen controls of a touch screen and gamepads,
// queued for the game as its own key numbers.
'use strict';

const maruleInput = (() => {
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

  const queue = [];

  // ---- Keys ----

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
    if (down) maruleAudio.start();
    if (isFullscreenToggle(event)) {
      event.preventDefault();
      if (down && !event.repeat) maruleLayout.toggleFullscreen();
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
    maruleHooks.stats.inputs++;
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
        maruleHooks.stats.inputs++;
      }
    }
    for (const key of now) {
      if (!touchHeld.has(key)) {
        queue.push(kTouchInput + ((key << 1) | 1));
        maruleHooks.stats.inputs++;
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

  // ---- Gamepads ----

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

  function listen() {
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    for (const type of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel',
      'lostpointercapture']) {
      maruleLayout.stage.addEventListener(type, onFinger);
    }
    // Keys let go while the page could not see them must not stay down.
    window.addEventListener('blur', () => {
      queue.push(kLetGo);
      letGoOfFingers();
    });
    watchPads();
  }

  return {listen, nextInput, pollPads};
})();
