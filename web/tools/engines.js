// The page's three engines from Debian's packages, never a browser download, behind one API:
//   const browser = await launch('chromium' | 'firefox' | 'webkit');
//   const page = await browser.open(url, { initScript, initArg, files, viewport });
//   await page.type('A\r'); await page.press('Control+D'); await page.eval(fn, ...args);
//   await page.until(fn, ...args); await page.screenshot(path); await page.close();
//   await browser.close();
// Each page also holds its engine's own handle: page.playwright, page.puppeteer, or
// page.webdriver(method, path, body) for WebDriver's commands.
// initScript(initArg) runs in the page before its own scripts; files maps paths of the site
// ('/boot.js') to texts served in their place. page.errors holds the page's uncaught
// exceptions where the engine reports them (Chromium and Firefox; WebDriver gives none).
// Chromium runs under playwright-core, Firefox ESR under puppeteer-core over WebDriver BiDi,
// WebKitGTK's MiniBrowser under WebKitWebDriver (W3C WebDriver over HTTP) in an Xvfb of its
// own. Keys are real key events. Each launch keeps its profile, caches and home in a temp
// folder under `stateDir` ($QUORBEL_ENGINE_STATE, else build-web/engines), removed on close.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync } from 'node:fs';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { delimiter, dirname, extname, join, resolve } from 'node:path';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

// Chromium's flags for a test: no GPU, and no connection of its own beyond the page's.
export const CHROMIUM_ARGS = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// How long an engine may take to start before launch() gives up.
const START_MS = 30000;
// How long until() waits by default, and how often it looks.
const UNTIL_MS = 20000;
const POLL_MS = 20;

// Each engine's program and the Debian package that brings it.
const PROGRAMS = {
  chromium: { env: 'CHROMIUM', name: 'chromium', fallback: '/usr/bin/chromium', package: 'chromium' },
  firefox: { env: 'FIREFOX', name: 'firefox-esr', fallback: '/usr/bin/firefox-esr', package: 'firefox-esr' },
  webkit: {
    env: 'WEBKIT_WEBDRIVER',
    name: 'WebKitWebDriver',
    fallback: '/usr/bin/WebKitWebDriver',
    package: 'webkit2gtk-driver',
  },
};
const MINIBROWSER = ['x86_64-linux-gnu', 'aarch64-linux-gnu', 'arm-linux-gnueabihf', 'i386-linux-gnu']
  .map((triplet) => `/usr/lib/${triplet}/webkit2gtk-4.1/MiniBrowser`)
  .concat('/usr/libexec/webkit2gtk-4.1/MiniBrowser');

// Thrown by launch() when an engine's program is not installed.
export class EngineMissing extends Error {}

// $ENV, else NAME on the PATH, else Debian's path; null when none exists.
function findProgram({ env, name, fallback }) {
  if (process.env[env]) return existsSync(process.env[env]) ? process.env[env] : null;
  const dirs = (process.env.PATH ?? '').split(delimiter).filter(Boolean);
  return [...dirs.map((dir) => join(dir, name)), fallback].find((path) => existsSync(path)) ?? null;
}

// The program of `engine`, or EngineMissing naming the package to install.
export function enginePath(engine) {
  const program = PROGRAMS[engine];
  if (!program) throw new Error(`unknown engine "${engine}": one of ${ENGINES.join(', ')}`);
  const path = findProgram(program);
  if (path === null) {
    throw new EngineMissing(
      `${engine}: ${program.name} is not installed (apt-get install ${program.package}, or set ${program.env})`,
    );
  }
  return path;
}

