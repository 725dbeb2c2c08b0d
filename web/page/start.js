// The page's start-up: the program and its data fetched side by side, the page's parts
// listening, the game's failures said on the page, a new run after its end, and `maruleHost`, all that the
// game's own code (library.js) calls. The rest of the page lies beside this script:
// guard.js (the watch over the start-up), layout.js (what it shows and says), input.js,
// clock.js (the clock and a hidden page), audio.js, hooks.js (what tests and benchmarks
// read). Nothing here knows the game's rules.
'use strict';

const maruleHost = (() => {
  // The data files the game reads at start-up, put into its file system before it runs.
  const kDataFolder = maruleConstants.dataFolder;
  // Each file's name in the site, which carries its version (chara.bmp ->
  // chara.0123456789.bmp), so that a server may let browsers keep it for good; the game and
  // the page name them as they are in the data folder.
  const kSiteNames = JSON.parse(document.body.dataset.names || '{}');
  function located(name) {
    return kSiteNames[name] || name;
  }
  const words = maruleLayout.words;

  function fatal(text) {
    maruleLayout.end(`${text}\n\n${words.cannotStart}`);
    maruleAudio.stopAll();
  }

  // The game's run has ended (Esc on the title): a tab has no program to close, so the
  // game starts anew at its title, as the program started again would (main_web.cpp).
  // Nothing of the run goes on: its sound stops, its frames are counted from 1 again.
  function close() {
    maruleAudio.stopAll();
    maruleHooks.runEnded();
  }

  // Once the program is in, the service worker caches the rest of the site for play
  // without a network; not sooner, so it takes no bandwidth from the first picture. The
  // worker then hears that this page has started: the caches of older builds that no page
  // runs any longer can go.
  function registerWorker() {
    if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
    // A worker that could not keep the site's copy says so (sw.js).
    navigator.serviceWorker.onmessage = (event) => {
      if (event.data && event.data.offline === false) maruleLayout.showNoOffline();
    };
    navigator.serviceWorker.register('sw.js').catch((error) =>
      console.warn(`marule plays without a network only once it is loaded: ${error}`));
    navigator.serviceWorker.ready.then((registration) =>
      registration.active && registration.active.postMessage('prune'));
  }

  // While the page is open it holds its build's offline copy (the cache named after the
  // build, sw.js): a newer build's worker, which takes over this page too, keeps the files
  // of this build that the page has yet to fetch until no page of it is open.
  function holdBuild() {
    const build = document.body.dataset.build;
    if (!build || !navigator.locks) return;
    navigator.locks.request(`marule-${build}`, {mode: 'shared'}, () => new Promise(() => {}))
        .catch(() => {});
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
    holdBuild();
    maruleLayout.start();
    maruleInput.listen();
    maruleAudio.listen();
    maruleClock.listen();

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
      arguments: ['--lang', maruleLayout.language],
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
    boot, fatal, close,
    open: maruleLayout.open,
    present: maruleLayout.present,
    now: maruleClock.now,
    sleepUntil: maruleClock.sleepUntil,
    frameBegins: maruleHooks.frameBegins,
    nextInput: maruleInput.nextInput,
    pollPads: maruleInput.pollPads,
    audioOpen: (index, url, tune) => maruleAudio.open(index, url, url && located(url), tune),
    audioPlay: maruleAudio.play,
    audioStop: maruleAudio.stop,
    audioClose: maruleAudio.close,
  };
})();

// The page names the data files its program reads at start-up.
maruleHost.boot((document.body.dataset.files || '').split(/\s+/).filter(Boolean));
