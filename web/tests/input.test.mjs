// Touch and keys in the page when phones do what phones do: frames that
// come slowly, and more fingers on the glass than the browser passes on.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve, launch, openPage, firstFrame, state, traceLines, until, Finger } from './support.mjs';

let server, browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

const phone = { width: 360, height: 640, scale: 1, phone: true };
const swipes = (page) => traceLines(page)
  .filter((l) => l.type === 'dispatch' && /^EGlobal\.Swipe(Up|Down|Left|Right)$/.test(l.key))
  .map((l) => l.key.replace('EGlobal.Swipe', '').toLowerCase());
const lifts = (page) => traceLines(page)
  .filter((l) => l.type === 'dispatch' && l.key === 'EGlobal.TouchUp').length;

// Every animation frame of the page is made to take at least `ms`
// milliseconds of the main thread, as on a slow phone; the browser hands
// the page its key and touch events between those frames.
function slowFrames(ms) {
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((t) => {
    const until = performance.now() + ms;
    while (performance.now() < until) { /* a frame's worth of work */ }
    callback(t);
  });
}

test('arrow keys swipe in a page that draws at most 11 frames a second', async () => {
  const page = await openPage(browser, { width: 540, height: 960 });
  await page.addInitScript(slowFrames, 88);
  await page.goto(server.url + '?level=Level_3F&trace');
  await firstFrame(page);
  const start = await state(page);
  const keys = ['ArrowUp', 'ArrowLeft', 'ArrowRight'];
  for (const key of keys) {
    const before = swipes(page).length;
    await page.keyboard.press(key);
    await until(`the swipe of ${key}`, () => swipes(page).length > before, { timeout: 20000 });
    // A player's next key comes after the last swipe's finger has lifted.
    await until(`the lift of ${key}`, () => lifts(page) > before, { timeout: 20000 });
  }
  assert.deepEqual(swipes(page), ['up', 'left', 'right']);
  const end = await state(page);
  const fps = (end.frame - start.frame) / (end.unscaledTime - start.unscaledTime);
  console.log(`arrow keys: ${fps.toFixed(1)} frames a second`);
  assert.ok(fps < 14, `the page was meant to be slow, it drew ${fps.toFixed(1)} frames a second`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// The page's first frame, and the animation frame after it, are ticked as
// one nominal frame each (nothing came before them to time them). A key
// pressed right after the first frame, on a slow page, is still a swipe:
// the key's swipe is timed from the key's moment, not laid out for frames
// as short as those.
function slowFramesKeyAfterFirst(ms) {
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((t) => {
    const until = performance.now() + ms;
    while (performance.now() < until) { /* a frame's worth of work */ }
    callback(t);
  });
  let first;
  Object.defineProperty(window, 'lashlineFirstFrameMs', {
    configurable: true,
    get() { return first; },
    set(value) {
      first = value;
      // Once the game's frame has returned.
      setTimeout(() => {
        window.dispatchEvent(new KeyboardEvent('keydown', { code: 'ArrowUp', key: 'ArrowUp' }));
        window.dispatchEvent(new KeyboardEvent('keyup', { code: 'ArrowUp', key: 'ArrowUp' }));
      }, 0);
    },
  });
}

test('an arrow key pressed right after the first frame of a slow page swipes', async () => {
  const page = await openPage(browser, { width: 540, height: 960 });
  await page.addInitScript(slowFramesKeyAfterFirst, 88);
  await page.goto(server.url + '?level=Level_3F&trace');
  await firstFrame(page);
  await until('the swipe of the key', () => swipes(page).length > 0, { timeout: 20000 });
  await until('its lift', () => lifts(page) > 0, { timeout: 20000 });
  assert.deepEqual(swipes(page), ['up']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Touch events as the browser sends them, to the canvas: `touches` every
// finger on the screen, `changed` those the event is about. Built in the page,
// since Chromium's own input pipeline takes at most 16 fingers.
function sendTouches(page, type, touches, changed) {
  return page.evaluate(({ type, touches, changed }) => {
    const canvas = document.getElementById('canvas');
    const make = (p) => new Touch({ identifier: p.id, target: canvas, clientX: p.x, clientY: p.y });
    canvas.dispatchEvent(new TouchEvent(type, {
      touches: touches.map(make), targetTouches: touches.map(make),
      changedTouches: changed.map(make), bubbles: true, cancelable: true,
    }));
  }, { type, touches, changed });
}

test('after 33 fingers on the screen, the next swipe still swipes', async () => {
  const page = await openPage(browser, phone);
  await page.goto(server.url + '?level=Level_3F&trace');
  await firstFrame(page);
  // 33 fingers land one after another across the lower screen (more than
  // the 32 an event passes to the game), then lift in the order they
  // landed. The first has the highest identifier, so it is the one an
  // event with all 33 leaves out: its own lift never reaches the game.
  const points = [];
  for (let i = 0; i < 33; ++i) {
    const point = { x: 20 + (i % 11) * 30, y: 420 + Math.floor(i / 11) * 40, id: 100 - i };
    points.push(point);
    await sendTouches(page, 'touchstart', points, [point]);
  }
  while (points.length > 0) {
    const lifted = points.shift();
    await sendTouches(page, 'touchend', points, [lifted]);
  }
  await until('a few frames', async () => (await state(page)).frame > 10);
  assert.deepEqual(swipes(page), [], 'fingers that land and lift in place do not swipe');
  const finger = new Finger(page);
  const lifted = lifts(page);
  await finger.swipe('up');
  await until('the swipe up', () => swipes(page).length > 0, { timeout: 20000 });
  await until('its lift', () => lifts(page) > lifted, { timeout: 20000 });
  await page.keyboard.press('ArrowLeft');
  await until('the swipe left', () => swipes(page).length > 1, { timeout: 20000 });
  assert.deepEqual(swipes(page), ['up', 'left']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// A phone's browser hands the page touch moves once a frame and keeps the
// moves in between on the pointer events it sends first. A flick that
// rests, then covers 2.4 mm in the last 8 ms before a slow frame reads as a
// slow drag from the touch move alone (where was the finger since the last
// frame?), and as the quick flick it was from its coalesced moves.
test('a flick the browser coalesced into one touch move swipes at a slow frame rate', async () => {
  const page = await openPage(browser, phone);
  await page.addInitScript(slowFrames, 88);
  await page.goto(server.url + '?level=Level_3F&trace');
  await firstFrame(page);
  const flick = (coalesced) => page.evaluate(async (coalesced) => {
    const canvas = document.getElementById('canvas');
    const touch = (y) => new Touch({ identifier: 5, target: canvas, clientX: 180, clientY: y });
    const send = (type, y, lifted) => canvas.dispatchEvent(new TouchEvent(type, {
      touches: lifted ? [] : [touch(y)], targetTouches: lifted ? [] : [touch(y)],
      changedTouches: [touch(y)], bubbles: true, cancelable: true }));
    const move = (y) => new PointerEvent('pointermove', {
      pointerId: 7, pointerType: 'touch', clientX: 180, clientY: y, bubbles: true });
    const busy = (ms) => { const end = performance.now() + ms; while (performance.now() < end); };
    send('touchstart', 400);
    await new Promise((r) => setTimeout(r, 400));  // a few frames at rest
    // All in one task, as the browser sends them: no frame comes between.
    const path = [move(399.5)];
    busy(57);
    path.push(move(399));
    busy(8);
    path.push(move(384));
    if (coalesced) {
      canvas.dispatchEvent(new PointerEvent('pointermove', {
        pointerId: 7, pointerType: 'touch', clientX: 180, clientY: 384, bubbles: true,
        coalescedEvents: path }));
    }
    send('touchmove', 384);
    await new Promise((r) => setTimeout(r, 400));
    send('touchend', 384, true);
    await new Promise((r) => setTimeout(r, 400));
  }, coalesced);
  await flick(false);
  assert.deepEqual(swipes(page), [], 'without its coalesced moves the flick reads as a slow drag');
  await flick(true);
  await until('the swipe up', () => swipes(page).length > 0, { timeout: 20000 });
  assert.deepEqual(swipes(page), ['up']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
