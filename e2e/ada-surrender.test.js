'use strict';
// Surrendering to ADA is a lost game: Match Complete counts it, and the
// match continued by REMATCH carries the loss on.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startBrowser, openPage, playOffline } = require('./support/browser.js');
const { startAdaMatch } = require('./support/menus.js');

const BUILT = fs.existsSync(path.join(__dirname, '..', 'web', 'bot', 'engine.wasm'));

test('a surrender to ADA counts in the series score', { skip: !BUILT && 'build the engine first (make build)' }, async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);
  await page.evaluate(() => { globalThis.ZorvanController.coinToss = () => 'player1'; });
  await startAdaMatch(page, { difficulty: 1 });
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying);
  for (const node of ['r3-s8', 'r2-s8']) {
    const box = await page.locator('#board').boundingBox();
    const pos = await page.evaluate((n) => globalThis.ZorvanBoard.nodePos(n), node);
    await page.mouse.click(box.x + pos.x, box.y + pos.y);
  }
  await page.waitForFunction(() => globalThis.ZorvanState.getState().turn === 'player2');

  await page.click('#end-game-btn');
  await page.waitForSelector('#circle-screen[data-screen="endgame"].open');
  await page.click('#circle-screen button:text-is("Surrender")');
  await page.waitForSelector('#circle-screen[data-screen="surrender"].open');
  await page.click('#circle-screen button:text-is("Surrender")');
  await page.waitForSelector('#circle-screen[data-screen="match-complete"].open', { timeout: 15_000 });
  assert.match(await page.textContent('#circle-screen'), /0 \u2014 0 \u2014 1/);
  const info = await page.evaluate(() => globalThis.ZorvanSeries.getSeriesInfo());
  assert.deepEqual(info.wins, { player1: 0, player2: 1 });

  await page.click('#match-rematch');
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameOver);
  assert.equal(await page.textContent('#series-label'), 'GAME 2 OF 2  \u00b7  YOU 0 \u2014 1 BOT');
  assert.deepEqual(errors, []);
});
