// The game's sound through Web Audio: sixteen channels of one sound each, the tune
// streamed, sound started by the first gesture the browser counts, paused with the page.
'use strict';

const maruleAudio = (() => {
  // Browsers start audio only after a key press or a click on the page; before that
  // every play is silent. The effects are decoded ahead, off line, so the first sound
  // after that press is not lost to decoding. Each channel holds one sound: a play
  // restarts it from the top and cuts only that channel's previous sound. The tune
  // streams through an audio element rather than being decoded whole (three minutes of
  // stereo would be 70 MB).
  let audio = null;
  let decoder = null;
  const channels = [];
  const decoded = new Map();  // address -> Promise of its AudioBuffer, or of null

  function decodedOf(address) {
    if (!decoded.has(address)) {
      if (!decoder) decoder = new OfflineAudioContext(1, 1, 48000);
      decoded.set(address, fetch(address)
          .then((response) => response.ok ? response.arrayBuffer() : null)
          .then((bytes) => bytes && decoder.decodeAudioData(bytes))
          .catch(() => null));  // an unreadable file leaves its channel silent
    }
    return decoded.get(address);
  }

  // Called on every gesture that lets a page start its sound (a key, a click, the end of a
  // tap): the first creates the audio context, any later one resumes it if the browser
  // suspended it (created on a touch's start, which does not count, or interrupted).
  function start() {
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
    maruleLayout.showSoundNote(
        padSeen && !maruleLayout.ended && !(audio && audio.state === 'running'));
  }

  // The gestures that count: a key (the keyboard's own listener), a mouse button's press,
  // a touch's end.
  function onGesture(event) {
    if (event.type === 'pointerdown' && event.pointerType !== 'mouse') return;
    start();
  }

  // Opens channel `index` on the sound the game names `url`, fetched from `address`.
  function open(index, url, address, tune) {
    close(index);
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
      channel.element.src = address;
    } else {
      decodedOf(address).then((buffer) => {
        channel.buffer = buffer;
        channel.failed = !buffer;
      });
    }
  }

  function stop(index) {
    const channel = channels[index];
    if (!channel) return;
    if (channel.source) {
      try { channel.source.stop(); } catch (e) { /* already ended */ }
      channel.source.disconnect();
      channel.source = null;
    }
    if (channel.element) channel.element.pause();
  }

  function play(index) {
    const channel = channels[index];
    // A context the page is resuming (shown again) plays what is started meanwhile.
    if (maruleLayout.ended || !channel || !audio ||
        (audio.state !== 'running' && !resuming)) {
      return;
    }
    if (channel.tune) {
      if (!channel.element) return;
      channel.element.currentTime = 0;
      channel.element.play().catch(() => {});
    } else {
      if (!channel.buffer) return;
      stop(index);
      const source = audio.createBufferSource();
      source.buffer = channel.buffer;
      source.connect(audio.destination);
      source.start();
      channel.source = source;
    }
    maruleHooks.stats.plays.push([index, channel.url, performance.now()]);
  }

  function close(index) {
    stop(index);
    const channel = channels[index];
    if (channel && channel.element) channel.element.removeAttribute('src');
    channels[index] = null;
  }

  // What a channel holds, for tests: its file, whether it has sound to play, how far the
  // tune has played (s), whether it could not be loaded, and whether its loading is over
  // either way (the tune's once the browser knows what it streams).
  function channel(index) {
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

  function stopAll() {
    for (let i = 0; i < channels.length; i++) close(i);
  }

  // A hidden page makes no sound: the tune is paused where it is and the effects' context
  // suspended, and both go on when it shows again (unless the game ended meanwhile).
  let tuneToResume = null;  // the tune's element, paused by the hiding
  let toResume = false;  // the audio context was suspended by the hiding
  let resuming = false;  // and is being resumed

  function pause() {
    const tune = channels.find((c) => c && c.tune && c.element && !c.element.paused);
    if (tune) {
      tune.element.pause();
      tuneToResume = tune.element;
    }
    if (audio && audio.state === 'running') {
      audio.suspend().catch(() => {});
      toResume = true;
    }
  }

  function resume() {
    if (!maruleLayout.ended) {
      if (toResume) {
        resuming = true;
        audio.resume().catch(() => {}).then(() => { resuming = false; });
      }
      if (tuneToResume) tuneToResume.play().catch(() => {});
    }
    toResume = false;
    tuneToResume = null;
  }

  function listen() {
    for (const type of ['pointerdown', 'pointerup', 'touchend', 'click']) {
      window.addEventListener(type, onGesture, true);
    }
    window.addEventListener('gamepadconnected', () => {
      padSeen = true;
      updateSoundNote();
    });
  }

  return {
    start, listen, open, play, stop, close, channel, stopAll, pause, resume,
    get state() { return audio ? audio.state : 'none'; },
  };
})();
