// The web build's simulated frames per second beside the native figure, in
// one run: the native `lashline --headless --bot --levels N --bench` and the
// page's ?bench=N in headless Chromium, each run R times in turn (the page
// both as a first visit and as a returning visit, see webRun); prints every
// figure, the best and the median of each and their ratios.
//   node web/bench.mjs [N [R]]     (N stages, 5 by default; R rounds, 5)
// Then the time from navigation to the first frame drawn, on a phone-sized
// page (1080 x 1920 device pixels), over R fresh loads from localhost.
// Needs build/native (cmake --preset native) and build/web (cmake --preset web).
// The machine should be otherwise idle: a busy machine moves single runs
// by half, which is why the best of several rounds is the figure to quote.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { repo, serve, launch, openPage } from './tests/support.mjs';

const stages = Number(process.argv[2] || 5);
const rounds = Number(process.argv[3] || 5);
const fps = (text) => Number((/(\d+) simulated frames per second/.exec(text) || [])[1]);
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

// Fresh settings on both sides (the page's benchmark keeps its own in
// memory), so both play the same frames, tutorials included.
function nativeRun() {
  const scratch = mkdtempSync(path.join(tmpdir(), 'lashline-bench-'));
  try {
    const out = execFileSync(path.join(repo, 'build', 'native', 'src', 'lashline'),
                             ['--headless', '--bot', '--levels', String(stages), '--bench',
                              '--settings', path.join(scratch, 'settings.json')],
                             { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    return out.split('\n').find((l) => l.startsWith('bench:'));
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

// Each round is a fresh load of the page. With `returning` the rounds share
// one browser context, as a player who comes back shares the browser's
// cache: from the second round on the browser may start from the
// WebAssembly it compiled (and optimised) before.
async function webRun(browser, url, shared) {
  const page = shared ? await shared.newPage() : await openPage(browser, { width: 540, height: 960 });
  page.lines = page.lines || [];
  try {
    await page.goto(`${url}?bench=${stages}`);
    await page.waitForFunction(() => window.lashlineOutput.some((l) => l.startsWith('bench:')),
                               null, { timeout: 300000 });
    return await page.evaluate(() => window.lashlineOutput.find((l) => l.startsWith('bench:')));
  } finally {
    if (shared) await page.close(); else await page.context().close();
  }
}

const server = await serve();
const browser = await launch();
try {
  const native = [], web = [], returning = [];
  const shared = await browser.newContext({ viewport: { width: 540, height: 960 } });
  for (let i = 0; i < rounds; ++i) {
    const n = nativeRun();
    const w = await webRun(browser, server.url);
    const r = await webRun(browser, server.url, shared);
    console.log(`round ${i + 1}: native          ${n.slice(7)}`);
    console.log(`round ${i + 1}: web, first visit ${w.slice(7)}`);
    console.log(`round ${i + 1}: web, returning   ${r.slice(7)}`);
    native.push(fps(n));
    web.push(fps(w));
    if (i > 0) returning.push(fps(r));
  }
  await shared.close();
  const best = (l) => Math.max(...l);
  const ratio = (a, b) => (a / b).toFixed(2);
  console.log(`native: best ${best(native)}, median ${median(native)} simulated frames per second`);
  console.log(`web, first visit: best ${best(web)}, median ${median(web)}; ` +
              `web / native: best ${ratio(best(web), best(native))}, ` +
              `median ${ratio(median(web), median(native))}`);
  if (returning.length) {
    console.log(`web, returning (rounds 2..${rounds}): best ${best(returning)}, ` +
                `median ${median(returning)}; web / native: best ` +
                `${ratio(best(returning), best(native))}, ` +
                `median ${ratio(median(returning), median(native))}`);
  }
  const first = [];
  for (let i = 0; i < rounds; ++i) {
    const page = await openPage(browser, { width: 360, height: 640, scale: 3, phone: true });
    await page.goto(server.url);
    await page.waitForFunction(() => window.lashlineFirstFrameMs !== undefined, null,
                               { timeout: 60000 });
    first.push(await page.evaluate(() => window.lashlineFirstFrameMs));
    await page.context().close();
  }
  console.log(`first frame after navigation: ${first.map((t) => t.toFixed(0)).join(', ')} ms; ` +
              `median ${median(first).toFixed(0)} ms`);
} finally {
  await browser.close();
  server.stop();
}
