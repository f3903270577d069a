// The game in a real browser: the built page (build/web, or $SCHOOLBUS_WEB_PAGE) in headless
// Chromium on software WebGL2, or in Firefox with $SCHOOLBUS_BROWSER=firefox (browser.mjs). Run
// by ./test --web in both.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { join } from 'node:path';
import { engine, openBrowser, openGame, screenshotPixels, waitForFrame } from './browser.mjs';
import { pack } from '../pack.mjs';
import { serve } from '../serve.mjs';

const root = fileURLToPath(new URL('../../', import.meta.url));
const pageDir = process.env.SCHOOLBUS_WEB_PAGE || join(root, 'build/web');
const shots = join(root, 'build/web-test', engine);
// What the tests' driver can do in Chromium only (its own protocol): slow the link, ask whether
// the page is installable.
const chromiumOnly = engine === 'chromium' ? {} : { skip: 'the driver does this in Chromium only' };
// Firefox's driver cannot put a finger on a window of the Linux desktop (its synthesized touch
// fails there); the page and the game take touches alike in both.
const touchable = engine === 'chromium' ? {} : { skip: 'no synthesized touch in Firefox on Linux' };
mkdirSync(shots, { recursive: true });

let session;
before(async () => { session = await openBrowser(pageDir); });
after(async () => { await session?.close(); });

// A fresh player: a context of its own has an empty IndexedDB.
async function freshGame(options = {}) {
  const context = await session.browser.createBrowserContext();
  const log = [];
  try {
    const page = await openGame(context, session.url, { ...options, log });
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
      // The menu's music plays through SDL2_mixer into the page's audio context (which Firefox
      // holds suspended on a machine with no sound device, as the tests' machines are).
      const audio = await page.evaluate(() => Module.SDL2?.audioContext?.state);
      assert.equal(audio, engine === 'firefox' && !existsSync('/dev/snd') ? 'suspended' : 'running');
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
  test('a thumb on GO drives the bus', touchable, async () => {
    const context = await session.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.emulate(phone(true));
      await page.evaluateOnNewDocument((t) => { window.schoolbusScript = t; }, kLevel1);
      await page.goto(session.url + '?ad-fill=never', { waitUntil: 'load' });
      await waitForFrame(page);
      const from = lastJson((await runScript(page, 'query bus\n')).output).position;
      // GO is the lowest, rightmost control of a landscape phone's screen.
      const finger = await page.touchscreen.touchStart(800, 335);
      const held = (await page.evaluate(() => window.schoolbus.frames)) + 30;
      await page.waitForFunction((n) => window.schoolbus.frames >= n, { polling: 100 }, held);
      await finger.end();
      await page.screenshot({ path: join(shots, 'phone-level1.png') });
      const to = lastJson((await runScript(page, 'query bus\n')).output).position;
      const moved = Math.hypot(to[0] - from[0], to[2] - from[2]);
      assert.ok(moved > 1, `the bus moved ${moved.toFixed(2)} m under the thumb`);
    } finally {
      await context.close();
    }
  });

  test('a finger finds the minimap\'s + though it is drawn smaller on a desktop', touchable, async () => {
    const context = await session.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.emulate(phone(true));
      await page.evaluateOnNewDocument((t) => { window.schoolbusScript = t; }, kLevel1);
      await page.goto(session.url + '?ad-fill=never', { waitUntil: 'load' });
      await waitForFrame(page);
      const waitFrames = async (n) => {
        const until = (await page.evaluate(() => window.schoolbus.frames)) + n;
        await page.waitForFunction((f) => window.schoolbus.frames >= f, { polling: 100 }, until);
      };
      const before = await runScript(page, 'assert-pref settings.minimapZoom 0\n');
      assert.equal(before.status, 0, before.output);
      // The + sits in the minimap's lower right corner, 22 CSS pixels across at a desktop's size:
      // this tap lands 32 px left of the map's right edge, on a finger's 44 px and clear of the -.
      // It comes in the first second, while the pixel ratio finds its level.
      const finger = await page.touchscreen.touchStart(100, 150);
      await waitFrames(2);
      await finger.end();
      await waitFrames(2);
      await page.screenshot({ path: join(shots, 'phone-level1-zoomed.png') });
      const after = await runScript(page, 'assert-pref settings.minimapZoom 1\n');
      assert.equal(after.status, 0, after.output);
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
    const context = await session.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      const hint = () => page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
      await page.emulate(phone(false));
      await page.goto(session.url + '?scene=MainMenu', { waitUntil: 'load' });
      await waitForFrame(page);
      assert.notEqual(await hint(), 'none');
      await page.emulate(phone(true));
      assert.equal(await hint(), 'none');
    } finally {
      await context.close();
    }
  });
});

