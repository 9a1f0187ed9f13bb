'use strict';
// The panels around the board, played by clicks: a hot-seat game to its end
// (every ply in the move list in ZAAN, each captured ship in the trays, the
// result screens saying why the game ended), then a few moves against ADA
// with both player bars and avatars. Set ZORVAN_SCREENSHOTS to a folder to
// keep pictures of the side panel, the bars and both result screens.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startBrowser, openPage, playOffline } = require('./support/browser.js');
const { startLocalMatch, startAdaMatch } = require('./support/menus.js');
const { clickPassRow } = require('./support/pass-menu.js');

const SHOTS = process.env.ZORVAN_SCREENSHOTS || '';
const BUILT = fs.existsSync(path.join(__dirname, '..', 'web', 'bot', 'engine.wasm'));

async function clicker(page) {
  return async (node) => {
    const box = await page.locator('#board').boundingBox();
    const pos = await page.evaluate((n) => globalThis.ZorvanBoard.nodePos(n), node);
    await page.mouse.click(box.x + pos.x, box.y + pos.y);
  };
}

test('a hot-seat game by clicks: move list in ZAAN, trays, the reason on the result screens', async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);
  await page.waitForFunction(() => globalThis.ZorvanPieceArt && globalThis.ZorvanPieceArt.getArt('judge'));
  await page.evaluate(() => { globalThis.ZorvanController.coinToss = () => 'player1'; });
  const shot = async (name) => {
    if (SHOTS) await page.screenshot({ path: path.join(SHOTS, name + '.png') });
  };
  const click = await clicker(page);

  await startLocalMatch(page, { matchLength: 3 });
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying);
  assert.equal(await page.textContent('#move-list'), await page.evaluate(() => document.querySelector('#move-list').textContent));
  assert.match(await page.textContent('#move-list'), /0\.Player 1 won the coin toss\. Player 1 goes first\./);
  assert.equal(await page.textContent('#turn-banner'), "Player 1's turn");
  assert.ok(await page.locator('[data-bar="player1"].on-turn').count(), 'the bar of the side to move is lit');

  // the game of the hot-seat test: a pass, two captures, the Relicor home
  const plies = [
    ['r3-s8', 'r3-s9'], ['r5-s14', 'r5-s13'], ['r4-s8', 'pass:p1', 'r5-s8'], ['r5-s2', 'r5-s3'],
    ['r4-s8', 'r3-s0'], ['r5-s13', 'r5-s12'], ['r3-s0', 'r4-s0'], ['r5-s3', 'r5-s4'], ['r4-s0', 'center'],
  ];
  for (const ply of plies) {
    for (const step of ply) {
      if (step.startsWith('pass:')) {
        await clickPassRow(page);
      } else {
        await click(step);
      }
    }
    await page.waitForFunction(() => !globalThis.ZorvanController._winMovePending() || globalThis.ZorvanState.getState().gameOver);
  }
  const s = await page.evaluate(() => {
    const st = globalThis.ZorvanState.getState();
    return { over: st.gameOver, zaan: st.zaanMoves.slice(), destroyed: JSON.parse(JSON.stringify(st.destroyedPieces)), plies: st.moveLog.length };
  });
  assert.equal(s.over, true);
  assert.equal(s.plies, plies.length);

  // every ply in the move list, in ZAAN, numbered
  const listed = await page.$$eval('#move-list .move-row:not(.event)', (rows) => rows.map((r) => [r.querySelector('.move-num').textContent, r.querySelector('.move-zaan').textContent]));
  assert.deepEqual(listed, s.zaan.map((z, i) => [i + 1 + '.', z]));
  assert.deepEqual(s.zaan, ['B1:3b', 'b2:5f', 'JX>5a', 'b3:5l', 'J:!3i', 'b2:5e', 'J:!4i', 'b3:5m', 'JY:0'], 'the plies of this game');
  assert.match(await page.textContent('#move-list'), /Player 1 wins, Player 2's relicor captured/);
  // a capture sentence colours the victim in the other side's colour
  const victim = await page.$eval('#move-list .move-row:nth-child(6) .move-text span:nth-child(3)', (el) => [el.textContent, el.style.color]);
  assert.deepEqual(victim, ['Bear', 'var(--player2-color)']);

  // the trays: player 1 destroyed a Bear and the Judge; lost nothing
  assert.deepEqual(await page.$$eval('#tray-destroyed .tray-icon', (els) => els.map((e) => e.dataset.type)), s.destroyed.player1);
  assert.deepEqual(await page.$$eval('#tray-lost .tray-icon', (els) => els.map((e) => e.dataset.type)), s.destroyed.player2);
  assert.deepEqual(s.destroyed.player1, ['bear', 'judge']);
  const sizes = await page.$$eval('#tray-destroyed .tray-icon', (els) => els.map((e) => e.getBoundingClientRect().width));
  assert.ok(sizes.every((w) => w >= 8), 'tray icons are at least 8 px');
  assert.equal(await page.textContent('#turn-banner'), 'Game Over');
  await shot('panels-1-finished-board');

  // the per-game result: the reason, both names, the score and the countdown
  await page.waitForSelector('#circle-screen[data-screen="result"].open');
  await page.waitForTimeout(300);
  const result = await page.textContent('#circle-screen');
  assert.match(result, /GAME OVER/);
  assert.match(result, /PLAYER 1 WINS/);
  assert.match(result, /Player 1 destroyed Player 2's relicor/);
  assert.match(result, /1 \u2014 0 \u2014 0/);
  assert.match(result, /Next game in \d+s/);
  assert.equal(await page.locator('#circle-screen .circle-player').count(), 2);
  await shot('panels-2-result-screen');

  // the pieces tab: five cards with their texts
  await page.click('[data-tab="pieces"]');
  const cards = await page.$$eval('#piece-cards .piece-card', (els) => els.map((e) => e.textContent));
  assert.deepEqual(cards, ['Bear Ship1 node any dir. First move: 2 nodes.', 'Dragon ShipExactly 2 nodes any direction.',
    'The Judge\u221E radial, 1 circular. Starts with Relicor.', 'Ion Cannon\u221E move. Jumps over 1 piece to destroy.', 'Cruiser Ship\u221E circular, 1 radial.']);
  await page.click('[data-tab="moves"]');

  // the next game: the winner starts, and the first row says why
  await page.click('#result-next');
  await page.waitForFunction(() => globalThis.ZorvanSeries.getSeriesInfo().gameNum === 2 && !globalThis.ZorvanState.getState().gameStartAnimPlaying);
  assert.match(await page.textContent('#move-list'), /Player 1 won the last game\. Player 1 goes first\./);
  assert.equal(await page.locator('#tray-destroyed .tray-icon').count(), 0, 'a new game empties the trays');

  // the node readout: the ship under the pointer and its coordinate
  const box = await page.locator('#board').boundingBox();
  const pos = await page.evaluate(() => globalThis.ZorvanBoard.nodePos('r4-s8'));
  await page.mouse.move(box.x + pos.x, box.y + pos.y);
  await page.waitForSelector('#node-readout.shown');
  assert.equal(await page.textContent('#node-readout'), 'JUDGE4A');
  await page.mouse.move(box.x + pos.x + 200, box.y + 5);
  const size = await page.$eval('#node-readout', (el) => el.style.fontSize);
  const pos2 = await page.evaluate(() => globalThis.ZorvanBoard.nodePos('r2-s11'));
  await page.mouse.move(box.x + pos2.x, box.y + pos2.y);
  await page.waitForFunction(() => document.querySelector('#node-readout').textContent === 'NODE2D');
  assert.equal(await page.$eval('#node-readout', (el) => el.style.fontSize), size, 'the size does not change from node to node');
  await shot('panels-3-side-panel-and-readout');

  // the panel opens at 25 % of the window; dragging its edge left widens it,
  // never so far that it covers the board; the arrow collapses it
  const width = () => page.$eval('#side-panel', (el) => Math.round(el.getBoundingClientRect().width));
  assert.equal(await width(), 320);
  const handle = await page.locator('#side-panel-handle').boundingBox();
  await page.mouse.move(handle.x + 5, handle.y + 100);
  await page.mouse.down();
  await page.mouse.move(handle.x - 60, handle.y + 100, { steps: 4 });
  await page.mouse.up();
  assert.equal(await width(), 385);
  await page.mouse.move(handle.x - 60, handle.y + 100);
  await page.mouse.down();
  await page.mouse.move(handle.x - 700, handle.y + 100, { steps: 4 });
  await page.mouse.up();
  assert.equal(await width(), 1280 - 800 - 16, 'the board keeps its square and a gutter');
  await page.click('#side-panel-collapse');
  await page.waitForFunction(() => document.querySelector('#side-panel').classList.contains('collapsed'));
  await page.click('#side-panel-collapse');
  await page.waitForFunction(() => !document.querySelector('#side-panel').classList.contains('collapsed'));
  assert.deepEqual(errors, []);
});

