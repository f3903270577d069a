// Starts the game in the page, in this order:
//   1. what the browser must offer (modules with import maps, streamed downloads, WebAssembly,
//      WebGL 2) is tested before anything large is fetched; what it lacks is said on the page in
//      words a player can act on (problems below), never an endless "Loading…";
//   2. a newer build that the service worker has cached in full takes over (worker.js);
//   3. every file of the build is fetched at once, with a bar of the bytes received (files.json
//      gives their sizes); the wasm compiles as soon as it has arrived;
//   4. the navigation module starts, the saved data is read from IndexedDB (where the browser
//      keeps none, the game runs and says that progress will not be kept), the game starts.
//
// The address's query gives the game its options (?scene=MainMenu&ad-fill=never) and, with
// ?script=TEXT, a script to run once the game has started. window.schoolbus is the page's side
// for tests and figures:
//   schoolbus.scriptResult   that script's {status, output}, once it has run
//   schoolbus.started        a promise, settled once the game has drawn its first frame
//   schoolbus.runScript(t)   runs the script language's lines at once: {status, output}
//   schoolbus.synced()       a promise, settled once every save so far is in IndexedDB
//   schoolbus.problem        the name of the problem shown on the page, if any
//   schoolbus.build          the build's version (files.json); schoolbus.offline, a promise
//                            settled once the service worker holds every file of it
//   schoolbus.frames, .scene, .firstFrameMs, .firstMenuFrameMs (since the page's navigation)
//   schoolbus.frameTimes, .frameWorkMs: the last frames' times (for the figures)
//
// Sections: [problems] [storage] [loading] [the game] [phone manners] [start]

const $ = (id) => document.getElementById(id);
const canvas = $('canvas');
const params = new URLSearchParams(location.search);

const args = [];
// Each as the command line's --NAME=VALUE, and a flag (?help) as --NAME.
for (const [name, value] of params) if (name !== 'script') args.push('--' + name + (value === '' ? '' : '=' + value));

let startedResolve;
const schoolbus = {
  frames: 0,
  scene: '',
  firstFrameMs: null,
  firstMenuFrameMs: null,
  frameTimes: [],   // when each of the last frames was shown
  frameWorkMs: [],  // and the page's own time in it
  saves: 0,
  problem: null,
  build: null,
  started: new Promise((resolve) => { startedResolve = resolve; }),
  runScript(text) {
    const code = Module.ccall('schoolbus_run_script', 'number', ['string'], [text]);
    return { status: code, output: Module.UTF8ToString(Module._schoolbus_script_output()) };
  },
  synced: () => storage.idle(),
};
window.schoolbus = schoolbus;

// ---- [problems] What the page says when the game cannot start or cannot keep progress. ----

const kTryAnother = 'or open the page in another browser or on another device.';
const problems = {
  old: () => ({
    title: 'This browser is too old for the game',
    text: 'Update the browser, or open this page in a recent Chrome, Firefox, Safari or Edge.',
  }),
  wasm: () => ({
    title: 'This browser will not run the game',
    text: 'The game needs WebAssembly, which is switched off here (by a setting, an extension or ' +
          'the computer\'s rules). Switch it on, ' + kTryAnother,
  }),
  webgl: () => ({
    title: 'This browser cannot draw the game',
    text: 'The game draws its town with WebGL 2, which this browser does not offer here. Switch on ' +
          'hardware (graphics) acceleration in the browser\'s settings, update the browser or the ' +
          'graphics driver, ' + kTryAnother,
  }),
  file: (name, why) => ({
    title: 'Part of the game did not arrive',
    text: `${name} could not be loaded (${why}). Check the connection and try again.`,
    retry: true,
  }),
  start: (why) => ({
    title: 'The game could not start',
    text: `${why}. Try again; if it happens again, ${kTryAnother}`,
    retry: true,
  }),
  stopped: (why) => ({
    title: 'The game stopped',
    text: `Something went wrong (${why}). Your progress up to now is saved: try again.`,
    retry: true,
  }),
};

function showProblem(name, ...details) {
  if (schoolbus.problem) return;  // the first one is the cause; later ones follow from it
  const { title, text, retry } = problems[name](...details);
  schoolbus.problem = name;
  $('status').hidden = true;
  $('problem').querySelector('h1').textContent = title;
  $('problem').querySelector('p').textContent = text;
  $('retry').hidden = !retry;
  $('problem').hidden = false;
  console.error(`${title}: ${text}`);
}
$('retry').addEventListener('click', () => location.reload());

