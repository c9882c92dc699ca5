// The web build in headless Chromium: what a player on a phone or a desktop
// browser meets. The page is served by tools/serve_web.py on 127.0.0.1.
// Pictures are saved in build/web-artifacts/ to be looked at.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import http from 'node:http';
import {
  serve, launch, openPage, firstFrame, state, artifactPath, decodePng, pixel, traceLines, until,
  Finger,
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

const phone = { width: 360, height: 640, scale: 3, phone: true };  // 1080 x 1920 device pixels
const dispatched = (page, key) => traceLines(page).filter((l) => l.type === 'dispatch' && l.key === key);
const loadedLevels = (page) => traceLines(page)
  .filter((l) => l.type === 'dispatch' && l.key === 'EGlobal.PrefabLoad' &&
                 /^Prefabs\/Levels\//.test(l.payload?.path ?? ''))
  .map((l) => l.payload.path.replace('Prefabs/Levels/', ''));

/**
 * The pixels in a box (fractions of the picture, from the top left) that
 * pass `testPixel`: their share of the box and their centre (fractions).
 */
function find(picture, [x0, y0, x1, y1], testPixel) {
  let hits = 0, all = 0, sumX = 0, sumY = 0;
  for (let y = Math.floor(y0 * picture.height); y < y1 * picture.height; y += 4) {
    for (let x = Math.floor(x0 * picture.width); x < x1 * picture.width; x += 4) {
      ++all;
      if (!testPixel(pixel(picture, x, y))) continue;
      ++hits;
      sumX += x / picture.width;
      sumY += y / picture.height;
    }
  }
  return { share: hits / all, x: hits ? sumX / hits : NaN, y: hits ? sumY / hits : NaN };
}
const isSky = ([r, g, b]) => r > 120 && b > 200 && b > r + 20;
const isTrack = ([r, g, b]) => r < 110 && b > 120 && b > r + 40;
const isFigure = ([r, g, b]) => r < 50 && g < 50 && b < 50;

test('the first frame on a phone shows the course, drawn in device pixels', async () => {
  const page = await openPage(browser, phone);
  await page.goto(server.url + '?trace');
  await firstFrame(page);
  const s = await state(page);
  assert.deepEqual([s.width, s.height, s.dpi], [1080, 1920, 480]);
  await until('a few frames', async () => (await state(page)).frame >= 5);
  const shot = await page.screenshot();
  writeFileSync(artifactPath('phone-1080x1920.png'), shot);
  const picture = decodePng(shot);
  assert.deepEqual([picture.width, picture.height], [1080, 1920]);
  // What any start shot of the course shows, wherever the camera is put:
  // light sky filling the top, the track (a deeper blue) taking much of the
  // lower half, the stick figure between them near the middle. The HUD and
  // the hint card cover parts of the top and the bottom.
  const whole = [0, 0, 1, 1];
  const sky = find(picture, [0, 0, 1, 1 / 3], isSky);
  const track = find(picture, [0, 0.5, 1, 0.8], isTrack);
  const figure = find(picture, [0.1, 0.25, 0.9, 0.85], isFigure);
  assert.ok(sky.share > 0.5, `sky in ${sky.share} of the top`);
  assert.ok(track.share > 0.3, `track in ${track.share} of the lower half`);
  assert.ok(figure.share > 0.02, `the character in ${figure.share} of the middle`);
  assert.ok(figure.x > 0.25 && figure.x < 0.75, `the character at x ${figure.x}`);
  const skyY = find(picture, whole, isSky).y;
  assert.ok(skyY < find(picture, whole, isFigure).y && skyY < find(picture, whole, isTrack).y,
            'the sky above the character and the track');
  assert.deepEqual(loadedLevels(page), ['Level_1F']);
  assert.deepEqual(page.errors, []);
  // The page's font is the cut the build baked its atlas from.
  assert.deepEqual(page.lines.filter((l) => l.includes('atlas')), [], 'the built-in atlas taken');
  console.log(`first frame ${(await page.evaluate(() => window.lashlineFirstFrameMs)).toFixed(0)} ms ` +
              'after navigation (phone)');
  await page.context().close();
});

test('a wide desktop window frames the portrait game in the middle', async () => {
  const page = await openPage(browser, { width: 1920, height: 1080 });
  await page.goto(server.url);
  await firstFrame(page);
  await until('a few frames', async () => (await state(page)).frame >= 5);
  const box = await page.evaluate(() => document.getElementById('canvas').getBoundingClientRect().toJSON());
  assert.ok(Math.abs(box.width - 1080 * 9 / 16) < 2, `canvas ${box.width} wide`);
  assert.ok(Math.abs(box.left - (1920 - box.width) / 2) < 2, `canvas at ${box.left}`);
  const s = await state(page);
  assert.deepEqual([s.width, s.height, s.dpi], [Math.round(box.width), 1080, 160]);
  writeFileSync(artifactPath('desktop-1920x1080.png'), await page.screenshot());
  await page.context().close();
});

test('a resize or turn of the phone reaches the game as a new screen', async () => {
  const page = await openPage(browser, phone);
  await page.goto(server.url);
  await firstFrame(page);
  await page.setViewportSize({ width: 640, height: 360 });  // turned to landscape
  const s = await until('the new size', async () => {
    const now = await state(page);
    return now.height === 1080 && now;
  });
  assert.equal(s.width, Math.round(360 * 9 / 16 * 3));
  await page.context().close();
});

describe('playing Level_1F with real touches', () => {
  let page;
  before(async () => {
    // A phone-shaped page at one device pixel per CSS pixel: software WebGL
    // draws it fast enough to play at a normal frame rate.
    page = await openPage(browser, { ...phone, scale: 1 });
    await page.goto(server.url + '?trace');
    await firstFrame(page);
  });
  after(async () => page.context().close());

  test('swipes through the tutorial to the win pop-up; its button loads the next level', async () => {
    const finger = new Finger(page);
    const hints = { UISwipeUpTutorialShow: 'up', UISwipeDownTutorialShow: 'down',
                    UISwipeLeftTutorialShow: 'left', UISwipeRightTutorialShow: 'right' };
    let seen = 0;
    const swiped = [];
    let freePlayFrom = null;  // game time the tutorial handed the swipes back
    await finger.swipe('up');  // starts the run
    swiped.push('up');
    await until('the win pop-up', async () => {
      const lines = traceLines(page);
      for (; seen < lines.length; ++seen) {
        const line = lines[seen];
        if (line.type !== 'dispatch') continue;
        const hint = hints[line.key.replace('EGlobal.', '')];
        if (hint) {
          await finger.swipe(hint);
          swiped.push(hint);
        }
        if (line.key === 'EInput.PlayerInputEnable') freePlayFrom = line.time;
        if (line.key === 'EGlobal.UILosePopUpShow') throw new Error(`lost after ${swiped}`);
        if (line.key === 'EGlobal.UIWinPopUpShow') return true;
      }
      // After the tutorial the last anchor comes without a hint: a player
      // whips at it when it is near. A throw from 0.45 s to 1.28 s of game
      // time after the hand-back reaches it; the finger starts at 0.55 s,
      // so that on a slow page, where the swipe is seen two or three frames
      // of a tenth of a second later, it still lands inside.
      if (freePlayFrom !== null && (await state(page)).time > freePlayFrom + 0.55) {
        freePlayFrom = null;
        await finger.swipe('up');
        swiped.push('up');
      }
      return false;
    }, { timeout: 240000, every: 20 });
    assert.deepEqual(swiped, ['up', 'up', 'up', 'up']);
    const button = await until('the pop-up button', async () =>
      (await state(page)).buttons.find((b) => b.label === 'NEXT'), { timeout: 20000 });
    await finger.tap(button.x, button.y);
    await until('Level_2F', () => loadedLevels(page).includes('Level_2F'), { timeout: 20000 });
    assert.deepEqual(loadedLevels(page), ['Level_1F', 'Level_2F']);
    assert.deepEqual(page.errors, []);
  });

  test('the level reached survives a reload of the page', async () => {
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('lashline.settings')));
    assert.equal(stored.level, 1);
    page.lines.length = 0;
    await page.reload();
    await firstFrame(page);
    await until('a level load', () => loadedLevels(page).length > 0);
    assert.deepEqual(loadedLevels(page), ['Level_2F']);
  });
});

