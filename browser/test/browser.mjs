// Headless Chromium for the page's tests and figures: the built page served on 127.0.0.1, a
// browser of its own (a new, empty profile) drawing WebGL2 in software, driven by puppeteer-core.
// The browser is Debian's chromium, found on PATH or named by $SCHOOLBUS_CHROMIUM.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../serve.mjs';

// The npm packages are installed by ./web into the build folder, not beside the sources.
const modules = process.env.SCHOOLBUS_WEB_NODE_MODULES ||
  fileURLToPath(new URL('../../build/web-deps/npm/node_modules/', import.meta.url));
const puppeteer = createRequire(join(modules, 'index.js'))('puppeteer-core');

function chromiumPath() {
  if (process.env.SCHOOLBUS_CHROMIUM) return process.env.SCHOOLBUS_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error('no Chromium found: install Debian\'s chromium or set SCHOOLBUS_CHROMIUM');
}

// Starts the server and the browser; close() ends both and removes the profile, unless it was
// given (`profile`: a folder that outlives the browser, as a player's does). `serving`: the
// server's options (serve.mjs).
export async function openBrowser(pageDir, { profile: kept = null, port = 0, serving = {} } = {}) {
  const server = await serve(pageDir, { port, ...serving });
  const profile = kept || mkdtempSync(join(tmpdir(), 'schoolbus-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
    // Nothing but the page's own server is reached, whatever a link in the game opens.
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: true, args, userDataDir: profile,
    defaultViewport: { width: 1280, height: 720 },
  });
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    browser, url, server, port: server.address().port,
    async close() {
      await browser.close();
      server.close();
      server.closeAllConnections();
      if (!kept) rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page in `context` (a browser's or an incognito one: a data folder of its own) with
// `query` (the game's options) and, when given, a script to run at start, and waits for its first
// drawn frame. The page's console goes to `log`, for the test's report.
export async function openGame(context, url, { query = '', script = null, log = [] } = {}) {
  const page = await context.newPage();
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('page error: ' + e.message));
  if (script !== null) await page.evaluateOnNewDocument((text) => { window.schoolbusScript = text; }, script);
  await page.goto(url + query, { waitUntil: 'load' });
  await waitForFrame(page);
  return page;
}

export async function waitForFrame(page) {
  await page.waitForFunction(() => window.schoolbus && window.schoolbus.firstFrameMs !== null,
                             { timeout: 120000, polling: 100 });
}

// The page's picture as its pixels: {width, height, data (RGBA)}, decoded by the browser itself.
export async function screenshotPixels(page, file) {
  const png = await page.screenshot({ path: file, encoding: 'base64' });
  const decoded = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return { width: c.width, height: c.height, data: Array.from(g.getImageData(0, 0, c.width, c.height).data) };
  }, png);
  return decoded;
}