// `promise`, or a rejection naming `what` once `ms` have passed.
function bounded(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The environment of an engine's processes: home, caches and temp files in `state`.
function stateEnv(state) {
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

// A function and its arguments as an expression to evaluate in the page.
function call(fn, args) {
  return `(${fn})(...${JSON.stringify(args)})`;
}

// The parts of a key name such as "Enter", "a", "Control+D" or "Shift+Tab".
function keyParts(key) {
  const parts = key.length > 1 && key.includes('+') ? key.split('+') : [key];
  return { modifiers: parts.slice(0, -1), key: parts[parts.length - 1] };
}

// The content type of a file served in place of the site's, by its name.
function typeOf(path) {
  const types = { '.js': 'text/javascript; charset=utf-8', '.html': 'text/html; charset=utf-8', '.css': 'text/css' };
  return types[extname(path)] ?? 'application/octet-stream';
}

// The characters of type() that stand for keys rather than text.
const TYPED_KEYS = { '\r': 'Enter', '\n': 'Enter', '\b': 'Backspace', '\t': 'Tab' };

// What every page offers over the engine's own: until() and type() in terms of eval() and press().
function withCommon(page) {
  page.until = async (fn, ...args) => {
    const deadline = Date.now() + UNTIL_MS;
    for (;;) {
      const value = await page.eval(fn, ...args);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`until: still false after ${UNTIL_MS / 1000} s: ${fn}`);
      await new Promise((wake) => setTimeout(wake, POLL_MS));
    }
  };
  const typeText = page.typeText;
  page.type = async (text) => {
    let run = '';
    for (const char of text) {
      if (TYPED_KEYS[char] === undefined) {
        run += char;
        continue;
      }
      if (run) await typeText(run);
      run = '';
      await page.press(TYPED_KEYS[char]);
    }
    if (run) await typeText(run);
  };
  return page;
}

async function saveShot(path, bytes) {
  await mkdir(dirname(resolve(path)), { recursive: true });
  await writeFile(path, bytes);
}

// Chromium, headless, under playwright-core; each page in a fresh context.
async function launchChromium(executablePath, state, timeout) {
  const { chromium } = await import('playwright-core');
  // playwright makes its profile folder in os.tmpdir(), read from TMPDIR at launch.
  const { TMPDIR } = process.env;
  process.env.TMPDIR = state;
  let browser;
  try {
    browser = await chromium.launch({
      executablePath,
      timeout,
      env: stateEnv(state),
      args: CHROMIUM_ARGS,
    });
  } finally {
    if (TMPDIR === undefined) delete process.env.TMPDIR;
    else process.env.TMPDIR = TMPDIR;
  }
  return {
    playwright: browser,
    async open(url, { initScript, initArg, files = {}, viewport = { width: 1000, height: 700 } } = {}) {
      const context = await browser.newContext({ viewport });
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      if (initScript) await page.addInitScript(initScript, initArg);
      for (const [path, body] of Object.entries(files)) {
        const served = (address) => address.origin === new URL(url).origin && address.pathname === path;
        await page.route(served, (route) => route.fulfill({ contentType: typeOf(path), body }));
      }
      await page.goto(url);
      return withCommon({
        playwright: page,
        errors,
        eval: (fn, ...args) => page.evaluate(call(fn, args)),
        typeText: (text) => page.keyboard.type(text),
        press: (key) => page.keyboard.press(key),
        setViewport: (size) => page.setViewportSize(size),
        screenshot: async (path) => saveShot(path, await page.screenshot()),
        close: () => context.close(),
      });
    },
    close: () => browser.close(),
  };
}

// Firefox ESR, headless, under puppeteer-core over WebDriver BiDi; each page in a fresh
// browser context.
async function launchFirefox(executablePath, state, timeout) {
  const { default: puppeteer } = await import('puppeteer-core');
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath,
    headless: true,
    timeout,
    protocolTimeout: 60000,
    userDataDir: join(state, 'profile'),
    env: stateEnv(state),
    extraPrefsFirefox: {
      'network.proxy.type': 0,
      'browser.shell.checkDefaultBrowser': false,
      'app.update.enabled': false,
      'toolkit.telemetry.enabled': false,
    },
  });
  return {
    puppeteer: browser,
    async open(url, { initScript, initArg, files = {}, viewport = { width: 1000, height: 700 } } = {}) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      // Firefox reports each refusal of the page's policy as an error too; those are not
      // exceptions of the page's own.
      const errors = [];
      page.on('pageerror', ({ message }) => {
        if (!message.startsWith('Content-Security-Policy:')) errors.push(message);
      });
      await page.setViewport(viewport);
      if (initScript) await page.evaluateOnNewDocument(initScript, initArg);
      if (Object.keys(files).length > 0) {
        await page.setRequestInterception(true);
        page.on('request', (request) => {
          const address = new URL(request.url());
          const body = address.origin === new URL(url).origin ? files[address.pathname] : undefined;
          if (body === undefined) request.continue();
          else request.respond({ status: 200, contentType: typeOf(address.pathname), body });
        });
      }
      await page.goto(url);
      return withCommon({
        puppeteer: page,
        errors,
        eval: (fn, ...args) => page.evaluate(call(fn, args)),
        typeText: (text) => page.keyboard.type(text),
        press: async (name) => {
          const { modifiers, key } = keyParts(name);
          for (const modifier of modifiers) await page.keyboard.down(modifier);
          await page.keyboard.press(modifiers.length > 0 && key.length === 1 ? key.toLowerCase() : key);
          for (const modifier of modifiers.reverse()) await page.keyboard.up(modifier);
        },
        setViewport: (size) => page.setViewport(size),
        screenshot: async (path) => saveShot(path, await page.screenshot()),
        close: () => context.close(),
      });
    },
    close: () => browser.close(),
  };
}