// The game's error paths throw and catch inside the WebAssembly: a broken
// stored item must come back as its message, with the page playing on.
test('a broken stored progress item is set aside with a message, and play starts afresh', async () => {
  const page = await openPage(browser, phone);
  await page.goto(server.url);
  await firstFrame(page);
  const broken = '{"level": 1e999}';
  await page.evaluate((text) => localStorage.setItem('lashline.settings', text), broken);
  page.lines.length = 0;
  await page.goto(server.url + '?trace');
  await firstFrame(page);
  await until('a level load', () => loadedLevels(page).length > 0);
  assert.deepEqual(loadedLevels(page), ['Level_1F']);
  const kept = await page.evaluate(() => Object.keys(localStorage)
    .filter((name) => name.startsWith('lashline.settings.corrupt-'))
    .map((name) => localStorage.getItem(name)));
  assert.deepEqual(kept, [broken]);
  assert.ok(page.lines.some((l) => l.includes('lashline.settings') && l.includes('not valid JSON')),
            page.lines.join('\n'));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a page hidden for 5 s resumes where it was', async () => {
  const page = await openPage(browser, phone);
  await page.goto(server.url);
  await firstFrame(page);
  await new Finger(page).swipe('up');
  await until('running for a second', async () => (await state(page)).unscaledTime > 1);
  // Headless Chromium has no other tab to switch to: the page is told it is
  // hidden as a browser tells it, and its animation frames go on, so the game
  // must stop by itself.
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true,
                                                         get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  const hidden = await state(page);
  assert.equal(hidden.hidden, true);
  await new Promise((r) => setTimeout(r, 5000));
  const later = await state(page);
  assert.deepEqual([later.frame, later.time], [hidden.frame, hidden.time], 'no frames while hidden');
  await setHidden(false);
  const back = await until('frames again', async () => {
    const now = await state(page);
    return now.frame >= hidden.frame + 3 && now;
  });
  // A few frames' worth, not the five seconds away (a frame of software
  // WebGL on a small machine can take a third of a second).
  assert.ok(back.unscaledTime - hidden.unscaledTime < 2,
            `real time went on by ${back.unscaledTime - hidden.unscaledTime} s`);
  assert.ok(back.time - hidden.time < 2, `game time went on by ${back.time - hidden.time} s`);
  await page.context().close();
});

