// Plays the browser build in headless chromium as a phone player would: real touch events,
// a reload, the page's own hooks. Serves out/web/ itself on a fixed port (the save lives in
// IndexedDB, which is per origin, port included) and prints "N passed, N failed".
//
//   node tests/web/run.mjs            (after scripts/web)
//   MEADOW_CHROMIUM=/path/to/chromium node tests/web/run.mjs
import { createServer } from 'node:http';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '..', '..');
const site = process.env.MEADOW_WEB_SITE ? resolve(process.env.MEADOW_WEB_SITE) : join(root, 'out', 'web');
const outDir = join(root, 'out', 'web-test');
const port = Number(process.env.MEADOW_WEB_TEST_PORT || 8643);
const W = 390, H = 780; // a portrait phone in CSS pixels
// Game seconds over which an autoplay run must match the desktop build's exactly. The two are
// the same frame for frame (MEADOW_TRACE shows it: ten minutes of play were compared); the
// browser draws each frame in software here, some 8 s of waiting for each second of play.
const SECONDS = Number(process.env.MEADOW_WEB_SAME_SECONDS || 30);

function findChromium() {
  if (process.env.MEADOW_CHROMIUM) return process.env.MEADOW_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  return null;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.json': 'application/json',
                '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml' };
function serve() {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    let file = join(site, path);
    if (file.endsWith('/') || (existsSync(file) && statSync(file).isDirectory())) file = join(file, 'index.html');
    if (!file.startsWith(site) || !existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(readFileSync(file));
  });
  return new Promise((ok, fail) => { server.once('error', fail); server.listen(port, '127.0.0.1', () => ok(server)); });
}

