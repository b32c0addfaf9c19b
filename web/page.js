// The page's side of the web host: the downloads (all at once, with a progress bar of bytes
// received), the URL's query as the game's arguments, the settings kept across visits, and
// faults on the page.
'use strict';

(function () {
  // The settings store writes here. Each save is copied at once, synchronously, into
  // localStorage (a reload or a closed tab a moment later keeps it) and soon after into
  // IndexedDB, which holds the folder as before and is the copy read when localStorage has none.
  const kPersistDir = '/persist';
  const kSettingsFile = kPersistDir + '/settings.json';
  const kLocalKey = 'tallorder.settings';

  const status = document.getElementById('status');
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const fill = loading.querySelector('.fill');
  const bar = loading.querySelector('.bar');

  function showStatus(text, fault) {
    status.textContent = text;
    status.classList.toggle('fault', !!fault);
    status.hidden = !text;
  }

  function fault(text) {
    console.error(text);
    showStatus(text, true);
  }

  // ?scene=Level1&play=1&bot=1&seed=3&stats=1&trace=1&analyticsUrl=URL as the command line of the other hosts.
  function argumentsFromQuery(search) {
    const query = new URLSearchParams(search);
    const args = ['--settings', kSettingsFile];
    const flag = (name) => {
      const v = query.get(name);
      return v !== null && v !== '0' && v !== 'false';
    };
    if (query.has('scene')) args.push('--scene', query.get('scene'));
    if (query.has('seed')) args.push('--seed', query.get('seed'));
    if (flag('play')) args.push('--play');
    if (flag('bot')) args.push('--bot');
    if (flag('stats')) args.push('--stats');
    if (flag('trace')) args.push('--trace');
    if (query.has('analyticsUrl')) args.push('--analytics-url', query.get('analyticsUrl'));
    return args;
  }

  // ---- Downloads ----

  // Bytes received (decoded) against the raw sizes the build wrote into the page.
  const progress = {
    expected: { wasm: Number(loading.dataset.wasmBytes) || 0, data: Number(loading.dataset.dataBytes) || 0 },
    received: { wasm: 0, data: 0 },
    add(key, bytes) {
      this.received[key] += bytes;
      const total = this.expected.wasm + this.expected.data;
      const done = this.received.wasm + this.received.data;
      const percent = total > 0 ? Math.min(100, Math.floor((100 * done) / total)) : 0;
      fill.style.width = Math.max(2, percent) + '%';
      bar.setAttribute('aria-valuenow', String(percent));
    },
  };

  // The response's body as it arrives, counted into `key`.
  function counted(response, key, type) {
    if (!response.ok) throw new Error(response.url + ': HTTP ' + response.status);
    if (!response.body || typeof ReadableStream === 'undefined') return response;
    const reader = response.body.getReader();
    const body = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) {
          controller.close();
          return;
        }
        progress.add(key, value.byteLength);
        controller.enqueue(value);
      },
    });
    return new Response(body, { headers: { 'Content-Type': type } });
  }

  function download(file) {
    return fetch(file).catch((e) => {
      throw new Error(file + ': ' + e.message);
    });
  }

  // The code compiles while it downloads; the content arrives beside it.
  const wasmModule = download('tallorder.wasm').then((r) => {
    const body = counted(r, 'wasm', 'application/wasm');
    if (WebAssembly.compileStreaming) return WebAssembly.compileStreaming(body);
    return body.arrayBuffer().then((bytes) => WebAssembly.compile(bytes));
  });
  const dataPackage = download('tallorder.data').then((r) => counted(r, 'data', 'application/octet-stream').arrayBuffer());

  // ---- Settings ----

  function localRead() {
    try {
      return window.localStorage.getItem(kLocalKey);
    } catch (e) {
      return null;  // storage switched off (some private windows)
    }
  }

  function localWrite(text) {
    try {
      window.localStorage.setItem(kLocalKey, text);
      return true;
    } catch (e) {
      // Full or switched off: a stale copy must not win over IndexedDB's at the next visit.
      try {
        window.localStorage.removeItem(kLocalKey);
      } catch (ignored) {}
      console.warn('tallorder: localStorage refused the settings; IndexedDB keeps them:', e);
      return false;
    }
  }

  // The copy in IndexedDB is kept by persist.js, inside tallorder.js; this asks it for a copy now.
  const persistSync = () => {
    if (window.Module && Module.tallPersistSync) Module.tallPersistSync();
  };

  // The last sure moments on a phone, which may close a hidden tab without another event.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') persistSync();
  });
  window.addEventListener('pagehide', persistSync);

  // ---- The module ----

  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('webglcontextlost', () => showStatus('The graphics were interrupted.\nWaiting for them to come back…'));
  canvas.addEventListener('webglcontextrestored', () => showStatus(''));

  let data = null;
  window.Module = {
    canvas: canvas,
    arguments: argumentsFromQuery(window.location.search),
    // Read by persist.js (inside tallorder.js), which mounts the folder before main().
    tallPersistDir: kPersistDir,
    tallSettingsFile: kSettingsFile,
    tallLocalSettings: localRead,
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    // The content is here before the module's script runs (see below).
    getPreloadedPackage: () => {
      const d = data;
      data = null;
      return d;
    },
    instantiateWasm: (imports, receive) => {
      wasmModule
        .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
        .catch((e) => fault('tallorder: the game could not start: ' + e.message));
      return {};
    },
    // Called by the host after its first frame is drawn.
    tallStarted: () => {
      loading.hidden = true;
      showStatus('');
    },
    // Called by the host with a line that says why the game cannot run.
    tallFault: (text) => {
      loading.hidden = true;
      showStatus(text, true);
    },
    // Called by the settings store with the whole file each time it saved it.
    tallSettingsSaved: (text) => {
      localWrite(text);
      persistSync();
    },
    // The host's state (frames, scene, game state, frame times); null before the game runs.
    // Module.calledRun: the exports exist before then, but calling them throws.
    tallState: () => (Module.calledRun ? JSON.parse(Module.UTF8ToString(Module._tallWebState())) : null),
    onAbort: (what) => fault('tallorder stopped: ' + what),
  };

  dataPackage
    .then((buffer) => {
      data = buffer;
      const script = document.createElement('script');
      script.src = 'tallorder.js';
      script.onerror = () => fault('tallorder: tallorder.js could not be loaded');
      document.body.appendChild(script);
    })
    .catch((e) => fault('tallorder: the game could not be downloaded: ' + e.message));
  // Compile faults show even while the content is still coming.
  wasmModule.catch((e) => fault('tallorder: the game could not be downloaded: ' + e.message));
})();
