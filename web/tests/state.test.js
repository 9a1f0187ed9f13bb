'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('./support/rules.js');

const { ZorvanState: S, ZorvanEvents: E } = R;

// Records every bus event while fn runs.
function recordEvents(fn) {
  const names = ['moveStart', 'capture', 'relicorPassed', 'turnChange', 'gameOver',
    'pieceSelected', 'pieceDeselected'];
  const seen = [];
  const removers = names.map((n) => E.on(n, (d) => seen.push([n, d])));
  try {
    fn();
  } finally {
    removers.forEach((r) => r());
  }
  return seen;
}
const eventNames = (seen) => seen.map(([n]) => n);
const lastLog = () => S.moveHistory[S.moveHistory.length - 1];

test('a new game state starts from the setup with player 2 to move', () => {
  S.isBotGame = true;
  const s = S.newGameState();
  assert.equal(s, S.getState());
  assert.equal(Object.keys(s.pieces).length, 18);
  assert.equal(s.turn, 'player2');
  assert.deepEqual(s.passCooldown, { player1: false, player2: false });
  assert.deepEqual([s.zaanMoves, s.moveLog, S.moveHistory], [[], [], []]);
  assert.equal(s.gameOver, false);
  assert.equal(s.passWhich, 'both');
  assert.equal(S.isBotGame, true, 'game-kind flags survive a new game');
  S.isBotGame = false;
});

test('a move appends log, notation and record, and announces in order', () => {
  R.standardGame('player1');
  const seen = recordEvents(() => S.executeMove('r3-s8', 'r2-s8'));
  assert.deepEqual(eventNames(seen), ['moveStart', 'turnChange']);
  assert.deepEqual(S.moveLog, [{ type: 'move', from: 'r3-s8', to: 'r2-s8', player: 'player1',
    which: null }]);
  assert.deepEqual(S.zaanMoves, ['B1:2a']);
  assert.equal(lastLog().text, 'Bear at 3a moves to 2a');
  assert.equal(lastLog().n, 1);
  assert.equal(lastLog().player, 'player1');
  assert.equal(S.turn, 'player2');
  assert.equal(S.pieces['r2-s8'].hasMoved, true);
});

test('a move from an empty node changes nothing', () => {
  R.standardGame('player1');
  const before = JSON.stringify(S.getState());
  const seen = recordEvents(() => S.executeMove('r2-s2', 'r2-s3'));
  assert.deepEqual(seen, []);
  assert.equal(JSON.stringify(S.getState()), before);
  assert.equal(S.executeMove('nowhere', 'r2-s3'), false);
  assert.equal(S.executePass('r4-s8', 'r9-s1'), false);
});

test('captures move Relicors to the capturer', async (t) => {
  const cases = [
    ['taking a Judge takes its Relicor', { 'r3-s0': 'D1', 'r4-s0': 'J2o', 'r5-s5': 'B2' },
      'r3-s0', 'r4-s0', { player1Relicor: false, player2Relicor: true }],
    ['taking a Star makes a Star', { 'r3-s0': 'D1', 'r4-s0': 'J2oe', 'r5-s5': 'B2' },
      'r3-s0', 'r4-s0', { player1Relicor: true, player2Relicor: true }],
    ['the own Relicor comes home', { 'r3-s0': 'D1', 'r4-s0': 'B2e', 'r5-s5': 'B2' },
      'r3-s0', 'r4-s0', { player1Relicor: true, player2Relicor: false }],
  ];
  for (const [what, layout, from, to, flags] of cases) {
    await t.test(what, () => {
      R.setPosition(layout);
      const seen = recordEvents(() => S.executeMove(from, to));
      assert.deepEqual(eventNames(seen), ['moveStart', 'capture', 'turnChange']);
      const p = S.pieces[to];
      assert.deepEqual({ player1Relicor: p.player1Relicor, player2Relicor: p.player2Relicor }, flags);
      assert.deepEqual(S.destroyedPieces.player1, [layout[to][0] === 'J' ? 'judge' : 'bear']);
      assert.equal(S.gameOver, false);
    });
  }
});

test('game ends on the board', async (t) => {
  const cases = [
    ['carrying the enemy Relicor onto the hub', { 'r1-s0': 'J1e', 'r5-s5': 'B2' }, 'r1-s0',
      'center', 'relicor'],
    ['taking an enemy supernova on the hub', { 'r1-s0': 'C1', center: 'B2o', 'r5-s5': 'B2' },
      'r1-s0', 'center', 'relicor'],
    ['taking the last enemy ship', { 'r3-s0': 'D1', 'r4-s0': 'B2' }, 'r3-s0', 'r4-s0', 'fleet'],
    ['taking the last ship onto the hub with its Relicor', { 'r1-s0': 'C1', center: 'B2o' },
      'r1-s0', 'center', 'relicor'],
  ];
  for (const [what, layout, from, to, reason] of cases) {
    await t.test(what, () => {
      R.setPosition(layout);
      const seen = recordEvents(() => S.executeMove(from, to));
      const names = eventNames(seen);
      assert.deepEqual(seen.find(([n]) => n === 'gameOver')[1], { winner: 'player1', reason });
      // the turn still flips after the game-ending move, announced after gameOver
      assert.ok(names.indexOf('turnChange') > names.indexOf('gameOver'));
      assert.equal(names.filter((n) => n === 'turnChange').length, 1);
      assert.equal(S.turn, 'player2');
      assert.equal(S.gameOver, true);
      const phrase = reason === 'relicor' ? "Player 2's relicor captured" : "Player 2's fleet destroyed";
      assert.equal(lastLog().text, 'Player 1 wins, ' + phrase);
    });
  }
});

