// The page around the game: canvas sizing, the loading bar, the save's persistent folder,
// pausing while hidden, vibration, and the hooks tests read the game's state through.
'use strict';
(function () {
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const fill = loading.querySelector('.fill');
  const status = loading.querySelector('.status');
  const SAVE_DIR = '/save';
  let syncing = false;
  let syncAgain = false;
  let syncTimer = 0;

  // The game's window is the page's size in CSS pixels; SDL sizes the drawing buffer at the
  // device pixel ratio and the game follows its window's resize events.
  function fitCanvas() {
    const w = Math.max(1, window.innerWidth), h = Math.max(1, window.innerHeight);
    if (Module.calledRun && Module._meadow_resize) Module._meadow_resize(w, h);
  }
  window.addEventListener('resize', fitCanvas);
  window.addEventListener('orientationchange', () => setTimeout(fitCanvas, 50));

  // Writes the save folder to IndexedDB; a request while one runs queues exactly one more.
  function syncSave(reason) {
    if (!Module.FS || !Module.meadowSaveMounted) return;
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    Module.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn('meadow: the save could not be written to the browser\'s storage (' + reason + '): ' + err);
      else Module.meadowSavesSynced = (Module.meadowSavesSynced || 0) + 1;
      if (syncAgain) { syncAgain = false; syncSave('queued'); }
    });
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
        // The log's shared index is memory the last page held; a stale copy read back would
        // hide the log's newest commits, so SQLite rebuilds it from the log itself.
        try { Module.FS.unlink(SAVE_DIR + '/meadow.db-shm'); } catch (e) { /* none kept */ }
        Module.meadowSaveMounted = true;
        Module.removeRunDependency('meadow-save');
      });
    }],
    onRuntimeInitialized: () => {
      loading.classList.add('hidden');
      fitCanvas();
    },
    onAbort: (what) => showFailure('Meadow stopped: ' + what),
        // Commits are gathered for a quarter second, never longer, so a game that commits all the
    // time still reaches the browser's storage within that.
    meadowSaveChanged: () => {
      if (syncTimer) return;
      syncTimer = setTimeout(() => {
        syncTimer = 0;
        syncSave('commit');
      }, 250);
    },
    meadowSyncSave: syncSave,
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
    if (hidden) syncSave('hidden');
  });
  window.addEventListener('pagehide', () => syncSave('pagehide'));
  window.addEventListener('error', (e) => showFailure('Meadow could not start: ' + e.message));

  // The run report as JSON, the same as `meadow --report` writes.
  window.meadowReport = () => {
    if (!Module.calledRun || !Module._meadow_report) return null;
    return JSON.parse(Module.UTF8ToString(Module._meadow_report()));
  };

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch((err) => console.log('meadow: offline play is off: ' + err));
  }
})();
