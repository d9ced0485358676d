// Served over http(s), the site keeps its files for playing without the network: its service
// worker caches them once the page has loaded. From a file, or where a browser has no service
// workers (or refuses them, as in a sandbox), nothing changes.
if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
  addEventListener('load', () => {
    try {
      navigator.serviceWorker.register('service-worker.js').catch(() => {});
    } catch {
      // A sandboxed page may not even ask.
    }
  });
}
