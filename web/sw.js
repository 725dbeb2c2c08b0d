// The page's service worker: on the first visit it caches the whole site, so the game
// starts and plays without a network from then on. The build writes the list of files and
// the version (tools/web/finish-site): a new build has a new version, whose worker takes
// over at once, the open pages of older builds too. Each page holds its build's cache
// while it is open (a shared lock named after it, page/start.js), since it may still fetch
// files of its own that the new build no longer has (a sound, the tune's later bytes): an
// older build's cache goes once no page of that build is open.
'use strict';

const kVersion = '@{version}';
const kCache = `marule-${kVersion}`;
const kFiles = @{files};

// A copy that cannot be made whole (the browser's storage too small for it, the network
// lost meanwhile) leaves no part of it behind, and the pages hear that the game will not
// play without a network; the worker is not installed, and the next visit tries again.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache)
      .then((cache) => cache.addAll(kFiles))
      .then(() => self.skipWaiting(), (error) => caches.delete(kCache)
          .then(() => self.clients.matchAll({type: 'window', includeUncontrolled: true}))
          .then((pages) => {
            for (const page of pages) page.postMessage({offline: false, why: String(error)});
            throw error;
          })));
});

// Drops the caches of older builds that no open page runs. A browser without locks has
// no page that can say it runs one: they all go, as they always did.
function prune() {
  return caches.keys().then((keys) => Promise.all(keys
      .filter((key) => key.startsWith('marule-') && key !== kCache)
      .map((key) => self.navigator.locks
        ? self.navigator.locks.request(key, {mode: 'exclusive', ifAvailable: true},
            (lock) => lock && caches.delete(key))
        : caches.delete(key))));
}

self.addEventListener('activate', (event) => {
  event.waitUntil(prune().then(() => self.clients.claim()));
});

// A page says when it has started: a page of an older build it replaced has gone by then.
self.addEventListener('message', (event) => {
  if (event.data === 'prune') event.waitUntil(prune());
});

// A media element asks for byte ranges; a cached file answers them from its whole copy.
async function ranged(request, response) {
  const range = /^bytes=(\d*)-(\d*)$/.exec(request.headers.get('range') || '');
  if (!range || response.status !== 200) return response;
  const body = await response.blob();
  const size = body.size;
  let start = range[1] === '' ? size - Number(range[2]) : Number(range[1]);
  let end = range[1] === '' || range[2] === '' ? size - 1 : Number(range[2]);
  start = Math.max(0, start);
  end = Math.min(size - 1, end);
  if (start > end) {
    return new Response(null, {status: 416, headers: {'Content-Range': `bytes */${size}`}});
  }
  return new Response(body.slice(start, end + 1), {
    status: 206,
    headers: {
      'Content-Type': response.headers.get('Content-Type') || '',
      'Content-Range': `bytes ${start}-${end}/${size}`,
      'Content-Length': String(end - start + 1),
    },
  });
}

// The page itself from the network while there is one (a new build shows at once), else
// from the cache; every other file from the cache, its name being its version: this
// build's, else the older build's whose open page asks for it.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request).catch(() =>
      caches.match('./', {cacheName: kCache, ignoreSearch: true}).then((page) =>
        page || Response.error())));
    return;
  }
  event.respondWith(caches.match(request, {cacheName: kCache})
      .then((cached) => cached || caches.match(request))
      .then((cached) => cached ? ranged(request, cached) : fetch(request)));
});