// A word that the game runs on regardless; it goes at the first touch or after a while.
function showNotice(text) {
  const notice = $('notice');
  notice.textContent = text;
  notice.hidden = false;
  const hide = () => { notice.hidden = true; };
  window.addEventListener('pointerdown', hide, { once: true });
  schoolbus.started.then(() => setTimeout(hide, 15000));
}

window.addEventListener('error', (e) => showProblem('stopped', e.message));

// What the page needs of the browser, tested with small things before the large downloads.
function missingCapability() {
  if (!(HTMLScriptElement.supports && HTMLScriptElement.supports('importmap')) ||
      typeof ReadableStream !== 'function' || !('body' in Response.prototype)) return 'old';
  try {
    const empty = new WebAssembly.Module(Uint8Array.of(0, 0x61, 0x73, 0x6d, 1, 0, 0, 0));
    if (!(new WebAssembly.Instance(empty) instanceof WebAssembly.Instance)) return 'wasm';
  } catch {
    return 'wasm';
  }
  const gl = document.createElement('canvas').getContext('webgl2');
  if (!gl) return 'webgl';
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return null;
}

// ---- [storage] The player's data folder: IndexedDB, written through as the game writes. ----

const kDataDir = '/data';
const storage = {
  kept: false,        // the browser keeps the page's data
  stored: new Map(),  // each file in IndexedDB: its time and size as stored
  pending: 0,         // writes on their way to IndexedDB
  running: false, again: false, waiters: [],

  // Whether IndexedDB opens at all: private windows and blocked storage refuse it.
  probe() {
    return new Promise((resolve) => {
      try {
        const request = indexedDB.open('schoolbus-probe');
        request.onsuccess = () => { request.result.close(); resolve(true); };
        request.onerror = (e) => { e.preventDefault(); resolve(false); };
      } catch {
        resolve(false);
      }
    });
  },

  // The data folder's files as they are now: path -> modification time and size.
  local() {
    const files = new Map();
    const FS = Module.FS;
    for (const name of FS.readdir(kDataDir)) {
      const path = kDataDir + '/' + name;
      const stat = FS.stat(path);
      if (FS.isFile(stat.mode)) files.set(path, `${stat.mtime.getTime()} ${stat.size}`);
    }
    return files;
  },

  // What changed in the folder goes to IndexedDB in one transaction, begun before the frame that
  // wrote ends: a browser closed right after still commits it (the store's database, its
  // write-ahead log and its index change together, so they go together).
  write() {
    if (!storage.kept) return;
    const idbfs = Module.FS.filesystems.IDBFS;
    const db = idbfs.dbs[kDataDir];
    if (!db) { storage.sync(); return; }
    const now = storage.local();
    const changed = [...now].filter(([path, time]) => storage.stored.get(path) !== time);
    const gone = [...storage.stored.keys()].filter((path) => !now.has(path));
    if (!changed.length && !gone.length) return;
    try {
      const tx = db.transaction([idbfs.DB_STORE_NAME], 'readwrite');
      const store = tx.objectStore(idbfs.DB_STORE_NAME);
      for (const [path] of changed) {
        idbfs.loadLocalEntry(path, (err, entry) => { if (!err) store.put(entry, path); });
      }
      for (const path of gone) store.delete(path);
      storage.stored = now;
      storage.pending++;
      const done = (ok) => () => {
        storage.pending--;
        if (ok) {
          schoolbus.saves++;
        } else {
          console.error('saving to the browser\'s storage failed:', tx.error);
          storage.stored = new Map();  // the next write stores everything again
        }
        storage.settle();
      };
      tx.oncomplete = done(true);
      tx.onerror = tx.onabort = done(false);
      tx.commit?.();
    } catch (e) {
      console.error('saving to the browser\'s storage failed:', e);
      storage.sync();
    }
  },

  // The whole folder reconciled with IndexedDB by Emscripten's IDBFS, one sync at a time.
  sync() {
    if (!storage.kept) return;
    if (storage.running) { storage.again = true; return; }
    storage.running = true;
    Module.FS.syncfs(false, (err) => {
      storage.running = false;
      if (err) console.error('saving to the browser\'s storage failed:', err);
      else storage.stored = storage.local();
      if (storage.again) { storage.again = false; storage.sync(); return; }
      storage.settle();
    });
  },

  settle() {
    if (!storage.running && storage.pending === 0) storage.waiters.splice(0).forEach((w) => w());
  },
  idle: () => new Promise((resolve) => { storage.waiters.push(resolve); storage.settle(); }),

  // Before the game opens its store: the saved progress read in, or an empty folder.
  mount() {
    Module.FS.mkdir(kDataDir);
    if (!storage.kept) return;
    Module.FS.mount(Module.FS.filesystems.IDBFS, {}, kDataDir);
    Module.addRunDependency('saved data');
    Module.FS.syncfs(true, (err) => {
      if (err) {
        console.error('reading the browser\'s storage failed:', err);
        storage.refused();
      } else {
        storage.stored = storage.local();
      }
      Module.removeRunDependency('saved data');
    });
  },

  refused() {
    storage.kept = false;
    showNotice('Your progress will not be kept: this browser does not let the page keep data ' +
               '(a private window, or storage blocked in its settings). You can play; what you ' +
               'win is gone when the page closes.');
  },
};