test('a carrier reaching the hub with only its own Relicor does not win', () => {
  R.setPosition({ 'r1-s0': 'J1o', 'r5-s5': 'B2' });
  S.executeMove('r1-s0', 'center');
  assert.equal(S.gameOver, false);
});

test('passes move the chosen Relicors and set the cooldown', async (t) => {
  const cases = [
    ['a single carrier passes its Relicor', 'J1o', 'both', [false, false], [true, false],
      'Relicor on Judge at 4a passed to Bear at 3a', 'JX>3a'],
    ['a Star passes both', 'J1oe', 'both', [false, false], [true, true],
      'Both Relicors on Judge (superstar) at 4a passed to Bear at 3a', 'JZ>Z3a'],
    ['a Star passing p1 keeps the enemy Relicor', 'J1oe', 'p1', [false, true], [true, false],
      'Relicor on Judge (superstar) at 4a passed to Bear at 3a', 'JZ>X3a'],
    ['a Star passing p2 keeps its own', 'J1oe', 'p2', [true, false], [false, true],
      'Enemy Relicor on Judge (superstar) at 4a passed to Bear at 3a', 'JZ>Y3a'],
    ['p2 from a carrier of only its own moves nothing', 'J1o', 'p2', [true, false],
      [false, false], 'Relicor on Judge at 4a passed to Bear at 3a', 'JX>3a'],
  ];
  for (const [what, carrier, which, carrierAfter, receiverAfter, sentence, token] of cases) {
    await t.test(what, () => {
      const s = R.setPosition({ 'r4-s8': carrier, 'r3-s8': 'B1', 'r5-s0': 'B2' });
      s.pieces['r4-s8'].originIndex = 15;
      const seen = recordEvents(() => S.executePass('r4-s8', 'r3-s8', which));
      assert.deepEqual(eventNames(seen), ['relicorPassed', 'turnChange']);
      const c = S.pieces['r4-s8'];
      const r = S.pieces['r3-s8'];
      assert.deepEqual([c.player1Relicor, c.player2Relicor], carrierAfter);
      assert.deepEqual([r.player1Relicor, r.player2Relicor], receiverAfter);
      assert.equal(S.passCooldown.player1, true);
      assert.equal(r.hasMoved, false);
      assert.equal(lastLog().text, sentence);
      assert.deepEqual(S.zaanMoves, [token]);
      assert.deepEqual(S.moveLog[0], { type: 'pass', from: 'r4-s8', to: 'r3-s8', player: 'player1',
        which });
      assert.equal(S.passWhich, 'both');
      assert.equal(S.passingRelicor, false);
    });
  }
});

test('passing the enemy Relicor to a piece on the hub wins', () => {
  R.setPosition({ 'r1-s0': 'B1e', center: 'D1', 'r5-s5': 'B2' });
  const seen = recordEvents(() => S.executePass('r1-s0', 'center'));
  assert.deepEqual(eventNames(seen), ['relicorPassed', 'gameOver', 'turnChange']);
  assert.deepEqual(seen[1][1], { winner: 'player1', reason: 'relicor' });
  assert.equal(S.moveLog[0].which, 'both');
});

test('cooldown: no passes on the next own turn, even after a timeout skip', () => {
  const P = R.ZorvanPieces;
  R.setPosition({ 'r4-s8': 'J1o', 'r3-s8': 'B1', 'r2-s8': 'B1', 'r5-s0': 'B2', 'r5-s2': 'B2' });
  S.executePass('r4-s8', 'r3-s8');
  S.executeMove('r5-s0', 'r5-s1');
  assert.deepEqual(P.getPassTargets('r3-s8'), []);
  assert.equal(S.skipTurnDueToTimeout('player1'), true);
  S.executeMove('r5-s1', 'r4-s1');
  assert.deepEqual(P.getPassTargets('r3-s8'), [], 'a skipped turn leaves the cooldown');
  S.executeMove('r4-s8', 'r4-s7');
  S.executeMove('r4-s1', 'r4-s2');
  assert.deepEqual(P.getPassTargets('r3-s8'), ['r2-s8']);
});

