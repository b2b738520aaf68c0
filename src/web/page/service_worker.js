// Keeps the page's files in the browser, so that the page starts with no network once it
// has been opened. Each file comes from the network when it can (so a new build is seen at
// once) and from the kept copy when it cannot.
'use strict';

const KEPT = 'morvane-page';
const PAGE_FILES = ['./', 'index.html', 'morvane_page.js', 'morvane.js', 'morvane.wasm',
  'manifest.webmanifest', 'morvane.svg', 'morvane-128.png', 'morvane-256.png', 'render_worker.js',
  'sound_samples.js', 'webm-muxer.js', 'mp4-muxer.js'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(KEPT).then((kept) => kept.addAll(PAGE_FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  const name = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
  // Only the page's own files; anything else it fetches goes its own way.
  if (request.method !== 'GET' || url.origin !== scope.origin ||
      !(request.mode === 'navigate' || PAGE_FILES.includes(name))) return;
  event.respondWith((async () => {
    const kept = await caches.open(KEPT);
    try {
      const answer = await fetch(request);
      if (answer.ok) await kept.put(request.mode === 'navigate' ? './' : request, answer.clone());
      return answer;
    } catch (offline) {
      // The page itself under any options (index.html?args=...) is the one page kept.
      const copy = await kept.match(request.mode === 'navigate' ? './' : request);
      if (copy) return copy;
      throw offline;
    }
  })());
});
