// The page's time from load to the first question on the screen, in each engine, each load
// in a fresh page with nothing cached: `node bench.js SITE [LOADS] [ENGINES]`, ENGINES a
// comma-separated list of chromium, firefox and webkit (all three by default).
import { serve } from './server.js';
import { ENGINES, launch } from './engines.js';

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
