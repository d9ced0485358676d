// The line discipline's echo and the reads it gives, key by key; run with `node --test`.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { ECHO_BATCH, LineDiscipline, visible } from './line-discipline.js';

const decoder = new TextDecoder();

// Feeds each chunk as one input(), or as one paste() when it is { paste: text }, and returns
// the echo, shown as the console shows it, and erase calls ([erase N], in UTF-16 units), and
// every read it then gives.
function feed(chunks, capacity = 256) {
  const echoes = [];
  const discipline = new LineDiscipline(
    (text) => echoes.push(text.split('\r\n').map(visible).join('\r\n')),
    (count) => echoes.push(`[erase ${count}]`),
  );
  for (const chunk of chunks) {
    if (typeof chunk === 'string') discipline.input(chunk);
    else discipline.paste(chunk.paste);
  }
  const reads = [];
  while (discipline.hasInput()) reads.push(decoder.decode(discipline.read(capacity)));
  return { echoes, reads };
}

const cases = [
  { name: 'Enter echoes CR LF and gives the line with LF', keys: ['A', '\r'], echo: 'A\r\n', reads: ['A\n'] },
  { name: 'Backspace erases the last key', keys: ['A', 'B', '\x7f', '\r'], echo: 'AB[erase 1]\r\n', reads: ['A\n'] },
  { name: 'Ctrl+H erases as Backspace does', keys: ['AB\b\r'], echo: 'AB[erase 1]\r\n', reads: ['A\n'] },
  { name: 'Backspace on an empty line does nothing', keys: ['\x7f', '\x7f', 'C\r'], echo: '[erase 0][erase 0]C\r\n', reads: ['C\n'] },
  { name: 'Backspace erases a whole character', keys: ['xé', '\x7f', '\r'], echo: 'xé[erase 1]\r\n', reads: ['x\n'] },
  { name: 'Ctrl+D at the start of a line is a read of nothing', keys: ['\x04'], echo: '', reads: [''] },
  { name: 'Ctrl+D within a line gives it as it stands', keys: ['AB', '\x04', '\r'], echo: 'AB\r\n', reads: ['AB', '\n'] },
  { name: 'an empty line is its line end', keys: ['\r'], echo: '\r\n', reads: ['\n'] },
  { name: 'a paste gives each of its lines', keys: ['A\rB\rC\r'], echo: 'A\r\nB\r\nC\r\n', reads: ['A\n', 'B\n', 'C\n'] },
  { name: 'CR LF and LF each end one line', keys: ['A\r\nB\nC\r\r'], echo: 'A\r\nB\r\nC\r\n\r\n', reads: ['A\n', 'B\n', 'C\n', '\n'] },
  { name: 'a paste without a last line end keeps that line', keys: ['A\rB'], echo: 'A\r\nB', reads: ['A\n'] },
  { name: 'arrow keys and other escapes are dropped', keys: ['\x1b[A', 'A', '\x1bOB', '\x1b[1;5C', '\r'], echo: 'A\r\n', reads: ['A\n'] },
  { name: 'control keys are dropped, Tab too', keys: ['\x03A\t\x1a\r'], echo: 'A\r\n', reads: ['A\n'] },
  { name: 'typed C1 controls are dropped', keys: ['\x9bA\x85\x90\r'], echo: 'A\r\n', reads: ['A\n'] },
  { name: 'Backspace erases a whole astral character', keys: ['A😀', '\x7f', '\r'], echo: 'A😀[erase 2]\r\n', reads: ['A\n'] },
  { name: 'Ctrl+U erases the line typed so far', keys: ['BAD', '\x15', 'A\r'], echo: 'BAD[erase 3]A\r\n', reads: ['A\n'] },
  { name: 'Ctrl+U erases a pasted line with its shown controls', keys: [{ paste: 'x\x1b\x9by' }, '\x15', '\r'], echo: 'x^[M-^[y[erase 4]\r\n', reads: ['\n'] },
  { name: 'a paste keeps its control characters, shown ^X', keys: [{ paste: 'A\x1b[31m\x07\t\x7f\x04\r' }], echo: 'A^[[31m^G^I^?^D\r\n', reads: ['A\x1b[31m\x07\t\x7f\x04\n'] },
  { name: 'a paste keeps C1 controls, shown M-^X', keys: [{ paste: '\x9b1$r\x90q\x9f\n' }], echo: 'M-^[1$rM-^PqM-^_\r\n', reads: ['\x9b1$r\x90q\x9f\n'] },
  { name: 'Backspace after a pasted control erases it whole', keys: [{ paste: 'A\x1b' }, '\x7f', '\x7f', 'B\r'], echo: 'A^[[erase 1][erase 1]B\r\n', reads: ['B\n'] },
  { name: 'Backspace erases a letter with its combining mark', keys: ['Ae\u0301', '\x7f', '\r'], echo: 'Ae\u0301[erase 2]\r\n', reads: ['A\n'] },
  { name: 'Backspace erases a mark typed after its letter with it', keys: ['Ae', '\u0301', '\x7f', '\r'], echo: 'Ae\u0301[erase 2]\r\n', reads: ['A\n'] },
  { name: 'Backspace erases an emoji with VS16', keys: ['A\u2764\ufe0f', '\x7f', '\r'], echo: 'A\u2764\ufe0f[erase 2]\r\n', reads: ['A\n'] },
  { name: 'Backspace erases a ZWJ sequence whole', keys: ['A👩\u200d💻', '\x7f', '\r'], echo: 'A👩\u200d💻[erase 5]\r\n', reads: ['A\n'] },
  { name: 'Backspace erases a zero-width space alone', keys: ['A\u200bB', '\x7f', '\x7f', '\r'], echo: 'A\u200bB[erase 1][erase 1]\r\n', reads: ['A\n'] },
  { name: 'Backspace erases a BOM alone', keys: ['A\ufeff', '\x7f', '\r'], echo: 'A\ufeff[erase 1]\r\n', reads: ['A\n'] },
  { name: 'a lone surrogate is U+FFFD, shown and read', keys: ['A\ud83d', 'B\r'], echo: 'A\ufffdB\r\n', reads: ['A\ufffdB\n'] },
  { name: 'a pasted lone surrogate is U+FFFD, erased whole', keys: [{ paste: 'A\udc00' }, '\x7f', '\r'], echo: 'A\ufffd[erase 1]\r\n', reads: ['A\n'] },
  { name: 'Ctrl+U erases marks and emoji, all their units', keys: ['e\u0301😀', '\x15', '\r'], echo: 'e\u0301😀[erase 4]\r\n', reads: ['\n'] },
  { name: 'a paste ends lines at CR, LF and CR LF alike', keys: [{ paste: 'A\r\nB\nC\rD' }, '\r'], echo: 'A\r\nB\r\nC\r\nD\r\n', reads: ['A\n', 'B\n', 'C\n', 'D\n'] },
  { name: 'typing goes on after a paste without a line end', keys: [{ paste: 'AB' }, '\x7f', 'C\r'], echo: 'AB[erase 1]C\r\n', reads: ['AC\n'] },
  { name: 'blanks stay', keys: [' A \r'], echo: ' A \r\n', reads: [' A \n'] },
  { name: 'UTF-8 for what is not ASCII', keys: ['é€\r'], echo: 'é€\r\n', reads: ['é€\n'] },
];

