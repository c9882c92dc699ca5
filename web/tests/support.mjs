// What the browser tests share: the page's server, Chromium and a page
// that records its console.
//
// Chromium is Debian's (found on PATH, else /usr/bin/chromium), started
// headless with a new empty profile; --no-sandbox only when running as root,
// where Chromium's sandbox cannot start. The server is tools/serve_web.py on
// 127.0.0.1 and a free port. Nothing here talks to any other address.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, mkdirSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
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
    const child = spawn('python3', [path.join(repo, 'tools', 'serve_web.py'), pageDir, '--port', '0'],
                        { stdio: ['ignore', 'pipe', 'ignore'] });
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (m) resolve({ url: m[1], stop: () => child.kill() });
    });
    child.on('exit', (code) => reject(new Error(`the page server stopped (${code})`)));
  });
}

/** Launches Chromium with an empty profile; resolves to { browser, close }. */
export async function launch() {
  const profile = mkdtempSync(path.join(tmpdir(), 'lashline-chromium-'));
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--use-angle=swiftshader',
                '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, args,
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * A new page in `context` (a browser context) with the given viewport; its
 * console lines collect in page.lines.
 */
export async function openPage(browserContext, { width, height, scale = 1, touch = false }) {
  const page = await browserContext.newPage();
  await page.setViewportSize({ width, height });
  const cdp = await browserContext.newCDPSession(page);
  await cdp.send('Emulation.setDeviceMetricsOverride',
                 { width, height, deviceScaleFactor: scale, mobile: touch });
  if (touch) await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  page.lines = [];
  page.errors = [];
  page.on('console', (m) => page.lines.push(m.text()));
  page.on('pageerror', (e) => page.errors.push(e.stack || String(e)));
  page.cdp = cdp;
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
