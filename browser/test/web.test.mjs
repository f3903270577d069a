// The game in a real browser: the built page (build/web, or $SCHOOLBUS_WEB_PAGE) in headless
// Chromium on software WebGL2. Run by ./test --web (node --test browser/test/).
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';
import { openBrowser, openGame, screenshotPixels, waitForFrame } from './browser.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const pageDir = process.env.SCHOOLBUS_WEB_PAGE || join(root, 'build/web');
const shots = join(root, 'build/web-test');
mkdirSync(shots, { recursive: true });

let chromium;
before(async () => { chromium = await openBrowser(pageDir); });
after(async () => { await chromium?.close(); });

// A fresh player: a context of its own has an empty IndexedDB.
async function freshGame(options = {}) {
  const context = await chromium.browser.createBrowserContext();
  const log = [];
  try {
    const page = await openGame(context, chromium.url, { ...options, log });
    return { context, page, log };
  } catch (e) {
    await context.close();
    throw new Error(`${e.message}\nthe page's log:\n${log.join('\n')}`);
  }
}

function runScript(page, text) {
  return page.evaluate((t) => window.schoolbus.runScript(t), text);
}

// One JSON line of `query PATH` or `state`, from a script's output.
function lastJson(output) {
  const lines = output.trim().split('\n').filter((l) => l.startsWith('{'));
  return JSON.parse(lines[lines.length - 1]);
}

// Share of the pixels in rows [y0, y1) whose colour, in steps of 32, is the most common one there.
function band(pixels, y0, y1) {
  const counts = new Map();
  for (let y = y0; y < y1; ++y) {
    for (let x = 0; x < pixels.width; ++x) {
      const i = 4 * (y * pixels.width + x);
      const key = (pixels.data[i] >> 5) * 64 + (pixels.data[i + 1] >> 5) * 8 + (pixels.data[i + 2] >> 5);
      counts.set(key, (counts.get(key) || 0) + 1);
    }
  }
  const [colour, n] = [...counts].sort((a, b) => b[1] - a[1])[0];
  return { colour, share: n / ((y1 - y0) * pixels.width), colours: counts.size, counts };
}

