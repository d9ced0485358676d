// The site's page as one file that fetches nothing: `node single-file.js SITE OUT` turns
// SITE/index.html into OUT with its style sheets and its module graph inline (bundled by
// esbuild), the module in base64, and a policy that allows exactly those inline texts.
// It first checks that the site's own policy allows the site's inline scripts by hash.
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';

// The most a single file may weigh: what a learning platform takes as one upload, and a
// page that opens at once on a slow connection.
export const LIMIT = 160 * 1024;

const POLICY = /<meta http-equiv="Content-Security-Policy"\s+content="([^"]*)">/;
// Inline scripts, classic or module; neither a data block nor a script with a src.
const INLINE_SCRIPT = /<script(?: type="module")?(?: id="[^"]*")?>([^]*?)<\/script>/g;
const INLINE_STYLE = /<style>([^]*?)<\/style>/g;

// The policy's source for an inline element of this text.
export function hashSource(text) {
  return `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
}

// The page's policy as a map of directive to its sources, in the page's order.
export function parsePolicy(html) {
  const meta = POLICY.exec(html);
  if (meta === null) throw new Error('the page has no Content-Security-Policy');
  const policy = new Map();
  for (const directive of meta[1].split(';')) {
    const [name, ...sources] = directive.trim().split(/\s+/);
    policy.set(name, sources);
  }
  return policy;
}

function writePolicy(html, policy) {
  const text = [...policy].map(([name, sources]) => [name, ...sources].join(' ')).join('; ');
  return html.replace(POLICY, (meta) => meta.replace(/content="[^"]*"/, `content="${text}"`));
}

const texts = (html, pattern) => [...html.matchAll(pattern)].map((match) => match[1]);

// Throws unless every inline script and style sheet of `html` is allowed by its hash.
function checkHashes(html, where) {
  const policy = parsePolicy(html);
  for (const [directive, pattern] of [
    ['script-src', INLINE_SCRIPT],
    ['style-src', INLINE_STYLE],
  ]) {
    for (const text of texts(html, pattern)) {
      if (!policy.get(directive)?.includes(hashSource(text))) {
        throw new Error(`${where}: ${directive} lacks ${hashSource(text)} for an inline element`);
      }
    }
  }
}

// Text safe inside a <script> or <style> element: none that would end it or open a comment,
// which in a script keeps the next </script> from ending it.
function inlineText(text, what) {
  if (/<\/(script|style)|<!--/i.test(text)) throw new Error(`${what} holds text that ends its element`);
  return text;
}

// The single file's HTML for the site in `site`.
export async function singleFile(site) {
  let html = readFileSync(join(site, 'index.html'), 'utf8');
  checkHashes(html, join(site, 'index.html'));
  html = html.replace(/^<link rel="(?:module)?preload" [^>]*>\n/gm, '');
  // What only the site has: its offline copy, its manifest, and the page's words on its files.
  html = html.replace(/^<(?:link|script) [^>]*\bdata-site\b[^>]*>(?:<\/script>)?\n|<p [^>]*\bdata-site\b[^]*?<\/p>\n/gm, '');
  html = html.replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, href) => {
    const css = readFileSync(join(site, href), 'utf8');
    return `<style>\n${inlineText(css, href)}</style>`;
  });
  const modules = [];
  html = html.replace(/<script type="module" src="([^"]+)"([^>]*)><\/script>/g, (_, src, rest) => {
    modules.push(src);
    return `<script type="module"${rest}>\0${modules.length - 1}\0</script>`;
  });
  for (const [index, entry] of modules.entries()) {
    const bundle = await build({
      absWorkingDir: resolve(site),
      entryPoints: [entry],
      bundle: true,
      format: 'esm',
      target: 'es2022',
      write: false,
      // Only blanks go: the page's names stay readable.
      minifyWhitespace: true,
      minifySyntax: true,
      legalComments: 'inline',
      logLevel: 'silent',
    });
    html = html.replace(`\0${index}\0`, () => inlineText(bundle.outputFiles[0].text, entry));
  }
  // The module as a data block, which no browser runs and no policy governs.
  const wasm = readFileSync(join(site, 'quorbel.wasm')).toString('base64');
  html = html.replace('</body>', `<script type="application/wasm+base64" id="quorbel-wasm">${wasm}</script>\n</body>`);
  // The licences go with the file, as they ask: a comment at its end.
  const licences = readdirSync(site, { recursive: true })
    .filter((name) => /(^|\/)LICENSE[^/]*\.txt$/.test(name))
    .sort()
    .map((name) => `${name}:\n\n${readFileSync(join(site, name), 'utf8')}`);
  const notice = licences.join('\n');
  if (notice.includes('-->')) throw new Error('a licence holds the end of a comment');
  html = html.replace('</html>\n', () => `</html>\n<!--\n${notice}-->\n`);
  if (/\s(?:src|href)=/.test(html.replace(/<script type="module"[^]*?<\/script>/g, ''))) {
    throw new Error('the single file still names a file to fetch');
  }

  // Where the site allows its own files ('self'), the single file allows only its inline texts,
  // and in a directive other than script-src and style-src nothing.
  const policy = parsePolicy(html);
  const inline = { 'script-src': INLINE_SCRIPT, 'style-src': INLINE_STYLE };
  for (const [directive, sources] of policy) {
    if (!sources.includes("'self'")) continue;
    if (!(directive in inline)) {
      policy.delete(directive);
      continue;
    }
    const hashes = texts(html, inline[directive]).map(hashSource);
    const kept = sources.filter((source) => source !== "'self'" && !hashes.includes(source));
    policy.set(directive, [...new Set(hashes)].concat(kept));
  }
  html = writePolicy(html, policy);
  checkHashes(html, 'the single file');
  return html;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [site, out] = process.argv.slice(2);
  if (!site || !out) {
    console.error('usage: node single-file.js SITE OUT');
    process.exit(2);
  }
  try {
    const html = await singleFile(site);
    const size = Buffer.byteLength(html);
    if (size > LIMIT) throw new Error(`${out} would be ${size} bytes, more than ${LIMIT}`);
    writeFileSync(out, html);
  } catch (error) {
    console.error(`single-file.js: ${error.message}`);
    process.exit(1);
  }
}
