// The page's time from load to the first question on the screen, in each engine, each load
// in a fresh page with nothing cached; then, in Chromium, what a long pasted answer costs:
// the renderer's memory for a 16 MiB paste and the time until a 64 MiB one is judged.
// `node bench.js SITE [LOADS] [ENGINES]`, ENGINES a comma-separated list of chromium,
// firefox and webkit (all three by default).
import { readFileSync } from 'node:fs';
import { serve } from './server.js';
import { ENGINES, launch } from './engines.js';
import { start } from './browser.js';
import { record } from './recorder.js';

const [site = 'build-web/site', loads = '10', engines = ENGINES.join(',')] = process.argv.slice(2);
const FIRST_QUESTION_LAST_LINE = 'D: randomize';

// Runs in the page before its own scripts: notes the milliseconds since the navigation
// started at the first frame that shows `line`.
function watchFor(line) {
  const look = () => {
    if (document.querySelector('.xterm-rows')?.textContent.includes(line)) window.firstQuestionAt = performance.now();
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

const ms = (t) => `${Math.round(t)} ms`;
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
  for (const mib of [16, 64]) await pasteCost(mib);
} finally {
  await session.close();
}

// Pastes an answer of `mib` MiB and a line end at the first question, and reports the time
// until the program says it is wrong, with every byte read, the time until the echo and that
// answer are on the screen, and how much the peak memory of the renderers grew for each
// byte pasted.
async function pasteCost(mib) {
  const context = await session.browser.newContext();
  const page = await context.newPage();
  await record(page);
  await page.goto(session.url);
  await page.waitForFunction(() => window.quorbelRecorder.text(1).includes('D: randomize'));
  await page.evaluate((size) => {
    window.pasted = `${'x'.repeat(size)}\n`;
  }, mib << 20);
  const browserSession = await session.browser.newBrowserCDPSession();
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  const renderers = processInfo.filter((process) => process.type === 'renderer').map((process) => process.id);
  const peaks = () => renderers.map((pid) => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]));
  const before = peaks();
  const started = Date.now();
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData('text/plain', window.pasted);
    window.pasted = null;
    const event = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
    document.querySelector('.xterm-helper-textarea').dispatchEvent(event);
  });
  await page.waitForFunction(() => window.quorbelRecorder.text(1).includes('incorrect'), null, { timeout: 0, polling: 50 });
  const judged = Date.now() - started;
  const read = await page.evaluate(() => window.quorbelRecorder.count(0));
  // The echo catches up after the judgement; the peak is taken once it has.
  await page.waitForFunction(() => document.querySelector('.xterm-rows').textContent.includes('incorrect'), null, {
    timeout: 0,
    polling: 100,
  });
  const drawn = Date.now() - started;
  const grown = Math.max(...peaks().map((peak, i) => peak - before[i])) * 1024;
  console.log(
    `page in chromium: a pasted answer of ${mib} MiB: judged in ${(judged / 1000).toFixed(2)} s, ${read} bytes read,` +
      ` its echo drawn in ${(drawn / 1000).toFixed(2)} s;` +
      ` renderer peak memory +${(grown / (mib << 20)).toFixed(1)} bytes a byte pasted`,
  );
  await browserSession.detach();
  await context.close();
}