describe('phone manners', () => {
  const isLeaveShown = (page) => page.evaluate(() => !document.getElementById('leave').hidden);

  test('the back gesture is the back key; only the main menu\'s exit lets it leave the page', async () => {
    const context = await session.browser.createBrowserContext();
    try {
      // A page before the game's, for the back gesture to return to.
      const page = await context.newPage();
      await page.goto(session.url + 'icons/icon-192.png');
      const before = page.url();
      await page.goto(session.url + '?scene=MainMenu&ad-fill=never', { waitUntil: 'load' });
      await waitForFrame(page);
      const here = page.url();
      const play = await runScript(page, 'until-active *MainMenu:MainMenu.playButton 10\nclick MainCanvas/Play\n' +
                                         'until-scene LevelSelector 5\nframes 2\n');
      assert.equal(play.status, 0, play.output);
      await page.evaluate(() => history.back());
      await page.waitForFunction(() => window.schoolbus.scene === 'MainMenu', { timeout: 30000, polling: 100 });
      assert.equal(page.url(), here, 'the page stays');
      // At the main menu the back gesture asks whether to leave.
      await page.evaluate(() => history.back());
      await page.waitForFunction(() => window.schoolbus.runScript('assert-active ExitCanvas true\n').status === 0,
                                 { timeout: 30000, polling: 100 });
      assert.equal(await isLeaveShown(page), false);
      const yes = await runScript(page, 'click ExitCanvas/Window/Yes\n');
      assert.equal(yes.status, 0, yes.output);
      await page.waitForFunction(() => !document.getElementById('leave').hidden, { timeout: 30000, polling: 100 });
      assert.match(await page.evaluate(() => document.getElementById('leave').textContent), /close this tab/);
      // Now the next back leaves.
      await page.waitForFunction(() => history.state === null, { polling: 100 });
      await page.goBack({ waitUntil: 'load' });
      assert.equal(page.url(), before);
    } finally {
      await context.close();
    }
  });

  test('Keep playing after the exit: the back gesture is the game\'s again', async () => {
    const context = await session.browser.createBrowserContext();
    try {
      const page = await openGame(context, session.url, { query: '?scene=MainMenu&ad-fill=never' });
      const yes = await runScript(page, 'until-active *MainMenu:MainMenu.playButton 10\nkey back\nframes 1\n' +
                                        'click ExitCanvas/Window/Yes\n');
      assert.equal(yes.status, 0, yes.output);
      await page.waitForFunction(() => !document.getElementById('leave').hidden, { timeout: 30000, polling: 100 });
      await page.click('#stay');
      assert.equal(await isLeaveShown(page), false);
      const no = await runScript(page, 'click ExitCanvas/Window/No\nclick MainCanvas/Play\nuntil-scene LevelSelector 5\n');
      assert.equal(no.status, 0, no.output);
      await page.evaluate(() => history.back());
      await page.waitForFunction(() => window.schoolbus.scene === 'MainMenu', { timeout: 30000, polling: 100 });
    } finally {
      await context.close();
    }
  });

  test('turned upright in a level, the game pauses behind the hint', async () => {
    const context = await session.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.emulate(phone(true));
      await page.evaluateOnNewDocument((t) => { window.schoolbusScript = t; }, kLevel1 + 'drive 1 0\n');
      await page.goto(session.url + '?ad-fill=never', { waitUntil: 'load' });
      await waitForFrame(page);
      await page.emulate(phone(false));
      const paused = await runScript(page, 'assert-active Panels/PausePanel true\nquery bus\n');
      assert.equal(paused.status, 0, paused.output);
      const from = lastJson(paused.output).position;
      const n = await page.evaluate(() => window.schoolbus.frames);
      await page.waitForFunction((m) => window.schoolbus.frames >= m, { polling: 100 }, n + 30);
      const to = lastJson((await runScript(page, 'query bus\n')).output).position;
      assert.ok(Math.hypot(to[0] - from[0], to[2] - from[2]) < 0.01, `the bus stayed: ${from} -> ${to}`);
      await page.screenshot({ path: join(shots, 'phone-upright.png') });
    } finally {
      await context.close();
    }
  });

  test('at a pixel ratio of 3 the canvas is drawn at 2 at the most', async () => {
    const context = await session.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      await page.emulate({ ...phone(true), viewport: { ...phone(true).viewport, deviceScaleFactor: 3 } });
      await page.goto(session.url + '?scene=MainMenu&ad-fill=never', { waitUntil: 'load' });
      await waitForFrame(page);
      await page.waitForFunction((n) => window.schoolbus.frames >= n, { polling: 100 }, 5);
      const size = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        return { ratio: devicePixelRatio, width: c.width, css: c.getBoundingClientRect().width };
      });
      assert.equal(size.ratio, 3);
      assert.ok(size.width <= 2 * size.css + 1, `${size.width} pixels across ${size.css} CSS pixels`);
      assert.ok(size.width >= size.css, 'never fewer pixels than the screen\'s CSS pixels');
      await page.screenshot({ path: join(shots, 'phone-ratio3-menu.png') });
    } finally {
      await context.close();
    }
  });

  test('the game\'s log reaches the console at its level', async () => {
    const context = await session.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      const lines = [];
      page.on('console', (m) => lines.push({ type: m.type(), text: m.text() }));
      await page.goto(session.url + '?scene=MainMenu&ad-fill=never', { waitUntil: 'load' });
      await waitForFrame(page);
      await runScript(page, 'frames 1\nassert-scene NoSuchScene\n');
      const game = lines.filter((l) => /^\[\d+ [\d.]+\] /.test(l.text));
      const loaded = game.find((l) => /scene 'MainMenu' loaded/.test(l.text));
      assert.equal(loaded?.type, 'info', JSON.stringify(loaded));
      for (const l of game) {
        const level = / error: /.test(l.text) ? 'error' : / warning: /.test(l.text) ? 'warn' : 'info';
        assert.equal(l.type === 'warning' ? 'warn' : l.type, level, l.text);
      }
      const failed = lines.find((l) => /check failed/.test(l.text));
      assert.equal(failed?.type, 'error', 'a failed script line is an error');
    } finally {
      await context.close();
    }
  });
});

