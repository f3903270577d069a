// The page's service worker (pack.mjs writes kBuild, the build's version and files, above this):
// every file of the build is kept in a cache named by its version, so that the game starts and
// plays without the network after the first visit. A new build is a new worker: it caches all of
// its files before it may take over, and the page hands over to it at its next start, before it
// loads anything else (page.mjs); the old cache goes once the new worker is in charge. A page
// never runs files of two versions.
const kCache = 'schoolbus-' + kBuild.version;
const kFiles = [...Object.keys(kBuild.files), 'files.json'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('schoolbus-') && name !== kCache) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // Any address of the page (its query holds the game's options) is the page itself.
  const key = request.mode === 'navigate' ? 'index.html' : request;
  event.respondWith((async () => {
    const cache = await caches.open(kCache);
    return (await cache.match(key, { ignoreSearch: true })) || fetch(request);
  })());
});
