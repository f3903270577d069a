// Starts the game in the page: the navigation module first, then the player's saved data read
// from IndexedDB, then the game itself (schoolbus.js), which draws on #canvas from then on.
//
// The address's query gives the game its options (?scene=MainMenu&ad-fill=never) and, with
// ?script=TEXT, a script to run once the game has started. window.schoolbus is the page's side
// for tests and figures:
//   schoolbus.scriptResult   that script's {status, output}, once it has run
//   schoolbus.started        a promise, settled once the game has drawn its first frame
//   schoolbus.runScript(t)   runs the script language's lines at once: {status, output}
//   schoolbus.synced()       a promise, settled once every save so far is in IndexedDB
//   schoolbus.frames, .scene, .firstFrameMs, .firstMenuFrameMs (since the page's navigation)
//   schoolbus.frameTimes, .frameWorkMs: the last frames' times (for the figures)
import { navigation } from './nav.mjs';

const status = document.getElementById('status');
const canvas = document.getElementById('canvas');
const params = new URLSearchParams(location.search);

const args = [];
for (const [name, value] of params) if (name !== 'script') args.push('--' + name, value);

let startedResolve;
const schoolbus = {
  frames: 0,
  scene: '',
  firstFrameMs: null,
  firstMenuFrameMs: null,
  frameTimes: [],   // when each of the last frames was shown
  frameWorkMs: [],  // and the page's own time in it
  saves: 0,
  started: new Promise((resolve) => { startedResolve = resolve; }),
  runScript(text) {
    const code = Module.ccall('schoolbus_run_script', 'number', ['string'], [text]);
    return { status: code, output: Module.UTF8ToString(Module._schoolbus_script_output()) };
  },
  synced: () => sync.idle(),
};
window.schoolbus = schoolbus;

// Saves reach IndexedDB one sync at a time; a save asked for during one runs after it.
const sync = {
  running: false, again: false, waiters: [],
  request() {
    if (sync.running) { sync.again = true; return; }
    sync.running = true;
    Module.FS.syncfs(false, (err) => {
      sync.running = false;
      if (err) console.error('saving to the browser\'s storage failed:', err);
      else schoolbus.saves++;
      if (sync.again) { sync.again = false; sync.request(); return; }
      sync.waiters.splice(0).forEach((w) => w());
    });
  },
  idle: () => new Promise((resolve) => (sync.running ? sync.waiters.push(resolve) : resolve())),
};

function fail(text) {
  status.textContent = text;
  status.style.display = 'flex';
}

window.addEventListener('error', (e) => fail('The game stopped: ' + e.message));

try {
  var nav = await navigation(() => ({ f32: Module.HEAPF32, i32: Module.HEAP32 }));
} catch (e) {
  fail('The navigation module could not start: ' + e);
  throw e;
}

window.Module = {
  canvas,
  arguments: args,
  schoolbusNav: nav,
  schoolbusSync: () => sync.request(),
  schoolbusFrame(scene, workMs) {
    const now = performance.now();
    schoolbus.frames++;
    schoolbus.frameTimes.push(now);
    schoolbus.frameWorkMs.push(workMs);
    if (schoolbus.frameTimes.length > 1200) {
      schoolbus.frameTimes.shift();
      schoolbus.frameWorkMs.shift();
    }
    schoolbus.scene = scene;
    if (schoolbus.firstFrameMs === null) {
      schoolbus.firstFrameMs = now;
      status.style.display = 'none';
      startedResolve();
    }
    if (schoolbus.firstMenuFrameMs === null && scene === 'MainMenu') schoolbus.firstMenuFrameMs = now;
  },
  preRun: [() => {
    // The saved progress, read in before the game opens its store.
    Module.FS.mkdir('/data');
    Module.FS.mount(Module.FS.filesystems.IDBFS, {}, '/data');
    Module.addRunDependency('saved data');
    Module.FS.syncfs(true, (err) => {
      if (err) console.error('reading the browser\'s storage failed:', err);
      Module.removeRunDependency('saved data');
    });
  }],
  // A script given to the page runs once the game has started, before its first frame, as a
  // headless run plays one: ?script=TEXT, or window.schoolbusScript set before the page loads.
  postRun: [() => {
    const text = window.schoolbusScript ?? params.get('script');
    if (text !== null && text !== undefined) schoolbus.scriptResult = schoolbus.runScript(text);
  }],
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onAbort: (what) => fail('The game stopped: ' + what),
};


// The player's attention: a hidden page pauses the level and the sound.
document.addEventListener('visibilitychange', () => {
  if (Module._schoolbus_page_hidden) Module._schoolbus_page_hidden(document.hidden ? 1 : 0);
});

// On a phone the first tap takes the whole screen, in landscape where the phone allows it.
window.addEventListener('pointerdown', function first(e) {
  if (e.pointerType !== 'touch') return;
  window.removeEventListener('pointerdown', first);
  const root = document.documentElement;
  if (!document.fullscreenElement && root.requestFullscreen) {
    root.requestFullscreen({ navigationUI: 'hide' })
      .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
      .catch(() => {});
  }
});

const script = document.createElement('script');
script.src = 'schoolbus.js';
script.onerror = () => fail('schoolbus.js could not be loaded');
document.body.appendChild(script);