describe('saves', () => {
  test('a write right before the browser closes is kept', async () => {
    const profile = mkdtempSync(join(tmpdir(), 'schoolbus-player-'));
    try {
      const first = await openBrowser(pageDir, { profile });
      const port = first.port;
      try {
        const page = await openGame(first.browser, first.url, { query: '?scene=MainMenu' });
        const set = await runScript(page, 'prefs set TotalMoney 2468\n');
        assert.equal(set.status, 0, set.output);
      } finally {
        await first.close();  // at once: no waiting for the save
      }
      const second = await openBrowser(pageDir, { profile, port });
      try {
        const page = await openGame(second.browser, second.url, { query: '?scene=MainMenu' });
        const read = await runScript(page, 'assert-pref TotalMoney 2468\n');
        assert.equal(read.status, 0, read.output);
      } finally {
        await second.close();
      }
    } finally {
      rmSync(profile, { recursive: true, force: true });
    }
  });
});

// The desktop's headless game, built by ./test before the browser's tests (or $SCHOOLBUS_DESKTOP).
function desktopGame() {
  for (const path of [process.env.SCHOOLBUS_DESKTOP, join(root, 'build/debug/schoolbus'),
                      join(root, 'build/release/schoolbus')]) {
    if (path && existsSync(path)) return path;
  }
  return null;
}

