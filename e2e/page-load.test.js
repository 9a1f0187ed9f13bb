'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser, openPage } = require('./support/browser.js');

test('the game page loads its rules modules in order without errors', async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  const summary = await page.evaluate(() => ({
    namespaces: ['ZorvanEvents', 'ZorvanBoard', 'ZorvanPieces', 'ZorvanState', 'ZorvanZAAN']
      .filter((n) => typeof globalThis[n] === 'object'),
    pieces: Object.keys(globalThis.ZorvanState.getState().pieces).length,
  }));
  assert.equal(summary.namespaces.length, 5);
  assert.equal(summary.pieces, 18);
  assert.deepEqual(errors, []);
});
