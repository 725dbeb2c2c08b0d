// The functions the web backend (src/platform/web/web_host.h) calls, for emscripten's
// --js-library. Each only converts arguments and hands over to the page (web/page/start.js).
mergeInto(LibraryManager.library, {
  marule_host_open: function(caption, width, height) {
    maruleHost.open(UTF8ToString(caption), width, height);
  },

  marule_host_present: function(rgba, width, height, boxes, count) {
    maruleHost.present(HEAPU8.buffer, rgba, width, height,
                       new Int32Array(HEAPU8.buffer, boxes, count * 4));
  },

  marule_host_now: function() {
    return maruleHost.now();
  },

  marule_host_next_input: function() {
    return maruleHost.nextInput();
  },

  marule_host_poll_pads: function(state, slots) {
    maruleHost.pollPads(new Int32Array(HEAPU8.buffer, state, slots * maruleConstants.padValues),
                        slots);
  },

  // Returns to the game once performance.now() has reached `deadline`; asyncify unwinds
  // the game's stack meanwhile, so the page stays alive while the game waits.
  marule_host_sleep_until__deps: ['$Asyncify'],
  marule_host_sleep_until: function(deadline) {
    Asyncify.handleSleep(function(wakeUp) {
      maruleHost.sleepUntil(deadline, wakeUp);
    });
  },

  // Marks the start of frame wait number `frame`. Returns at once, unless a test holds
  // the game at the end of the frame before (page/hooks.js, holdAfter): the stack is kept by
  // asyncify then, as in a frame wait.
  marule_host_frame_begins__deps: ['$Asyncify'],
  marule_host_frame_begins: function(frame) {
    Asyncify.handleSleep(function(wakeUp) {
      maruleHost.frameBegins(frame >>> 0, wakeUp);
    });
  },

  marule_host_close: function() {
    maruleHost.close();
  },

  marule_host_fatal: function(text) {
    maruleHost.fatal(UTF8ToString(text));
  },

  marule_host_audio_open: function(channel, url, tune) {
    maruleHost.audioOpen(channel, UTF8ToString(url), tune);
  },
  marule_host_audio_play: function(channel) {
    maruleHost.audioPlay(channel);
  },
  marule_host_audio_stop: function(channel) {
    maruleHost.audioStop(channel);
  },
  marule_host_audio_close: function(channel) {
    maruleHost.audioClose(channel);
  },
});
