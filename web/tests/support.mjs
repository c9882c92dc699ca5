// What the browser tests share: the page's server, Chromium and a page
// that records its console.
//
// Chromium is Debian's (found on PATH, else /usr/bin/chromium), started
// headless with a new empty profile and software WebGL (no GPU needed);
// --no-sandbox only when running as root, where its sandbox cannot start.
// LASHLINE_CHROMIUM_FLAGS adds flags (space-separated) for experiments, say
// "--js-flags=--liftoff-only" with web/bench.mjs. The server is tools/serve_web.py on
// 127.0.0.1 and a free port. Nothing here talks to any other address.
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, existsSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const pageDir = process.env.LASHLINE_WEB_PAGE || path.join(repo, 'build', 'web', 'page');
export const artifacts = process.env.LASHLINE_WEB_ARTIFACTS || path.join(repo, 'build', 'web-artifacts');

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    return '/usr/bin/chromium';
  }
}

/** Starts the server; resolves to { url, stop }. */
export function serve() {
  return new Promise((resolve, reject) => {
    // The server stops when our end of its input closes, even if we die.
    const child = spawn('python3', [path.join(repo, 'tools', 'serve_web.py'), pageDir, '--port', '0',
                                    '--exit-with-stdin'], { stdio: ['pipe', 'pipe', 'ignore'] });
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (m) resolve({ url: m[1], stop: () => child.kill() });
    });
    child.on('exit', (code) => reject(new Error(`the page server stopped (${code})`)));
  });
}

/** Launches Chromium (Playwright gives it a new empty profile); resolves to the browser. */
export async function launch() {
  const extra = (process.env.LASHLINE_CHROMIUM_FLAGS || '').split(' ').filter(Boolean);
  const args = [...extra, '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--use-angle=swiftshader',
                '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args });
}

/**
 * A new browser context (its own storage) and a page in it: `width` x
 * `height` CSS pixels at `scale` device pixels each; `phone` makes it a
 * touch-screen phone. The page's console lines collect in page.lines, its
 * uncaught errors in page.errors.
 */
export async function openPage(browser, { width, height, scale = 1, phone = false }) {
  const context = await browser.newContext({
    viewport: { width, height }, deviceScaleFactor: scale, isMobile: phone, hasTouch: phone,
  });
  const page = await context.newPage();
  page.lines = [];
  page.errors = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.errors.push(e.stack || String(e)));
  return page;
}

/** Waits until the page has drawn its first frame. */
export async function firstFrame(page, timeout = 20000) {
  await page.waitForFunction(() => window.lashlineFirstFrameMs !== undefined && window.Module &&
                                   window.Module.lashlineState, null, { timeout });
}

export function state(page) {
  return page.evaluate(() => window.Module.lashlineState());
}

export function artifactPath(name) {
  if (!existsSync(artifacts)) mkdirSync(artifacts, { recursive: true });
  return path.join(artifacts, name);
}

/**
 * Decodes a PNG (8-bit greyscale, RGB or RGBA, not interlaced, as Chromium
 * writes screenshots) into { width, height, rgba }.
 */
export function decodePng(buffer) {
  const signature = '89504e470d0a1a0a';
  if (buffer.subarray(0, 8).toString('hex') !== signature) throw new Error('not a PNG');
  let at = 8, width = 0, height = 0, colourType = 0, depth = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colourType = body[9];
      if (body[12] !== 0) throw new Error('interlaced PNGs are not read here');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colourType];
  if (depth !== 8 || !channels) throw new Error(`PNG colour type ${colourType}/${depth} not read here`);
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 255;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    const s = i * channels;
    const grey = channels <= 2;
    rgba[i * 4] = pixels[s];
    rgba[i * 4 + 1] = grey ? pixels[s] : pixels[s + 1];
    rgba[i * 4 + 2] = grey ? pixels[s] : pixels[s + 2];
    rgba[i * 4 + 3] = channels === 4 ? pixels[s + 3] : channels === 2 ? pixels[s + 1] : 255;
  }
  return { width, height, rgba };
}

/** The pixel at (x, y) from the top-left of a decoded picture: [r, g, b]. */
export function pixel(picture, x, y) {
  const i = (Math.floor(y) * picture.width + Math.floor(x)) * 4;
  return [picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]];
}

/**
 * The game's trace lines (the page runs with ?trace) seen so far, parsed;
 * lines that are not trace lines are left out.
 */
export function traceLines(page) {
  const out = [];
  for (const line of page.lines) {
    if (!line.startsWith('{"frame"')) continue;
    try {
      out.push(JSON.parse(line));
    } catch {
      // a console line that only looks like one
    }
  }
  return out;
}

/** Waits until fn() returns something truthy (polling every `every` ms). */
export async function until(what, fn, { timeout = 60000, every = 50 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, every));
  }
}

/**
 * Real touch input through Chromium's input pipeline (the page sees
 * ordinary TouchEvents). Positions are the game's: canvas device pixels,
 * y up; they are turned into CSS pixels of the page here.
 */
export class Finger {
  constructor(page) {
    this.page = page;
    this.cdp = null;
  }
  async session() {
    if (!this.cdp) this.cdp = await this.page.context().newCDPSession(this.page);
    return this.cdp;
  }
  async toCss(x, y) {
    const box = await this.page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      const c = document.getElementById('canvas');
      return { left: r.left, top: r.top, width: r.width, height: r.height, pw: c.width, ph: c.height };
    });
    return { x: box.left + (x / box.pw) * box.width, y: box.top + (1 - y / box.ph) * box.height };
  }
  async touch(type, points) {
    const cdp = await this.session();
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  }
  /**
   * A quick straight swipe from the canvas centre (or the game's `from`:
   * { x, y }), `distance` CSS pixels
   * (about 2.5 cm on a phone) in `ms` milliseconds. The finger goes where a
   * real one would be at each moment: Chromium hands touch moves to the page
   * once per animation frame, so on a slow page each move arrives a frame
   * later, and a finger stepped a fixed distance per move would slow down
   * with the page and fall below the game's swipe speed.
   */
  async swipe(direction, { from, distance = 150, ms = 80, stepMs = 16 } = {}) {
    const state = await this.page.evaluate(() => window.Module.lashlineState());
    const start = await this.toCss(from?.x ?? state.width / 2, from?.y ?? state.height / 2);
    const [dx, dy] = { up: [0, -1], down: [0, 1], left: [-1, 0], right: [1, 0] }[direction];
    await this.touch('touchStart', [{ x: start.x, y: start.y, id: 1 }]);
    const began = Date.now();
    for (let done = 0; done < 1;) {
      await new Promise((r) => setTimeout(r, stepMs));
      done = Math.min(1, (Date.now() - began) / ms);
      const at = { x: start.x + dx * distance * done, y: start.y + dy * distance * done };
      await this.touch('touchMove', [{ x: at.x, y: at.y, id: 1 }]);
    }
    await new Promise((r) => setTimeout(r, stepMs));
    await this.touch('touchEnd', []);
  }
  /** A tap at the game's (x, y). */
  async tap(x, y) {
    const at = await this.toCss(x, y);
    await this.touch('touchStart', [{ x: at.x, y: at.y, id: 2 }]);
    await new Promise((r) => setTimeout(r, 60));
    await this.touch('touchEnd', []);
  }
}
