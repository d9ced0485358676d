// The node host where a hostile or careless user takes it: a terminal that refuses its
// reads, SIGUSR1, signals it was started with ignored, links to its launcher, limits,
// missing files, a standard input node's WASI refuses. Where the native program runs
// too, both are given the same and must end alike. `node --test web/host/node-host.test.js`
// with QUORBEL_WEB_BUILD (build-web) and QUORBEL_NATIVE (build/app/quorbel).
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import {
  cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, symlinkSync,
  writeFileSync, existsSync, chmodSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';

const WEB_BUILD = resolve(process.env.QUORBEL_WEB_BUILD ?? 'build-web');
const HOST = join(WEB_BUILD, 'quorbel');
const NATIVE = resolve(process.env.QUORBEL_NATIVE ?? 'build/app/quorbel');
const PROGRAMS = { host: HOST, native: NATIVE };
// A whole run: right, wrong and further answers, and the final Enter.
const ANSWERS = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../tests/answers.txt'), 'latin1');
const HOST_FILES = ['quorbel', 'node-host.js', 'package.json', 'lib', 'quorbel.wasm'];

let work;
before(() => {
  work = mkdtempSync(join(tmpdir(), 'node-host-'));
});
after(() => rmSync(work, { recursive: true, force: true }));

// Runs argv with `input` on a pipe; `act(child, output)` may act on it while it runs, and
// `output()` is what it wrote so far. Ends it with SIGKILL after `timeout` ms. `stdio`
// pipes beyond the standard three.
function run(argv, { input = ANSWERS, env = process.env, cwd, act, timeout = 10000, more = 0 } = {}) {
  return new Promise((done) => {
    const stdio = ['pipe', 'pipe', 'pipe', ...Array(more).fill('pipe')];
    const child = spawn(argv[0], argv.slice(1), { env, cwd, stdio });
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.stdin.on('error', () => {});
    const timer = setTimeout(() => child.kill('SIGKILL'), timeout);
    const output = () => Buffer.concat(out).toString('latin1');
    child.on('close', (status, signal) => {
      clearTimeout(timer);
      done({ status, signal, stdout: output(), stderr: Buffer.concat(err).toString('latin1') });
    });
    if (act) act(child, output);
    else child.stdin.end(input);
  });
}

const sleep = (ms) => new Promise((wake) => setTimeout(wake, ms));
async function until(what, ms = 5000) {
  for (const start = Date.now(); !what(); await sleep(5)) if (Date.now() - start > ms) return false;
  return true;
}

// The report with its addresses, which differ between the builds, left out.
const shape = (stderr) => stderr.replace(/\$[0-9A-F]{16}/g, '$ADDRESS');

// The TCP ports process `pid` listens on; null when it is not there.
function listening(pid) {
  const sockets = new Set();
  let fds;
  try {
    fds = readdirSync(`/proc/${pid}/fd`);
  } catch {
    return null;
  }
  for (const fd of fds) {
    try {
      const socket = /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${pid}/fd/${fd}`));
      if (socket) sockets.add(socket[1]);
    } catch {
      // Closed meanwhile.
    }
  }
  const rows = ['tcp', 'tcp6'].flatMap((file) => readFileSync(`/proc/net/${file}`, 'latin1').split('\n').slice(1));
  return rows.map((row) => row.trim().split(/\s+/)).filter((f) => f[3] === '0A' && sockets.has(f[9])).map((f) => f[1]);
}

// Runs the bash `scenario` in a new terminal (a pty from script(1), as its controlling
// terminal) with $PROGRAM and $DIR set: what it leaves in $DIR/out, err and status.
function inTerminal(program, scenario) {
  const dir = mkdtempSync(join(work, 'terminal-'));
  writeFileSync(join(dir, 'scenario'), scenario);
  const started = Date.now();
  spawnSync('script', ['-qec', `bash ${join(dir, 'scenario')}`, '/dev/null'], {
    env: { ...process.env, PROGRAM: program, DIR: dir },
    stdio: 'ignore',
    timeout: 20000,
  });
  const read = (name) => (existsSync(join(dir, name)) ? readFileSync(join(dir, name), 'latin1') : '');
  return { stdout: read('out'), stderr: read('err'), status: read('status').trim(), ms: Date.now() - started };
}
// $PROGRAM reading the terminal, its status in $DIR/status once it ends, its pid in $DIR/pid.
const START = `( "$PROGRAM" </dev/tty >"$DIR/out" 2>"$DIR/err" & echo $! >"$DIR/pid"; wait $!; echo $? >"$DIR/status" )`;
// Waits at most 5 s for $DIR/status, then stops the program.
const AWAIT = `for i in $(seq 500); do [ -s "$DIR/status" ] && break; sleep 0.01; done
[ -s "$DIR/status" ] || { echo none >"$DIR/status"; kill -KILL "$(cat "$DIR/pid")"; }
`;

const TERMINAL_CASES = [
  {
    name: 'an orphaned background job, whose terminal fails each read with EIO',
    scenario: `set -m\n( ${START} & )\n${AWAIT}`,
  },
  {
    name: 'a background job with SIGTTIN ignored, whose reads fail with EIO',
    scenario: `set -m\ntrap '' TTIN\n${START} &\n${AWAIT}`,
  },
];
for (const { name, scenario } of TERMINAL_CASES) {
  test(`${name}: 161 and the report, as natively, within a second`, () => {
    const native = inTerminal(NATIVE, scenario);
    const host = inTerminal(HOST, scenario);
    assert.equal(native.status, '161', 'the native program');
    assert.equal(host.status, '161', `the node host, after ${host.stdout.length} bytes of output`);
    assert.equal(host.stdout, native.stdout);
    assert.match(host.stderr, /^Runtime error 161 at \$/);
    assert.equal(shape(host.stderr), shape(native.stderr));
    assert.ok(host.ms < 1000, `${host.ms} ms`);
  });
}

// SIGUSR1 at each stage of a run: in the launcher, while node starts, in the script,
// at the first question, at the final wait. The host ends killed by it, as the native
// program does, and listens on no port on the way.
const STAGES = [
  ...[0, 2, 5, 10, 15, 20, 30, 40, 60, 90].map((ms) => ({ name: `${ms} ms after the start`, ready: () => sleep(ms) })),
  { name: 'at the first question', ready: (output) => until(() => output().includes('module 1F')) },
  { name: 'at the final wait', ready: (output) => until(() => output().includes('out of 30')), input: ANSWERS.slice(0, -1) },
];
// With `ignoring`, the program starts with `signal` ignored, and the stage's time counts
// from then: the shell that ignores it closes descriptor 3 first.
async function signalled(program, { signal, ready, input = '', ignoring = false }) {
  let ports = [];
  const argv = ignoring ? ['sh', '-c', `trap '' ${signal.slice(3)}; exec 3>&-; exec "$0"`, program] : [program];
  const result = await run(argv, {
    more: ignoring ? 1 : 0,
    act: async (child, output) => {
      if (ignoring) await new Promise((started) => child.stdio[3].on('close', started).resume());
      child.stdin.write(input);
      await ready(output);
      child.kill(signal);
      await sleep(ignoring ? 150 : 0);
      if (ignoring) ports = listening(child.pid) ?? ['none: the process ended'];
      child.stdin.end(ignoring ? ANSWERS.slice(input.length) : '');
    },
  });
  return { ...result, ports };
}
for (const stage of STAGES) {
  test(`SIGUSR1 ${stage.name}: killed by it, as natively`, async () => {
    for (const [which, program] of Object.entries(PROGRAMS)) {
      const result = await signalled(program, { ...stage, signal: 'SIGUSR1' });
      assert.equal(result.signal, 'SIGUSR1', `${which}: status ${result.status}, ${result.stderr}`);
      assert.equal(result.stderr, '', which);
    }
  });
}

// Each signal the host is started with ignored stays ignored: it runs on to the end.
const IGNORED = ['SIGHUP', 'SIGINT', 'SIGQUIT', 'SIGTERM', 'SIGUSR1', 'SIGUSR2', 'SIGALRM'];
for (const signal of IGNORED) {
  test(`${signal}, ignored when it started: the whole run as natively, no port opened`, async () => {
    const stages = signal === 'SIGUSR1' ? STAGES.slice(0, -1) : [STAGES.at(-2)];
    for (const stage of stages) {
      const expected = await signalled(NATIVE, { ...stage, signal, ignoring: true });
      const result = await signalled(HOST, { ...stage, signal, ignoring: true });
      assert.equal(expected.status, 0, `native, ${stage.name}`);
      assert.deepEqual(
        [result.status, result.signal, result.stderr, result.ports],
        [0, null, '', []],
        `${stage.name}`,
      );
      assert.equal(result.stdout, expected.stdout, stage.name);
    }
  });
}

test('the launcher through a chain of links, from another folder or a deleted one', async () => {
  const expected = await run([NATIVE]);
  const links = join(work, 'links');
  mkdirSync(join(links, 'bin'), { recursive: true });
  symlinkSync(HOST, join(links, 'first'));
  symlinkSync('../first', join(links, 'bin', 'quorbel'));
  const gone = join(work, 'gone');
  mkdirSync(gone);
  const cases = [
    { name: 'two links, the second relative', argv: [join(links, 'bin', 'quorbel')], cwd: tmpdir() },
    { name: 'a relative path from the link folder', argv: ['bin/quorbel'], cwd: links },
    { name: 'found on the PATH', argv: ['sh', '-c', 'exec quorbel'], path: join(links, 'bin') },
    { name: 'a deleted working folder', argv: ['sh', '-c', `cd ${gone} && rmdir ${gone} && exec "$0"`, HOST] },
  ];
  for (const { name, argv, cwd, path } of cases) {
    const env = path ? { ...process.env, PATH: `${path}:${process.env.PATH}` } : process.env;
    const result = await run(argv[0] === 'bin/quorbel' ? [join(cwd, argv[0])] : argv, { cwd, env });
    assert.deepEqual([result.status, result.stderr], [0, ''], name);
    assert.equal(result.stdout, expected.stdout, name);
  }
});

// Under limits too low for node: one line naming the limit it needs and status 71, where
// the native program runs as ever.
const LIMITS = [
  ...[20480, 102400, 153600, 614400, 1126400].map((kib) => ({
    limit: `-v ${kib}`, line: `quorbel: the node host needs 1228800 KiB of address space (ulimit -v 1228800), not ${kib}`,
  })),
  ...[12, 13, 16, 23].map((count) => ({
    limit: `-n ${count}`, line: `quorbel: the node host needs 24 file descriptors (ulimit -n 24), not ${count}`,
  })),
];
for (const { limit, line } of LIMITS) {
  test(`ulimit ${limit}: one line and 71, where the native program runs`, async () => {
    const under = (program) => run(['bash', '-c', `ulimit ${limit} && exec "$0"`, program]);
    const native = await under(NATIVE);
    assert.deepEqual([native.status, native.stderr], [0, ''], 'native');
    assert.deepEqual(await under(HOST), { status: 71, signal: null, stdout: '', stderr: `${line}\n` });
  });
}

// Below 12 descriptors no shell script can say it: dash keeps the script it reads, and
// the descriptor each redirection saves, at 10 or above, and `env` needs a fourth one
// to load libc (as does the native program, for libstdc++). What each limit gives
// instead, with nothing but the standard streams open: the shell's or the loader's own
// line, never a signal or a hang.
const messageLine = readFileSync(HOST, 'latin1').split('\n').findIndex((line) => line.includes('(ulimit -n ')) + 1;
const TOO_FEW_FOR_A_SCRIPT = [
  [3, 127, '/usr/bin/env: error while loading shared libraries: libc.so.6: cannot open shared object file: Error 24'],
  ...[4, 5, 10].map((count) => [count, 2, '/bin/sh: 0: 3: Invalid argument']),
  [11, 71, `${HOST}: ${messageLine}: 1: Too many open files`],
];
for (const [count, status, line] of TOO_FEW_FOR_A_SCRIPT) {
  test(`ulimit -n ${count}: the shell's own line and ${status}`, async () => {
    const under = (program) => run(['bash', '-c', `ulimit -n ${count} && exec "$0"`, program]);
    const native = await under(NATIVE);
    if (count > 3) assert.deepEqual([native.status, native.stderr], [0, ''], 'native');
    assert.deepEqual(await under(HOST), { status, signal: null, stdout: '', stderr: `${line}\n` });
  });
}

test('at the limits it needs, the host runs as natively', async () => {
  const expected = await run([NATIVE]);
  const result = await run(['bash', '-c', 'ulimit -v 1228800 -n 24 && exec "$0"', HOST]);
  assert.deepEqual([result.status, result.stderr, result.stdout], [0, '', expected.stdout]);
});

// A copy of the host's folder without `missing`.
function hostWithout(missing) {
  const dir = mkdtempSync(join(work, 'host-'));
  for (const file of HOST_FILES) if (file !== missing) cpSync(join(WEB_BUILD, file), join(dir, file), { recursive: true });
  return join(dir, 'quorbel');
}

test('a file of the host missing: one line naming it, and 66', async () => {
  for (const file of ['lib', 'package.json', 'node-host.js', 'quorbel.wasm']) {
    const host = hostWithout(file);
    const result = await run([host]);
    const name = file === 'lib' ? 'lib/return-addresses.js' : file;
    assert.deepEqual(result, {
      status: 66, signal: null, stdout: '',
      stderr: `quorbel: the node host's ${name} is missing beside it in ${dirname(host)}\n`,
    });
  }
});

test('node too old, or not there: one line and a status of its own', async () => {
  const fakes = join(work, 'fakes');
  const fake = (name, script) => {
    mkdirSync(join(fakes, name), { recursive: true });
    writeFileSync(join(fakes, name, 'node'), `#!/bin/sh\n${script}\n`);
    chmodSync(join(fakes, name, 'node'), 0o755);
    return join(fakes, name);
  };
  const refuses = 'case "$*" in *--disable-wasm*) echo "node: bad option" >&2; exit 9 ;; esac';
  const cases = [
    [fake('18', `${refuses}\necho v18.19.0`), 69, 'node v18.19.0 is too old: the node host needs node 20 or later'],
    [
      fake('20.10', `${refuses}\necho v20.10.0`), 69,
      'node v20.10.0 is too old: the node host needs one that takes --disable-wasm-trap-handler and ' +
        '--inspect-port=127.0.0.1:0',
    ],
    [fake('broken', 'exit 1'), 69, `${join(fakes, 'broken', 'node')} does not start: the node host needs node 20 or later`],
    [join(work, 'nowhere'), 127, 'node is not on the PATH: the node host needs node 20 or later'],
  ];
  for (const [path, status, line] of cases) {
    const result = await run([HOST], { env: { PATH: status === 127 ? path : `${path}:/usr/bin:/bin` } });
    assert.deepEqual(result, { status, signal: null, stdout: '', stderr: `quorbel: ${line}\n` }, path);
  }
});

// An epoll instance as standard input, which node's WASI refuses at start: the read
// fails as natively, with EINVAL, 87 and the report. Needs python3 for the instance.
test('an epoll instance as standard input: 87 and the report, as natively', async (t) => {
  try {
    execFileSync('python3', ['-c', 'import select']);
  } catch {
    t.skip('no python3 to make an epoll instance');
    return;
  }
  const underEpoll = (program) =>
    run(['python3', '-c', 'import os, select, sys\npoll = select.epoll()\nos.dup2(poll.fileno(), 0)\nos.execv(sys.argv[1], sys.argv[1:])', program]);
  const native = await underEpoll(NATIVE);
  const host = await underEpoll(HOST);
  assert.equal(native.status, 87);
  assert.deepEqual([host.status, host.stdout, shape(host.stderr)], [87, native.stdout, shape(native.stderr)]);
});