// Leaving the page (closing, switching away, a phone's screen off): whatever is not in IndexedDB
// yet goes now.
function keepEverything() {
  if (window.Module?.FS) storage.write();
}
window.addEventListener('pagehide', keepEverything);

// ---- [loading] Every file at once, with the bytes received on the bar. ----

const progress = {
  received: 0, total: 0,
  show() {
    const bar = $('progress');
    bar.hidden = false;
    bar.max = progress.total;
    bar.value = progress.received;
    $('status-text').textContent =
      `Loading… ${Math.floor((100 * progress.received) / Math.max(1, progress.total))}%`;
  },
};

// A file of the game that did not arrive, and why, in a player's words.
class Missing {
  constructor(name, why) { this.name = name; this.why = why; }
}

async function download(name) {
  let response;
  try {
    response = await fetch(name);
  } catch {
    throw new Missing(name, 'no connection');
  }
  if (!response.ok) throw new Missing(name, `the server answered ${response.status}`);
  const reader = response.body.getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    let chunk;
    try {
      chunk = await reader.read();
    } catch {
      throw new Missing(name, 'the connection broke off');
    }
    if (chunk.done) break;
    chunks.push(chunk.value);
    size += chunk.value.length;
    progress.received += chunk.value.length;
    progress.show();
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const c of chunks) { bytes.set(c, at); at += c.length; }
  return bytes;
}

// A newer build, cached in full by its worker, takes over before this one loads anything more.
async function takeNewerBuild() {
  if (!('serviceWorker' in navigator)) return;
  const registration = await navigator.serviceWorker.getRegistration();
  if (!registration || !registration.waiting || !navigator.serviceWorker.controller) return;
  await new Promise((resolve) => {
    navigator.serviceWorker.addEventListener('controllerchange', resolve, { once: true });
    registration.waiting.postMessage('take-over');
  });
  location.reload();
  await new Promise(() => {});
}

// After the first frame, so that it shares no bandwidth with the game's own files.
function registerWorker() {
  if (!('serviceWorker' in navigator)) return;
  schoolbus.offline = navigator.serviceWorker.register('sw.js')
    .then(() => navigator.serviceWorker.ready)
    .catch((e) => console.warn('the game will not play offline:', e));
}

async function load() {
  let list;
  try {
    list = JSON.parse(new TextDecoder().decode(await download('files.json')));
  } catch (e) {
    throw e instanceof Missing ? e : new Missing('files.json', 'it is not the build\'s list of files');
  }
  schoolbus.build = list.version;
  const wanted = ['schoolbus.js', 'schoolbus.wasm', 'schoolbus.data',
                  ...Object.keys(list.files).filter((f) => f.startsWith('nav/'))];
  progress.total = wanted.reduce((sum, f) => sum + (list.files[f] || 0), 0);
  progress.show();
  const files = Object.fromEntries(wanted.map((f) => [f, download(f)]));
  const compiled = files['schoolbus.wasm'].then((bytes) => WebAssembly.compile(bytes));
  // The navigation module's files are in the browser's cache once fetched; its import reads them.
  const nav = Promise.all(wanted.filter((f) => f.startsWith('nav/')).map((f) => files[f]))
    .then(() => import('./nav.mjs'))
    .catch((e) => { throw e instanceof Missing ? e : new Missing('the navigation module', String(e)); });
  const [js, data, module, { navigation }] =
    await Promise.all([files['schoolbus.js'], files['schoolbus.data'], compiled, nav]);
  return { js, data, module, navigation };
}

// ---- [the game] The Emscripten module's settings and the game's calls into the page. ----

