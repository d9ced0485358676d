// The single file's build over a small site of its own: `node --test single-file.test.js`.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { LIMIT, hashSource, parsePolicy, singleFile } from './single-file.js';

const WASM = Uint8Array.from({ length: 256 }, (_, i) => i);
const SCRIPT = "\ndocument.title = 'inline';\n";

function page({ script = SCRIPT, scriptHash = hashSource(SCRIPT) } = {}) {
  return `<!doctype html>
<html lang="en">
<head>
<meta http-equiv="Content-Security-Policy"
      content="default-src 'none'; script-src 'self' ${scriptHash} 'wasm-unsafe-eval'; style-src 'self'; connect-src 'self'; base-uri 'none'">
<link rel="stylesheet" href="sub/look.css">
<link rel="modulepreload" href="sub/b.js">
<link rel="preload" href="quorbel.wasm" as="fetch" crossorigin>
<script type="module" src="a.js" id="boot"></script>
<script>${script}</script>
</head>
<body>
<p>text</p>
</body>
</html>
`;
}

// A site in a fresh folder: its files by name, with index.html from page().
function site(files, pageOptions) {
  const root = mkdtempSync(join(tmpdir(), 'single-file-'));
  const all = {
    'index.html': page(pageOptions),
    'a.js': "import { b } from './sub/b.js';\nconsole.log(b);\n",
    'sub/b.js': "export const b = 'from b';\n",
    'sub/look.css': 'p { color: red; }\n',
    'quorbel.wasm': WASM,
    'LICENSE.txt': 'the licence of the page\n',
    'sub/LICENSE.txt': 'the licence of the terminal\n',
    ...files,
  };
  for (const [name, content] of Object.entries(all)) {
    mkdirSync(join(root, name, '..'), { recursive: true });
    writeFileSync(join(root, name), content);
  }
  return root;
}

async function build(files, pageOptions) {
  const root = site(files, pageOptions);
  try {
    return await singleFile(root);
  } finally {
    rmSync(root, { recursive: true });
  }
}

const inline = (html, tag) =>
  [...html.matchAll(new RegExp(`<${tag}(?: type="module")?(?: id="[^"]*")?>([^]*?)</${tag}>`, 'g'))].map(
    (match) => match[1],
  );

test('the page, its styles, its module graph and the module in one file that names no other', async () => {
  const html = await build();
  assert.doesNotMatch(html, /<link|\ssrc=|\shref=/);
  const [bundle, script] = inline(html, 'script');
  assert.match(bundle, /from b/);
  assert.equal(script, SCRIPT);
  assert.deepEqual(inline(html, 'style'), ['\np { color: red; }\n']);
  const block = /<script type="application\/wasm\+base64" id="quorbel-wasm">([^<]*)<\/script>\n<\/body>/.exec(html);
  assert.deepEqual(new Uint8Array(Buffer.from(block[1], 'base64')), WASM);
  assert.match(html, /<\/html>\n<!--\nLICENSE.txt:\n\nthe licence of the page\n\nsub\/LICENSE.txt:\n\nthe licence of the terminal\n-->\n$/);
});

test('the policy allows the inline texts by hash where the site allowed its own files', async () => {
  const html = await build();
  const [bundle, script] = inline(html, 'script');
  assert.deepEqual(
    Object.fromEntries(parsePolicy(html)),
    {
      'default-src': ["'none'"],
      'script-src': [hashSource(bundle), hashSource(script), "'wasm-unsafe-eval'"],
      'style-src': [hashSource('\np { color: red; }\n')],
      'base-uri': ["'none'"],
    },
  );
});

test('what the build refuses', async (t) => {
  const cases = [
    {
      name: "an inline script the site's policy does not allow",
      pageOptions: { scriptHash: hashSource('another script') },
      error: new RegExp(`script-src lacks ${hashSource(SCRIPT).replace(/[+/]/g, '\\$&')}`),
    },
    { name: 'a style sheet that would end its element', files: { 'sub/look.css': 'p {} </style>' }, error: /ends its element/ },
    { name: 'a script that would open a comment', files: { 'sub/b.js': "export const b = '<!--';\n" }, error: /ends its element/ },
    { name: 'a missing import', files: { 'a.js': "import './gone.js';\n" }, error: /gone\.js/ },
  ];
  for (const { name, files, pageOptions, error } of cases) {
    await t.test(name, () => assert.rejects(build(files, pageOptions), error));
  }
});

test("a script's text that would end its element is escaped by the bundler", async () => {
  const html = await build({ 'a.js': "console.log('</script>', `</SCRIPT>`);\n" });
  assert.equal(html.match(/<\/script/gi).length, html.match(/<script/gi).length);
});

test('a single file above the limit is not written, and the build says why', () => {
  const root = site({ 'quorbel.wasm': new Uint8Array((LIMIT / 4) * 3) });
  try {
    const out = join(root, 'quorbel.html');
    const script = fileURLToPath(new URL('single-file.js', import.meta.url));
    const result = spawnSync(process.execPath, [script, root, out], { encoding: 'utf8' });
    assert.equal(result.status, 1);
    assert.match(result.stderr, new RegExp(`^single-file.js: ${out} would be \\d+ bytes, more than ${LIMIT}\n$`));
    assert.equal(existsSync(out), false);
  } finally {
    rmSync(root, { recursive: true });
  }
});
