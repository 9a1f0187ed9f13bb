'use strict';
// Every button of the menu names an operation that exists: a `data-action`
// with nobody behind it would be a dead button.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

test('every data-action in the page is a published operation', () => {
  require('../zorvan_modules/later.js');
  const Splash = require('../zorvan_modules/menu-splash.js');
  const Hooks = require('../zorvan_modules/sound-hooks.js');
  const html = fs.readFileSync(path.join(__dirname, '..', 'zorvan.html'), 'utf8');
  const names = [...new Set([...html.matchAll(/data-action="([^"]+)"/g)].map((m) => m[1]))];
  assert.ok(names.length > 30);
  // the sound module publishes its own switch when the page starts it
  const published = new Set(['toggleSFX']);
  assert.equal(typeof Hooks.startPage, 'function');
  const missing = names.filter((n) => !published.has(n) && typeof Splash[n] !== 'function' && typeof globalThis[n] !== 'function');
  assert.deepEqual(missing, []);
  // and every page a button leads to is one the layer holds
  for (const m of html.matchAll(/class="menu-stack ([a-z-]+)/g)) assert.ok(require('../zorvan_modules/menu-nav.js').isPage(m[1]), m[1]);
});
