// The page around the game: canvas sizing, the loading bar, the save's persistent folder,
// pausing while hidden, vibration, and the hooks tests read the game's state through.
'use strict';
(function () {
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const fill = loading.querySelector('.fill');
  const status = loading.querySelector('.status');
  const SAVE_DIR = '/save';
  // Commits are gathered this long into one write to the browser's storage.
  const SAVE_GATHER_MS = 100;
  let saveTimer = 0;
  let saveDb = null;          // the save folder's IndexedDB database, once read back
  const written = new Map();  // path -> modification time of the copy last written
  let lastWriteAt = 0;

  // The game's window is the page's size in CSS pixels; SDL sizes the drawing buffer at the
  // device pixel ratio and the game follows its window's resize events.
  function fitCanvas() {
    const w = Math.max(1, window.innerWidth), h = Math.max(1, window.innerHeight);
    if (Module.calledRun && Module._meadow_resize) Module._meadow_resize(w, h);
  }
  window.addEventListener('resize', fitCanvas);
  window.addEventListener('orientationchange', () => setTimeout(fitCanvas, 50));

  // Writes the save folder's changed files to IndexedDB, in the layout the file system's
  // loader reads back at start. The whole write is one transaction, made at once from what
  // the files hold now: writes never overlap or carry an old copy (the browser commits them
  // in the order they were made), and one made while the page is hidden or closed is handed
  // to the browser before the page's script stops.
  function writeSave(reason) {
    if (saveTimer) { clearTimeout(saveTimer); saveTimer = 0; }
    if (!saveDb) return;
    const FS = Module.FS;
    const now = Date.now();
    let tx;
    try {
      tx = saveDb.transaction(['FILE_DATA'], 'readwrite');
      const store = tx.objectStore('FILE_DATA');
      const seen = new Set();
      for (const name of FS.readdir(SAVE_DIR)) {
        const path = SAVE_DIR + '/' + name;
        // The log's shared index is rebuilt from the log by the next page.
        if (name === '.' || name === '..' || name.endsWith('-shm')) continue;
        const stat = FS.stat(path);
        if (!FS.isFile(stat.mode)) continue;
        seen.add(path);
        const mtime = stat.mtime.getTime();
        // A file changed in the millisecond of the last write may show the same time.
        if (written.get(path) === mtime && mtime < lastWriteAt) continue;
        store.put({ timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path) }, path);
        written.set(path, mtime);
      }
      for (const path of Array.from(written.keys())) {
        if (!seen.has(path)) { store.delete(path); written.delete(path); }
      }
    } catch (e) {
      // Half a copy would be worse than the last whole one.
      if (tx) { try { tx.abort(); } catch (ignored) { /* already over */ } }
      console.warn('meadow: the save could not be written to the browser\'s storage (' + reason + '): ' + e);
      written.clear();
      return;
    }
    lastWriteAt = now;
    tx.oncomplete = () => { Module.meadowSavesWritten = (Module.meadowSavesWritten || 0) + 1; };
    tx.onabort = () => {
      console.warn('meadow: the save could not be written to the browser\'s storage (' + reason + '): ' +
                   (tx.error || 'aborted'));
      // Not known what the storage holds now: the next write writes every file.
      written.clear();
      scheduleSave();
    };
    if (tx.commit) tx.commit();
  }

  function scheduleSave() {
    if (!saveTimer) saveTimer = setTimeout(() => { saveTimer = 0; writeSave('commit'); }, SAVE_GATHER_MS);
  }

  function showFailure(text) {
    loading.classList.remove('hidden');
    loading.classList.add('failed');
    status.textContent = text;
  }

  window.Module = {
    canvas,
    // `?autoplay` lets the built-in player play (for tests and demos); `seconds` and `seed`
    // make a run of fixed frames that stops, as on the desktop; `reset` starts from an empty save.
    arguments: (() => {
      const q = new URLSearchParams(location.search);
      const args = ['--save', SAVE_DIR + '/meadow.db', '--window',
                    '--size', Math.max(1, window.innerWidth) + 'x' + Math.max(1, window.innerHeight)];
      if (q.has('autoplay')) args.push('--autoplay');
      if (q.has('reset')) args.push('--reset-save');
      for (const key of ['seconds', 'seed']) {
        const v = q.get(key);
        if (v !== null && /^[0-9]+(\.[0-9]+)?$/.test(v)) args.push('--' + key, v);
      }
      return args;
    })(),
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    setStatus: (text) => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) fill.style.width = (100 * Number(m[1]) / Math.max(1, Number(m[2]))) + '%';
      if (text) status.textContent = text.replace(/\(.*\)/, '').trim() || 'Loading…';
    },
    monitorRunDependencies: (left) => {
      if (left === 0) fill.style.width = '100%';
    },
    preRun: [function () {
      // The save lives in IndexedDB; it is read back before the game opens it.
      Module.FS.mkdir(SAVE_DIR);
      Module.FS.mount(Module.IDBFS, {}, SAVE_DIR);
      Module.addRunDependency('meadow-save');
      Module.FS.syncfs(true, (err) => {
        if (err) console.warn('meadow: the saved game could not be read from the browser\'s storage: ' + err);
        // What the storage holds now, so the first write sends only what changes.
        for (const name of Module.FS.readdir(SAVE_DIR)) {
          if (name !== '.' && name !== '..') {
            written.set(SAVE_DIR + '/' + name, Module.FS.stat(SAVE_DIR + '/' + name).mtime.getTime());
          }
        }
        lastWriteAt = Date.now();
        // The log's shared index is memory the last page held; a stale copy read back would
        // hide the log's newest commits, so SQLite rebuilds it from the log itself.
        try { Module.FS.unlink(SAVE_DIR + '/meadow.db-shm'); } catch (e) { /* none kept */ }
        saveDb = err ? null : (Module.IDBFS.dbs[SAVE_DIR] || null);
        if (!saveDb && !err) console.warn('meadow: the browser\'s storage is not open; progress is kept for this visit only');
        Module.removeRunDependency('meadow-save');
      });
    }],
    onRuntimeInitialized: () => {
      loading.classList.add('hidden');
      fitCanvas();
    },
    onAbort: (what) => showFailure('Meadow stopped: ' + what),
    // Told of each commit (the key and the value, null for a deletion).
    meadowSaveChanged: () => scheduleSave(),
    meadowWriteSave: writeSave,
    // Vibration patterns for the game's haptic kinds; reports once where the API is missing.
    meadowVibrate: (pattern) => {
      if (!('vibrate' in navigator)) {
        if (!Module.meadowVibrateMissing) {
          Module.meadowVibrateMissing = true;
          console.log('meadow: this browser has no vibration; haptics are off');
        }
        return false;
      }
      return navigator.vibrate(pattern);
    },
  };

  document.addEventListener('visibilitychange', () => {
    const hidden = document.visibilityState === 'hidden';
    if (Module._meadow_set_paused) Module._meadow_set_paused(hidden ? 1 : 0);
    if (hidden) writeSave('hidden');
  });
  window.addEventListener('pagehide', () => writeSave('pagehide'));
  window.addEventListener('error', (e) => showFailure('Meadow could not start: ' + e.message));

  // The run report as JSON, the same as `meadow --report` writes.
  window.meadowReport = () => {
    if (!Module.calledRun || !Module._meadow_report) return null;
    return JSON.parse(Module.UTF8ToString(Module._meadow_report()));
  };
  // Every value the save holds, by key.
  window.meadowSavedValues = () => {
    if (!Module.calledRun || !Module._meadow_saved_values) return null;
    return JSON.parse(Module.UTF8ToString(Module._meadow_saved_values()));
  };

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch((err) => console.log('meadow: offline play is off: ' + err));
  }
})();
