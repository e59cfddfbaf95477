// Keeps the page usable without the network: every file of the page is
// cached when the worker is installed, the SoundFont once it is first used.
// Only this origin's requests are answered; the page makes no others.
const version = '__LIEDTASTER_VERSION__';
const pageCache = `liedtaster-page-${version}`;
const soundCache = 'liedtaster-sound';

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(pageCache);
    const list = await fetch('precache.json', { cache: 'no-store' }).then((r) => (r.ok ? r.json() : ['./']));
    await cache.addAll(list.map((path) => new Request(path, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('liedtaster-page-') && name !== pageCache) await caches.delete(name);
    await self.clients.claim();
  })());
});

function isSoundFont(url) {
  return url.pathname.endsWith('.sf2');
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (isSoundFont(url)) {
    event.respondWith(cacheFirst(request, soundCache));
  } else if (request.mode === 'navigate') {
    event.respondWith(networkFirst(request));
  } else {
    event.respondWith(cacheFirst(request, pageCache));
  }
});

// The page itself from the network while there is one, so a published
// update shows on the next visit; the cached one without.
async function networkFirst(request) {
  const cache = await caches.open(pageCache);
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(request, response.clone());
    return response;
  } catch (error) {
    const cached = (await cache.match(request, { ignoreSearch: true })) || (await cache.match('./'));
    if (cached) return cached;
    throw error;
  }
}

async function cacheFirst(request, name) {
  const cache = await caches.open(name);
  const cached = await cache.match(request, { ignoreSearch: true });
  if (cached) return cached;
  const response = await fetch(request);
  if (response.ok) await cache.put(request, response.clone());
  return response;
}
