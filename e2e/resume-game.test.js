'use strict';
// A bot game reloaded mid-game: the reload asks first, the kept game is
// offered ("RESUME YOUR GAME?"), RESUME brings back the same position with
// ADA to move, and DISCARD leaves a fresh start.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startBrowser } = require('./support/browser.js');
const { openAdaPage, playHumanMove } = require('./support/ada-match.js');
const { seededRandom } = require('../web/tests/support/random.js');

const BUILT = fs.existsSync(path.join(__dirname, '..', 'web', 'bot', 'engine.wasm'));

// The position as the rules hold it, and the game's notation.
const positionOf = (page) => page.evaluate(() => {
  const s = globalThis.ZorvanState.getState();
  return {
    position: JSON.stringify({ pieces: s.pieces, turn: s.turn, destroyed: s.destroyedPieces, cooldown: s.passCooldown }),
    zaan: globalThis.ZorvanZAAN.assemble(s.zaanMoves),
    moves: s.moveLog.length,
    turn: s.turn,
    bot: globalThis.ZorvanState.isBotGame,
  };
});

// Reloads, accepting the "leave the page?" question; returns the dialogs seen.
async function reloadAnswering(page) {
  const seen = [];
  const onDialog = (d) => {
    seen.push(d.type());
    d.accept();
  };
  page.on('dialog', onDialog);
  await page.reload();
  page.off('dialog', onDialog);
  return seen;
}

test('a bot game reloaded after 10 moves is offered back and goes on from the same position', { skip: !BUILT && 'build the engine first (make build)' }, async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openAdaPage(browser, base);
  const rand = seededRandom(16);

  // ADA opens, so after 5 moves each it is ADA's turn again; at EXPERT it
  // thinks long enough for the reload to come first
  await page.evaluate(() => globalThis.ZorvanBot.startBotGame({ difficulty: 3, gameMode: 'classic', timerSec: 0, matchLength: 3, starter: 'player2' }));
  for (let human = 0; human < 5; human++) {
    await page.waitForFunction((n) => {
      const s = globalThis.ZorvanState.getState();
      return s.moveLog.length === n && s.turn === 'player1' && !s.gameStartAnimPlaying && !globalThis.ZorvanController._localMoveIsPending();
    }, 2 * human + 1, { timeout: 30000, polling: 20 });
    assert.equal(await playHumanMove(page, rand), true);
  }
  // the last move lands once its animation has run, and is kept at once
  await page.waitForFunction(() => {
    const kept = JSON.parse(localStorage.getItem('zorvanSavedGame') || 'null');
    return globalThis.ZorvanState.getState().moveLog.length === 10 && kept && kept.moves.length === 10;
  }, null, { timeout: 30000, polling: 20 });
  const before = await positionOf(page);
  assert.equal(before.moves, 10);
  assert.equal(before.turn, 'player2');
  const kept = await page.evaluate(() => JSON.parse(localStorage.getItem('zorvanSavedGame')));
  assert.equal(kept.moves.length, 10);

  assert.deepEqual(await reloadAnswering(page), ['beforeunload']);
  const offer = page.locator('#resume-offer');
  await offer.waitFor();
  assert.match(await offer.textContent(), /RESUME YOUR GAME\?/);
  assert.match(await offer.textContent(), /Against ADA \(EXPERT\).*10 moves/);
  await page.screenshot({ path: '/tmp/startup-resume-offer.png' });

  await page.click('#resume-go');
  const after = await positionOf(page);
  assert.equal(after.position, before.position);
  assert.equal(after.zaan, before.zaan);
  assert.equal(after.bot, true);
  assert.equal(await page.isHidden('#resume-offer'), true);
  // ADA is to move, and does
  await page.waitForFunction(() => {
    const log = globalThis.ZorvanState.getState().moveLog;
    return log.length === 11 && log[10].player === 'player2';
  }, null, { timeout: 30000, polling: 50 });
  await page.screenshot({ path: '/tmp/startup-resumed.png' });

  // DISCARD: the question goes, so does the kept game, and nothing is started
  assert.deepEqual(await reloadAnswering(page), ['beforeunload']);
  await offer.waitFor();
  await page.click('#resume-discard');
  assert.equal(await page.isHidden('#resume-offer'), true);
  const fresh = await page.evaluate(() => ({
    kept: localStorage.getItem('zorvanSavedGame'), bot: globalThis.ZorvanState.isBotGame, moves: globalThis.ZorvanState.getState().moveLog.length,
  }));
  assert.deepEqual(fresh, { kept: null, bot: false, moves: 0 });
  // with no game going a reload asks nothing and offers nothing
  assert.deepEqual(await reloadAnswering(page), []);
  await page.waitForSelector('#login-screen:not(.hidden)');
  assert.equal(await page.locator('#resume-offer').count(), 0);
  assert.deepEqual(errors, []);
});
