// The page's time from load to the first question on the screen, in headless Chromium, each
// load in a fresh context, so with nothing cached: `node bench.js SITE [LOADS]`.
import { start } from './browser.js';

const [site = 'build-web/site', loads = '10'] = process.argv.slice(2);
const FIRST_QUESTION_LAST_LINE = 'D: randomize';

const session = await start(site);
const times = [];
try {
  for (let i = 0; i < Number(loads); i++) {
    const context = await session.browser.newContext();
    const page = await context.newPage();
    await page.goto(session.url);
    // Milliseconds since the navigation started, checked at every frame.
    const shown = await page.waitForFunction(
      (line) => document.querySelector('.xterm-rows')?.textContent.includes(line) && performance.now(),
      FIRST_QUESTION_LAST_LINE,
      { polling: 'raf' },
    );
    times.push(await shown.jsonValue());
    await context.close();
  }
} finally {
  await session.close();
}
times.sort((a, b) => a - b);
const ms = (t) => `${Math.round(t)} ms`;
console.log(
  `page: load to first question, ${times.length} loads: median ${ms(times[times.length >> 1])}` +
    ` (min ${ms(times[0])}, max ${ms(times[times.length - 1])})`,
);
