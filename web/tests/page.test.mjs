// The page as a host, a portal or a home screen holds it: its loading, its
// caching, its manifest and icon, inside a frame, the benchmark's limits.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { serve, launch, openPage, firstFrame, state, until } from './support.mjs';

let server, browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

const phone = { width: 390, height: 844, scale: 1, phone: true };

async function open(options = phone) {
  const page = await openPage(browser, options);
  page.consoleErrors = [];
  page.failedRequests = [];
  page.requested = [];
  page.on('console', (m) => { if (m.type() === 'error') page.consoleErrors.push(m.text()); });
  page.on('request', (r) => page.requested.push(r.url()));
  page.on('response', (r) => { if (r.status() >= 400) page.failedRequests.push(`${r.status()} ${r.url()}`); });
  return page;
}
function assertClean(page) {
  assert.deepEqual(page.errors, [], 'uncaught errors');
  assert.deepEqual(page.consoleErrors, [], 'console errors');
  assert.deepEqual(page.failedRequests, [], 'failed requests');
}
function get(path, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(new URL(path, server.url), { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

test('the first load shows its progress in bytes of the total; a second visit starts from the cache', async () => {
  const page = await open();
  // Every progress line the page shows, as it shows them.
  await page.addInitScript(() => {
    window.lashlineSeenProgress = [];
    new MutationObserver(() => {
      const text = document.getElementById('progress')?.textContent;
      if (text && window.lashlineSeenProgress.at(-1) !== text) window.lashlineSeenProgress.push(text);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await page.goto(server.url);
  await firstFrame(page);
  const seen = await page.evaluate(() => window.lashlineSeenProgress);
  const last = seen.map((t) => /^([\d,]+) of ([\d,]+) KB$/.exec(t)).filter(Boolean).at(-1);
  assert.ok(last, `progress shown as bytes of a total: ${JSON.stringify(seen)}`);
  assert.equal(last[1], last[2], 'it reached the whole');
  assert.ok(seen.length >= 2, `progress shown while loading: ${JSON.stringify(seen)}`);
  const total = await page.evaluate(() => window.lashlineLoadProgress.total);
  assert.ok(total > 1_000_000 && total < 5_000_000, `the total, ${total} bytes`);

  await page.reload();
  await firstFrame(page);
  const fromNetwork = await page.evaluate(() => performance.getEntriesByType('resource')
    .filter((e) => /lashline\.(js|wasm|data)/.test(e.name) && e.transferSize > 0).map((e) => e.name));
  assert.deepEqual(fromNetwork, [], 'the game files come from the cache without asking');
  assertClean(page);
  await page.context().close();
});

// The page compiles its WebAssembly while it downloads, which a browser
// does only for a file the host names application/wasm; from a host that
// names it otherwise it still starts, from the whole file; a file that
// does not come is said, and nothing runs.
test('the WebAssembly compiles as it arrives, starts from a host that misnames it, and a missing file is said', async () => {
  const cases = [
    { what: 'as served', streams: true },
    { what: 'misnamed', streams: false, serve: async (route) => {
      const response = await route.fetch();
      const headers = { ...response.headers(), 'content-type': 'application/octet-stream' };
      delete headers['content-encoding'];
      delete headers['content-length'];
      await route.fulfill({ status: 200, headers, body: await response.body() });
    } },
    { what: 'missing', fails: true, serve: (route) => route.fulfill({ status: 404, body: 'gone' }) },
  ];
  for (const { what, streams, fails, serve } of cases) {
    const page = await open();
    await page.addInitScript(() => {
      window.lashlineStreamedCompiles = 0;
      const compile = WebAssembly.compileStreaming;
      WebAssembly.compileStreaming = function (...args) {
        ++window.lashlineStreamedCompiles;
        return compile.apply(this, args);
      };
    });
    if (serve) await page.route(/lashline\.wasm/, serve);
    await page.goto(server.url);
    if (fails) {
      await until('the message', () => page.evaluate(() =>
        document.getElementById('message').textContent === 'Lashline could not be loaded (lashline.wasm).'));
      await new Promise((r) => setTimeout(r, 300));
      assert.equal(await page.evaluate(() => window.lashlineFirstFrameMs), undefined, what);
      assert.deepEqual(page.errors, [], `${what}: uncaught errors`);
    } else {
      await firstFrame(page);
      assert.equal(await page.evaluate(() => window.lashlineStreamedCompiles), streams ? 1 : 0, what);
      const progress = await page.evaluate(() => window.lashlineLoadProgress);
      assert.equal(progress.loaded, progress.total, `${what}: the progress reached the whole`);
      assert.deepEqual(page.errors, [], `${what}: uncaught errors`);
      assert.deepEqual(page.consoleErrors, [], `${what}: console errors`);
    }
    await page.context().close();
  }
});

// Making a WebGL context is a good share of the start; the shell makes the
// game's while the WebAssembly still comes in, with the attributes the game
// asks for (multisampling off on a dense touch screen only), and the game
// draws its first frame as soon as its scene is built, not at the next
// animation frame.
test('the WebGL context is made before the game runs, as the game asks for it; the first frame waits for no animation frame', async () => {
  const layouts = [
    { what: 'a dense phone', options: { width: 360, height: 640, scale: 3, phone: true }, antialias: false },
    { what: 'a desktop', options: { width: 800, height: 600 }, antialias: true },
  ];
  for (const { what, options, antialias } of layouts) {
    const page = await open(options);
    await page.addInitScript(() => {
      // When the module is instantiated nothing of the game has run yet.
      const asked = [];
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        asked.push(kind);
        return getContext.call(this, kind, ...rest);
      };
      const instantiate = WebAssembly.instantiate;
      WebAssembly.instantiate = function (...args) {
        window.lashlineContextBeforeGame = asked.includes('webgl2');
        return instantiate.apply(this, args);
      };
      let animationFrames = 0;
      const request = window.requestAnimationFrame;
      window.requestAnimationFrame = function (callback) {
        return request.call(window, (t) => { ++animationFrames; callback(t); });
      };
      let first;
      Object.defineProperty(window, 'lashlineFirstFrameMs', {
        configurable: true,
        get() { return first; },
        set(ms) { first = ms; window.lashlineAnimationFramesBeforeFirst = animationFrames; },
      });
    });
    await page.goto(server.url);
    await firstFrame(page);
    assert.equal(await page.evaluate(() => window.lashlineContextBeforeGame), true, `${what}: the context was there`);
    assert.equal(await page.evaluate(() => window.lashlineAnimationFramesBeforeFirst), 0, `${what}: first frame`);
    const made = await page.evaluate(() => document.getElementById('canvas').getContext('webgl2').getContextAttributes());
    assert.deepEqual({ alpha: made.alpha, depth: made.depth, stencil: made.stencil, antialias: made.antialias },
                     { alpha: false, depth: true, stencil: false, antialias }, what);
    await until(`${what}: frames`, async () => (await state(page)).frame >= 5);
    assertClean(page);
    await page.context().close();
  }

  // A shell that asks for other attributes than the game's is said on the
  // console, and the game still draws.
  const page = await open();
  await page.route(/127\.0\.0\.1:\d+\/(\?.*)?$/, async (route) => {
    const response = await route.fetch();
    const body = (await response.text()).replace('antialias: !densePhone', 'antialias: densePhone');
    const headers = { ...response.headers() };
    delete headers['content-encoding'];
    delete headers['content-length'];
    await route.fulfill({ status: 200, headers, body });
  });
  await page.goto(server.url);
  await firstFrame(page);
  assert.ok(page.consoleErrors.some((l) => /other antialias than the game asks for/.test(l)),
            `said: ${JSON.stringify(page.consoleErrors)}`);
  await until('frames drawn on it', async () => (await state(page)).frame >= 5);
  await page.context().close();
});

test('the server sends cache headers a real host would send', async () => {
  const index = await get('/');
  assert.equal(index.headers['cache-control'], 'no-cache');
  const stamp = /var build = '([0-9a-f]{16})'/.exec(index.body.toString())?.[1];
  assert.ok(stamp, 'index.html names its build');
  for (const name of ['lashline.js', 'lashline.wasm', 'lashline.data']) {
    const stamped = await get(`/${name}?v=${stamp}`, { 'Accept-Encoding': 'gzip' });
    assert.equal(stamped.status, 200, name);
    assert.equal(stamped.headers['cache-control'], 'public, max-age=31536000, immutable', name);
    assert.equal((await get(`/${name}`)).headers['cache-control'], 'no-cache', `${name} without a stamp`);
  }
  const icon = await get('/icon-192.png');
  assert.equal(icon.headers['content-type'], 'image/png');
  assert.equal(icon.headers['cache-control'], 'public, max-age=86400');
});

test('a web app manifest and an icon: full screen, portrait, its own name; no request fails', async () => {
  const page = await open();
  await page.goto(server.url);
  await firstFrame(page);
  const href = await page.evaluate(() => document.querySelector('link[rel=manifest]').href);
  const manifest = JSON.parse((await get(new URL(href).pathname)).body.toString());
  assert.equal(manifest.name, 'Lashline');
  assert.equal(manifest.display, 'fullscreen');
  assert.equal(manifest.orientation, 'portrait');
  const sizes = [];
  for (const icon of manifest.icons) {
    const res = await get('/' + icon.src);
    assert.equal(res.status, 200, icon.src);
    assert.equal(res.body.subarray(1, 4).toString(), 'PNG', icon.src);
    const [w, h] = [res.body.readUInt32BE(16), res.body.readUInt32BE(20)];
    assert.equal(`${w}x${h}`, icon.sizes, icon.src);
    sizes.push(icon.sizes);
  }
  assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), 'the sizes a home screen asks for');
  // The browser fetches the icon by itself; give it a moment.
  await until('the icon requested', () => page.requested.some((u) => /icon-192\.png/.test(u)), { timeout: 10000 });
  await until('a few frames', async () => (await state(page)).frame >= 10);
  assertClean(page);
  await page.context().close();
});

test('the game runs inside an iframe of another page', async () => {
  // The portal: a server of its own, another origin of this machine (a
  // page the test makes up in the browser counts as public, and Chromium
  // lets no public page frame a local one).
  const portal = http.createServer((req, res) => {
    res.setHeader('Content-Type', 'text/html; charset=utf-8');
    res.end(`<!doctype html><title>portal</title><body style="margin:0">
             <iframe src="${server.url}?trace" width="390" height="700" allow="autoplay"></iframe>`);
  });
  await new Promise((r) => portal.listen(0, '127.0.0.1', r));
  try {
    const page = await open({ width: 800, height: 900 });
    await page.goto(`http://127.0.0.1:${portal.address().port}/`);
    const frame = await until('the game frame', () => page.frames().find((f) => f.url().startsWith(server.url)));
    await frame.waitForFunction(() => window.lashlineFirstFrameMs !== undefined && window.Module?.lashlineState,
                                null, { timeout: 30000 });
    await until('frames', () => frame.evaluate(() => window.Module.lashlineState().frame >= 10));
    const s = await frame.evaluate(() => window.Module.lashlineState());
    assert.deepEqual([s.width, s.height], [390, 700], "the frame's width, the whole height");
    assertClean(page);
    await page.context().close();
  } finally {
    portal.close();
  }
});

test('?bench keeps the page answering and takes a stated number of stages at most', async () => {
  const page = await open();
  await page.goto(server.url + '?bench=3');
  // While the benchmark runs the page still answers quickly.
  await until('the benchmark started', () => page.evaluate(() => window.Module?.calledRun), { timeout: 30000 });
  const answers = [];
  for (let i = 0; i < 5; ++i) {
    const asked = Date.now();
    await page.evaluate(() => 1);
    answers.push(Date.now() - asked);
    await new Promise((r) => setTimeout(r, 200));
  }
  assert.ok(Math.max(...answers) < 2000, `the page answered in ${answers} ms`);
  await until('the bench line', () => page.evaluate(() =>
    (window.lashlineOutput || []).some((l) => l.startsWith('bench:'))), { timeout: 240000, every: 500 });
  const lines = await page.evaluate(() => window.lashlineOutput);
  assert.equal(lines.filter((l) => /^level \d+ /.test(l)).length, 3);
  assertClean(page);
  await page.context().close();

  for (const bad of ['1000000000', '0', 'x', '2.5']) {
    const refused = await open();
    await refused.goto(server.url + '?bench=' + bad);
    await until('the message', () => refused.evaluate(() =>
      /\?bench takes a number of stages from 1 to 100/.test(document.getElementById('message').textContent)));
    assert.equal(await refused.evaluate(() => typeof window.Module), 'undefined', `nothing runs for ${bad}`);
    await refused.context().close();
  }
});

test('the bot plays without the browser refusing a vibration before any gesture', async () => {
  const page = await open({ ...phone });
  const all = [];
  page.on('console', (m) => all.push(m.text()));
  await page.goto(server.url + '?bot&trace');
  await firstFrame(page);
  // The first stage's landings and its result play haptics.
  await until('haptics played', () => page.lines.filter((l) => l.includes('"type":"haptic"')).length >= 2,
              { timeout: 120000, every: 500 });
  assert.deepEqual(all.filter((l) => /vibrate/i.test(l)), []);
  assertClean(page);
  await page.context().close();
});
