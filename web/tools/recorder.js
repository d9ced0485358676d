// The page's side of its tests: a recorder of what the program writes, and the page mounted
// with it in place of the site's boot module.
import { ERRNO } from '../site/wasi-abi.js';

// Runs in the page before its own scripts, with the WASI errno EIO: window.quorbelRecorder,
// whose write() and read() the tests' boot module hands to mount(), keeps a copy of each
// write by fd and of each read as fd 0, fails standard output's writes with EIO while
// failStdout is set, notes the time of each write and collects the page's policy
// violations; the boot module sets its terminal, for the tests to measure.
export function installRecorder({ EIO }) {
  const chunks = { 0: [], 1: [], 2: [] };
  const recorder = {
    failStdout: false,
    lastWrite: 0,
    violations: [],
    write: (fd, bytes) => {
      if (fd === 1 && recorder.failStdout) return EIO;
      chunks[fd].push(bytes.slice());
      recorder.lastWrite = performance.now();
      return 0;
    },
    read: (bytes) => {
      chunks[0].push(bytes.slice());
    },
    // How many bytes fd got.
    count(fd) {
      return chunks[fd].reduce((sum, bytes) => sum + bytes.length, 0);
    },
    // What fd got, one character a byte.
    text(fd) {
      return chunks[fd].map((bytes) => String.fromCharCode(...bytes)).join('');
    },
    clear() {
      for (const fd of [0, 1, 2]) chunks[fd] = [];
    },
  };
  window.quorbelRecorder = recorder;
  document.addEventListener('securitypolicyviolation', (event) => {
    recorder.violations.push(`${event.effectiveDirective} ${event.blockedURI}`);
  });
}

// The boot module the tests serve in place of the site's: the page mounted with the recorder.
const RECORDING_BOOT = `import { mount } from './mount.js';
const recorder = window.quorbelRecorder;
recorder.terminal = mount(document, { write: recorder.write, read: recorder.read });
`;

// Makes `page` record before it loads: the recorder installed, and boot.js served as above.
export async function record(page) {
  await page.addInitScript(installRecorder, { EIO: ERRNO.IO });
  await page.route('**/boot.js', (route) => route.fulfill({ contentType: 'text/javascript', body: RECORDING_BOOT }));
}

// The same for a page of engines.js, in any engine: browser.open(url, recording()).
export function recording() {
  return { initScript: installRecorder, initArg: { EIO: ERRNO.IO }, files: { '/boot.js': RECORDING_BOOT } };
}