describe('the page', () => {
  test('draws the main menu, not blank, with the banner across its top', async () => {
    const { context, page, log } = await freshGame({ query: '?scene=MainMenu' });
    try {
      await page.waitForFunction(() => window.schoolbus.frames >= 10, { polling: 100 });
      const pixels = await screenshotPixels(page, join(shots, 'menu.png'));
      const whole = band(pixels, 0, pixels.height);
      assert.ok(whole.colours > 40, `a menu has many colours, the picture has ${whole.colours}`);
      assert.ok(whole.share < 0.5, 'no one colour covers the menu');
      // The banner: one colour across the top rows, which the sky below it does not have.
      const top = band(pixels, 4, 40);
      const below = band(pixels, 60, 100);
      assert.ok(top.share > 0.7, `the top rows are one banner (${top.share})`);
      assert.ok((below.counts.get(top.colour) || 0) / (40 * pixels.width) < 0.1,
                'the banner colour stops under the banner');
      assert.equal(await page.evaluate(() => window.schoolbus.scene), 'MainMenu');
      // The menu's music plays through SDL2_mixer into the page's audio context.
      const audio = await page.evaluate(() => Module.SDL2?.audioContext?.state);
      assert.equal(audio, 'running');
    } catch (e) {
      throw new Error(`${e.message}\n${log.join('\n')}`);
    } finally {
      await context.close();
    }
  });

  test('a click on Play reaches the level selection', async () => {
    const { context, page } = await freshGame({ query: '?scene=MainMenu&ad-fill=never' });
    try {
      // The menu's buttons come up after its opening; the script waits for Play.
      const ready = await runScript(page, 'until-active *MainMenu:MainMenu.playButton 10\n');
      assert.equal(ready.status, 0, ready.output);
      // Play sits at the middle of a 1280x720 page, just under the title.
      await page.mouse.click(640, 410, { delay: 50 });
      await page.waitForFunction(() => window.schoolbus.scene === 'LevelSelector',
                                 { timeout: 30000, polling: 100 });
      await page.screenshot({ path: join(shots, 'levels.png') });
    } finally {
      await context.close();
    }
  });

  test('level 1 starts and the bus drives', async () => {
    const { context, page } = await freshGame({
      query: '?ad-fill=never',
      script: 'prefs set Level 1\nload MainScene\nframes 1\nuntil-active Panels/InstructionPanel 20\n' +
              'click Panels/InstructionPanel/CloseButton\nrun 1\nquery bus\n',
    });
    try {
      const start = await page.evaluate(() => window.schoolbus.scriptResult);
      assert.equal(start.status, 0, start.output);
      const from = lastJson(start.output).position;
      const drive = await runScript(page, 'drive 1 0\nrun 4\nquery bus\ndrive 0 0\n');
      assert.equal(drive.status, 0, drive.output);
      const to = lastJson(drive.output).position;
      const moved = Math.hypot(to[0] - from[0], to[2] - from[2]);
      assert.ok(moved > 5, `the bus drove ${moved.toFixed(2)} m in 4 s at full throttle`);
      await page.waitForFunction((n) => window.schoolbus.frames >= n, { polling: 100 },
                                 (await page.evaluate(() => window.schoolbus.frames)) + 10);
      await page.screenshot({ path: join(shots, 'level1.png') });
    } finally {
      await context.close();
    }
  });

  test('a store link opens the store\'s page in a new tab', async () => {
    const { context, page } = await freshGame({ query: '?scene=MainMenu&ad-fill=never' });
    try {
      await page.evaluate(() => {
        window.opened = [];
        window.open = (url, target) => { window.opened.push([url, target]); return null; };
      });
      const rate = await runScript(page, 'until-active MainCanvas/Buttons/Rate 10\nclick MainCanvas/Buttons/Rate\nrun 0.1\n');
      assert.equal(rate.status, 0, rate.output);
      const opened = await page.evaluate(() => window.opened);
      assert.equal(opened.length, 1, JSON.stringify(opened));
      assert.match(opened[0][0], /^https:\/\/play\.google\.com\/store\/apps\/details\?id=[a-z]/);
      assert.equal(opened[0][1], '_blank');
    } finally {
      await context.close();
    }
  });

  test('a script in the address runs at start', async () => {
    const script = 'assert-scene MainMenu\nprefs set TotalMoney 5\nstate\n';
    const { context, page } = await freshGame({
      query: '?scene=MainMenu&script=' + encodeURIComponent(script),
    });
    try {
      const result = await page.evaluate(() => window.schoolbus.scriptResult);
      assert.equal(result.status, 0, result.output);
      const state = lastJson(result.output);
      assert.equal(state.scene, 'MainMenu');
      const bad = await runScript(page, 'assert-pref TotalMoney 6\n');
      assert.equal(bad.status, 1, 'a failed check fails the script');
    } finally {
      await context.close();
    }
  });

  test('the saved coins survive a reload', async () => {
    const { context, page } = await freshGame({ query: '?scene=MainMenu' });
    try {
      const set = await runScript(page, 'prefs set TotalMoney 777\nassert-pref TotalMoney 777\n');
      assert.equal(set.status, 0, set.output);
      await page.evaluate(() => window.schoolbus.synced());
      await page.reload({ waitUntil: 'load' });
      await waitForFrame(page);
      const read = await runScript(page, 'assert-pref TotalMoney 777\nstate\n');
      assert.equal(read.status, 0, read.output);
    } finally {
      await context.close();
    }
  });

  test('the saved coins survive a restart of the browser', async () => {
    const profile = mkdtempSync(join(tmpdir(), 'schoolbus-player-'));
    try {
      // The same address (its port) and profile both times: the storage is the page's origin's.
      const first = await openBrowser(pageDir, { profile });
      const port = first.port;
      try {
        const page = await openGame(first.browser, first.url, { query: '?scene=MainMenu' });
        const set = await runScript(page, 'prefs set TotalMoney 4321\n');
        assert.equal(set.status, 0, set.output);
        await page.evaluate(() => window.schoolbus.synced());
      } finally {
        await first.close();
      }
      const second = await openBrowser(pageDir, { profile, port });
      try {
        const page = await openGame(second.browser, second.url, { query: '?scene=MainMenu' });
        const read = await runScript(page, 'assert-pref TotalMoney 4321\n');
        assert.equal(read.status, 0, read.output);
      } finally {
        await second.close();
      }
    } finally {
      rmSync(profile, { recursive: true, force: true });
    }
  });
});

