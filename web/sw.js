// Offline play: the game's files are cached at install and served from the cache first;
// a new build (a new version below) replaces the old cache.
'use strict';
const VERSION = 'meadow-@MEADOW_BUILD_ID@';
const FILES = ['./', './index.html', './meadow-page.js', './meadow.js', './meadow.wasm', './meadow.data',
               './manifest.webmanifest', './icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(VERSION).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k !== VERSION).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.match(event.request, { ignoreSearch: true })
    .then((hit) => hit || fetch(event.request)));
});
