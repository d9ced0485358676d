// A plain static file server on 127.0.0.1, sending no headers beyond the content type and
// length, as the simplest school or static host would: `node server.js DIR [PORT]`.
import { STATUS_CODES, createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

// Resolves to the listening server; port 0 takes any free one (see server.address().port).
// For tests, as servers of other set-ups or a failing network would: `types` overrides the
// content type of an extension, `headers` adds to each file's response, `refuse` answers the
// paths it maps with that status (looked up at each request, so a test may change it), and
// `stall` sends the first answer for each path it lists only in part, then nothing more, and
// `trickle` sends the paths it maps at that many bytes a second.
export function serve(root, port, { types = {}, headers = {}, refuse = {}, stall = [], trickle = {} } = {}) {
  const base = resolve(root);
  const stalled = new Set();
  const server = createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.writeHead(405).end();
      return;
    }
    try {
      const path = decodeURIComponent(new URL(request.url, 'http://host').pathname);
      const status = refuse[path];
      if (status !== undefined) {
        response.writeHead(status, { 'Content-Type': 'text/plain' }).end(`${STATUS_CODES[status]}\n`);
        return;
      }
      const file = join(base, path.endsWith('/') ? `${path}index.html` : path);
      if (!file.startsWith(base + sep)) throw new Error('outside the site');
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': types[extname(file)] ?? TYPES[extname(file)] ?? 'application/octet-stream',
        'Content-Length': body.length,
        ...headers,
      });
      if (stall.includes(path) && !stalled.has(path)) {
        stalled.add(path);
        response.write(body.subarray(0, Math.min(1024, body.length - 1)));
      } else if (trickle[path] && request.method === 'GET') {
        const step = Math.ceil(trickle[path] / 10);
        for (let at = 0; at < body.length && !response.destroyed; at += step) {
          response.write(body.subarray(at, at + step));
          await new Promise((wake) => setTimeout(wake, 100));
        }
        response.end();
      } else response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((listening, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => listening(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [root, port = '8000'] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node server.js DIR [PORT]');
    process.exit(2);
  }
  serve(root, Number(port)).then(
    (server) => console.log(`Serving ${root} at http://127.0.0.1:${server.address().port}/`),
    (error) => {
      console.error(`cannot serve on 127.0.0.1:${port}: ${error.message}`);
      process.exit(1);
    },
  );
}