for (const { name, keys, echo, reads } of cases) {
  test(name, () => {
    const result = feed(keys);
    assert.equal(result.echoes.join(''), echo);
    assert.deepEqual(result.reads, reads);
  });
}

test('a read takes at most its capacity and leaves the rest of the line for the next', () => {
  assert.deepEqual(feed(['ABCDEF\rG\r'], 4).reads, ['ABCD', 'EF\n', 'G\n']);
});

test('a line that fills a read exactly is one read, with no empty one after it', () => {
  for (const length of [254, 255, 256]) {
    const line = 'x'.repeat(length);
    const { reads } = feed([`${line}\rB\r`], 256);
    const whole = `${line}\n`;
    assert.deepEqual(reads, [...(whole.length > 256 ? [whole.slice(0, 256), whole.slice(256)] : [whole]), 'B\n'], `${length} characters`);
  }
});

test('a pasted burst is echoed in batches, not key by key', () => {
  const { echoes, reads } = feed(['x\r'.repeat(10000)]);
  assert.equal(echoes.join(''), 'x\r\n'.repeat(10000));
  assert.ok(echoes.every((echo) => echo.length <= ECHO_BATCH + 2));
  assert.equal(echoes.length, Math.ceil(30000 / (ECHO_BATCH + 2)));
  assert.equal(reads.length, 10000);
});

test('wait() resolves once a line is handed over, not before', async () => {
  const discipline = new LineDiscipline(() => {});
  let woken = false;
  const waiting = discipline.wait().then(() => {
    woken = true;
  });
  discipline.input('AB');
  await Promise.resolve();
  assert.equal(woken, false);
  discipline.input('\r');
  await waiting;
  assert.equal(decoder.decode(discipline.read(256)), 'AB\n');
  assert.equal(discipline.hasInput(), false);
});

test("without the browser's grapheme clusters, Backspace still takes one user-perceived character", () => {
  // Run where Intl.Segmenter is missing, as in Firefox before 125.
  const cases = ['Ae\u0301', 'A\u2764\ufe0f', 'A👨\u200d👩\u200d👧', 'A👍🏽', 'A🇫🇷', 'A\u200b', 'A\ufeff', 'A漢', 'A\t'];
  const script = `delete Intl.Segmenter;
const { lastCluster } = await import(${JSON.stringify(new URL('./line-discipline.js', import.meta.url).href)});
console.log(JSON.stringify(${JSON.stringify(cases)}.map((text) => lastCluster(text))));`;
  const result = spawnSync(process.execPath, ['--input-type=module', '-e', script], { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
  assert.deepEqual(JSON.parse(result.stdout), cases.map((text) => text.slice(1)));
});
