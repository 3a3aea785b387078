// SPDX-License-Identifier: MIT
// The page's service worker: it keeps a copy of every file of the site, so a visit with the
// network off still runs. The network comes first, so a site rebuilt is what an online visit
// gets (and keeps); the copy answers only when the network does not.
'use strict';

const kCache = 'cascadium-site-@PROJECT_VERSION@';
const kSite = ['./', 'index.html', 'cascadium.css', 'cascadium.js', 'cascadium-tables.js',
               'cascadium-worker.js', 'cascadium-core.js', 'cascadium-core.wasm',
               'cascadium.webmanifest', 'icon-32.png', 'icon-256.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kSite))
      .then(() => self.skipWaiting()));
});

// An older release's copy is dropped once this one's is in place.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
      .then((names) => Promise.all(names.filter((name) => name.startsWith('cascadium-site') &&
                                                          name !== kCache)
                                        .map((name) => caches.delete(name))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kCache).then((cache) => cache.put(request, copy));
    }
    return response;
  }, () => caches.match(request, {ignoreSearch: true}).then((kept) => kept ??
      Promise.reject(new Error(`offline, and ${request.url} is not kept`)))));
});
