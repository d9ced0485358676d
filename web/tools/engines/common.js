// What the engines' files share: a bound on waiting, the page's calls and keys as each
// protocol wants them, and the saving of screenshots.
import { mkdir, writeFile } from 'node:fs/promises';
import { dirname, extname, resolve } from 'node:path';

// The size of a page's viewport unless open() is given one.
export const VIEWPORT = { width: 1000, height: 700 };

// `promise`, or a rejection naming `what` once `ms` have passed.
export function bounded(promise, ms, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// A function and its arguments as an expression to evaluate in the page.
export function call(fn, args) {
  return `(${fn})(...${JSON.stringify(args)})`;
}

// The parts of a key name such as "Enter", "a", "Control+D" or "Shift+Tab"; a letter
// pressed with a modifier is its lower case, the key rather than the text it types.
export function keyParts(name) {
  const parts = name.length > 1 && name.includes('+') ? name.split('+') : [name];
  const modifiers = parts.slice(0, -1);
  const key = parts[parts.length - 1];
  return { modifiers, key: modifiers.length > 0 && key.length === 1 ? key.toLowerCase() : key };
}

// The content type of a file served in place of the site's, by its name.
export function typeOf(path) {
  const types = { '.js': 'text/javascript; charset=utf-8', '.html': 'text/html; charset=utf-8', '.css': 'text/css' };
  return types[extname(path)] ?? 'application/octet-stream';
}

// Writes a screenshot's bytes to `path`, making its folder.
export async function saveShot(path, bytes) {
  await mkdir(dirname(resolve(path)), { recursive: true });
  await writeFile(path, bytes);
}