test('query options pick the level; a browser without WebGL 2 gets a plain message', async () => {
  const page = await openPage(browser, phone);
  await page.goto(server.url + '?trace&level=Level_3F');
  await firstFrame(page);
  assert.deepEqual(loadedLevels(page), ['Level_3F']);
  await page.context().close();

  // A browser that knows no WebGL 2 at all, and one that has it but gives
  // no context (a GPU it will not use): the page says so, the second once
  // the game has asked.
  const withoutWebGl2 = [
    () => { delete window.WebGL2RenderingContext; },
    () => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
      };
    },
  ];
  for (const lacking of withoutWebGl2) {
    const old = await openPage(browser, phone);
    await old.addInitScript(lacking);
    await old.goto(server.url);
    await until('the message', () => old.evaluate(() =>
      document.getElementById('message').textContent.includes('needs WebGL 2')));
    assert.deepEqual(old.errors, []);
    await old.context().close();
  }
});

test('the server sends the page compressed, revalidates it, and serves nothing else', async () => {
  const get = (path, headers = {}) => new Promise((resolve, reject) => {
    http.get(new URL(path, server.url), { headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers,
                                    body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
  const wasm = await get('/lashline.wasm', { 'Accept-Encoding': 'gzip, deflate' });
  assert.equal(wasm.status, 200);
  assert.equal(wasm.headers['content-encoding'], 'gzip');
  assert.equal(wasm.headers['content-type'], 'application/wasm');
  assert.ok(wasm.body.length < 1_000_000);
  const again = await get('/lashline.wasm', { 'Accept-Encoding': 'gzip', 'If-None-Match': wasm.headers.etag });
  assert.equal(again.status, 304);
  const plain = await get('/index.html');  // a client that takes no gzip gets the file itself
  assert.equal(plain.headers['content-encoding'], undefined);
  assert.match(plain.body.toString(), /<canvas id="canvas"/);
  for (const path of ['/../CMakeLists.txt', '/lashline.wasm.gz', '/%2e%2e/README.md', '/tools/serve_web.py']) {
    assert.equal((await get(path)).status, 404, path);
  }
});
