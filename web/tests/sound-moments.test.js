'use strict';
// The moments the sound follows, announced on the bus by the modules that
// own them: a committed action, a capture landing, the win presentation, the
// end of the start flourish and the surrender choices.
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('./support/rules.js');
require('../zorvan_modules/series.js');
require('../zorvan_modules/switches.js');
const C = require('../zorvan_modules/controller.js');
const Menus = require('../zorvan_modules/match-menus.js');
const Events = require('../zorvan_modules/events.js');

const { ZorvanState: S } = R;
const microtask = () => new Promise((resolve) => queueMicrotask(resolve));

// Every emit of the named events, with what the board showed at that moment.
function listen(t, names) {
  const seen = [];
  for (const name of names) {
    const off = Events.on(name, (d) => {
      const s = S.getState();
      seen.push({ name, d, fromPiece: d && d.from && s.pieces[d.from] ? s.pieces[d.from].type : null });
    });
    t.after(off);
  }
  return seen;
}

function hotSeat(layout, turn) {
  delete globalThis.ZorvanAnim;
  C._clearMoveQueue();
  S.isLocalGame = true;
  S.isBotGame = false;
  S.isMultiplayer = false;
  S.isSpectator = false;
  const s = layout ? R.setPosition(layout, turn) : R.standardGame(turn);
  s.gameStartAnimPlaying = false;
  return s;
}

test('a committed move or pass is announced before the board changes', (t) => {
  const seen = listen(t, ['actionCommitted']);
  hotSeat({ 'r4-s8': 'J1o', 'r5-s8': 'C1', 'r3-s8': 'B1', 'r3-s0': 'B2' }, 'player1');
  C.executeMove('r3-s8', 'r3-s9');
  hotSeat({ 'r4-s8': 'J1o', 'r5-s8': 'C1', 'r3-s0': 'B2' }, 'player1');
  C.executePass('r4-s8', 'r5-s8', 'x');
  assert.deepEqual(seen.map((e) => [e.d, e.fromPiece]), [
    [{ kind: 'move', from: 'r3-s8', to: 'r3-s9' }, 'bear'],
    [{ kind: 'pass', from: 'r4-s8', to: 'r5-s8', which: 'both' }, 'judge'],
  ], 'the ship is still on its source');
  // a finished game takes no more actions, and none is announced
  S.getState().gameOver = true;
  C.executeMove('r5-s8', 'r4-s8');
  assert.equal(seen.length, 2);
});

test('a capture is announced when it lands, with the captured ship as it was', async (t) => {
  const seen = listen(t, ['captureLanded']);

  // without animations the move lands at once
  hotSeat({ 'r4-s8': 'J1', 'r3-s0': 'B2o', 'r5-s0': 'C2' }, 'player1');
  C.executeMove('r4-s8', 'r3-s0');
  assert.equal(seen.length, 1);
  assert.equal(seen[0].d.atNode, 'r3-s0');
  assert.equal(seen[0].d.capturedPiece.type, 'bear');
  assert.equal(seen[0].d.capturedPiece.player1Relicor, true, 'the victim still shows its Relicor');
  assert.equal(seen[0].d.byPiece.type, 'judge');
  await microtask();

  // with an animation: applied at its start, announced only at landing
  hotSeat({ 'r4-s8': 'J1', 'r3-s0': 'B2', 'r5-s0': 'C2' }, 'player1');
  const landings = [];
  globalThis.ZorvanAnim = { animateMove(from, to, atLanding, atStart) {
    atStart();
    landings.push(atLanding);
  } };
  C.executeMove('r4-s8', 'r3-s0');
  assert.equal(S.getState().pieces['r3-s0'].type, 'judge', 'applied');
  assert.equal(seen.length, 1, 'not landed yet');
  landings[0]();
  assert.equal(seen.length, 2);
  await microtask();

  // a quiet move announces nothing
  C.receiveMove('r5-s0', 'r4-s0');
  landings[1]();
  await microtask();
  assert.equal(seen.length, 2);
  delete globalThis.ZorvanAnim;
});

test('the win presentation and the end of the start flourish are announced', async (t) => {
  const seen = listen(t, ['winShown', 'startFlourishEnded']);
  hotSeat(null, 'player1');
  C.showWin('player2', { reason: 'surrender' });
  assert.deepEqual(seen.map((e) => [e.name, e.d]), [['winShown', { winner: 'player2', reason: 'surrender' }]]);
  C.startGameNow('player2'); // no start flourish here: the board opens at once
  assert.deepEqual(seen[1], { name: 'startFlourishEnded', d: { turn: 'player2' }, fromPiece: null });
});

test('asking to surrender and confirming it are both announced', (t) => {
  const seen = listen(t, ['surrenderChosen']);
  const saved = globalThis.ZorvanCircle;
  globalThis.ZorvanCircle = { show() {}, isOpen: () => false, close: (then) => then(), setButtonLabel() {} };
  t.after(() => {
    globalThis.ZorvanCircle = saved;
  });
  const s = hotSeat(null, 'player1');
  s.isBotGame = true;
  s.botRole = 'player2';
  Menus.doEndGameSurrenderGame();
  Menus.confirmSurrender();
  assert.deepEqual(seen.map((e) => e.d), [{ stage: 'request', scope: 'round' }, { stage: 'confirm', scope: 'round' }]);
  Menus.cancelSurrenderChoice();
  assert.equal(seen.length, 2, 'cancelling is silent');
  s.isBotGame = false;
});
