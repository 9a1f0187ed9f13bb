'use strict';
// Moves are seen travelling: a hot-seat game by clicks, where each move's ship
// is sampled over several frames between its nodes before it lands, then the
// last-move marker is drawn on the board. Set ZORVAN_SCREENSHOTS to a folder
// to keep a picture taken in mid-flight.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startBrowser, openPage, playOffline } = require('./support/browser.js');
const { startLocalMatch } = require('./support/menus.js');

const SHOTS = process.env.ZORVAN_SCREENSHOTS || '';

// Gold pixels of the marker in a square around a node of the board canvas.
const markerPixels = (page, node) => page.evaluate((n) => {
  const canvas = document.getElementById('board');
  const p = globalThis.ZorvanBoard.nodePos(n);
  const r = globalThis.ZorvanRenderer.metrics().pR * 1.6;
  const k = canvas.width / globalThis.ZorvanRenderer.W;
  const img = canvas.getContext('2d').getImageData(Math.round((p.x - r) * k), Math.round((p.y - r) * k),
    Math.round(2 * r * k), Math.round(2 * r * k)).data;
  let gold = 0;
  for (let i = 0; i < img.length; i += 4) if (img[i] > 150 && img[i + 1] > 110 && img[i + 2] < 110) gold++;
  return gold;
}, node);

test('hot-seat moves animate over several frames and leave a last-move marker', async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);
  await page.waitForFunction(() => globalThis.ZorvanPieceArt && globalThis.ZorvanPieceArt.getArt('judge'));
  await startLocalMatch(page);
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying);

  const clickNode = async (node) => {
    const pos = await page.evaluate((n) => globalThis.ZorvanBoard.nodePos(n), node);
    const box = await page.locator('#board').boundingBox();
    await page.mouse.click(box.x + pos.x, box.y + pos.y);
  };
  // a legal quiet move of the side to play, the longest path first
  const pickMove = () => page.evaluate(() => {
    const s = globalThis.ZorvanState.getState();
    const P = globalThis.ZorvanPieces;
    let best = null;
    for (const node of Object.keys(s.pieces)) {
      if (s.pieces[node].player !== s.turn) continue;
      globalThis.ZorvanState.selectPiece(node);
      for (const to of s.validMoves || []) {
        const len = P.getMovePath(node, to).length;
        if (!best || len > best.len) best = { from: node, to, len, type: s.pieces[node].type };
      }
    }
    globalThis.ZorvanState.deselectAll();
    globalThis.ZorvanRenderer.draw();
    return best;
  });

  for (let ply = 0; ply < 3; ply++) {
    const move = await pickMove();
    assert.ok(move, 'the side to play has a move');
    const goldBefore = await markerPixels(page, move.from);
    await clickNode(move.from);
    await clickNode(move.to);
    assert.equal(await page.evaluate(() => globalThis.ZorvanAnim.animating), true, `${move.type} ${move.from}-${move.to} animates`);
    if (ply === 0) {
      await page.waitForTimeout(600);
      if (SHOTS) await page.screenshot({ path: path.join(SHOTS, 'mid-animation.png') });
    }
    await page.waitForFunction(() => !globalThis.ZorvanAnim.animating, null, { timeout: 15000 });
    const samples = await page.evaluate(() => globalThis.ZorvanAnim.debugPositions());
    const ends = await page.evaluate((m) => [globalThis.ZorvanBoard.nodePos(m.from), globalThis.ZorvanBoard.nodePos(m.to)], move);
    const near = (s, p) => Math.hypot(s.x - p.x, s.y - p.y) < 1;
    const between = samples.filter((s) => s.p > 0 && s.p < 1);
    assert.ok(between.length >= 5, `${move.type}: ${between.length} frames in flight`);
    // the drawn place changes from frame to frame (a blink changes its opacity instead)
    const distinct = new Set(between.map((s) => `${s.x.toFixed(1)},${s.y.toFixed(1)},${s.alpha.toFixed(2)}`));
    assert.ok(distinct.size >= 4, `${move.type}: ${distinct.size} distinct frames`);
    const last = samples[samples.length - 1];
    assert.equal(last.p, 1);
    assert.ok(near(last, ends[1]), `${move.type} lands on ${move.to}`);
    assert.ok(near(samples[0], ends[0]) || samples[0].p < 0.1, 'it leaves from its node');
    assert.ok(between.some((s) => !near(s, ends[0]) && !near(s, ends[1])) || between.some((s) => s.alpha < 0.9),
      `${move.type} is seen between its nodes`);

    assert.deepEqual(await page.evaluate(() => globalThis.ZorvanLastMove.get()), { from: move.from, to: move.to, kind: 'move' });
    assert.ok((await markerPixels(page, move.from)) > goldBefore + 10, 'the marker ring is drawn where the ship left');
  }
  assert.deepEqual(errors, []);
});