describe('the same game as the desktop', () => {
  test('a script that drives prints, byte for byte, what the desktop prints', async (t) => {
    const desktop = desktopGame();
    if (!desktop) { t.skip('no desktop build (./test builds one first)'); return; }
    const script = kLevel1 + 'query bus\ndrive 1 0.4\nrun 3\nquery bus\ndrive 0.5 -0.6\nrun 2\n' +
                   'query bus\ndrive 0 0\nrun 1\nquery bus\n';
    const data = mkdtempSync(join(tmpdir(), 'schoolbus-desktop-'));
    const file = join(data, 'drive.script');
    writeFileSync(file, script);
    let printed;
    try {
      printed = execFileSync(desktop, ['--headless', '--data-dir', join(data, 'data'), '--ad-fill', 'never',
                                       '--script', file], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    } finally {
      rmSync(data, { recursive: true, force: true });
    }
    const { context, page } = await freshGame({ query: '?ad-fill=never', script });
    try {
      const result = await page.evaluate(() => window.schoolbus.scriptResult);
      assert.equal(result.status, 0, result.output);
      assert.match(result.output, /"position":\[/);
      assert.equal(result.output, printed);
    } finally {
      await context.close();
    }
  });
});

// Replays between the page and the desktop: the page's own loop runs the world at the fixed frame
// time, so a level won there is recorded and the desktop plays it to the same finish and hash;
// a run the desktop recorded comes into the page by a link, an upload, and leaves by a download.
describe('replays', () => {
  const kReplay = '/data/replays/best-10.replay';

  // The best run of level 10 that the autopilot wins in a desktop game, as bytes.
  function desktopReplay(desktop) {
    const data = mkdtempSync(join(tmpdir(), 'schoolbus-desktop-'));
    try {
      const script = join(data, 'win.script');
      writeFileSync(script, 'start-level 10\nautopilot on\nuntil-active Panels/FinalPanel 300\n');
      execFileSync(desktop, ['--headless', '--data-dir', join(data, 'data'), '--script', script],
                   { stdio: 'ignore' });
      return readFileSync(join(data, 'data/replays/best-10.replay'));
    } finally {
      rmSync(data, { recursive: true, force: true });
    }
  }

  // The desktop's verdict on a replay: {level, recorded, played, same}.
  function playOnTheDesktop(desktop, bytes) {
    const data = mkdtempSync(join(tmpdir(), 'schoolbus-desktop-'));
    try {
      writeFileSync(join(data, 'run.replay'), bytes);
      let printed;
      try {
        printed = execFileSync(desktop, ['--headless', '--data-dir', join(data, 'data'),
                                         '--replay', join(data, 'run.replay')], { encoding: 'utf8' });
      } catch (e) {
        printed = e.stdout;  // status 1: played, but not as recorded
      }
      return lastJson(printed);
    } finally {
      rmSync(data, { recursive: true, force: true });
    }
  }

  test('a level won in the page\'s own loop plays back on the desktop to the same finish and hash', async (t) => {
    const desktop = desktopGame();
    if (!desktop) { t.skip('no desktop build (./test builds one first)'); return; }
    // The script only asks for the level: the page's animation frames play all of it. Without
    // the town's walkers: the page's navigation (npm's recast-navigation 0.44, Recast 1.6) builds
    // another mesh from the same surfaces than the desktop's (Debian's Recast 1.5.1): 826 polygons
    // against 803 in level 10, so walkers take other paths there, and the whole-scene hash, which
    // holds them, differs, while the bus's run (its finish frame, time and coins) is the same.
    const { context, page, log } = await freshGame({
      query: '?ad-fill=never',
      script: 'prefs set settings.streetLife 0\nprefs set SavedLevel 9\nprefs set Level 10\n' +
              'load MainScene\nautopilot on\n',
    });
    try {
      await page.waitForFunction((f) => window.Module.FS.analyzePath(f).exists, { timeout: 300000, polling: 500 }, kReplay);
      const bytes = Buffer.from(await page.evaluate((f) => Array.from(window.Module.FS.readFile(f)), kReplay));
      const verdict = playOnTheDesktop(desktop, bytes);
      assert.equal(verdict.level, 10);
      assert.deepEqual(verdict.played, verdict.recorded, 'the desktop ends the page\'s run as the page did');
      assert.equal(verdict.same, true);
    } catch (e) {
      throw new Error(`${e.message}\n${log.slice(-40).join('\n')}`);
    } finally {
      await context.close();
    }
  });

  test('a link carries a desktop run into the watching view; Save downloads it; a bad link is refused', async (t) => {
    const desktop = desktopGame();
    if (!desktop) { t.skip('no desktop build (./test builds one first)'); return; }
    const bytes = desktopReplay(desktop);
    const link = '?ad-fill=never#replay=' + bytes.toString('base64url');
    const { context, page, log } = await freshGame({ query: link });
    try {
      const watching = await runScript(page, 'until-active WatchCanvas/Bar 30\nassert-scene MainScene\n' +
                                             'click WatchCanvas/Bar/Speed\nclick WatchCanvas/Bar/Speed\nuntil-active Panels/FinalPanel 60\n' +
                                             'click WatchCanvas/Bar/Save\nclick WatchCanvas/Bar/Link\n');
      assert.equal(watching.status, 0, watching.output);
      await page.screenshot({ path: join(shots, 'watching.png') });
      const shared = await page.evaluate(() => ({ downloads: window.schoolbus.downloads, link: window.schoolbus.link }));
      assert.equal(shared.downloads?.length, 1, 'Save downloads one file');
      assert.match(shared.downloads[0].name, /^schoolbus-level-10-\dm\d\ds\d\.replay$/);
      assert.equal(shared.downloads[0].size, bytes.length);
      assert.equal(new URL(shared.link).hash, '#replay=' + bytes.toString('base64url'), 'the link carries the same run');
      const back = await runScript(page, 'click WatchCanvas/Bar/Back\nframes 2\nassert-scene MainMenu\n' +
                                         'assert-active MainCanvas/ScoresPopup true\n');
      assert.equal(back.status, 0, back.output);
    } catch (e) {
      throw new Error(`${e.message}\n${log.slice(-40).join('\n')}`);
    } finally {
      await context.close();
    }
    const broken = await freshGame({ query: '?ad-fill=never#replay=' + bytes.subarray(0, 100).toString('base64url') });
    try {
      const refused = await runScript(broken.page, 'frames 2\nassert-log Cannot play the link: \nassert-scene Splash\n');
      assert.equal(refused.status, 0, refused.output);
    } finally {
      await broken.context.close();
    }
  });

  test('Import on the best times takes an uploaded replay to the watching view', async (t) => {
    const desktop = desktopGame();
    if (!desktop) { t.skip('no desktop build (./test builds one first)'); return; }
    const dir = mkdtempSync(join(tmpdir(), 'schoolbus-upload-'));
    const file = join(dir, 'run.replay');
    writeFileSync(file, desktopReplay(desktop));
    const { context, page } = await freshGame({ query: '?scene=MainMenu&ad-fill=never' });
    try {
      const open = await runScript(page, 'until-active *MainMenu:MainMenu.playButton 10\n' +
                                         'click MainCanvas/Buttons/Scores\nframes 1\n' +
                                         'click MainCanvas/ScoresPopup/Window/Import\n');
      assert.equal(open.status, 0, open.output);
      // The file input Import asks the browser for; the driver chooses the file in it, as a
      // player does in the browser's dialog.
      const input = await page.waitForSelector('input[type=file]', { timeout: 10000 });
      await input.uploadFile(file);
      // The file is read while the page's own frames run: then the show starts.
      await page.waitForFunction(() => window.schoolbus.scene === 'MainScene', { timeout: 30000, polling: 100 });
      const watching = await runScript(page, 'until-active WatchCanvas/Bar 5\n');
      assert.equal(watching.status, 0, watching.output);
    } finally {
      await context.close();
      rmSync(dir, { recursive: true, force: true });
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

// Opens the page with `before` run ahead of the page's own script (a capability switched off) and
// waits until the game drew its first frame or the page named a problem.
async function pageOutcome(context, url, { before = null, query = '?scene=MainMenu' } = {}) {
  const page = await context.newPage();
  const requested = [];
  page.on('request', (r) => requested.push(new URL(r.url()).pathname));
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(url + query, { waitUntil: 'load' });
  await page.waitForFunction(() => window.schoolbus && (window.schoolbus.firstFrameMs !== null ||
                                                        window.schoolbus.problem),
                             { timeout: 120000, polling: 100 });
  const shown = await page.evaluate(() => {
    const visible = (id) => !document.getElementById(id).hidden;
    return {
      problem: window.schoolbus.problem,
      started: window.schoolbus.firstFrameMs !== null,
      loading: visible('status'),
      title: visible('problem') ? document.querySelector('#problem h1').textContent : '',
      text: visible('problem') ? document.querySelector('#problem p').textContent : '',
      retry: visible('problem') && visible('retry'),
      notice: visible('notice') ? document.getElementById('notice').textContent : '',
    };
  });
  return { page, shown, requested };
}

const kLarge = ['/schoolbus.wasm', '/schoolbus.data', '/nav/wasm/dist/recast-navigation.wasm-compat.js'];

describe('when the game cannot start, the page says so', () => {
  // Each capability switched off by a page script, as a browser without it would be.
  const cases = [
    { name: 'no WebGL 2', problem: 'webgl', words: /WebGL 2.*acceleration/s,
      before: () => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
        };
      } },
    { name: 'WebAssembly refused', problem: 'wasm', words: /WebAssembly.*switched off/s,
      before: () => {
        const refuse = () => { throw new WebAssembly.CompileError('refused by the browser\'s policy'); };
        WebAssembly.Module = refuse;
        WebAssembly.compile = async () => refuse();
        WebAssembly.instantiate = async () => refuse();
      } },
    { name: 'a browser too old for the page', problem: 'old', words: /too old.*Update/s,
      before: () => { HTMLScriptElement.supports = undefined; } },
  ];
  for (const c of cases) {
    test(`${c.name}: a message, and nothing large downloaded`, async () => {
      const context = await session.browser.createBrowserContext();
      try {
        const { shown, requested } = await pageOutcome(context, session.url, { before: c.before });
        assert.equal(shown.problem, c.problem, JSON.stringify(shown));
        assert.equal(shown.loading, false, 'no "Loading…" left on the page');
        assert.match(`${shown.title} ${shown.text}`, c.words);
        for (const f of kLarge) assert.ok(!requested.includes(f), `${f} was not fetched`);
      } finally {
        await context.close();
      }
    });
  }

  test('a file that fails to load is named, and Try again loads it', async () => {
    const server = await serve(pageDir, { fail: ['schoolbus.data'] });
    const url = `http://127.0.0.1:${server.address().port}/`;
    const context = await session.browser.createBrowserContext();
    try {
      const { page, shown } = await pageOutcome(context, url);
      assert.equal(shown.problem, 'file', JSON.stringify(shown));
      assert.match(shown.text, /schoolbus\.data could not be loaded \(the server answered 503\)/);
      assert.ok(shown.retry, 'a button to try again');
      server.failing.clear();
      await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#retry')]);
      await waitForFrame(page);
      assert.equal(await page.evaluate(() => window.schoolbus.problem), null);
    } finally {
      await context.close();
      server.close();
      server.closeAllConnections();
    }
  });

  test('the game itself cannot start: the page says why', async () => {
    const context = await session.browser.createBrowserContext();
    try {
      const { shown } = await pageOutcome(context, session.url, { query: '?scene=NoSuchScene' });
      assert.equal(shown.problem, 'start', JSON.stringify(shown));
      assert.match(shown.text, /no scene 'NoSuchScene'/);
      assert.ok(shown.retry);
    } finally {
      await context.close();
    }
  });

  test('storage refused: the game plays and says progress will not be kept', async () => {
    const context = await session.browser.createBrowserContext();
    try {
      const { page, shown } = await pageOutcome(context, session.url, {
        before: () => {
          IDBFactory.prototype.open = () => {
            throw new DOMException('The user denied permission to access the database.', 'SecurityError');
          };
        },
      });
      assert.ok(shown.started, JSON.stringify(shown));
      assert.equal(shown.problem, null);
      assert.match(shown.notice, /progress will not be kept/);
      const play = await runScript(page, 'prefs set TotalMoney 5\nassert-pref TotalMoney 5\n');
      assert.equal(play.status, 0, play.output);
    } finally {
      await context.close();
    }
  });
});

describe('loading', () => {
  // A phone on a slow link: 4 Mbps down, 150 ms each way, from a fresh start.
  test('at 4 Mbps the splash shows within 8 s, with the bytes on a bar', chromiumOnly, async () => {
    const context = await session.browser.createBrowserContext();
    try {
      const page = await context.newPage();
      const encodings = new Map();
      page.on('response', (r) => encodings.set(new URL(r.url()).pathname, r.headers()['content-encoding']));
      await page.emulateNetworkConditions({ download: 4e6 / 8, upload: 1e6 / 8, latency: 150 });
      await page.evaluateOnNewDocument(() => {
        window.progressSeen = [];
        new MutationObserver(() => {
          const bar = document.getElementById('progress');
          if (bar && !bar.hidden) window.progressSeen.push(bar.value / bar.max);
        }).observe(document, { subtree: true, attributes: true, childList: true });
      });
      await page.goto(session.url, { waitUntil: 'load' });
      await waitForFrame(page);
      const { first, seen } = await page.evaluate(() => ({ first: window.schoolbus.firstFrameMs,
                                                          seen: window.progressSeen }));
      console.log(`the splash's first frame at 4 Mbps: ${first.toFixed(0)} ms`);
      assert.ok(first <= 8000, `the splash's first frame after ${first.toFixed(0)} ms`);
      for (const f of kLarge) assert.equal(encodings.get(f), 'br', `${f} travels compressed`);
      assert.ok(seen.some((v) => v > 0.2 && v < 0.8), `the bar moved through the load: ${seen.length} values, last ${seen.at(-1)}`);
    } finally {
      await context.close();
    }
  });

  test('from a plain static server (no compression) the game starts too', async () => {
    const server = await serve(pageDir, { compressed: false });
    const context = await session.browser.createBrowserContext();
    try {
      const { shown } = await pageOutcome(context, `http://127.0.0.1:${server.address().port}/`);
      assert.ok(shown.started, JSON.stringify(shown));
    } finally {
      await context.close();
      server.close();
      server.closeAllConnections();
    }
  });
});

describe('the web app', () => {
  const files = () => JSON.parse(readFileSync(join(pageDir, 'files.json'), 'utf8'));

  test('is installable: its manifest, icons and service worker, every file cached', async () => {
    const context = await session.browser.createBrowserContext();
    try {
      const page = await openGame(context, session.url, { query: '?scene=MainMenu' });
      await page.evaluate(() => window.schoolbus.offline);
      const found = await page.evaluate(async () => {
        const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
        const icons = [];
        for (const icon of manifest.icons) {
          const img = new Image();
          img.src = icon.src;
          await img.decode();
          icons.push({ ...icon, actual: `${img.width}x${img.height}` });
        }
        const cache = await caches.open('schoolbus-' + window.schoolbus.build);
        const cached = (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1));
        return { manifest, icons, cached, worker: !!(await navigator.serviceWorker.getRegistration())?.active };
      });
      assert.equal(found.manifest.name, 'School Bus');
      assert.equal(found.manifest.orientation, 'landscape');
      for (const icon of found.icons) assert.equal(icon.actual, icon.sizes, icon.src);
      for (const size of ['192x192', '512x512']) assert.ok(found.icons.some((i) => i.sizes === size), size);
      assert.ok(found.icons.some((i) => i.purpose === 'maskable'), 'a maskable icon');
      assert.ok(found.worker, 'the service worker is active');
      const build = files();
      assert.deepEqual(found.cached.sort(), [...Object.keys(build.files), 'files.json'].sort());
      if (engine === 'chromium') {
        // (A context of the test's own is a private one, where no browser installs anything.)
        const cdp = await page.createCDPSession();
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors.filter((e) => e.errorId !== 'in-incognito'), []);
      }
    } finally {
      await context.close();
    }
  });

  test('starts and plays offline after the first visit; a new build replaces the old whole', async () => {
    // A build of its own, so that it can be changed into a new one.
    const dir = mkdtempSync(join(tmpdir(), 'schoolbus-build-'));
    cpSync(pageDir, dir, { recursive: true });
    let server = await serve(dir);
    const port = server.address().port;
    const url = `http://127.0.0.1:${port}/`;
    const context = await session.browser.createBrowserContext();
    try {
      const page = await openGame(context, url, { query: '?scene=MainMenu' });
      const first = await page.evaluate(async () => { await window.schoolbus.offline; return window.schoolbus.build; });
      server.close();
      server.closeAllConnections();
      await page.reload({ waitUntil: 'load' });
      await waitForFrame(page);
      const offline = await runScript(page, 'prefs set TotalMoney 3\nload LevelSelector\nframes 2\nassert-scene LevelSelector\n');
      assert.equal(offline.status, 0, offline.output);

      // The next build: one file changed, a new version; the server is back.
      writeFileSync(join(dir, 'page.mjs'), readFileSync(join(dir, 'page.mjs'), 'utf8') + '\n// the next build\n');
      const next = pack(dir);
      assert.notEqual(next, first);
      server = await serve(dir, { port });
      await page.reload({ waitUntil: 'load' });
      await waitForFrame(page);
      assert.equal(await page.evaluate(() => window.schoolbus.build), first, 'this start is still the old build');
      // Ask for the update at once rather than when the browser gets round to it, and give the
      // new worker time to cache the whole build: on two busy cores that takes over a minute.
      await page.evaluate(async () => { await (await navigator.serviceWorker.getRegistration())?.update(); });
      await page.waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration())?.waiting,
                                 { timeout: 240000, polling: 500 });
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction((v) => window.schoolbus?.build === v && window.schoolbus.firstFrameMs !== null,
                                 { timeout: 180000, polling: 100 }, next);
      const caches = await page.evaluate(async () => (await caches.keys()).filter((k) => k.startsWith('schoolbus-')));
      assert.deepEqual(caches, ['schoolbus-' + next], 'only the new build is kept');
      const text = await page.evaluate(async () => (await (await fetch('page.mjs')).text()).endsWith('// the next build\n'));
      assert.ok(text, 'the new build\'s files are served');
    } finally {
      await context.close();
      server.close();
      server.closeAllConnections();
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
