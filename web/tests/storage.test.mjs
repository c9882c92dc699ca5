// The player's progress in the browser's local storage: two tabs never set
// each other back, and an item the game cannot use is kept, exactly and
// under a name of its own, before anything is written over it.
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

// One device pixel per CSS pixel: nothing here needs resolution, and
// software WebGL on a small machine is slow at a phone's full size.
const phone = { width: 360, height: 640, scale: 1, phone: true };
const KEY = 'lashline.settings';
const loadedLevels = (page) => traceLines(page)
  .filter((l) => l.type === 'dispatch' && l.key === 'EGlobal.PrefabLoad' &&
                 /^Prefabs\/Levels\//.test(l.payload?.path ?? ''))
  .map((l) => l.payload.path.replace('Prefabs/Levels/', ''));
const stored = (page) => page.evaluate((key) => localStorage.getItem(key), KEY);
// The damaged copies the game keeps: { name: text }.
const copies = (page) => page.evaluate((key) => {
  const out = {};
  for (let i = 0; i < localStorage.length; ++i) {
    const name = localStorage.key(i);
    if (name.startsWith(key + '.corrupt-')) out[name] = localStorage.getItem(name);
  }
  return out;
}, KEY);

/**
 * A fresh page whose storage holds `items` ({ name: text }) when the game
 * starts; `before(page)` runs once they are stored, before the game.
 */
async function startWith(items, before = async () => {}) {
  const page = await openPage(browser, phone);
  // The storage belongs to the page's address: visit it once to fill it.
  await page.goto(server.url + 'no-game-here');
  await page.evaluate((all) => {
    for (const [name, text] of Object.entries(all)) localStorage.setItem(name, text);
  }, items);
  await before(page);
  await page.goto(server.url + '?trace');
  await firstFrame(page);
  await until('a level load', () => loadedLevels(page).length > 0);
  return page;
}

/** Taps the HUD speaker: the game stores the switch, a save of its own. */
async function switchSound(page) {
  const speaker = await until('the speaker', async () =>
    (await state(page)).buttons.find((b) => b.name === 'Sound'));
  await new Finger(page).tap(speaker.x, speaker.y);
}

test('a save in one tab keeps the progress another tab stored meanwhile', async () => {
  const page = await startWith({});
  await until('the first save', async () => (await stored(page)) !== null);
  // Another tab of the page plays ten stages and passes both tutorials.
  const other = await page.context().newPage();
  await other.goto(server.url + 'no-game-here');
  const theirs = { Level_1_Tutorial: 1, Level_2_Tutorial: 1, level: 10 };
  await other.evaluate(([key, text]) => localStorage.setItem(key, text), [KEY, JSON.stringify(theirs)]);
  await until('the write seen by the first tab', async () => JSON.parse(await stored(page)).level === 10);

  await switchSound(page);
  await until('the switch stored', async () => JSON.parse(await stored(page)).sound === 0);
  assert.deepEqual(JSON.parse(await stored(page)), { ...theirs, sound: 0 });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a damaged item too large to copy aside is never written over', async () => {
  // Three million characters: more than the page's quota leaves for a copy.
  const huge = '{"level": 5, "pad": "' + 'x'.repeat(3_000_000) + '"}';
  const page = await startWith({ [KEY]: huge }, async (first) => {
    const noRoom = await first.evaluate((text) => {
      try {
        localStorage.setItem('probe', text);
        localStorage.removeItem('probe');
        return false;
      } catch (e) {
        return e.name === 'QuotaExceededError';
      }
    }, huge);
    assert.ok(noRoom, 'the storage has room for a second copy; the test needs a larger item');
  });
  assert.deepEqual(loadedLevels(page), ['Level_1F']);
  assert.ok(page.lines.some((l) => l.includes('could not be kept aside (QuotaExceededError')),
            page.lines.join('\n'));
  await switchSound(page);
  await until('the refused save', () => page.lines.some((l) => l.includes('cannot write local storage')));
  assert.equal(await stored(page), huge);
  assert.deepEqual(await copies(page), {});
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('damaged items are kept apart, exactly, and only the newest few', async () => {
  // Five copies kept earlier, the most the game keeps.
  const earlier = {};
  for (let n = 1; n <= 5; ++n) earlier[`${KEY}.corrupt-20260101T00000${n}Z`] = `{ earlier ${n}`;
  // The NUL byte is damage on every host; the parser would stop reading there.
  const withNul = '{"level":3}\n\u0000{{{{';
  const page = await startWith({ ...earlier, [KEY]: withNul });
  assert.deepEqual(loadedLevels(page), ['Level_1F'], 'started from empty settings');
  assert.ok(page.lines.some((l) => l.includes('a NUL byte')), page.lines.join('\n'));

  // A second damaged item, on the next visit.
  await page.evaluate(([key, text]) => localStorage.setItem(key, text), [KEY, '{"level": ']);
  page.lines.length = 0;
  await page.reload();
  await firstFrame(page);
  await until('a level load', () => loadedLevels(page).length > 0);

  const kept = await copies(page);
  assert.equal(Object.keys(kept).length, 5);
  assert.deepEqual(Object.values(kept).sort(),
                   ['{ earlier 3', '{ earlier 4', '{ earlier 5', '{"level": ', withNul].sort());
  for (const name of Object.keys(kept)) assert.match(name, /^lashline\.settings\.corrupt-\d{8}T\d{6}Z(-\d+)?$/);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('one bad value resets that key alone, and the item is kept before it is replaced', async () => {
  const text = '{"level": 2147483648, "sound": 0, "Level_1_Tutorial": 1}';
  const page = await startWith({ [KEY]: text });
  assert.ok(page.lines.some((l) => l.includes('the value of "level" is not a 32-bit integer (2147483648)')),
            page.lines.join('\n'));
  // The stage load stores a count of 0 for the key that was reset.
  await until('the first save', async () => JSON.parse(await stored(page)).level === 0);
  assert.deepEqual(JSON.parse(await stored(page)), { Level_1_Tutorial: 1, level: 0, sound: 0 });
  assert.deepEqual(Object.values(await copies(page)), [text]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
