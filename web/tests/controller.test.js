'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('./support/rules.js');
require('../zorvan_modules/series.js');
require('../zorvan_modules/switches.js');
const C = require('../zorvan_modules/controller.js');

const { ZorvanState: S, ZorvanBoard: B } = R;
const microtask = () => new Promise((resolve) => queueMicrotask(resolve));

// A move animation that applies at its start and lands only when told to.
function fakeAnimations() {
  const calls = [];
  globalThis.ZorvanAnim = {
    animateMove(from, to, atLanding, atStart) {
      calls.push({ kind: 'move', from, to, land: atLanding });
      atStart();
    },
    animateRelicorPass(from, to, which, flags, atEnd, atStart) {
      calls.push({ kind: 'pass', from, to, which, flags, land: atEnd });
      atStart();
    },
  };
  return calls;
}

// A fresh hot-seat game of the standard setup with the given side to move.
function hotSeat(turn = 'player1') {
  delete globalThis.ZorvanAnim;
  C._clearMoveQueue();
  S.isLocalGame = true;
  S.isBotGame = false;
  S.isMultiplayer = false;
  S.isSpectator = false;
  const s = R.standardGame(turn);
  s.gameStartAnimPlaying = false;
  return s;
}

test('a move applies when its animation starts: the turn flips before it lands', () => {
  hotSeat('player1');
  const calls = fakeAnimations();
  assert.equal(C.executeMove('r3-s8', 'r2-s8'), true);
  assert.equal(calls.length, 1);
  assert.equal(S.pieces['r2-s8'].type, 'bear');
  assert.equal(S.turn, 'player2');
  assert.equal(C._isBusy(), true, 'still animating');
  assert.equal(C._localMoveIsPending(), false, 'applied, so no longer pending');
  calls[0].land();
  assert.equal(C._isBusy(), false);
  delete globalThis.ZorvanAnim;
});

test('the next queued action starts on a fresh microtask, never inside the landing', async () => {
  hotSeat('player2');
  const calls = fakeAnimations();
  C.receiveMove('r3-s0', 'r2-s0');
  C.receiveMove('r3-s8', 'r2-s8');
  assert.equal(calls.length, 1, 'one animation at a time');
  assert.equal(C._queueLength(), 1);
  calls[0].land();
  assert.equal(calls.length, 1, 'not started synchronously by the landing');
  await microtask();
  assert.equal(calls.length, 2);
  assert.equal(S.pieces['r2-s8'].type, 'bear');
  calls[1].land();
  await microtask();
  assert.equal(C._winMovePending(), false);
  delete globalThis.ZorvanAnim;
});

test('a second commit while the first is still queued is ignored', async () => {
  hotSeat('player1');
  const calls = fakeAnimations();
  C.executeMove('r3-s8', 'r2-s8'); // animating; player 2 to move
  assert.equal(C.executeMove('r3-s0', 'r2-s0'), true, 'the reply is queued behind the animation');
  assert.equal(C._localMoveIsPending(), true);
  assert.equal(C._queueLength(), 1);
  assert.equal(C.executeMove('r4-s1', 'r2-s1'), false, 'a second commit is refused');
  assert.equal(C.executePass('r4-s0', 'r3-s0', 'p1'), false);
  assert.equal(C._queueLength(), 1);
  assert.equal(S.turn, 'player2', 'the queued reply has not been applied yet');
  calls[0].land();
  await microtask();
  assert.equal(calls.length, 2);
  assert.equal(S.pieces['r2-s0'].type, 'bear');
  assert.equal(S.pieces['r4-s1'].type, 'dragon', 'the refused move never happened');
  assert.equal(C._localMoveIsPending(), false);
  calls[1].land();
  delete globalThis.ZorvanAnim;
});

