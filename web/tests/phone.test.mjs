// The game on a phone as a player holds it: a 390 x 844 page at three
// device pixels per CSS pixel (1170 x 2532), touch, software WebGL. What
// phones do to a page (a lost GPU context, a turn to landscape) is done to
// it here too. Pictures go to build/web-artifacts/ to be looked at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import {
  serve, launch, openPage, firstFrame, state, artifactPath, decodePng, pixel, traceLines, until,
} from './support.mjs';

let server, browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

const phone = { width: 390, height: 844, scale: 3, phone: true };

/** openPage, also keeping the page's console errors and failed requests. */
async function open(options) {
  const page = await openPage(browser, options);
  page.consoleErrors = [];
  page.failedRequests = [];
  page.on('console', (m) => { if (m.type() === 'error') page.consoleErrors.push(m.text()); });
  page.on('response', (r) => { if (r.status() >= 400) page.failedRequests.push(`${r.status()} ${r.url()}`); });
  return page;
}
function assertClean(page) {
  assert.deepEqual(page.errors, [], 'uncaught errors');
  assert.deepEqual(page.consoleErrors, [], 'console errors');
  assert.deepEqual(page.failedRequests, [], 'failed requests');
}
/** The share of a screenshot's sampled pixels that are not (nearly) black. */
async function litShare(page) {
  const picture = decodePng(await page.screenshot());
  let lit = 0, all = 0;
  for (let y = 0; y < picture.height; y += 16) {
    for (let x = 0; x < picture.width; x += 16) {
      const [r, g, b] = pixel(picture, x, y);
      ++all;
      if (r + g + b > 60) ++lit;
    }
  }
  return lit / all;
}
const results = (page) => page.lines.filter((l) => /^level \d+ /.test(l));
const scaleChanges = (page) => traceLines(page)
  .filter((l) => l.type === 'log' && /^render: the scene is drawn at/.test(l.text));

/** Median interval of requestAnimationFrame over `ms` milliseconds, in ms. */
function medianFrameMs(page, ms) {
  return page.evaluate((ms) => new Promise((resolve) => {
    const times = [];
    const end = performance.now() + ms;
    const step = (t) => {
      times.push(t);
      if (t < end) requestAnimationFrame(step);
      else {
        const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
        resolve(gaps[Math.floor(gaps.length / 2)]);
      }
    };
    requestAnimationFrame(step);
  }), ms);
}

test('on a DPR 3 phone the scene scales to the frame budget while the bot wins three stages', async () => {
  const page = await open(phone);
  await page.goto(server.url + '?bot&trace');
  await firstFrame(page, 60000);
  await new Promise((r) => setTimeout(r, 5000));
  const frameMs = await medianFrameMs(page, 5000);
  const s = await state(page);
  assert.deepEqual([s.width, s.height], [1170, 2532], 'the canvas stays at device pixels');
  assert.ok(s.sceneScale >= 1 / 3 - 1e-6 && s.sceneScale <= 1, `scene scale ${s.sceneScale}`);
  assert.equal(s.sceneWidth, Math.round(1170 * s.sceneScale));
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return [c.width, c.height];
  });
  assert.deepEqual(canvas, [1170, 2532]);
  console.log(`DPR 3 phone, bot playing: median frame ${frameMs.toFixed(1)} ms ` +
              `(${(1000 / frameMs).toFixed(1)} fps) with the scene at ${s.sceneWidth} x ` +
              `${s.sceneHeight} (scale ${s.sceneScale.toFixed(2)})`);
  for (const l of scaleChanges(page)) console.log(`  frame ${l.frame}: ${l.text}`);

  // At a phone's frame rate three stages take a few minutes of real time.
  await until('three stages played', () => results(page).length >= 3, { timeout: 300000, every: 500 })
    .catch((e) => {
      const swipes = traceLines(page).filter((l) => l.type === 'dispatch' && /^EGlobal\.Swipe/.test(l.key));
      throw new Error(`${e.message}; results so far: ${JSON.stringify(results(page))}, ` +
                      `${swipes.length} swipes, game time ${traceLines(page).at(-1)?.time}`);
    });
  const three = results(page).slice(0, 3);
  console.log(three.join('\n'));
  assert.ok(three.every((l) => / won /.test(l)), `results:\n${three.join('\n')}`);
  assertClean(page);
  await page.context().close();
});