test('timeout skips apply once and only for the live turn', () => {
  R.setPosition({ 'r4-s8': 'J1o', 'r5-s0': 'B2' });
  assert.equal(S.skipTurnDueToTimeout('player2'), false);
  const seen = recordEvents(() => assert.equal(S.skipTurnDueToTimeout('player1'), true));
  assert.deepEqual(eventNames(seen), ['turnChange']);
  assert.equal(S.turn, 'player2');
  assert.equal(S.skipTurnDueToTimeout('player1'), false, 'a late duplicate is ignored');
  assert.deepEqual([S.zaanMoves, S.moveLog], [[], []]);
  assert.equal(lastLog().text, "Player 1's idle timer ran out \u2014 turn skipped");
  assert.equal(lastLog().n, null);
  S.gameOver = true;
  assert.equal(S.skipTurnDueToTimeout(), false);
});

test('move numbers count moves and passes together, not skips', () => {
  R.setPosition({ 'r4-s8': 'J1o', 'r3-s8': 'B1', 'r5-s0': 'B2' });
  S.executePass('r4-s8', 'r3-s8');
  S.skipTurnDueToTimeout();
  S.executeMove('r4-s8', 'r4-s7');
  const numbers = S.moveHistory.map((e) => e.n);
  assert.deepEqual(numbers, [1, null, 2]);
});

test('log sentences name supernova and superstar pieces', () => {
  const s = R.setPosition({ center: 'J1o', 'r2-s12': 'B2', 'r3-s3': 'C1oe' });
  assert.equal(S.moveSentence(s.pieces, 'center', 'r2-s12'),
    'Judge (supernova) at 0 destroys Bear at 2e');
  assert.equal(S.moveSentence(s.pieces, 'r3-s3', 'r3-s4'), 'Cruiser (superstar) at 3l moves to 3m');
  assert.equal(S.moveSentence(s.pieces, 'r1-s1', 'r1-s2'), '');
});

test('selection and pass mode', () => {
  R.setPosition({ 'r4-s8': 'J1o', 'r3-s8': 'B1', 'r5-s0': 'B2' });
  const seen = recordEvents(() => {
    S.selectPiece('r3-s8');
    assert.equal(S.startPassMode('both'), false, 'not a carrier');
    S.selectPiece('r4-s8');
    assert.equal(S.startPassMode('p1'), true);
  });
  assert.deepEqual(eventNames(seen), ['pieceSelected', 'pieceSelected']);
  assert.equal(S.passingRelicor, true);
  assert.equal(S.passWhich, 'p1');
  assert.deepEqual(S.validMoves, ['r3-s8']);
  assert.deepEqual(S.captureTargets, []);
  const cancel = recordEvents(() => S.cancelPassMode());
  assert.deepEqual(eventNames(cancel), ['pieceDeselected']);
  assert.equal(S.passWhich, 'both');
  assert.equal(S.selectedPiece, null);
  assert.deepEqual(recordEvents(() => S.deselectAll()), [], 'nothing selected: no event');
  S.isBotGame = true;
  S.getState().turn = 'player2';
  S.selectPiece('r4-s8');
  assert.equal(S.startPassMode(), false, 'never on the bot turn');
  S.isBotGame = false;
});

test('log events honour their once-key; callbacks fire as documented', () => {
  R.standardGame('player1');
  assert.equal(S.addLogEvent('Draw offered', 'player1', 'draw'), true);
  assert.equal(S.addLogEvent('Draw offered', 'player1', 'draw'), false);
  let once = 0;
  let lasting = 0;
  S.onMoveComplete(() => once++);
  S.onTurnChange(() => lasting++);
  S.executeMove('r3-s8', 'r2-s8');
  S.executeMove('r3-s0', 'r2-s0');
  S.fireOnTurnChange();
  S.fireOnTurnChange();
  assert.equal(once, 1);
  assert.equal(lasting, 2);
  S.logDraw();
  S.logDraw();
  assert.equal(S.moveHistory.filter((e) => e.text === 'Game ended with a draw').length, 1);
});

test('result lines for ends raised by the game flows', () => {
  R.standardGame('player1');
  E.emit('gameOver', { winner: 'player2', reason: 'surrender' });
  E.emit('gameOver', { winner: 'player2', reason: 'timeout' });
  const results = S.moveHistory.filter((e) => e.kind === 'event');
  assert.deepEqual(results.map((e) => e.text), ['Player 2 wins, Player 1 surrendered']);
});

test('side names come from the player bars when they exist', () => {
  globalThis.ZorvanUI = { sideName: (side) => (side === 'player2' ? 'ADA (EASY)' : 'You') };
  try {
    R.standardGame('player2');
    S.skipTurnDueToTimeout();
    assert.equal(lastLog().text, "ADA (EASY)'s idle timer ran out \u2014 turn skipped");
  } finally {
    delete globalThis.ZorvanUI;
  }
});
