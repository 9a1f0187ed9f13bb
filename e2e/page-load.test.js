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

test('without a game server: the login screen says so, PLAY OFFLINE opens the main menu, QUIT only in the desktop program', async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.waitForSelector('#login-screen:not(.hidden)');
  assert.equal(await page.textContent('#login-screen [data-net="status"]'), 'Server unreachable');
  // the build's own version, from the script the build writes
  assert.match(await page.textContent('#login-screen [data-net="version"]'), /^running ZORVAN \d+\.\d+\.\d+$/);
  assert.equal(await page.isHidden('#login-quit'), true, 'no QUIT in a browser');
  // switching tabs clears the message line
  await page.click('[data-login-tab="register"]');
  assert.equal(await page.isVisible('#register-form'), true);
  assert.equal(await page.getAttribute('#register-name', 'placeholder'), 'Display name (3-12 chars)');
  await page.click('#login-offline');
  await page.waitForSelector('#splash .menu-stack[data-page="main"].active');
  assert.equal(await page.isHidden('#login-screen'), true);
  // without a server the online entries say so; practice stays open
  await page.click('#splash [data-action="splashPlayOnline"]');
  assert.match(await page.textContent('#splash-note'), /unreachable/);
  assert.equal(await page.isVisible('#splash .menu-stack[data-page="main"]'), true);
  // with a server that answers, they lead to the login screen
  await page.evaluate(() => globalThis.ZorvanNet.setStatus(''));
  await page.click('#splash [data-action="splashPlayOnline"]');
  await page.waitForSelector('#login-screen:not(.hidden)');
  assert.deepEqual(errors, []);

  // the desktop bridge shows QUIT, which asks the host to quit
  const desktop = await browser.newPage();
  await desktop.addInitScript(() => {
    globalThis.__quits = 0;
    globalThis.zorvanDesktop = {
      quit: () => { globalThis.__quits += 1; },
      getDisplayMode: async () => 'windowed',
      applyDisplayMode: async () => 'windowed',
    };
  });
  await desktop.goto(`${base}/zorvan.html`);
  await desktop.waitForSelector('#login-quit:not(.hidden)');
  await desktop.click('#login-quit');
  assert.equal(await desktop.evaluate(() => globalThis.__quits), 1);
});
