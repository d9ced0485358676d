// ESLint for the page, its node host and their tests: `npx eslint` in web/ (make lint).
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['node_modules/'] },
  js.configs.recommended,
  {
    languageOptions: { ecmaVersion: 2024, sourceType: 'module', globals: globals.browser },
    rules: {
      eqeqeq: 'error',
      'no-var': 'error',
      'no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
  // What runs under node: the host, the server, the tests and what drives the browser.
  {
    files: ['node-host.js', 'server.js', 'browser.js', '*.test.js', 'bench.js', 'eslint.config.js', 'tools/*.js'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
