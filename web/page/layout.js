// What the page shows and says: its words in the game's language, the canvas and its
// scaling by whole steps, the place of the line under it and of the on-screen controls,
// the picture the game presents, the message shown in its place, fullscreen.
'use strict';

const maruleLayout = (() => {
  // The numbers shared with the game come from constants.js, written from its headers.
  const kWidth = maruleConstants.width;
  const kHeight = maruleConstants.height;

  // The page's own words in the game's two languages: the line under the picture and the
  // messages shown in its place.
  const kWords = {
    en: {
      keys: 'Cursor keys move \u00b7 Z or space chooses and sets \u00b7 Esc goes back, on the ' +
          'title starts over \u00b7 F11',
      touchKeys: '\u25c0\u25b2\u25bc\u25b6 move \u00b7 Z chooses and sets \u00b7 Esc goes back, on ' +
          'the title starts over',
      fullscreen: 'fullscreen',
      cannotStart: 'The game cannot start. Reload the page to try again.',
      internalError: 'marule stopped after an internal error. Reload the page to start again.',
      noProgram: 'marule cannot start: its program (marule.js) could not be loaded.',
      noCode: 'marule cannot start: its compiled code (marule.wasm) could not be loaded.',
      soundNote: 'Sound starts with a key press, a click or a tap on the page: browsers do ' +
          'not count a gamepad\'s buttons.',
      noOffline: 'marule will not play without a network here: the browser kept no copy of ' +
          'it (too little storage?).',
    },
    ja: {
      keys: 'カーソルキーで移動 \u00b7 Z かスペースキーで決定・設置 \u00b7 Esc で戻る' +
          '（タイトルでは最初から） \u00b7 F11',
      touchKeys: '\u25c0\u25b2\u25bc\u25b6 で移動 \u00b7 Z で決定・設置 \u00b7 Esc で戻る' +
          '（タイトルでは最初から）',
      // Short enough for its button beside Z on a phone, in one line.
      fullscreen: '全画面',
      cannotStart: 'ゲームを開始できません。ページを再読み込みして、もう一度お試しください。',
      internalError: '内部エラーのため marule が停止しました。ページを再読み込みして、' +
          '始め直してください。',
      noProgram: 'marule を開始できません。プログラム（marule.js）を読み込めませんでした。',
      noCode: 'marule を開始できません。コンパイル済みのコード（marule.wasm）を' +
          '読み込めませんでした。',
      soundNote: '音は、ページでキーを押すか、クリックかタップをすると鳴り始めます' +
          '（ブラウザはゲームパッドのボタンを数えません）。',
      noOffline: 'ブラウザが marule のコピーを保存しなかったため（保存容量の不足など）、' +
          'ネットワークなしでは遊べません。',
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
  const view = document.getElementById('view');
  const keysLine = document.getElementById('keys');
  const soundNote = document.getElementById('sound-note');
  const offlineNote = document.getElementById('offline-note');
  const pad = document.getElementById('pad');
  const actions = document.getElementById('actions');
  const fullscreenButton = document.getElementById('fullscreen');
  const context = canvas.getContext('2d', {alpha: false});

  // Once the game has ended (or could not start) its message stays and nothing is drawn.
  let ended = false;
  // Whether the game has shown its first picture.
  let pictured = false;

  // The game has started, or the page says itself why it cannot: the page's HTML no longer
  // says that it cannot start (page/guard.js).
  function takeOver() {
    const notice = document.getElementById('no-start');
    if (notice) notice.remove();
  }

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
  // picture ("side") or under it ("under"), whichever lets it grow more, the picture at the
  // top as a phone game's is and the controls towards the thumbs. The line names the keys,
  // or on a touch screen how the controls play; there it sits over the pad when the
  // controls are beside the picture, taking none of its height, and the fullscreen button
  // goes with Esc. The note on how to start the sound takes the keys' place, the one that
  // the game will not play offline goes under them. In fullscreen without controls the
  // line gives way when the picture grows a step without it.
  function layout() {
    const touch = touchScreen();
    // An element taken out of the page and put back loses a click begun on it: only what
    // is not yet in its place moves.
    const place = (parent, child) => {
      if (parent.lastElementChild !== child) parent.appendChild(child);
    };
    const noteShown = !soundNote.hidden || !offlineNote.hidden;
    pad.hidden = actions.hidden = !touch;
    place(touch ? actions : help, fullscreenButton);
    fullscreenButton.hidden = !stage.requestFullscreen;
    keysLine.textContent = touch ? words.touchKeys : words.keys;
    keysLine.hidden = !soundNote.hidden;
    help.classList.toggle('note', noteShown);
    help.classList.toggle('touch', touch);
    help.hidden = false;
    place(view, help);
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
          picks.push({scale: cssScale(width - 2 * room, height), arrangement: 'side'});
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
    if (arrangement === 'side') place(stage, help);
    stage.style.setProperty('--key', `${key}px`);
    stage.style.setProperty('--gap', `${kGap}px`);
    canvas.style.width = `${kWidth * scale}px`;
    canvas.style.height = `${kHeight * scale}px`;
    help.style.maxWidth = arrangement === 'side' ? '' : canvas.style.width;
    message.style.width = canvas.style.width;
    message.style.minHeight = canvas.style.height;
  }

  // Shows or hides the note on how to start the sound, in the line under the picture.
  function showSoundNote(show) {
    if (soundNote.hidden !== show) return;
    soundNote.hidden = !show;
    layout();
  }

  // Says under the picture that the game will not play without a network here.
  function showNoOffline() {
    if (ended || !offlineNote.hidden) return;
    offlineNote.textContent = words.noOffline;
    offlineNote.hidden = false;
    layout();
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
    if (!pictured) {
      pictured = true;
      takeOver();
    }
    maruleHooks.presented(began);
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
    takeOver();
    message.textContent = text;
    message.hidden = false;
    canvas.hidden = true;
    layout();
  }

  // The game is over for this page: `text` says why, for good.
  function end(text) {
    ended = true;
    soundNote.hidden = true;
    offlineNote.hidden = true;
    showMessage(text);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  // The page in its language, the canvas at the picture's size until the game opens its
  // window with it, and the layout following the window, the pointer and fullscreen.
  function start() {
    canvas.width = kWidth;
    canvas.height = kHeight;
    document.documentElement.lang = language;
    soundNote.textContent = words.soundNote;
    fullscreenButton.textContent = words.fullscreen;
    // A finger anywhere shows the controls, on a screen that did not say it has touch.
    window.addEventListener('pointerdown', (event) => {
      if (event.pointerType === 'touch' && !touched) {
        touched = true;
        layout();
      }
    }, true);
    // No menu from a long press, no text selected by a finger held on a control.
    stage.addEventListener('contextmenu', (event) => event.preventDefault());
    stage.addEventListener('selectstart', (event) => event.preventDefault());
    if (coarse && coarse.addEventListener) coarse.addEventListener('change', layout);
    window.addEventListener('resize', layout);
    document.addEventListener('fullscreenchange', layout);
    fullscreenButton.addEventListener('mousedown', (e) => e.preventDefault());  // no focus
    fullscreenButton.addEventListener('click', () => {
      maruleAudio.start();
      toggleFullscreen();
    });
    layout();
  }

  return {
    kWidth, kHeight, language, words, chooseLanguage, stage, start, layout, open, present,
    canvasPixelsBase64, showMessage, end, showSoundNote, showNoOffline, toggleFullscreen,
    get ended() { return ended; },
  };
})();
