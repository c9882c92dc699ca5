// The page's level events reach a collector (lashline-collect on SQLite in a
// temporary folder, 127.0.0.1 only), also when the page goes offline for a
// while and comes back. Needs the native build's collector
// (build/native/src/collect/lashline-collect, or $LASHLINE_COLLECT).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { repo, serve, launch, openPage, firstFrame, until } from './support.mjs';

const collectPath = process.env.LASHLINE_COLLECT ||
  path.join(repo, 'build', 'native', 'src', 'collect', 'lashline-collect');
const token = 'browser-test-token-0123456789';
let server, browser, collector, folder, events;

function startCollector() {
  return new Promise((resolve, reject) => {
    folder = mkdtempSync(path.join(os.tmpdir(), 'lashline-collect-'));
    const child = spawn(collectPath, ['--db', 'sqlite:' + path.join(folder, 'events.db'), '--port', '0',
                                      '--report-token', token], { stdio: ['ignore', 'pipe', 'inherit'] });
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /events: (http:\/\/127\.0\.0\.1:\d+\/events\/\S+)/.exec(text);
      if (m) resolve({ child, events: m[1], base: m[1].replace(/\/events\/.*$/, '') });
    });
    child.on('exit', (code) => reject(new Error(`the collector stopped (${code})`)));
  });
}

function report() {
  return new Promise((resolve, reject) => {
    http.get(collector.base + '/report.json', { headers: { Authorization: 'Bearer ' + token } }, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => (res.statusCode === 200 ? resolve(JSON.parse(body)) : reject(new Error(body))));
    }).on('error', reject);
  });
}
const count = async (field) => (await report()).levels.reduce((sum, l) => sum + l[field], 0);

before(async () => {
  if (!existsSync(collectPath)) return;
  collector = await startCollector();
  events = collector.events;
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
  collector?.child.kill();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

test('the page sends its level events to the collector, also after being offline', async (t) => {
  if (!collector) return t.skip(`no collector at ${collectPath} (build the native preset first)`);
  const page = await openPage(browser, { width: 360, height: 640 });
  await page.goto(server.url + '?bot&analytics=' + encodeURIComponent(events));
  await firstFrame(page);
  // The bot's first swipe up starts the run: one start event for level 1.
  await until('the start event at the collector', async () => (await count('starts')) >= 1,
              { timeout: 60000, every: 250 });
  const first = (await report()).levels[0];
  assert.equal(first.level, 1);
  assert.equal(first.template, 'Level_1F');

  // Offline: an event waits in the page's queue (and its storage) ...
  await page.context().setOffline(true);
  const startsBefore = await count('starts');
  await page.evaluate(() => window.lashlineAnalytics.push('start', 2, 'Level_2F', 1));
  await until('a failed send', async () => page.evaluate(() => window.lashlineAnalytics.failures > 0),
              { timeout: 20000 });
  assert.equal(await count('starts'), startsBefore);
  const queued = await page.evaluate(() => JSON.parse(localStorage.getItem('lashline.analytics')).events.length);
  assert.ok(queued >= 1, 'the event is kept in the page storage');
  // ... and goes out when the page is back online.
  await page.context().setOffline(false);
  await until('the queued event at the collector', async () => (await count('starts')) > startsBefore,
              { timeout: 40000, every: 250 });
  const levels = (await report()).levels;
  assert.ok(levels.some((l) => l.level === 2 && l.template === 'Level_2F' && l.starts === 1));
  await until('an empty queue', async () => page.evaluate(() => window.lashlineAnalytics.queue.length === 0),
              { timeout: 20000 });
  await page.close();
});
