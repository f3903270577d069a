// The browser build's figures (./web --bench, or node browser/test/bench.mjs PAGE_DIR): what a
// player downloads, compressed; the time from the page's start to its first drawn menu; and the
// frame time of level 1, in headless Chromium drawing WebGL2 in software, on a desktop's page
// and on a phone's screen at pixel ratio 3 against 1. Figures, not tests:
// they print, with the targets beside them, and fail nothing.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { gzipSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { openBrowser, openGame, waitForFrame } from './browser.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const pageDir = process.argv[2] || join(root, 'build/web');
const kWasmTargetMb = 8;
const kFirstFrameTargetMs = 3000;
const kPhoneFpsTarget = 15;
const runs = 5;
const kSettleMs = 8000;
const kMeasuredMs = 12000;

const mb = (bytes) => (bytes / 1e6).toFixed(2) + ' MB';
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const percentile = (v, p) => [...v].sort((a, b) => a - b)[Math.min(v.length - 1, Math.round(p * (v.length - 1)))];

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

console.log('download (brotli where pack.mjs made a copy, as ./web sends it):');
let total = 0;
let wasm = 0;
for (const path of files(pageDir).filter((p) => !/\.(br|gz)$/.test(p))) {
  let size;
  try {
    size = statSync(path + '.br').size;
  } catch {
    size = gzipSync(readFileSync(path), { level: 9 }).length;
  }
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

  // Level 1 while driving, 12 s after 8 s to settle: on a desktop's page, then on a phone's
  // screens (844x390 and 390x844 CSS pixels) at pixel ratio 3 and 1, in turns.
  const level1 = async (viewport) => {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport(viewport);
    await page.evaluateOnNewDocument((t) => { window.schoolbusScript = t; },
      'prefs set Level 1\nload MainScene\nframes 1\nuntil-active Panels/InstructionPanel 20\n' +
      'click Panels/InstructionPanel/CloseButton\ndrive 0.6 0.1\n');
    await page.goto(chromium.url + '?ad-fill=never', { waitUntil: 'load' });
    await waitForFrame(page);
    // Time to settle (the resolution finds its level in a few seconds), then what it holds.
    await new Promise((resolve) => setTimeout(resolve, kSettleMs));
    const since = await page.evaluate(() => performance.now());
    await new Promise((resolve) => setTimeout(resolve, kMeasuredMs));
    const result = await page.evaluate((since) => {
      const shown = window.schoolbus.frameTimes.filter((t) => t >= since).length;
      const gl = document.createElement('canvas').getContext('webgl2');
      const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      const c = document.getElementById('canvas');
      return {
        times: window.schoolbus.frameTimes.slice(-shown),
        work: window.schoolbus.frameWorkMs.slice(-shown),
        renderer: info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown',
        backing: `${c.width}x${c.height}`,
        looks: Module.schoolbusLooks || 'full',
      };
    }, since);
    await context.close();
    const intervals = result.times.slice(1).map((t, i) => t - result.times[i]);
    return { ...result, intervals, fps: 1000 / median(intervals) };
  };

  const desktop = await level1({ width: 1280, height: 720 });
  console.log(`level 1, ${kMeasuredMs / 1000} s while driving, ${desktop.renderer}:`);
  console.log(`  1280x720 at ratio 1: between frames: median ${median(desktop.intervals).toFixed(1)} ms, ` +
              `p95 ${percentile(desktop.intervals, 0.95).toFixed(1)} ms; the page's work in a frame: ` +
              `median ${median(desktop.work).toFixed(1)} ms, p95 ${percentile(desktop.work, 0.95).toFixed(1)} ms`);
  // A phone held upright is measured without touch: with it, the page pauses the level behind
  // its hint to turn the phone.
  for (const [shape, width, height] of [['844x390', 844, 390], ['390x844', 390, 844]]) {
    const phone = { 3: [], 1: [] };
    for (let i = 0; i < 2; ++i) {
      for (const ratio of [3, 1]) {
        const r = await level1({ width, height, deviceScaleFactor: ratio, isMobile: true,
                                 hasTouch: width > height, isLandscape: width > height });
        phone[ratio].push(r.fps);
        console.log(`  ${shape} at ratio ${ratio} (drawn ${r.backing}, ${r.looks}): ` +
                    `${r.fps.toFixed(1)} frames per second`);
      }
    }
    console.log(`  ${shape} at ratio 3: ${Math.min(...phone[3]).toFixed(1)}-${Math.max(...phone[3]).toFixed(1)} ` +
                `frames per second (target at least ${kPhoneFpsTarget}), at ratio 1: ` +
                `${Math.min(...phone[1]).toFixed(1)}-${Math.max(...phone[1]).toFixed(1)}`);
  }
} finally {
  await chromium.close();
}
