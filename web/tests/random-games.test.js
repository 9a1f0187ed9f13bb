'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('./support/rules.js');
const { seededRandom, pick } = require('./support/random.js');

const { ZorvanState: S, ZorvanBoard: B, ZorvanPieces: P } = R;
const NODES = new Set(B.allNodes());

// Where each side's Relicor is: own flag on its own piece, or enemy flag on the other side's.
function relicorHolders(pieces, owner) {
  return Object.keys(pieces).filter((n) => {
    const p = pieces[n];
    return p.player === owner ? p.player1Relicor : p.player2Relicor;
  });
}

function checkInvariants(before) {
  const s = S.getState();
  for (const owner of ['player1', 'player2']) {
    assert.equal(relicorHolders(s.pieces, owner).length, 1, `${owner}'s Relicor is on one piece`);
  }
  for (const node of Object.keys(s.pieces)) assert.ok(NODES.has(node), node);
  assert.equal(s.zaanMoves.length, before + 1);
  assert.equal(s.moveLog.length, before + 1);
  assert.ok(s.zaanMoves[before].length > 0);
}

function checkMoveSets() {
  const s = S.getState();
  for (const node of Object.keys(s.pieces)) {
    const { moves, captures } = P.getValidMoves(node);
    for (const n of moves) assert.ok(!s.pieces[n], `${node} quiet move onto ${n}`);
    for (const n of captures) assert.ok(P.isEnemy(s.pieces[n], s.pieces[node].player));
    assert.equal(new Set(moves.concat(captures)).size, moves.length + captures.length);
  }
}

test('random seeded games keep the rules invariants', () => {
  let actions = 0;
  let passes = 0;
  for (let seed = 1; seed <= 60; seed++) {
    const rand = seededRandom(seed);
    R.standardGame(seed % 2 ? 'player1' : 'player2');
    for (let ply = 0; ply < 300 && !S.gameOver; ply++) {
      const options = R.allActions();
      if (options.length === 0) {
        assert.equal(S.skipTurnDueToTimeout(), true);
        continue;
      }
      const a = pick(rand, options);
      const before = S.moveLog.length;
      if (a.type === 'pass') {
        const which = pick(rand, ['both', 'p1', 'p2', undefined]);
        S.executePass(a.from, a.to, which);
        passes++;
      } else {
        S.executeMove(a.from, a.to);
      }
      actions++;
      checkInvariants(before);
      if (ply % 7 === 0) checkMoveSets();
    }
  }
  assert.ok(actions > 5000, `${actions} actions`);
  assert.ok(passes > 100, `${passes} passes`);
});