// A free TCP port on 127.0.0.1.
function freePort() {
  return new Promise((found, failed) => {
    const server = createNetServer();
    server.once('error', failed);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => found(port));
    });
  });
}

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

// Starts `program` in a process group of its own, so that stop() ends it and its children.
function startGroup(program, args, options) {
  const child = spawn(program, args, { ...options, detached: true });
  const exited = new Promise((done) => child.once('exit', done));
  child.once('error', () => {});
  child.stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      try {
        process.kill(-child.pid, 'SIGTERM');
      } catch {
        // Already gone.
      }
      const killer = setTimeout(() => {
        try {
          process.kill(-child.pid, 'SIGKILL');
        } catch {
          // Already gone.
        }
      }, 3000);
      await exited;
      clearTimeout(killer);
    }
  };
  return child;
}

// An Xvfb on a free display, reachable only through its socket and with the cookie of
// `xauthority`; resolves to { display, stop }.
async function startXvfb(xauthority, env, timeout) {
  const xvfb = findProgram({ env: 'XVFB', name: 'Xvfb', fallback: '/usr/bin/Xvfb' });
  if (xvfb === null) throw new EngineMissing('webkit: Xvfb is not installed (apt-get install xvfb)');
  await writeXauthority(xauthority);
  const args = ['-displayfd', '3', '-auth', xauthority, '-nolisten', 'tcp', '-screen', '0', '1280x1024x24'];
  const server = startGroup(xvfb, args, { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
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
    await server.stop();
    throw error;
  });
  server.stdio[3].destroy();
  return { display, stop: () => server.stop() };
}

// A small W3C WebDriver client over HTTP: the value of each command, or its error.
function webDriverClient(base) {
  return async (method, path, body, ms = 60000) => {
    const response = await fetch(base + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(ms),
    });
    const { value } = await response.json();
    if (!response.ok || value?.error) {
      throw new Error(`WebDriver ${method} ${path}: ${value?.error}: ${value?.message}`);
    }
    return value;
  };
}

// A server on 127.0.0.1 in front of `origin` that puts `script` into each HTML page before
// the page's own scripts, as a same-origin file the page's policy allows (WebDriver has no
// script to run before a page's), and serves `files`, texts by path, in place of the site's.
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

// WebDriver's codes for the keys press() names.
const WEBDRIVER_KEYS = {
  Backspace: '\uE003',
  Tab: '\uE004',
  Enter: '\uE007',
  Shift: '\uE008',
  Control: '\uE009',
  Alt: '\uE00A',
  Escape: '\uE00C',
  PageUp: '\uE00E',
  PageDown: '\uE00F',
  ArrowLeft: '\uE012',
  ArrowUp: '\uE013',
  ArrowRight: '\uE014',
  ArrowDown: '\uE015',
  Delete: '\uE017',
  Home: '\uE011',
  End: '\uE010',
  Meta: '\uE03D',
};