test('a relayed skip that arrives after the skipped side moved changes nothing', async () => {
  hotSeat('player2');
  const calls = fakeAnimations();
  C.receiveMove('r3-s0', 'r2-s0'); // animating; player 1 to move
  C.executeMove('r3-s8', 'r2-s8'); // player 1 commits, queued
  C.receiveSkip('player1'); // a timeout for player 1, relayed late
  const logBefore = S.moveHistory.length;
  calls[0].land();
  await microtask();
  assert.equal(S.turn, 'player2', 'player 1 moved');
  calls[1].land();
  await microtask();
  await microtask();
  assert.equal(S.turn, 'player2', 'the late skip did not flip the turn back');
  assert.equal(S.moveHistory.length, logBefore + 1, 'only the move was logged');
  assert.equal(C._winMovePending(), false);

  // a skip for the side actually to move does skip it
  C.receiveSkip('player2');
  await microtask();
  assert.equal(S.turn, 'player1');
  delete globalThis.ZorvanAnim;
});

test('without animations every action applies at once and the queue drains', async () => {
  hotSeat('player1');
  C.executeMove('r3-s8', 'r3-s9');
  assert.equal(S.turn, 'player2');
  await microtask();
  C.executePass('r4-s0', 'r4-s1', 'both');
  assert.equal(S.pieces['r4-s1'].player1Relicor, true);
  assert.equal(S.passCooldown.player2, true);
  assert.equal(S.turn, 'player1');
  await microtask();
  assert.equal(C._winMovePending(), false);
});

test('a pass carries the carrier flags from before it to the cinematic', async () => {
  hotSeat('player1');
  const calls = fakeAnimations();
  C.executePass('r4-s8', 'r3-s8', 'p1');
  assert.deepEqual(calls[0].flags, { player1Relicor: true, player2Relicor: false });
  assert.equal(calls[0].which, 'p1');
  assert.equal(S.pieces['r3-s8'].player1Relicor, true, 'applied at the cinematic start');
  calls[0].land();
  await microtask();
  delete globalThis.ZorvanAnim;
});

test('the result of a winning move waits until the piece has landed', async () => {
  C.subscribeToBus();
  const s = R.setPosition({ 'r1-s0': 'J1e', 'r5-s8': 'B2' }, 'player1');
  s.isLocalGame = true;
  s.gameStartAnimPlaying = false;
  C._clearMoveQueue();
  const calls = fakeAnimations();
  const shown = [];
  globalThis.ZorvanPlayScreens = { showWin: (winner, o) => shown.push([winner, o.reason]) };
  C.executeMove('r1-s0', 'center');
  assert.equal(S.gameOver, true);
  assert.deepEqual(shown, [], 'nothing shown while the winning piece flies');
  assert.equal(C._winRevealPending(), true);
  assert.equal(C._winMovePending(), true);
  calls[0].land();
  assert.deepEqual(shown, [['player1', 'relicor']], 'shown once it has landed');
  await microtask();
  assert.equal(C._winMovePending(), false);
  assert.equal(C.executeMove('r5-s8', 'r4-s8'), false, 'a finished game takes no more moves');
  delete globalThis.ZorvanAnim;
  delete globalThis.ZorvanPlayScreens;
});

test('board clicks select, move, and deselect far from every node', async () => {
  hotSeat('player1');
  B.setBoardMetrics(350, 350, [0, 94.5, 149.2, 203.8, 258.5, 313.1]);
  B.setBoardRotation(0);
  const at = (n) => B.nodePos(n);
  const click = (p, dx = 0) => C.handleBoardClick(p.x + dx, p.y);

  click(at('r3-s0'));
  assert.equal(S.selectedPiece, null, "the opponent's ship cannot be selected");
  click(at('r3-s8'), 5);
  assert.equal(S.selectedPiece, 'r3-s8', 'a click within reach of a node selects its ship');
  click({ x: 5, y: 5 });
  assert.equal(S.selectedPiece, null, 'a click farther than 28 px from every node deselects');
  click(at('r3-s8'));
  click(at('r2-s8'));
  assert.equal(S.pieces['r2-s8'].type, 'bear');
  assert.equal(S.turn, 'player2');
  await microtask();

  S.gameOver = true;
  click(at('r3-s0'));
  assert.equal(S.selectedPiece, null, 'a finished game takes no clicks');
  S.gameOver = false;
  S.gameStartAnimPlaying = true;
  click(at('r3-s0'));
  assert.equal(S.selectedPiece, null, 'nor does the start flourish');
});

