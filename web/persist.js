// The settings folder kept in IndexedDB, compiled into tallorder.js (--pre-js) beside Emscripten's
// file system: the closure compiler renames the file system's members, so the code that uses them
// is compiled with it, and the page reaches it only through the quoted names below.
//   Module['tallPersistDir'], Module['tallSettingsFile']   the folder and the file (from the page)
//   Module['tallLocalSettings']()                          localStorage's copy of the file, or null
//   Module['tallPersistSync']()                            copies the folder to IndexedDB (set here)

(function () {
  const dir = Module['tallPersistDir'];
  const file = Module['tallSettingsFile'];
  if (!dir || !file) return;  // a page that keeps no settings

  // One copy at a time; a request meanwhile runs once the copy under way is done.
  let available = false;
  let busy = false;
  let again = false;
  let syncedStamp = null;
  function stamp() {
    try {
      const s = FS.stat(file);
      return s.mtime.getTime() + ':' + s.size;
    } catch (e) {
      return null;  // no settings written yet
    }
  }
  // Copies the folder to IndexedDB when the store has written since the last copy.
  function sync() {
    if (!available) return;
    if (busy) {
      again = true;
      return;
    }
    const now = stamp();
    if (now === syncedStamp) return;
    busy = true;
    FS.syncfs(false, (err) => {
      busy = false;
      if (err) console.warn('tallorder: the settings could not be copied to IndexedDB:', err);
      else syncedStamp = now;
      if (again) {
        again = false;
        sync();
      }
    });
  }
  Module['tallPersistSync'] = sync;

  // Before main(): the folder is filled from IndexedDB, then localStorage's copy (never older,
  // as it is written first) replaces the file, so the store opens what the last visit saved.
  function mount() {
    FS.mkdir(dir);
    const useLocal = () => {
      const saved = Module['tallLocalSettings'] ? Module['tallLocalSettings']() : null;
      if (saved !== null) FS.writeFile(file, saved);
    };
    try {
      FS.mount(IDBFS, {}, dir);
    } catch (e) {
      console.warn('tallorder: no IndexedDB in this browser; the settings live in localStorage only:', e);
      useLocal();
      return;
    }
    addRunDependency('tallorder-persist');
    FS.syncfs(true, (err) => {
      if (err) console.warn('tallorder: the settings in IndexedDB could not be read:', err);
      else available = true;
      useLocal();
      syncedStamp = err ? null : stamp();
      removeRunDependency('tallorder-persist');
    });
  }
  const preRun = Module['preRun'];
  Module['preRun'] = [mount].concat(typeof preRun === 'function' ? [preRun] : preRun || []);
})();
