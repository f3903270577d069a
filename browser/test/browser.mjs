// The browser of the page's tests and figures: the built page served on 127.0.0.1, a browser of
// its own (a new, empty profile) drawing WebGL2 in software, driven by puppeteer-core. Debian's
// chromium, headless (found on PATH or named by $SCHOOLBUS_CHROMIUM), or with
// $SCHOOLBUS_BROWSER=firefox Debian's firefox-esr over WebDriver BiDi: with a window, on the
// X display the tests are given (xvfb-run), since headless it offers no WebGL.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { inflateSync } from 'node:zlib';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../serve.mjs';

// The npm packages are installed by ./web into the build folder, not beside the sources.
const modules = process.env.SCHOOLBUS_WEB_NODE_MODULES ||
  fileURLToPath(new URL('../../build/web-deps/npm/node_modules/', import.meta.url));
const puppeteer = createRequire(join(modules, 'index.js'))('puppeteer-core');

export const engine = process.env.SCHOOLBUS_BROWSER || 'chromium';
if (!['chromium', 'firefox'].includes(engine)) throw new Error(`SCHOOLBUS_BROWSER: no browser '${engine}'`);

function found(names, what) {
  for (const name of names) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  throw new Error(`no ${what} found`);
}

function chromium(profile) {
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
    // Nothing but the page's own server is reached, whatever a link in the game opens.
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return {
    executablePath: process.env.SCHOOLBUS_CHROMIUM ||
      found(['chromium', 'chromium-browser', 'google-chrome'], 'Chromium: install Debian\'s chromium or set SCHOOLBUS_CHROMIUM'),
    headless: true, args, userDataDir: profile,
  };
}

function firefox(profile) {
  if (!process.env.DISPLAY) throw new Error('Firefox draws WebGL only in a window: run the tests under xvfb-run');
  return {
    browser: 'firefox', executablePath: found(['firefox-esr', 'firefox'], 'Firefox: install Debian\'s firefox-esr'),
    headless: false, userDataDir: profile,
    extraPrefsFirefox: {
      'webgl.force-enabled': true,            // Mesa's software GL is on the driver block list
      // A finger for the pointer, as the tests emulate a phone in Chromium (the page's hint to
      // turn the phone asks for one).
      'ui.primaryPointerCapabilities': 1,
      'media.autoplay.default': 0,            // the menu's music plays without a click, as in Chromium
      'media.autoplay.block-webaudio': false,
      'network.dns.localDomains': '127.0.0.1',
      'network.proxy.type': 0,
      'browser.shell.checkDefaultBrowser': false,
      'app.update.enabled': false,
      'datareporting.policy.dataSubmissionEnabled': false,
    },
  };
}

// Starts the server and the browser; close() ends both and removes the profile, unless it was
// given (`profile`: a folder that outlives the browser, as a player's does). `serving`: the
// server's options (serve.mjs).
export async function openBrowser(pageDir, { profile: kept = null, port = 0, serving = {} } = {}) {
  const server = await serve(pageDir, { port, ...serving });
  const profile = kept || mkdtempSync(join(tmpdir(), `schoolbus-${engine}-`));
  const browser = await puppeteer.launch({
    ...(engine === 'firefox' ? firefox(profile) : chromium(profile)),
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

// A screenshot's PNG (8-bit RGB or RGBA, as browsers write them) as {width, height, data (RGBA)}.
function decodePng(png) {
  let at = 8;
  let width = 0, height = 0, channels = 4;
  const packed = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const kind = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || ![2, 6].includes(body[9]) || body[12] !== 0) throw new Error('a PNG of another kind');
      channels = body[9] === 6 ? 4 : 3;
    } else if (kind === 'IDAT') {
      packed.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(packed));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
                  : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      rows[y * stride + x] = (v + [0, a, b, (a + b) >> 1, paeth][filter]) & 0xff;
    }
  }
  const data = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    for (let k = 0; k < 3; ++k) data[4 * i + k] = rows[channels * i + k];
    data[4 * i + 3] = channels === 4 ? rows[channels * i + 3] : 255;
  }
  return { width, height, data };
}

// The page's picture as its pixels: {width, height, data (RGBA)}.
export async function screenshotPixels(page, file) {
  return decodePng(Buffer.from(await page.screenshot({ path: file })));
}
