// WebKitGTK's MiniBrowser under WebKitWebDriver, driven by selenium-webdriver, in an Xvfb of
// its own; each page a session of its own, a fresh MiniBrowser. WebKit's driver runs no
// script before a page's own, so a relay in front of the site puts it into each page.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { closeSync, existsSync, openSync, readFileSync } from 'node:fs';
import { writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { Builder, Key } from 'selenium-webdriver';
import httpUtil from 'selenium-webdriver/http/util.js';
import portprober from 'selenium-webdriver/net/portprober.js';
import { VIEWPORT, bounded, call, keyParts, saveShot, typeOf } from './common.js';
import { EngineMissing, findProgram } from './programs.js';
import { stateEnv } from './state.js';

const MINIBROWSER = ['x86_64-linux-gnu', 'aarch64-linux-gnu', 'arm-linux-gnueabihf', 'i386-linux-gnu']
  .map((triplet) => `/usr/lib/${triplet}/webkit2gtk-4.1/MiniBrowser`)
  .concat('/usr/libexec/webkit2gtk-4.1/MiniBrowser');

// An X authority file of one cookie for any display, for both the server and its clients.
async function writeXauthority(path) {
  const field = (bytes) => {
    const length = Buffer.alloc(2);
    length.writeUInt16BE(bytes.length);
    return [length, bytes];
  };
  const wild = Buffer.from([0xff, 0xff]);
  const entry = [wild, ...field(Buffer.alloc(0)), ...field(Buffer.alloc(0))];
  entry.push(...field(Buffer.from('MIT-MAGIC-COOKIE-1')), ...field(randomBytes(16)));
  await writeFile(path, Buffer.concat(entry), { mode: 0o600 });
}

// Starts `program` in a process group of its own; stop() ends the group (TERM, then KILL
// after 3 s) and resolves once none of its processes is left, so that none still writes in
// the state folder, or after 5 s.
function startGroup(program, args, options) {
  const child = spawn(program, args, { ...options, detached: true });
  child.once('error', () => {});
  const signal = (name) => {
    try {
      process.kill(-child.pid, name);
      return true;
    } catch {
      return false; // None of the group is left.
    }
  };
  child.stop = async () => {
    if (child.pid === undefined || !signal('SIGTERM')) return;
    const started = Date.now();
    let killed = false;
    while (signal(0) && Date.now() - started < 5000) {
      if (!killed && Date.now() - started > 3000) killed = signal('SIGKILL');
      await new Promise((wake) => setTimeout(wake, 20));
    }
  };
  return child;
}

// An Xvfb on a free display, which it names itself on a pipe (no two runs can pick the same),
// reachable only through its socket and with the cookie of `xauthority`; resolves to
// { display, stop }.
async function startXvfb(xauthority, env, timeout) {
  const xvfb = findProgram({ env: 'XVFB', name: 'Xvfb', fallback: '/usr/bin/Xvfb' });
  if (xvfb === null) throw new EngineMissing('webkit: Xvfb is not installed (apt-get install xvfb)');
  await writeXauthority(xauthority);
  const args = ['-displayfd', '3', '-auth', xauthority, '-nolisten', 'tcp', '-screen', '0', '1280x1024x24'];
  const server = startGroup(xvfb, args, { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  const stop = () => server.stop();
  let log = '';
  server.stderr.on('data', (data) => (log += data));
  const display = await bounded(
    new Promise((found, failed) => {
      let text = '';
      server.stdio[3].on('data', (data) => {
        text += data;
        if (text.includes('\n')) found(`:${text.trim()}`);
      });
      server.once('exit', (code) => failed(new Error(`Xvfb ended with status ${code}: ${log.trim()}`)));
    }),
    timeout,
    'Xvfb',
  ).catch(async (error) => {
    await stop();
    throw error;
  });
  server.stdio[3].destroy();
  return { display, stop };
}

// A server on 127.0.0.1 in front of `origin` that puts `script` into each HTML page before
// the page's own scripts, as a same-origin file the page's policy allows, and serves `files`,
// texts by path, in place of the site's.
const INIT_PATH = '/.engines-init-script.js';
export async function injectingProxy(origin, script, files = {}) {
  const server = createServer(async (request, response) => {
    try {
      // Only the path and query are taken from the request: the relay reaches no other server.
      const asked = new URL(request.url, 'http://relay');
      const own = asked.pathname === INIT_PATH ? script : files[asked.pathname];
      if (own !== undefined) {
        response.writeHead(200, { 'Content-Type': typeOf(asked.pathname) }).end(own);
        return;
      }
      const target = new URL(origin);
      target.pathname = asked.pathname;
      target.search = asked.search;
      const upstream = await fetch(target, { method: request.method });
      const type = upstream.headers.get('content-type') ?? 'application/octet-stream';
      let body = Buffer.from(await upstream.arrayBuffer());
      if (type.startsWith('text/html')) {
        const html = body.toString('utf8');
        const tag = `<script src="${INIT_PATH}"></script>`;
        const head = /<head[^>]*>/i.exec(html);
        const at = head ? head.index + head[0].length : 0;
        body = Buffer.from(html.slice(0, at) + tag + html.slice(at));
      }
      response.writeHead(upstream.status, { 'Content-Type': type, 'Content-Length': body.length });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch (error) {
      response.writeHead(502, { 'Content-Type': 'text/plain' }).end(`${error.message}\n`);
    }
  });
  await new Promise((listening) => server.listen(0, '127.0.0.1', listening));
  return server;
}

// selenium's codes for the keys press() names beyond the characters.
const KEYS = {
  Backspace: Key.BACK_SPACE,
  Tab: Key.TAB,
  Enter: Key.ENTER,
  Shift: Key.SHIFT,
  Control: Key.CONTROL,
  Alt: Key.ALT,
  Escape: Key.ESCAPE,
  PageUp: Key.PAGE_UP,
  PageDown: Key.PAGE_DOWN,
  ArrowLeft: Key.ARROW_LEFT,
  ArrowUp: Key.ARROW_UP,
  ArrowRight: Key.ARROW_RIGHT,
  ArrowDown: Key.ARROW_DOWN,
  Delete: Key.DELETE,
  Home: Key.HOME,
  End: Key.END,
  Meta: Key.META,
};

// The page of one session: `driver` at `address`, behind `proxy` when one was needed.
function webKitPage(driver, address, proxy) {
  // Each key sequence performed, then released, so that no key stays down after it.
  const keys = async (build) => {
    await build(driver.actions()).perform();
    await driver.actions().clear();
  };
  return {
    selenium: driver,
    errors: [],
    url: address,
    eval: (fn, ...args) => driver.executeScript(`return (${fn}).apply(null, arguments)`, ...args),
    typeText: (text) => keys((actions) => [...text].reduce((chain, char) => chain.keyDown(char).keyUp(char), actions)),
    press: (name) => {
      const { modifiers, key } = keyParts(name);
      const down = [...modifiers, key].map((part) => KEYS[part] ?? part);
      return keys((actions) => {
        for (const code of down) actions.keyDown(code);
        for (const code of down.reverse()) actions.keyUp(code);
        return actions;
      });
    },
    setViewport: async ({ width, height }) => {
      const window = driver.manage().window();
      await window.setRect({ width, height });
      // The window's frame takes some of it: grow it by what the viewport lacks.
      const [innerWidth, innerHeight] = await driver.executeScript('return [innerWidth, innerHeight]');
      await window.setRect({ width: width + (width - innerWidth), height: height + (height - innerHeight) });
    },
    screenshot: async (path) => saveShot(path, Buffer.from(await driver.takeScreenshot(), 'base64')),
    close: async () => {
      await driver.quit().catch(() => {});
      proxy?.close();
    },
  };
}

// MiniBrowser under the WebKitWebDriver at `driverPath`, its state in `state`, started
// within `timeout` ms.
export async function launch(driverPath, state, timeout) {
  const minibrowser = process.env.MINIBROWSER ?? MINIBROWSER.find((path) => existsSync(path));
  if (!minibrowser || !existsSync(minibrowser)) {
    throw new EngineMissing('webkit: MiniBrowser is not installed (apt-get install libwebkit2gtk-4.1-0)');
  }
  const xauthority = join(state, 'Xauthority');
  const env = { ...stateEnv(state), XAUTHORITY: xauthority };
  const xvfb = await startXvfb(xauthority, env, timeout);
  env.DISPLAY = xvfb.display;
  const logPath = join(state, 'WebKitWebDriver.log');
  const log = openSync(logPath, 'w');
  const port = await portprober.findFreePort();
  const driver = startGroup(driverPath, [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore', log, log] });
  closeSync(log);
  const stop = async () => {
    await driver.stop();
    await xvfb.stop();
  };
  const server = `http://127.0.0.1:${port}/`;
  const exited = new Promise((done) => driver.once('exit', done));
  try {
    await httpUtil.waitForServer(server, timeout, exited);
  } catch (error) {
    await stop();
    const why = error instanceof httpUtil.CancellationError ? 'ended' : error.message;
    throw new Error(`WebKitWebDriver ${why}: ${readFileSync(logPath, 'utf8').trim()}`);
  }

  return {
    async open(url, { initScript, initArg, files = {}, viewport = VIEWPORT } = {}) {
      const capabilities = {
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: minibrowser, args: ['--automation'] },
      };
      const driver = await bounded(
        new Builder().disableEnvironmentOverrides().usingServer(server).withCapabilities(capabilities).build(),
        timeout,
        'MiniBrowser',
      );
      let proxy = null;
      let address = url;
      if (initScript || Object.keys(files).length > 0) {
        const script = initScript ? `${call(initScript, [initArg])};\n` : '';
        proxy = await injectingProxy(new URL(url).origin, script, files);
        const target = new URL(url);
        address = `http://127.0.0.1:${proxy.address().port}${target.pathname}${target.search}`;
      }
      const page = webKitPage(driver, address, proxy);
      await page.setViewport(viewport);
      await driver.get(address);
      return page;
    },
    close: stop,
  };
}