const phone = (landscape) => ({
  viewport: { width: landscape ? 844 : 390, height: landscape ? 390 : 844, deviceScaleFactor: 2,
              isMobile: true, hasTouch: true, isLandscape: landscape },
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) Mobile',
});

const kLevel1 = 'prefs set Level 1\nload MainScene\nframes 1\nuntil-active Panels/InstructionPanel 20\n' +
                'click Panels/InstructionPanel/CloseButton\nrun 1\n';

describe('on a phone', () => {
  test('a thumb on GO drives the bus', async () => {
    const context = await chromium.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.emulate(phone(true));
      await page.evaluateOnNewDocument((t) => { window.schoolbusScript = t; }, kLevel1);
      await page.goto(chromium.url + '?ad-fill=never', { waitUntil: 'load' });
      await waitForFrame(page);
      const from = lastJson((await runScript(page, 'query bus\n')).output).position;
      // GO is the lowest, rightmost control of a landscape phone's screen.
      const touch = await page.createCDPSession();
      await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 800, y: 335 }] });
      const held = (await page.evaluate(() => window.schoolbus.frames)) + 30;
      await page.waitForFunction((n) => window.schoolbus.frames >= n, { polling: 100 }, held);
      await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await page.screenshot({ path: join(shots, 'phone-level1.png') });
      const to = lastJson((await runScript(page, 'query bus\n')).output).position;
      const moved = Math.hypot(to[0] - from[0], to[2] - from[2]);
      assert.ok(moved > 1, `the bus moved ${moved.toFixed(2)} m under the thumb`);
    } finally {
      await context.close();
    }
  });

  test('a page hidden in a level pauses it', async () => {
    const { context, page } = await freshGame({ query: '?ad-fill=never', script: kLevel1 });
    try {
      const before = await runScript(page, 'assert-active Panels/PausePanel false\n');
      assert.equal(before.status, 0, before.output);
      await page.evaluate(() => {
        Object.defineProperty(document, 'hidden', { value: true, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      const paused = await runScript(page, 'assert-active Panels/PausePanel true\n');
      assert.equal(paused.status, 0, paused.output);
    } finally {
      await context.close();
    }
  });

  test('held upright, the page asks to turn the phone', async () => {
    const context = await chromium.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      const hint = () => page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
      await page.emulate(phone(false));
      await page.goto(chromium.url + '?scene=MainMenu', { waitUntil: 'load' });
      await waitForFrame(page);
      assert.notEqual(await hint(), 'none');
      await page.emulate(phone(true));
      assert.equal(await hint(), 'none');
    } finally {
      await context.close();
    }
  });
});

// The acceptance scripts of tests/e2e, each on a fresh player, with the options they ask for.
describe('the acceptance scripts in the page', () => {
  const dir = join(root, 'tests/e2e');
  for (const name of readdirSync(dir).filter((f) => f.endsWith('.script')).sort()) {
    test(name, async () => {
      let text = readFileSync(join(dir, name), 'utf8');
      // A computer has no phone store; the page opens the store's web page instead (tested
      // above), so a script's section about the computer's notice stays on the desktop.
      const computerOnly = text.search(/^# -+ A store link: no store on a computer/m);
      if (computerOnly >= 0) text = text.slice(0, computerOnly);
      // As headless runs, no ads unless the script asks for some.
      const params = new URLSearchParams({ 'ad-fill': 'never' });
      for (const line of text.split('\n').filter((l) => l.startsWith('# options: '))) {
        const words = line.slice('# options: '.length).trim().split(/\s+/);
        for (let i = 0; i + 1 < words.length; i += 2) params.append(words[i].replace(/^--/, ''), words[i + 1]);
      }
      const { context, page, log } = await freshGame({ query: '?' + params, script: text });
      try {
        const result = await page.evaluate(() => window.schoolbus.scriptResult);
        assert.ok(result, 'the script ran');
        assert.equal(result.status, 0, `${result.output}\n${log.slice(-40).join('\n')}`);
      } finally {
        await context.close();
      }
    });
  }
});
