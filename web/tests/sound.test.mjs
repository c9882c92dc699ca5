// The game's sound in the browser: a page may make sound only after a user
// gesture, so the game opens its audio output only at the first touch,
// which then runs it; a hidden page holds it. What would be heard is in the
// trace from the start either way.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve, launch, openPage, firstFrame, state, until, Finger, traceLines } from './support.mjs';

let server, browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

// One device pixel per CSS pixel: sound needs no resolution, and software
// WebGL on a small machine draws 1080 x 1920 at a frame or two a second,
// slower than any swipe can be told apart from a drag.
const phone = { width: 360, height: 640, scale: 1, phone: true };
// Browsers start a page's AudioContext suspended and do not run it until
// the user has touched, clicked or typed on the page. Headless Chromium does
// not apply that rule to Web Audio (whatever its --autoplay-policy), so the
// page under test is given it, in two forms: judged by Chromium's own record
// of user activation (which a touch sets as it lands), and as the HTML
// standard lists the gestures, where a touch counts only at its lift. Before
// the gesture resume() does nothing and its promise stays pending, as the
// Web Audio standard says.
function autoplayRule(rule) {
  const Real = window.AudioContext || window.webkitAudioContext;
  let lifted = false;
  for (const type of ['touchend', 'mousedown', 'keydown']) {
    window.addEventListener(type, () => { lifted = true; }, true);
  }
  const allowed = rule === 'lift' ? () => lifted : () => navigator.userActivation.hasBeenActive;
  // Every output the page opens is counted: opening one is costly, and the
  // game opens none before the first gesture.
  window.lashlineAudioContexts = 0;
  class GestureGatedAudioContext extends Real {
    constructor(...args) {
      super(...args);
      ++window.lashlineAudioContexts;
      if (!allowed()) super.suspend();
    }
    resume() {
      return allowed() ? super.resume() : new Promise(() => {});
    }
  }
  window.AudioContext = GestureGatedAudioContext;
  window.webkitAudioContext = GestureGatedAudioContext;
}

const heard = (page) => traceLines(page).filter((l) => l.type === 'sound').map((l) => l.name);

for (const [rule, gesture] of [['activation', 'as Chromium counts a gesture'],
                               ['lift', 'where only the lift of a touch counts']]) {
  test(`the audio starts with the first touch and holds while the page is hidden, ${gesture}`, async () => {
    const page = await openPage(browser, phone);
    await page.addInitScript(autoplayRule, rule);
    await page.goto(server.url + '?trace');
    await firstFrame(page);
    const contexts = () => page.evaluate(() => window.lashlineAudioContexts);
    await until('a few frames', async () => (await state(page)).frame >= 10);
    assert.equal((await state(page)).audio, 'none', 'no audio output before a gesture');
    await new Promise((r) => setTimeout(r, 500));
    assert.equal((await state(page)).audio, 'none', 'still none without one');
    assert.equal(await contexts(), 0, 'no AudioContext made before a gesture');
    assert.deepEqual(heard(page).slice(0, 2), ['music', 'hint']);

    await new Finger(page).swipe('up');
    await until('the audio running', async () => (await state(page)).audio === 'running',
                { timeout: 10000 });
    assert.equal(await contexts(), 1, 'one AudioContext, made at the first gesture');
    await until('the crack of the opening throw', async () => heard(page).includes('crack'));

    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      Object.defineProperty(document, 'visibilityState', { configurable: true,
                                                           get: () => (h ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await until('the audio held', async () => (await state(page)).audio === 'suspended',
                { timeout: 10000 });
    await setHidden(false);
    await until('the audio back', async () => (await state(page)).audio === 'running',
                { timeout: 10000 });
    assert.deepEqual(page.errors, []);
    await page.context().close();
  });
}

test('the HUD speaker: a tap switches the sound off and stores it; swipes pass it by', async () => {
  const page = await openPage(browser, phone);
  await page.goto(server.url + '?trace');
  await firstFrame(page);
  const finger = new Finger(page);
  const speaker = await until('the speaker', async () =>
    (await state(page)).buttons.find((b) => b.name === 'Sound'));
  const dispatched = (key) => traceLines(page).some((l) => l.type === 'dispatch' && l.key === key);
  const stored = () => page.evaluate(() =>
    JSON.parse(localStorage.getItem('lashline.settings') ?? '{}').sound);

  // A swipe that happens to begin on the speaker is a swipe, not a press.
  await finger.swipe('left', { from: speaker });
  await until('the swipe', () => dispatched('EGlobal.SwipeLeft'), { timeout: 10000 });
  await until('the finger lifted', () => dispatched('EGlobal.TouchUp'), { timeout: 10000 });
  assert.equal(await stored(), undefined, 'the sound is as it was');

  await finger.tap(speaker.x, speaker.y);
  await until('the switch stored', async () => (await stored()) === 0);
  assert.ok(!dispatched('EGlobal.Start'), 'a tap on the speaker does not start the run');
  await finger.swipe('up');
  await until('the run started', () => dispatched('EGlobal.Start'), { timeout: 10000 });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
