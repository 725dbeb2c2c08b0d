// The page's watch over its own start-up, the first of its scripts to run. The page's HTML
// holds a message of its own, in both languages, that the game cannot start (#no-start):
// page.css shows it should the start-up take long, and the page takes it away at the
// game's first picture or when it shows a message of its own. Until then, a file that
// fails to load or to run (a script of the page, constants.js, the program cut short)
// shows it at once, naming the file; the first failure is the one named, the others
// follow from it.
'use strict';

(() => {
  // The site's files by their addresses, as the page names them (body data-names).
  function nameOf(address) {
    const names = JSON.parse(document.body.dataset.names || '{}');
    for (const [name, located] of Object.entries(names)) {
      if (new URL(located, document.baseURI).href === address) return name;
    }
    return null;
  }

  function failed(address) {
    const notice = document.getElementById('no-start');
    if (!notice || notice.classList.contains('failed')) return;  // started, or said already
    notice.classList.add('failed');
    const name = address ? nameOf(address) : null;
    if (name) document.getElementById('no-start-file').textContent = name;
    document.getElementById('screen').hidden = true;
  }

  // A script that did not load fires its error on its element, seen here on the way down;
  // one that failed as it ran (a SyntaxError among them) fires it on the window.
  window.addEventListener('error', (event) => {
    if (event.target instanceof HTMLScriptElement) {
      failed(event.target.src);
    } else if (event.target === window) {
      failed(event.filename);
    }
  }, true);
})();
