'use strict';
// A whole hot-seat game played by clicking the board: selection, quiet
// moves, a Relicor pass through the pass menu, two captures and a Relicor win
// on the hub; then the next game of the best-of-3 starts with the winner.
// Set ZORVAN_SCREENSHOTS to a folder to keep pictures of the main moments.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startBrowser, openPage, playOffline } = require('./support/browser.js');
const { startLocalMatch } = require('./support/menus.js');
const { passMenuRows } = require('./support/pass-menu.js');

const SHOTS = process.env.ZORVAN_SCREENSHOTS || '';

// The setup is symmetric through the hub, so a script written for player 1
// moving first is played for player 2 by turning every node half a turn.
const mirrorNode = (node) => {
  const m = /^r(\d)-s(\d+)$/.exec(node);
  return m ? `r${m[1]}-s${(Number(m[2]) + 8) % 16}` : node;
};

test('a hot-seat best-of-3: a whole game by clicks, then the next game', async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);
  await page.waitForFunction(() => globalThis.ZorvanPieceArt && globalThis.ZorvanPieceArt.getArt('judge'));
  const shot = async (name) => {
    if (SHOTS) await page.screenshot({ path: path.join(SHOTS, name + '.png') });
  };

  const game = () => page.evaluate(() => {
    const s = globalThis.ZorvanState.getState();
    return {
      turn: s.turn, gameOver: s.gameOver, selected: s.selectedPiece, moves: s.validMoves,
      captures: s.captureTargets, passing: s.passingRelicor, passWhich: s.passWhich,
      cooldown: { ...s.passCooldown }, destroyed: JSON.parse(JSON.stringify(s.destroyedPieces)),
      pieces: JSON.parse(JSON.stringify(s.pieces)), starting: s.gameStartAnimPlaying,
      series: globalThis.ZorvanSeries.getSeriesInfo(), pending: globalThis.ZorvanController._winMovePending(),
    };
  });
  const boardPoint = async (x, y) => {
    const box = await page.locator('#board').boundingBox();
    return { x: box.x + x, y: box.y + y };
  };

  // choose BEST OF 3 and play
  await startLocalMatch(page, { matchLength: 3 });
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying);
  let g = await game();
  assert.equal(g.series.length, 3);
  assert.equal(g.series.gameNum, 1);
  const first = g.turn;
  const second = first === 'player1' ? 'player2' : 'player1';
  const at = first === 'player1' ? (n) => n : mirrorNode;
  await shot('1-standard-position');

  // moves animate: a click waits for the last one to land, as a player would
  const clickNode = async (node) => {
    await page.waitForFunction(() => !globalThis.ZorvanAnim || !globalThis.ZorvanAnim.animating);
    const pos = await page.evaluate((n) => globalThis.ZorvanBoard.nodePos(n), at(node));
    const p = await boardPoint(pos.x, pos.y);
    await page.mouse.click(p.x, p.y);
    return game();
  };
  const hoverNode = async (node) => {
    const pos = await page.evaluate((n) => globalThis.ZorvanBoard.nodePos(n), at(node));
    const p = await boardPoint(pos.x, pos.y);
    await page.mouse.move(p.x, p.y);
  };
  // a quiet move, checking the selection and the result after each click
  const quietMove = async (from, to, side) => {
    g = await clickNode(from);
    assert.equal(g.selected, at(from), `selecting ${from}`);
    assert.ok(g.moves.includes(at(to)), `${to} is a legal destination of ${from}`);
    g = await clickNode(to);
    assert.equal(g.selected, null);
    assert.equal(g.pieces[at(to)].player, side);
    assert.equal(g.pieces[at(from)], undefined);
    assert.equal(g.turn, side === 'player1' ? 'player2' : 'player1');
  };

  // 1. the ring-3 Bear steps aside, opening the Judge's line
  await quietMove('r3-s8', 'r3-s9', first);
  await quietMove('r5-s14', 'r5-s13', second);

  // 2. a click far from every node deselects
  g = await clickNode('r4-s8');
  assert.equal(g.selected, at('r4-s8'));
  const corner = await boardPoint(3, 3);
  await page.mouse.click(corner.x, corner.y);
  g = await game();
  assert.equal(g.selected, null);

  // 3. the Judge passes its own Relicor to the Cannon through the pass menu
  g = await clickNode('r4-s8');
  assert.equal(g.selected, at('r4-s8'));
  await shot('2-selection-with-move-rings');
  const rows = await passMenuRows(page);
  assert.deepEqual(rows.map((r) => r.which), ['p1']);
  assert.equal(rows[0].label, 'PASS YOUR RELICOR');
  const row = await boardPoint(rows[0].x + rows[0].w / 2, rows[0].y + rows[0].h / 2);
  await page.mouse.move(row.x, row.y);
  await shot('3-pass-menu');
  await page.mouse.click(row.x, row.y);
  g = await game();
  assert.equal(g.passing, true);
  assert.equal(g.passWhich, 'p1');
  assert.ok(g.moves.includes(at('r5-s8')), 'the Cannon behind the Judge is a pass target');
  g = await clickNode('r5-s8');
  assert.equal(g.pieces[at('r5-s8')].player1Relicor, true);
  assert.equal(g.pieces[at('r4-s8')].player1Relicor, false);
  assert.equal(g.cooldown[first], true);
  assert.equal(g.turn, second);

  await quietMove('r5-s2', 'r5-s3', second);

  // 4. the Judge slides through the hub and destroys the Bear on the far side
  g = await clickNode('r4-s8');
  assert.ok(g.captures.includes(at('r3-s0')));
  await hoverNode('r3-s0');
  const preview = await page.evaluate(() => globalThis._hoverTrajectory);
  assert.deepEqual(preview, { from: at('r4-s8'), to: at('r3-s0'), isKill: true });
  g = await clickNode('r3-s0');
  assert.equal(g.pieces[at('r3-s0')].type, 'judge');
  assert.deepEqual(g.destroyed[first], ['bear']);
  assert.equal(g.cooldown[first], false, 'a move clears the pass cooldown');

  await quietMove('r5-s13', 'r5-s12', second);

  // 5. the Judge destroys the enemy Judge and takes its Relicor
  g = await clickNode('r3-s0');
  assert.ok(g.captures.includes(at('r4-s0')));
  g = await clickNode('r4-s0');
  assert.equal(g.pieces[at('r4-s0')].player, first);
  assert.equal(g.pieces[at('r4-s0')].player2Relicor, true);
  assert.deepEqual(g.destroyed[first], ['bear', 'judge']);

  await quietMove('r5-s3', 'r5-s4', second);

  // 6. carrying the enemy Relicor onto the hub wins
  g = await clickNode('r4-s0');
  assert.ok(g.moves.includes('center'));
  g = await clickNode('center');
  assert.equal(g.gameOver, true);
  assert.equal(g.pieces.center.type, 'judge');
  assert.deepEqual(g.series.wins, { [first]: 1, [second]: 0 });
  assert.equal(g.series.active, true);
  await page.waitForTimeout(900); // the supernova burst grows in
  await shot('4-finished-board');

  // a click on the finished board changes nothing
  const before = JSON.stringify(g.pieces);
  await page.waitForTimeout(400);
  await clickNode('r5-s7');
  assert.equal(JSON.stringify((await game()).pieces), before);

  // the result screen names the winner and the reason, then the next game
  await page.waitForSelector('#circle-screen[data-screen="result"].open');
  await page.waitForTimeout(300);
  await shot('5-result-screen');
  const resultText = await page.textContent('#circle-screen');
  const winnerName = first === 'player1' ? 'Player 1' : 'Player 2';
  const loserName = first === 'player1' ? 'Player 2' : 'Player 1';
  assert.match(resultText, /GAME OVER/);
  assert.match(resultText, new RegExp(winnerName.toUpperCase() + ' WINS'));
  assert.match(resultText, new RegExp(`${winnerName} destroyed ${loserName}'s relicor`));
  assert.match(resultText, /Next game in \d+s/);
  await page.click('#result-next');
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying &&
    globalThis.ZorvanSeries.getSeriesInfo().gameNum === 2);
  g = await game();
  assert.equal(g.gameOver, false);
  assert.equal(g.turn, first, 'the winner of the last game moves first');
  assert.equal(Object.keys(g.pieces).length, 18);
  assert.deepEqual(g.series.wins, { [first]: 1, [second]: 0 });
  await page.waitForSelector('#circle-screen.hidden', { state: 'attached' });

  // the new game takes clicks at once
  g = await clickNode('r3-s8');
  assert.equal(g.selected, at('r3-s8'));
  assert.deepEqual(errors, []);
});
