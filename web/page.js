// The page's side of the web host: the URL's query as the game's arguments, the persistent
// settings folder (IndexedDB), loading progress and faults on the page.
'use strict';

(function () {
  // The settings store writes here; the folder lives in IndexedDB between visits.
  const kPersistDir = '/persist';
  const kSettingsFile = kPersistDir + '/settings.json';
  const kSyncCheckMs = 2000;

  const status = document.getElementById('status');
  const canvas = document.getElementById('canvas');

  function showStatus(text, fault) {
    status.textContent = text;
    status.classList.toggle('fault', !!fault);
    status.hidden = !text;
  }

  // ?scene=Level1&play=1&seed=3&stats=1&trace=1 as the command line of the other hosts.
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
    if (flag('stats')) args.push('--stats');
    if (flag('trace')) args.push('--trace');
    return args;
  }

  // Copies the settings folder back to IndexedDB when the store has written since the last copy.
  // One copy at a time; a request meanwhile runs once the copy under way is done.
  const persist = {
    available: false,
    busy: false,
    again: false,
    syncedStamp: null,
    stamp() {
      try {
        const s = FS.stat(kSettingsFile);
        return s.mtime.getTime() + ':' + s.size;
      } catch (e) {
        return null;  // no settings written yet
      }
    },
    sync(force) {
      if (!this.available) return;
      if (this.busy) {
        this.again = true;
        return;
      }
      const stamp = this.stamp();
      if (!force && stamp === this.syncedStamp) return;
      this.busy = true;
      FS.syncfs(false, (err) => {
        this.busy = false;
        if (err) console.warn('tallorder: the settings could not be saved in this browser:', err);
        else this.syncedStamp = stamp;
        if (this.again) {
          this.again = false;
          this.sync(false);
        }
      });
    },
  };

  // Before main(): the folder is mounted and filled from IndexedDB, so the store opens what the
  // last visit saved. Without IndexedDB (some private windows) the game still runs; nothing lasts.
  function mountPersist() {
    FS.mkdir(kPersistDir);
    try {
      FS.mount(IDBFS, {}, kPersistDir);
    } catch (e) {
      console.warn('tallorder: no persistent storage in this browser; settings last for this visit only:', e);
      return;
    }
    addRunDependency('tallorder-persist');
    FS.syncfs(true, (err) => {
      if (err) {
        console.warn('tallorder: the saved settings could not be read; starting without them:', err);
      } else {
        persist.available = true;
        persist.syncedStamp = persist.stamp();
      }
      removeRunDependency('tallorder-persist');
    });
  }

  setInterval(() => persist.sync(false), kSyncCheckMs);
  // A phone may close a tab in the background without another event; hiding is the last sure moment.
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') persist.sync(false);
  });
  window.addEventListener('pagehide', () => persist.sync(false));

  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  canvas.addEventListener('webglcontextlost', () => showStatus('The graphics were interrupted; waiting for them…'));
  canvas.addEventListener('webglcontextrestored', () => showStatus(''));

  window.Module = {
    canvas: canvas,
    arguments: argumentsFromQuery(window.location.search),
    preRun: [mountPersist],
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    setStatus: (text) => {
      // Emscripten reports "Downloading data... (a/b)" while the content loads, then "".
      const m = /\((\d+)\/(\d+)\)/.exec(text || '');
      if (m) showStatus('Loading… ' + Math.floor((100 * Number(m[1])) / Math.max(1, Number(m[2]))) + '%');
    },
    // Called by the host after its first frame is drawn.
    tallStarted: () => showStatus(''),
    // Called by the host with a line that says why the game cannot run.
    tallFault: (text) => showStatus(text, true),
    // The host's state (frames, scene, game state, frame times); null before the game runs.
    tallState: () => JSON.parse(UTF8ToString(Module._tallWebState())),
    tallPersist: persist,
    onAbort: (what) => showStatus('tallorder stopped: ' + what, true),
  };
})();
