// Where each engine's program is, and the Debian package to name when it is not.
import { existsSync } from 'node:fs';
import { delimiter, join } from 'node:path';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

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

// Thrown by launch() when an engine's program is not installed.
export class EngineMissing extends Error {}

// $ENV, else NAME on the PATH, else Debian's path; null when none exists.
export function findProgram({ env, name, fallback }) {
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
