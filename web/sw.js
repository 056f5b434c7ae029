// Plays offline after the first visit: the page's files are kept in a cache named after the build
// (scripts/web writes its name in), so a new build served installs a new cache and drops the old.
const CACHE = "bumper-@BUILD@";
const FILES = ["./", "index.html", "bumper.js", "bumper.wasm", "bumper.data", "manifest.webmanifest",
               "icon-192.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("bumper-") && n !== CACHE)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The cache first; what it lacks (the full font, fetched for a typed name) is kept once fetched.
self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  const url = new URL(event.request.url);
  if (url.origin !== location.origin) return;
  const key = url.pathname.endsWith("/") ? "./" : event.request;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(key, {ignoreSearch: true}).then((hit) => hit || fetch(event.request).then((response) => {
      if (response.ok) cache.put(event.request, response.clone());
      return response;
    }))));
});
