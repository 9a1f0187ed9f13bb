'use strict';
// Captures and passes through the controller's queue with their effects: a
// capture shatters the victim's drawing on the overlay, which is left clear
// and unshaken when the effect has faded; with the Explosions switch off the
// same capture plays none; a pass plays its cinematic and the queue goes on.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser, openPage, playOffline } = require('./support/browser.js');
const { startLocalMatch } = require('./support/menus.js');

// Places a Cruiser of the side to move two nodes from an enemy Judge.
const placeCapture = (page, carrier) => page.evaluate((withRelicor) => {
  const s = globalThis.ZorvanState.getState();
  for (const n of ['r2-s2', 'r3-s2', 'r4-s2']) delete s.pieces[n];
  s.pieces['r2-s2'] = globalThis.ZorvanPieces.createPiece('cruiser', s.turn);
  const victim = globalThis.ZorvanPieces.createPiece('judge', s.turn === 'player1' ? 'player2' : 'player1');
  victim.player2Relicor = withRelicor;
  s.pieces['r4-s2'] = victim;
  globalThis.ZorvanRenderer.draw();
}, carrier);

// Plays the capture; gives what was live as it landed.
const capture = (page) => page.evaluate(() => new Promise((resolve) => {
  globalThis.ZorvanController.executeMove('r2-s2', 'r4-s2');
  globalThis.ZorvanAnim.onMoveComplete(() => resolve({
    shattering: globalThis.VectorShatter.isActive(),
    exploding: globalThis.ZorvanExplosions.isActive(),
    fragments: globalThis.VectorShatter.live().reduce((n, e) => n + (e.active && e.shatter ? e.shatter.frags.length : 0), 0),
  }));
}));

test('a capture shatters its victim and leaves the board as it was; a pass keeps the queue going', async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);
  await page.waitForFunction(() => globalThis.ZorvanPieceArt && globalThis.ZorvanPieceArt.getArt('judge'));
  await startLocalMatch(page);
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying);
  await page.waitForFunction(() => globalThis.ZorvanExplosions.presets()._vectorShatter);

  await placeCapture(page, true);
  const live = await capture(page);
  assert.equal(live.shattering, true);
  assert.equal(live.exploding, true);
  assert.ok(live.fragments > 8, 'the Judge\'s drawing is in pieces: ' + live.fragments);
  await page.waitForFunction(() => !globalThis.ZorvanExplosions.isActive(), null, { timeout: 10000 });
  const after = await page.evaluate(() => {
    const overlay = document.querySelector('.capture-fx-overlay');
    const img = overlay.getContext('2d').getImageData(0, 0, overlay.width, overlay.height).data;
    let lit = 0;
    for (let i = 3; i < img.length; i += 4) if (img[i] !== 0) lit++;
    return { lit, transform: document.getElementById('board-square').style.transform };
  });
  assert.deepEqual(after, { lit: 0, transform: '' }, 'the overlay is clear and the board still');

  // the Explosions switch off: the same capture, no effect
  await page.evaluate(() => globalThis.ZorvanSwitches.set('explosions', false));
  await placeCapture(page, false);
  assert.deepEqual(await capture(page), { shattering: false, exploding: false, fragments: 0 });
  await page.evaluate(() => globalThis.ZorvanSwitches.set('explosions', true));

  // a pass: its cinematic plays, then the next move is taken
  const passed = await page.evaluate(() => new Promise((resolve) => {
    const S = globalThis.ZorvanState;
    const s = S.getState();
    const P = globalThis.ZorvanPieces;
    for (const n of ['r3-s10', 'r3-s11']) delete s.pieces[n];
    const carrier = P.createPiece('judge', s.turn);
    carrier.player1Relicor = true;
    s.pieces['r3-s10'] = carrier;
    s.pieces['r3-s11'] = P.createPiece('cruiser', s.turn);
    s.passCooldown[s.turn] = false;
    const side = s.turn;
    globalThis.ZorvanController.executePass('r3-s10', 'r3-s11', 'p1');
    const during = globalThis.ZorvanAnim.animating;
    const wait = () => (globalThis.ZorvanAnim.animating ? setTimeout(wait, 50) : resolve({
      during, received: !!S.getState().pieces['r3-s11'].player1Relicor, turnPassed: S.getState().turn !== side,
      suppressed: Object.keys(globalThis._passRingSuppress || {}).length,
    }));
    wait();
  }));
  assert.deepEqual(passed, { during: true, received: true, turnPassed: true, suppressed: 0 });
  assert.deepEqual(errors, []);
});
