'use strict';
// The screens around a game: a single game goes straight to Match Complete,
// REMATCH starts afresh, the Exit question leads back to the main menu,
// and the switches flip and persist.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser, openPage, playOffline } = require('./support/browser.js');
const { openSettings, startLocalMatch } = require('./support/menus.js');

test('single game, Match Complete, rematch, exit and the switches', async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1100, height: 760 });
  await playOffline(page);

  // the switches read ON, flip to OFF and are stored as "0"
  await openSettings(page);
  assert.equal(await page.textContent('[data-switch="glow"]'), 'ON');
  await page.click('[data-switch="glow"]');
  assert.equal(await page.textContent('[data-switch="glow"]'), 'OFF');
  assert.equal(await page.evaluate(() => [localStorage.getItem('zorvan-glow-enabled'), globalThis._zorvanGlowEnabled].join()), '0,false');
  await page.click('[data-switch="glow"]');

  // a single game: set up a decided position and win it by clicks
  await page.evaluate(() => { globalThis.ZorvanController.coinToss = () => 'player1'; });
  await startLocalMatch(page);
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying);
  await page.evaluate(() => {
    const s = globalThis.ZorvanState.getState();
    delete s.pieces['r1-s0'];
    s.pieces['r1-s0'] = s.pieces['r4-s8'];
    delete s.pieces['r4-s8'];
    s.pieces['r1-s0'].player2Relicor = true;
    globalThis.ZorvanRenderer.draw();
  });
  const clickNode = async (node) => {
    const box = await page.locator('#board').boundingBox();
    const pos = await page.evaluate((n) => globalThis.ZorvanBoard.nodePos(n), node);
    await page.mouse.click(box.x + pos.x, box.y + pos.y);
  };
  await clickNode('r1-s0');
  await clickNode('center');
  assert.equal(await page.evaluate(() => globalThis.ZorvanState.getState().gameOver), true);
  await page.keyboard.press('Space'); // a key brings the result forward
  await page.waitForSelector('#circle-screen[data-screen="match-complete"].open');
  const text = await page.textContent('#circle-screen');
  assert.match(text, /MATCH OVER/);
  assert.match(text, /PLAYER 1 WINS/);
  assert.match(text, /1 \u2014 0 \u2014 0/);

  // REMATCH: a fresh match, score from zero
  await page.click('#match-rematch');
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameOver);
  const fresh = await page.evaluate(() => ({ info: globalThis.ZorvanSeries.getSeriesInfo(), n: Object.keys(globalThis.ZorvanState.getState().pieces).length }));
  assert.deepEqual([fresh.info.gameNum, fresh.info.wins.player1, fresh.n], [1, 0, 18]);

  // Exit asks first; BACK TO GAME keeps the game, EXIT leaves for the main menu
  assert.equal(await page.textContent('#end-game-btn'), 'Exit');
  await page.click('#end-game-btn');
  await page.waitForSelector('#circle-screen[data-screen="exit"].open');
  assert.match(await page.textContent('#circle-screen'), /EXIT MATCH\?/);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#circle-screen.hidden', { state: 'attached' });
  assert.equal(await page.evaluate(() => globalThis.ZorvanState.isLocalGame), true);
  await page.click('#end-game-btn');
  await page.waitForSelector('#exit-confirm');
  await page.click('#exit-confirm');
  await page.waitForSelector('#splash .menu-stack[data-page="main"].active');
  const left = await page.evaluate(() => ({ local: globalThis.ZorvanState.isLocalGame, series: globalThis.ZorvanSeries.isSeriesActive() }));
  assert.deepEqual(left, { local: false, series: false });
  assert.deepEqual(errors, []);
});

test('missing and malformed presets leave the built-in look and the game plays', async (t) => {
  const { browser, base } = await startBrowser(t);
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  const errors = [];
  page.on('pageerror', (err) => errors.push(String(err)));
  await page.route('**/presets/**', (route) => (route.request().url().includes('palette')
    ? route.fulfill({ status: 404, body: 'gone' })
    : route.fulfill({ status: 200, contentType: 'application/json', body: '{"boardBg": oops' })));
  await page.route('**/images/judge/**', (route) => route.fulfill({ status: 404, body: 'gone' }));
  await page.goto(`${base}/zorvan.html`);
  await playOffline(page);
  await page.waitForFunction(() => globalThis.ZorvanPieceArt.getArt('bear'));
  const look = await page.evaluate(() => ({
    bg: globalThis.ZorvanRenderer.boardSettings().boardBg,
    sizeMult: globalThis.ZorvanPieceArt.pieceSizeMult(),
    p1: getComputedStyle(document.documentElement).getPropertyValue('--player1-color').trim(),
    judgeArt: !!globalThis.ZorvanPieceArt.getArt('judge'),
  }));
  assert.deepEqual(look, { bg: '#080a14', sizeMult: 1, p1: '#39FF14', judgeArt: false });
  await page.evaluate(() => { globalThis.ZorvanController.coinToss = () => 'player1'; });
  await startLocalMatch(page);
  await page.waitForFunction(() => !globalThis.ZorvanSplash.isShown() && !document.querySelector('#splash.leaving'));
  const box = await page.locator('#board').boundingBox();
  const pos = await page.evaluate(() => globalThis.ZorvanBoard.nodePos('r4-s8'));
  await page.mouse.click(box.x + pos.x, box.y + pos.y);
  assert.equal(await page.evaluate(() => globalThis.ZorvanState.getState().selectedPiece), 'r4-s8',
    'the Judge, drawn as a fallback disc, is still selectable');
  assert.deepEqual(errors, []);
});