test('against ADA at EASY by clicks: both bars and avatars', { skip: !BUILT && 'build the engine first (make build)' }, async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);
  await page.evaluate(() => { globalThis.ZorvanController.coinToss = () => 'player1'; });
  await startAdaMatch(page, { difficulty: 1 });
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying);
  const click = await clicker(page);
  for (const [from, to] of [['r3-s8', 'r2-s8'], ['r5-s6', 'r5-s5']]) {
    await page.waitForFunction(() => globalThis.ZorvanState.getState().turn === 'player1' && !globalThis.ZorvanController._winMovePending());
    await click(from);
    await click(to);
    await page.waitForFunction(() => globalThis.ZorvanState.getState().moveLog.length % 2 === 0 && globalThis.ZorvanState.getState().turn === 'player1');
  }
  const bars = await page.$$eval('.player-bar', (els) => els.map((e) => e.querySelector('.bar-name').textContent));
  assert.deepEqual(bars, ['You', 'ADA (EASY)']);
  // ADA's avatar is the preset's bot avatar; both bars and both corners show one
  await page.waitForSelector('[data-bar="player2"] .bar-avatar[data-avatar-id]');
  assert.equal(await page.locator('.board-avatar').count(), 2);
  assert.ok(await page.locator('.board-avatar.pulsing').count() === 1, 'the side to move pulses');
  const rows = await page.$$eval('#move-list .move-row:not(.event) .move-zaan', (els) => els.map((e) => e.textContent));
  assert.equal(rows.length, 4, 'each ply of both sides is listed');
  assert.equal(rows[0], 'B1:2a');
  await page.waitForTimeout(300);
  if (SHOTS) await page.screenshot({ path: path.join(SHOTS, 'panels-4-ada-bars.png') });
  assert.deepEqual(errors, []);
});