test('startGameNow sets the first mover and begins at once without a start flourish', () => {
  hotSeat('player1');
  for (const [starter, expected] of [['player2', 'player2'], ['player1', 'player1'], ['nobody', 'player1']]) {
    C.startGameNow(starter);
    assert.equal(S.turn, expected);
    assert.equal(S.starter, expected);
    assert.equal(S.gameStartAnimPlaying, false, 'no effect player: the game begins at once');
  }
});

test('a hot-seat match from its options: flags, mode, series and a coin-toss starter', () => {
  const toss = C.coinToss;
  C.coinToss = () => 'player2';
  try {
    const cases = [
      [{ format: 'classic', timerSec: 0, matchLength: 1 }, 'normal', 1, 0],
      [{ format: 'classic', timerSec: 300, matchLength: 3 }, 'turnClock', 3, 300000],
      [{ format: 'speed', timerSec: 600, matchLength: 5 }, 'speed', 5, 0],
      [{ format: 'odd', timerSec: 42, matchLength: 4 }, 'normal', 1, 0],
    ];
    for (const [opts, mode, length, budget] of cases) {
      C.startLocalMatch(opts);
      assert.equal(S.isLocalGame, true);
      assert.equal(S.isBotGame, false);
      assert.equal(S.gameMode, mode);
      const info = globalThis.ZorvanSeries.getSeriesInfo();
      assert.deepEqual([info.active, info.length, info.gameNum, info.clockBudgetMs], [true, length, 1, budget]);
      assert.equal(S.turn, 'player2');
    }
  } finally {
    C.coinToss = toss;
  }
});

test('the next game of a series starts with the last winner, Match Complete after the last', () => {
  const Series = globalThis.ZorvanSeries;
  C.startLocalMatch({ matchLength: 3 });
  S.gameOver = true;
  R.ZorvanEvents.emit('gameOver', { winner: 'player1', reason: 'fleet' });
  assert.equal(Series.getSeriesInfo().wins.player1, 1);
  C.advanceAfterSeriesResult();
  assert.equal(Series.getSeriesInfo().gameNum, 2);
  assert.equal(S.gameOver, false);
  assert.equal(S.turn, 'player1');
  assert.equal(S.starterWonLast, true);

  const completes = [];
  globalThis.ZorvanPlayScreens = { showWin() {} };
  globalThis.ZorvanResultScreens = { showMatchComplete: () => completes.push(true) };
  S.gameOver = true;
  R.ZorvanEvents.emit('gameOver', { winner: 'player1', reason: 'relicor' });
  assert.equal(Series.isSeriesActive(), false, '2 wins of 3 end the match');
  C.advanceAfterSeriesResult();
  assert.deepEqual(completes, [true]);
  delete globalThis.ZorvanPlayScreens;
  delete globalThis.ZorvanResultScreens;
});

test('which side this device plays', () => {
  const s = hotSeat('player1');
  assert.deepEqual([C._isLocalPlayerTurn('player1'), C._isLocalPlayerTurn('player2')], [true, true]);
  s.isLocalGame = false;
  s.isBotGame = true;
  s.botRole = 'player2';
  assert.deepEqual([C._isLocalPlayerTurn('player1'), C._isLocalPlayerTurn('player2')], [true, false]);
  s.isBotGame = false;
  s.isSpectator = true;
  assert.deepEqual([C._isLocalPlayerTurn('player1'), C._isLocalPlayerTurn('player2')], [false, false]);
  s.isSpectator = false;
});
