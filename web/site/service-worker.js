// The site's files kept for playing without the network, one cache per release and folder:
// installing a new release's worker fills its own cache, and its activation removes the
// caches of this folder's other releases. Pages are answered from the cache, else the network.

// The release and its files, by their paths from the site's folder; the build writes both.
const RELEASE = 'unbuilt';
const FILES = [];

const SCOPE = new URL(self.registration.scope);
const PREFIX = `quorbel ${SCOPE.href} `;
const CACHE = PREFIX + RELEASE;

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      await cache.addAll(FILES.map((file) => new Request(new URL(file, SCOPE), { cache: 'reload' })));
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      const names = await caches.keys();
      await Promise.all(names.filter((name) => name.startsWith(PREFIX) && name !== CACHE).map((name) => caches.delete(name)));
    })(),
  );
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== SCOPE.origin || !url.pathname.startsWith(SCOPE.pathname)) return;
  // The folder's own address is its index.html.
  const path = url.pathname.slice(SCOPE.pathname.length) || 'index.html';
  if (!FILES.includes(path)) return;
  event.respondWith(
    (async () => {
      const cached = await (await caches.open(CACHE)).match(new URL(path, SCOPE));
      return cached ?? fetch(request);
    })(),
  );
});