// The game's log lines at their level: "[frame time] error: ..." and "warning: ..." as such,
// its own complaints ("schoolbus: ...") as errors, the rest as information.
function logLine(text) {
  const level = /^\[\d+ [\d.]+\] (error|warning): /.exec(text);
  if (level) (level[1] === 'error' ? console.error : console.warn)(text);
  else if (text.startsWith('schoolbus: ')) console.error(text);
  else console.info(text);
}

async function startGame({ js, data, module, navigation }) {
  const nav = await navigation(() => ({ f32: Module.HEAPF32, i32: Module.HEAP32 }));
  window.Module = {
    canvas,
    arguments: args,
    schoolbusNav: nav,
    schoolbusSave: () => storage.write(),
    schoolbusCannotStart: (why) => showProblem('start', why),
    schoolbusQuit: () => manners.quit(),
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
      manners.scene(scene);
      if (schoolbus.firstFrameMs === null) {
        schoolbus.firstFrameMs = now;
        $('status').hidden = true;
        startedResolve();
      }
      if (schoolbus.firstMenuFrameMs === null && scene === 'MainMenu') schoolbus.firstMenuFrameMs = now;
    },
    // The files are here already: the wasm compiled, the packed assets in memory.
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module),
                                                     (e) => showProblem('start', String(e)));
      return {};
    },
    getPreloadedPackage: () => data.buffer,
    locateFile: (name) => new URL(name, location.href).href,
    preRun: [() => storage.mount()],
    // A script given to the page runs once the game has started, before its first frame, as a
    // headless run plays one: ?script=TEXT, or window.schoolbusScript set before the page loads.
    postRun: [() => {
      const text = window.schoolbusScript ?? params.get('script');
      if (text !== null && text !== undefined) schoolbus.scriptResult = schoolbus.runScript(text);
    }],
    print: (text) => console.log(text),
    printErr: logLine,
    onAbort: (what) => showProblem('stopped', String(what)),
  };
  const script = document.createElement('script');
  script.src = URL.createObjectURL(new Blob([js], { type: 'text/javascript' }));
  document.body.appendChild(script);
}

// ---- [phone manners] The back gesture, leaving, the rotate hint, installing, going away. ----

const manners = {
  leaving: false,
  current: '',

  // The page keeps a history entry of its own: the phone's back gesture is the game's back key.
  start() {
    history.pushState({ schoolbus: true }, '');
    window.addEventListener('popstate', () => {
      if (manners.leaving) return;
      Module._schoolbus_back();
      history.pushState({ schoolbus: true }, '');
    });
  },

  // Exit → Yes: a page cannot close itself, so it says how to leave and lets the next back go.
  quit() {
    $('leave').hidden = false;
    manners.leaving = true;
    history.back();
  },

  scene(name) {
    if (name === manners.current) return;
    manners.current = name;
    $('install').hidden = !(install.prompt && name === 'MainMenu');
  },

  // Hidden, or behind the rotate hint: the level pauses and the sound holds.
  attention() {
    const away = document.hidden || upright.matches;
    if (window.Module?._schoolbus_page_hidden) Module._schoolbus_page_hidden(away ? 1 : 0);
    if (document.hidden) keepEverything();
  },
};

$('stay').addEventListener('click', () => {
  $('leave').hidden = true;
  manners.leaving = false;
  history.pushState({ schoolbus: true }, '');
});

const upright = matchMedia('(orientation: portrait) and (pointer: coarse)');
upright.addEventListener('change', () => manners.attention());
document.addEventListener('visibilitychange', () => manners.attention());

// The browser offers to install the game as an app: the main menu shows the button for it.
const install = { prompt: null };
window.addEventListener('beforeinstallprompt', (e) => {
  e.preventDefault();
  install.prompt = e;
  manners.current = '';
});
$('install').addEventListener('click', async () => {
  $('install').hidden = true;
  await install.prompt?.prompt();
  install.prompt = null;
});
window.addEventListener('appinstalled', () => { install.prompt = null; $('install').hidden = true; });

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

// ---- [start] ----

const missing = missingCapability();
if (missing) {
  showProblem(missing);
} else {
  await takeNewerBuild();
  const kept = storage.probe();
  try {
    const files = await load();
    storage.kept = await kept;
    if (!storage.kept) storage.refused();
    await startGame(files);
    await schoolbus.started;
    manners.start();
    manners.attention();
    registerWorker();
  } catch (e) {
    if (e instanceof Missing) showProblem('file', e.name, e.why);
    else showProblem('start', String(e && e.message ? e.message : e));
  }
}