const results = [];
async function check(name, fn) {
  try {
    await fn();
    results.push([name, true]);
    console.log(`ok    ${name}`);
  } catch (e) {
    results.push([name, false]);
    console.log(`FAIL  ${name}: ${e && e.message ? e.message : e}`);
  }
}
function expect(cond, what) { if (!cond) throw new Error(what); }
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(page, fn, what, ms = 20000, arg = undefined) {
  const t0 = Date.now();
  for (;;) {
    const v = await page.evaluate(fn, arg).catch(() => null);
    if (v) return v;
    if (Date.now() - t0 > ms) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}
const report = (page) => page.evaluate(() => (window.meadowReport ? window.meadowReport() : null));

// One finger: down at (x, y), moved in steps to (x + dx, y + dy) over `ms`, then up.
async function touchDrag(cdp, x, y, dx, dy, ms) {
  const steps = Math.max(1, Math.round(ms / 33));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
  for (let i = 1; i <= steps; ++i) {
    await sleep(ms / steps);
    await cdp.send('Input.dispatchTouchEvent', {
      type: 'touchMove', touchPoints: [{ x: x + (dx * i) / steps, y: y + (dy * i) / steps, id: 1 }] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}
const tap = (cdp, x, y) => touchDrag(cdp, x, y, 0, 0, 150);

async function main() {
  if (!existsSync(join(site, 'meadow.wasm'))) {
    console.log('web tests: out/web/ has no build; run scripts/web first');
    console.log('0 passed, 1 failed');
    process.exit(1);
  }
  const chromium = findChromium();
  if (!chromium) {
    console.log('web tests: no chromium found on PATH (apt-get install chromium, or set MEADOW_CHROMIUM)');
    console.log('0 passed, 1 failed');
    process.exit(1);
  }
  mkdirSync(outDir, { recursive: true });
  const server = await serve();
  const profile = mkdtempSync(join(tmpdir(), 'meadow-web-'));
  const args = ['--headless=new', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
                // As on a phone: sound may only start with the player's first touch.
                '--autoplay-policy=user-gesture-required',
                `--window-size=${W},${H}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, args, userDataDir: profile, headless: true });
  const errors = [];
  try {
    const page = await browser.newPage();
    await page.emulate({ viewport: { width: W, height: H, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
                         userAgent: 'Mozilla/5.0 (Linux; Android 14) Meadow-test Mobile' });
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(String(e)));
    const cdp = await page.createCDPSession();
    const url = `http://127.0.0.1:${port}/index.html`;
    const t0 = Date.now();
    await page.goto(url, { waitUntil: 'load' });

    let first = null;
    await check('the page loads and the game reports', async () => {
      first = await waitFor(page, () => window.meadowReport && window.meadowReport(), 'the first report', 60000);
      console.log(`      first report after ${((Date.now() - t0) / 1000).toFixed(1)} s`);
      expect(first.scene === 'meadow', `scene is ${first.scene}`);
    });
    await check('the canvas fills the screen at the device pixel ratio', async () => {
      const c = await page.evaluate(() => ({ w: canvas.width, h: canvas.height, cw: canvas.clientWidth, ch: canvas.clientHeight }));
      expect(c.cw === W && c.ch === H, `canvas is ${c.cw}x${c.ch} CSS px`);
      expect(c.w === W * 2 && c.h === H * 2, `drawing buffer is ${c.w}x${c.h}`);
    });
    const audioState = () => page.evaluate(() => {
      const ctx = window.Module && Module.SDL2 && Module.SDL2.audioContext;
      return ctx ? { state: ctx.state, time: ctx.currentTime } : null;
    });
    let audioBefore = null;
    await check('a tap leaves the title', async () => {
      await waitFor(page, () => window.meadowReport()?.gameState === 'title', 'the title', 20000);
      // A browser that lets sound start untouched (headless ones may) gets it held, as a
      // phone's is, so the first touch is seen to start it.
      audioBefore = await page.evaluate(async () => {
        const ctx = window.Module && Module.SDL2 && Module.SDL2.audioContext;
        if (!ctx) return null;
        const was = ctx.state;
        if (was === 'running') await ctx.suspend();
        return { was, state: ctx.state };
      });
      await tap(cdp, W / 2, H * 0.6);
      await waitFor(page, () => window.meadowReport()?.gameState === 'playing', 'play after a tap', 10000);
    });
    await check('a drag walks the shepherd', async () => {
      const before = (await report(page)).shepherdAt;
      await touchDrag(cdp, W / 2, H * 0.7, 0, -80, 1500);
      const after = (await report(page)).shepherdAt;
      const moved = Math.hypot(after[0] - before[0], after[1] - before[1]);
      expect(moved > 1, `the shepherd moved ${moved.toFixed(2)} m`);
    });
    await check('sound starts with the first touch and plays', async () => {
      expect(audioBefore, 'the game opened no audio device');
      expect(audioBefore.state === 'suspended', `the sound was ${audioBefore.state} before the first touch`);
      if (audioBefore.was !== 'suspended') console.log(`      the browser had started the sound untouched (${audioBefore.was})`);
      const a = await waitFor(page, async () => {
        const ctx = Module.SDL2.audioContext;
        return ctx.state === 'running' ? { state: ctx.state, time: ctx.currentTime } : null;
      }, 'the sound to run after the first touch', 5000);
      await sleep(600);
      const b = await audioState();
      expect(b.time - a.time > 0.2, `the sound's clock moved ${(b.time - a.time).toFixed(2)} s in 0.6 s`);
      const played = (await report(page)).soundsPlayed || {};
      const total = Object.values(played).reduce((n, v) => n + v, 0);
      expect(total > 0, `no sound played: ${JSON.stringify(played)}`);
    });
    await check('a screenshot shows the meadow', async () => {
      await sleep(500);
      const png = join(outDir, 'meadow-web.png');
      await page.screenshot({ path: png });
      // Green share of the picture as the page shows it, decoded by the browser itself (a
      // WebGL canvas keeps nothing to read back once it has been shown).
      const shot = await page.screenshot({ encoding: 'base64' });
      const green = await page.evaluate(async (data) => {
        const img = new Image();
        img.src = 'data:image/png;base64,' + data;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = 90; c.height = 180;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0, c.width, c.height);
        const d = g.getImageData(0, 0, c.width, c.height).data;
        let n = 0;
        for (let i = 0; i < d.length; i += 4) if (d[i + 1] > d[i] + 10 && d[i + 1] > d[i + 2] + 10) ++n;
        return n / (c.width * c.height);
      }, shot);
      console.log(`      ${png}: ${(green * 100).toFixed(0)}% green`);
      expect(green > 0.25, `only ${(green * 100).toFixed(0)}% of the picture is green`);
    });
    // The game's commits as the page is told of them: key, value (null: deleted) and when,
    // from the values saved at the start.
    const followCommits = () => page.evaluate(() => {
      window.testCommits = [];
      window.testSavedAtStart = window.meadowSavedValues();
      const told = Module.meadowSaveChanged;
      Module.meadowSaveChanged = (key, value) => {
        window.testCommits.push({ key, value, at: performance.now() });
        told(key, value);
      };
      // What the page held as it went: taken in its last moment, after the page's own write,
      // so no commit comes between it and the reload.
      window.addEventListener('pagehide', () => sessionStorage.setItem('testBefore', JSON.stringify({
        at: performance.now(), saved: window.meadowSavedValues(), start: window.testSavedAtStart,
        commits: window.testCommits })));
    });
    // Reloads to `to`; gives the values saved before and after, and the commits before it.
    const reloadTo = async (to) => {
      await page.evaluate(() => sessionStorage.removeItem('testBefore'));
      await page.goto(to, { waitUntil: 'load' });
      const after = await waitFor(page, () => window.meadowSavedValues && window.meadowSavedValues(),
                                  'the saved values after the reload', 60000);
      const before = await page.evaluate(() => JSON.parse(sessionStorage.getItem('testBefore')));
      expect(before, 'the page left no record of what it held');
      return { ...before, after };
    };
    // Every value committed more than a second before the reload is back; one committed
    // since may be back or may be the one before it. True when the newest are back too.
    const expectKept = (r) => {
      let newestKept = true;
      for (const key of new Set([...Object.keys(r.saved), ...Object.keys(r.after)])) {
        const value = (o) => (key in o ? o[key] : null);
        const mine = r.commits.filter((c) => c.key === key);
        const old = mine.filter((c) => r.at - c.at > 1000);
        const recent = mine.filter((c) => r.at - c.at <= 1000);
        const got = value(r.after);
        if (recent.length === 0) {
          expect(got === value(r.saved), `${key} was ${value(r.saved)} (committed over a second before) and is ${got} after the reload`);
          continue;
        }
        const allowed = recent.map((c) => c.value);
        allowed.push(old.length > 0 ? old[old.length - 1].value : value(r.start));
        expect(allowed.includes(got), `${key} is ${got} after the reload, none of ${JSON.stringify(allowed)}`);
        if (got !== recent[recent.length - 1].value) newestKept = false;
      }
      return newestKept;
    };
    const started = async (to) => {
      await page.goto(to, { waitUntil: 'load' });
      await waitFor(page, () => window.meadowSavedValues && window.meadowSavedValues(), 'the game to start', 60000);
      await followCommits();
    };

    await check('a commit reported more than a second before a reload survives it', async () => {
      // Two switches, a second and more apart; the page is reloaded the moment the second
      // commit is reported. The first must be back; the second may be kept or not.
      await started(url);
      await waitFor(page, () => window.meadowReport()?.gameState === 'title', 'the title', 30000);
      await tap(cdp, W / 2, H * 0.6);
      await waitFor(page, () => window.meadowReport()?.gameState === 'playing', 'play after a tap', 30000);
      await sleep(500);
      await tap(cdp, 343, 101); // VIBRA
      await waitFor(page, () => window.testCommits.length >= 1, 'the vibration switch to be saved', 30000);
      await sleep(1200);
      await tap(cdp, 262, 101); // SOUND
      await waitFor(page, () => window.testCommits.length >= 2, 'the sound switch to be saved', 30000);
      const r = await reloadTo(url);
      const [first, second] = r.commits;
      expect(first.key !== second.key, `both taps saved ${first.key}`);
      expect(r.at - first.at > 1000, `the first commit was only ${(r.at - first.at).toFixed(0)} ms old`);
      const newestKept = expectKept(r);
      expect(r.after[first.key] === first.value, `${first.key} was saved as ${first.value} and is ${r.after[first.key]} after the reload`);
      console.log(`      the newest commit (${second.key}, ${((r.at - second.at) / 1000).toFixed(2)} s before the reload) ${newestKept ? 'was' : 'was not'} kept too`);
    });
    await check('a reload keeps the counters and levels', async () => {
      // The built-in player earns something worth keeping; the page is reloaded once its last
      // commit is more than a second old.
      await started(url + '?autoplay');
      const earned = await waitFor(page, () => {
        const r = window.meadowReport && window.meadowReport();
        return r && (r.wool > 0 || r.coins > 0) ? r : null;
      }, 'the built-in player to earn wool or coins', 300000);
      await waitFor(page, () => window.testCommits.length === 0 ||
        performance.now() - window.testCommits[window.testCommits.length - 1].at > 1100, 'a quiet second', 150000);
      const kept = await page.evaluate(() => ({ ...window.meadowReport(), at: performance.now() }));
      const r = await reloadTo(url);
      expectKept(r);
      const back = await waitFor(page, () => {
        const rep = window.meadowReport && window.meadowReport();
        return rep && rep.gameState === 'title' ? rep : null;
      }, 'the title after the reload', 60000);
      // The title is up before the load behind its fade has read the save.
      await sleep(1500);
      Object.assign(back, await report(page));
      // Unless a commit came between the report and the reload, all the report showed is back.
      if (!r.commits.some((c) => c.at > kept.at)) {
        for (const key of ['coins', 'wool', 'sheep', 'houseLevel', 'shavingLevel']) {
          expect(back[key] === kept[key], `${key} was ${kept[key]} and is ${back[key]} after the reload`);
        }
      }
      expect(kept.wool + kept.coins >= earned.wool + earned.coins, 'the counters went back before the reload');
    });
    await check(`the same autoplay seed gives the same report as the desktop build for ${SECONDS} s`, async () => {
      const native = join(root, 'build', 'app', 'meadow');
      expect(existsSync(native), `no desktop build at ${native} (scripts/build)`);
      const nativeDir = mkdtempSync(join(tmpdir(), 'meadow-native-'));
      try {
        execFileSync(native, ['--autoplay', '--null', '--seed', '1', '--seconds', String(SECONDS), '--reset-save', '--size', `${W * 2}x${H * 2}`,
                              '--save', join(nativeDir, 'save.db'), '--report', join(nativeDir, 'r.json')],
                     { stdio: 'ignore' });
        const want = JSON.parse(readFileSync(join(nativeDir, 'r.json'), 'utf8'));
        await page.goto(`${url}?autoplay&reset&seed=1&seconds=${SECONDS}`, { waitUntil: 'load' });
        const got = await waitFor(page, () => {
          const r = window.meadowReport && window.meadowReport();
          return r && r.finished ? r : null;
        }, `the ${SECONDS} s run to end`, Math.max(900000, SECONDS * 30000)); // frames of fixed length: slow on a loaded machine
        // Timings, the drawing and where things were written differ by nature.
        const skip = new Set(['wallSeconds', 'averageFrameMs', 'frameMs', 'startupMs', 'headless', 'rendering',
                              'save', 'screenshot', 'width', 'height', 'finished', 'drawCalls', 'triangles',
                              'quality', 'renderer', 'soundsPlayed', 'gameState']);
        const differs = Object.keys(want).filter((k) => !skip.has(k) &&
          JSON.stringify(want[k]) !== JSON.stringify(got[k]));
        expect(differs.length === 0, `differs in ${differs.map((k) => `${k} (${JSON.stringify(want[k])} vs ${JSON.stringify(got[k])})`).join(', ')}`);
      } finally {
        rmSync(nativeDir, { recursive: true, force: true });
      }
    });
    await check('no console errors', async () => {
      expect(errors.length === 0, `${errors.length} errors, the first: ${errors[0]}`);
    });
  } finally {
    await browser.close();
    server.close();
    rmSync(profile, { recursive: true, force: true });
  }
  const passed = results.filter((r) => r[1]).length;
  console.log(`${passed} passed, ${results.length - passed} failed`);
  process.exit(passed === results.length ? 0 : 1);
}

main().catch((e) => {
  console.log(`web tests: ${e && e.stack ? e.stack : e}`);
  console.log(`${results.filter((r) => r[1]).length} passed, ${results.filter((r) => !r[1]).length + 1} failed`);
  process.exit(1);
});
