// The page's weight (quorbel.html, the site's other files without the module); its time from
// load to the first question on the screen, in each engine, each load in a fresh page with
// nothing cached; then, in Chromium: that time on a slow connection, a 5,000-line paste, the
// renderer's memory and time for a long pasted answer of text or of control characters, and
// the page's memory over 20 runs with Start again.
// `node bench.js SITE [LOADS] [ENGINES]`, ENGINES a comma-separated list of chromium,
// firefox and webkit (all three by default).
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { serve } from './server.js';
import { ENGINES, launch } from './engines.js';
import { slowConnection, start } from './browser.js';
import { record } from './recorder.js';

const [site = 'build-web/site', loads = '10', engines = ENGINES.join(',')] = process.argv.slice(2);
const FIRST_QUESTION_LAST_LINE = 'D: randomize';

// Runs in the page before its own scripts: notes the milliseconds since the navigation
// started at the first frame that shows `line`.
function watchFor(line) {
  const look = () => {
    if (document.getElementById('log')?.textContent.includes(line)) window.firstQuestionAt = performance.now();
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

const ms = (t) => `${Math.round(t)} ms`;
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const files = readdirSync(site).filter((name) => statSync(join(site, name)).isFile());
const sizeOf = (names) => names.reduce((sum, name) => sum + statSync(join(site, name)).size, 0);
console.log(
  `page: quorbel.html ${kib(sizeOf(['quorbel.html']))}; the site's files without the module and quorbel.html` +
    ` ${kib(sizeOf(files.filter((name) => !['quorbel.wasm', 'quorbel.html'].includes(name))))}`,
);
const server = await serve(site, 0);
const url = `http://127.0.0.1:${server.address().port}/`;
try {
  for (const engine of engines.split(',')) {
    const browser = await launch(engine);
    const times = [];
    try {
      for (let i = 0; i < Number(loads); i++) {
        const page = await browser.open(url, { initScript: watchFor, initArg: FIRST_QUESTION_LAST_LINE });
        times.push(await page.until(() => window.firstQuestionAt));
        await page.close();
      }
    } finally {
      await browser.close();
    }
    times.sort((a, b) => a - b);
    console.log(
      `page in ${engine}: load to first question, ${times.length} loads: median ${ms(times[times.length >> 1])}` +
        ` (min ${ms(times[0])}, max ${ms(times[times.length - 1])})`,
    );
  }
} finally {
  server.close();
}
const session = await start(site);
try {
  await slowLoad();
  await linesPaste(5000);
  for (const [mib, fill] of [
    [16, 'x'],
    [64, 'x'],
    [64, '\x07'],
  ]) {
    await pasteCost(mib, fill);
  }
  await runsMemory(20);
} finally {
  await session.close();
}

// A blank page in a browser context of its own, in a window of 1280 by 720, the size the
// page's figures were taken in.
async function blankPage() {
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  return { context, page };
}

// A fresh recorded page of the site in Chromium, at its first question.
async function freshPage() {
  const { context, page } = await blankPage();
  await record(page);
  await page.goto(session.url);
  await page.waitForFunction(() => window.quorbelWasi.text(1).includes('D: randomize'));
  return { context, page };
}

// Pastes `text` into the answer, as the browser does from the clipboard.
function pasteIn(page, text) {
  return page.evaluate((pasted) => {
    const data = new DataTransfer();
    data.setData('text/plain', pasted ?? window.pasted);
    window.pasted = null;
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
    document.getElementById('answer').dispatchEvent(event);
  }, text);
}

// Load to the first question at 50 kB/s down and up with 400 ms of latency.
async function slowLoad() {
  const { context, page } = await blankPage();
  await slowConnection(page);
  await page.evaluateOnNewDocument(watchFor, FIRST_QUESTION_LAST_LINE);
  page.goto(session.url, { timeout: 0 }).catch(() => {}); // Timed by the page, not by its load.
  const at = await page.waitForFunction(() => window.firstQuestionAt, { timeout: 60000 });
  console.log(`page in chromium: load to first question at 50 kB/s and 400 ms latency: ${ms(await at.jsonValue())}`);
  await context.close();
}

// A paste of `count` answers, all wrong but the last: the time until the last is judged and
// its echo is on the screen.
async function linesPaste(count) {
  const { context, page } = await freshPage();
  const started = Date.now();
  await pasteIn(page, `${'x\n'.repeat(count - 1)}A\n`);
  await page.waitForFunction(() => window.quorbelWasi.text(1).includes('what number is 1101001'), { polling: 10 });
  await page.waitForFunction(() => document.getElementById('log').textContent.includes('what number is 1101001'), {
    polling: 10,
  });
  console.log(`page in chromium: a paste of ${count} lines echoed and judged in ${ms(Date.now() - started)}`);
  await context.close();
}

// The page's JavaScript heap after runs 1, 10 and `runs`, each a whole run pasted, then Start
// again.
async function runsMemory(runs) {
  const { context, page } = await freshPage();
  const cdp = await page.createCDPSession();
  const heaps = [];
  for (let run = 1; run <= runs; run++) {
    await page.evaluate(() => window.quorbelWasi.clear());
    await pasteIn(page, `${['B', 'B', 'B', 'A', 'D', 'A', 'C', 'C', 'A', 'D', 'B', 'D', 'B', ''].join('\n')}\n`);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'exit status 0');
    if ([1, 10, runs].includes(run)) {
      await cdp.send('HeapProfiler.collectGarbage');
      heaps.push(`${kib((await cdp.send('Runtime.getHeapUsage')).usedSize)} after run ${run}`);
    }
    await page.click('#again');
    await page.waitForFunction(() => window.quorbelWasi.text(1).includes('D: randomize'));
  }
  console.log(`page in chromium: JavaScript heap over ${runs} runs with Start again: ${heaps.join(', ')}`);
  await context.close();
}

// Pastes an answer of `mib` MiB of `fill` and a line end at the first question, and reports
// the time until the program says it is wrong, with every byte read, the time until that is on
// the screen too, and how much the peak memory of the renderers grew for each byte pasted.
async function pasteCost(mib, fill) {
  const { context, page } = await freshPage();
  await page.evaluate(
    ([size, char]) => {
      window.pasted = `${char.repeat(size)}\n`;
    },
    [mib << 20, fill],
  );
  const browserSession = await session.browser.target().createCDPSession();
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  const renderers = processInfo.filter((process) => process.type === 'renderer').map((process) => process.id);
  const peaks = () => renderers.map((pid) => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]));
  const before = peaks();
  const started = Date.now();
  await pasteIn(page, null);
  await page.waitForFunction(() => window.quorbelWasi.text(1).includes('incorrect'), { timeout: 0, polling: 50 });
  const judged = Date.now() - started;
  const read = await page.evaluate(() => window.quorbelWasi.count(0));
  await page.waitForFunction(() => document.getElementById('log').textContent.includes('incorrect'), {
    timeout: 0,
    polling: 100,
  });
  const drawn = Date.now() - started;
  const grown = Math.max(...peaks().map((peak, i) => peak - before[i])) * 1024;
  const what = fill === 'x' ? 'text' : 'control characters';
  console.log(
    `page in chromium: a pasted answer of ${mib} MiB of ${what}: judged in ${(judged / 1000).toFixed(2)} s, ${read} bytes read,` +
      ` shown in ${(drawn / 1000).toFixed(2)} s;` +
      ` renderer peak memory +${(grown / (mib << 20)).toFixed(1)} bytes a byte pasted`,
  );
  await browserSession.detach();
  await context.close();
}
