// The browser build's figures (./web --bench, or node browser/test/bench.mjs PAGE_DIR): what a
// player downloads, compressed; the time from the page's start to its first drawn menu; and the
// frame time of level 1, in headless Chromium drawing WebGL2 in software. Figures, not tests:
// they print, with the targets beside them, and fail nothing.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { openBrowser, openGame } from './browser.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const pageDir = process.argv[2] || join(root, 'build/web');
const kWasmTargetMb = 8;
const kFirstFrameTargetMs = 3000;
const runs = 5;

const mb = (bytes) => (bytes / 1e6).toFixed(2) + ' MB';
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const percentile = (v, p) => [...v].sort((a, b) => a - b)[Math.min(v.length - 1, Math.round(p * (v.length - 1)))];

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

console.log('download (gzip -9, as a server would send it):');
let total = 0;
let wasm = 0;
for (const path of files(pageDir).filter((p) => !p.endsWith('serve.mjs'))) {
  const size = gzipSync(readFileSync(path), { level: 9 }).length;
  total += size;
  if (path.endsWith('schoolbus.wasm')) wasm = size;
  if (size > 10000) console.log(`  ${relative(pageDir, path).padEnd(52)} ${mb(size)}`);
}
console.log(`  total ${mb(total)}; the game's wasm ${mb(wasm)} (target at most ${kWasmTargetMb} MB)`);

const chromium = await openBrowser(pageDir);
try {
  const firstMenu = [];
  const firstSplash = [];
  for (let i = 0; i < runs; ++i) {
    for (const [query, into] of [['?scene=MainMenu', firstMenu], ['', firstSplash]]) {
      const context = await chromium.browser.createBrowserContext();
      const page = await openGame(context, chromium.url, { query });
      into.push(await page.evaluate(() => window.schoolbus.firstFrameMs));
      await context.close();
    }
  }
  console.log(`first frame after the page's start, median of ${runs} fresh loads:`);
  console.log(`  the main menu (?scene=MainMenu): ${median(firstMenu).toFixed(0)} ms ` +
              `(target at most ${kFirstFrameTargetMs} ms)`);
  console.log(`  the splash, where a player starts: ${median(firstSplash).toFixed(0)} ms`);

  const context = await chromium.browser.createBrowserContext();
  const page = await openGame(context, chromium.url, {
    query: '?ad-fill=never',
    script: 'prefs set Level 1\nload MainScene\nframes 1\nuntil-active Panels/InstructionPanel 20\n' +
            'click Panels/InstructionPanel/CloseButton\ndrive 0.6 0.1\n',
  });
  const from = await page.evaluate(() => window.schoolbus.frames);
  await page.waitForFunction((n) => window.schoolbus.frames >= n, { timeout: 120000, polling: 200 }, from + 360);
  const { times, work, renderer } = await page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl2');
    const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
    return {
      times: window.schoolbus.frameTimes.slice(-300),
      work: window.schoolbus.frameWorkMs.slice(-300),
      renderer: info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown',
    };
  });
  const intervals = times.slice(1).map((t, i) => t - times[i]);
  console.log(`level 1, 300 frames while driving, ${renderer}:`);
  console.log(`  between frames: median ${median(intervals).toFixed(1)} ms, p95 ${percentile(intervals, 0.95).toFixed(1)} ms`);
  console.log(`  the page's work in a frame: median ${median(work).toFixed(1)} ms, p95 ${percentile(work, 0.95).toFixed(1)} ms`);
  await context.close();
} finally {
  await chromium.close();
}
