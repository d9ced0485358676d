// Each browser's profile, caches, home and sockets in a private folder of its own in the
// system's temp folder (mode 0700, short whatever the checkout's path: a socket's path has
// at most 107 bytes), removed when the browser closes or, failing that, when node exits.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// A browser's last child may still be ending: a few retries over what it leaves.
const removal = { recursive: true, force: true, maxRetries: 5, retryDelay: 100 };
const live = new Set();
process.on('exit', () => {
  for (const folder of live) rmSync(folder, removal);
});

// A new private folder in the temp folder for a browser `name`; remove() takes it and all
// it holds.
export function stateFolder(name) {
  const path = mkdtempSync(join(tmpdir(), `quorbel-${name}-`));
  live.add(path);
  return {
    path,
    remove() {
      live.delete(path);
      rmSync(path, removal);
    },
  };
}

// The environment of a browser's processes: home, caches and temp files in `state`.
export function stateEnv(state) {
  return {
    ...process.env,
    HOME: state,
    XDG_CONFIG_HOME: join(state, 'config'),
    XDG_CACHE_HOME: join(state, 'cache'),
    XDG_DATA_HOME: join(state, 'data'),
    XDG_STATE_HOME: join(state, 'state'),
    TMPDIR: state,
  };
}