// WebKitGTK's MiniBrowser under WebKitWebDriver in an Xvfb of its own; each page a session
// of its own, a fresh MiniBrowser.
async function launchWebKit(driverPath, state, timeout) {
  const minibrowser = process.env.MINIBROWSER ?? MINIBROWSER.find((path) => existsSync(path));
  if (!minibrowser || !existsSync(minibrowser)) {
    throw new EngineMissing('webkit: MiniBrowser is not installed (apt-get install libwebkit2gtk-4.1-0)');
  }
  const xauthority = join(state, 'Xauthority');
  const env = { ...stateEnv(state), XAUTHORITY: xauthority };
  const xvfb = await startXvfb(xauthority, env, timeout);
  env.DISPLAY = xvfb.display;
  const port = await freePort();
  const driver = startGroup(driverPath, [`--port=${port}`, '--host=127.0.0.1'], {
    env,
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let log = '';
  driver.stderr.on('data', (data) => (log += data));
  const stop = async () => {
    await driver.stop();
    await xvfb.stop();
  };
  const command = webDriverClient(`http://127.0.0.1:${port}`);
  try {
    await bounded(
      (async () => {
        for (;;) {
          if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended: ${log.trim()}`);
          try {
            if ((await command('GET', '/status', undefined, 1000)).ready) return;
          } catch {
            // Not listening yet.
          }
          await new Promise((wake) => setTimeout(wake, 20));
        }
      })(),
      timeout,
      'WebKitWebDriver',
    );
  } catch (error) {
    await stop();
    throw error;
  }

  return {
    async open(url, { initScript, initArg, files = {}, viewport = { width: 1000, height: 700 } } = {}) {
      const capabilities = {
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: minibrowser, args: ['--automation'] },
      };
      const session = await bounded(
        command('POST', '/session', { capabilities: { alwaysMatch: capabilities } }),
        timeout,
        'MiniBrowser',
      );
      const id = session.sessionId;
      const at = (path) => `/session/${id}${path}`;
      let proxy = null;
      let address = url;
      if (initScript || Object.keys(files).length > 0) {
        const origin = new URL(url).origin;
        const script = initScript ? `${call(initScript, [initArg])};\n` : '';
        proxy = await injectingProxy(origin, script, files);
        const target = new URL(url);
        address = `http://127.0.0.1:${proxy.address().port}${target.pathname}${target.search}`;
      }
      const setViewport = async ({ width, height }) => {
        await command('POST', at('/window/rect'), { width, height });
        // The window's frame takes some of it: grow it by what the viewport lacks.
        const inner = await command('POST', at('/execute/sync'), {
          script: 'return [innerWidth, innerHeight]',
          args: [],
        });
        await command('POST', at('/window/rect'), {
          width: width + (width - inner[0]),
          height: height + (height - inner[1]),
        });
      };
      await setViewport(viewport);
      await command('POST', at('/url'), { url: address });
      const keys = async (values) => {
        await command('POST', at('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions: values }] });
        await command('DELETE', at('/actions'));
      };
      return withCommon({
        errors: [],
        url: address,
        // Any other WebDriver command of this page's session, by path below the session's.
        webdriver: (method, path, body) => command(method, at(path), body),
        eval: (fn, ...args) =>
          command('POST', at('/execute/sync'), { script: `return (${fn}).apply(null, arguments)`, args }),
        typeText: (text) =>
          keys([...text].flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }])),
        press: (name) => {
          const { modifiers, key } = keyParts(name);
          const code = (part) => WEBDRIVER_KEYS[part] ?? (modifiers.length > 0 ? part.toLowerCase() : part);
          const down = [...modifiers, key].map((part) => ({ type: 'keyDown', value: code(part) }));
          const up = [key, ...modifiers.reverse()].map((part) => ({ type: 'keyUp', value: code(part) }));
          return keys([...down, ...up]);
        },
        setViewport,
        screenshot: async (path) => saveShot(path, Buffer.from(await command('GET', at('/screenshot')), 'base64')),
        close: async () => {
          await command('DELETE', at('')).catch(() => {});
          proxy?.close();
        },
      });
    },
    close: stop,
  };
}

const LAUNCHERS = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit };

// Starts `engine`, within `timeout` ms; rejects with EngineMissing when it is not installed.
export async function launch(engine, { stateDir = process.env.QUORBEL_ENGINE_STATE, timeout = START_MS } = {}) {
  const path = enginePath(engine);
  const root = resolve(stateDir ?? 'build-web/engines');
  await mkdir(root, { recursive: true });
  const state = await mkdtemp(join(root, `${engine}-`));
  let browser;
  try {
    browser = await bounded(LAUNCHERS[engine](path, state, timeout), timeout + 5000, engine);
  } catch (error) {
    await rm(state, { recursive: true, force: true });
    throw error;
  }
  return {
    ...browser,
    engine,
    async close() {
      await browser.close();
      await rm(state, { recursive: true, force: true });
    },
  };
}