test('the scaled scene beside the full one: the HUD is drawn sharp in both', async () => {
  const page = await open(phone);
  await page.goto(server.url + '?level=Level_2F');
  await firstFrame(page, 60000);
  const shots = {};
  for (const scale of [1, 1 / 3]) {
    await page.evaluate((scale) => window.Module.lashlinePinSceneScale(scale), scale);
    const at = (await state(page)).frame;
    await until('two frames at the new scale', async () => (await state(page)).frame >= at + 2);
    const s = await state(page);
    assert.equal(s.sceneWidth, Math.round(1170 * scale));
    const shot = await page.screenshot();
    writeFileSync(artifactPath(`phone-scene-scale-${scale === 1 ? 'full' : 'third'}.png`), shot);
    shots[scale] = decodePng(shot);
  }
  const full = shots[1], third = shots[1 / 3];
  assert.deepEqual([third.width, third.height], [1170, 2532]);
  // The level number's card at the top: its text is drawn at device pixels
  // either way, so the rows through it match closely; the scene below is
  // softer at a third (neighbouring pixels differ less).
  const rowsDiffer = (y0, y1) => {
    let differ = 0, all = 0;
    for (let y = y0; y < y1; y += 2) {
      for (let x = 0; x < full.width; x += 2) {
        const a = pixel(full, x, y), b = pixel(third, x, y);
        ++all;
        if (Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]) > 24) ++differ;
      }
    }
    return differ / all;
  };
  const sharpness = (picture, y0, y1) => {
    let sum = 0, n = 0;
    for (let y = y0; y < y1; ++y) {
      for (let x = 1; x < picture.width; ++x) {
        const a = pixel(picture, x - 1, y), b = pixel(picture, x, y);
        sum += Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]);
        ++n;
      }
    }
    return sum / n;
  };
  const hud = [80, 330];      // the level number and progress bar, device pixels from the top
  const course = [1400, 2000];
  const hudFull = sharpness(full, ...hud), hudThird = sharpness(third, ...hud);
  console.log(`edge strength, HUD rows: ${hudFull.toFixed(2)} full, ${hudThird.toFixed(2)} at a third; ` +
              `course rows: ${sharpness(full, ...course).toFixed(2)} full, ` +
              `${sharpness(third, ...course).toFixed(2)} at a third; HUD rows differing ${rowsDiffer(...hud)}`);
  assert.ok(hudThird > hudFull * 0.8, 'the HUD keeps its edges when the scene is scaled');
  assert.ok(sharpness(third, ...course) < sharpness(full, ...course), 'the scaled course is softer');
  assertClean(page);
  await page.context().close();
});

test('a lost WebGL context pauses the game; restored, the game is drawn again', async () => {
  const page = await open({ ...phone, scale: 1 });
  await page.goto(server.url + '?trace');
  await firstFrame(page);
  await until('a few frames', async () => (await state(page)).frame >= 10);
  assert.ok(await litShare(page) > 0.9, 'the game is on the screen');
  await page.evaluate(() => {
    window.lashlineLoseContext = document.getElementById('canvas').getContext('webgl2')
      .getExtension('WEBGL_lose_context');
    window.lashlineLoseContext.loseContext();
  });
  await until('the game to pause', async () => (await state(page)).contextLost);
  const frozen = (await state(page)).frame;
  await new Promise((r) => setTimeout(r, 1000));
  assert.equal((await state(page)).frame, frozen, 'no frames while the context is lost');
  await page.evaluate(() => window.lashlineLoseContext.restoreContext());
  await until('frames again', async () => {
    const s = await state(page);
    return !s.contextLost && s.frame >= frozen + 10;
  });
  const lit = await litShare(page);
  writeFileSync(artifactPath('phone-after-context-restored.png'), await page.screenshot());
  assert.ok(lit > 0.9, `the game is drawn again (${lit} of the screen lit)`);
  const said = traceLines(page).filter((l) => l.type === 'log' && /^web: the WebGL context/.test(l.text));
  assert.equal(said.length, 2, 'lost and back, each once in the trace');
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('status')).display), 'none');
  assertClean(page);
  await page.context().close();
});

test('a WebGL context that does not come back is said so on the page', async () => {
  const page = await open({ ...phone, scale: 1 });
  await page.goto(server.url);
  await firstFrame(page);
  await page.evaluate(() => document.getElementById('canvas').getContext('webgl2')
    .getExtension('WEBGL_lose_context').loseContext());
  await until('the message', () => page.evaluate(() =>
    document.getElementById('message').textContent.includes('graphics of this page were lost')), { timeout: 20000 });
  await page.context().close();
});

test('a phone turned sideways asks to be turned back; a desktop window does not', async () => {
  const turned = await open({ width: 844, height: 390, scale: 1, phone: true });
  await turned.goto(server.url);
  await firstFrame(turned);
  const notice = (page) => page.evaluate(() => {
    const turn = document.getElementById('turn');
    return getComputedStyle(turn).display !== 'none' && turn.textContent.trim();
  });
  assert.match(await notice(turned), /Turn your phone upright/);
  writeFileSync(artifactPath('phone-landscape.png'), await turned.screenshot());
  await turned.setViewportSize({ width: 390, height: 844 });
  await until('the notice to go', async () => !(await notice(turned)));
  assertClean(turned);
  await turned.context().close();

  const desktop = await open({ width: 1280, height: 720 });
  await desktop.goto(server.url);
  await firstFrame(desktop);
  assert.equal(await notice(desktop), false);
  await desktop.context().close();
});
