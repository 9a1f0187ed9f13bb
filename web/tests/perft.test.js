'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('./support/rules.js');

const { ZorvanState, ZorvanPieces } = R;

// Perft through the rules layer: passes count ("both" only), no game end is
// applied, and the turn passes to the other side unless it has no pieces.
function perft(depth) {
  const actions = R.allActions();
  if (depth === 1) return actions.length;
  let nodes = 0;
  for (const a of actions) {
    const live = ZorvanState.getState();
    const saved = { pieces: R.cloneState(live.pieces), turn: live.turn,
      passCooldown: { ...live.passCooldown }, destroyed: R.cloneState(live.destroyedPieces) };
    const side = live.turn;
    if (a.type === 'pass') ZorvanState.executePass(a.from, a.to, 'both');
    else ZorvanState.executeMove(a.from, a.to);
    const opponent = side === 'player1' ? 'player2' : 'player1';
    live.turn = ZorvanPieces.playerHasPieces(opponent) ? opponent : side;
    live.gameOver = false;
    nodes += perft(depth - 1);
    live.pieces = saved.pieces;
    live.turn = saved.turn;
    live.passCooldown = saved.passCooldown;
    live.destroyedPieces = saved.destroyed;
    live.zaanMoves.length = 0;
    live.moveLog.length = 0;
    ZorvanPieces.setStateRef(live);
  }
  return nodes;
}

test('perft from the standard setup, player 1 first', () => {
  const expected = [28, 784, 23900, 725133];
  for (let depth = 1; depth <= expected.length; depth++) {
    R.standardGame('player1');
    assert.equal(perft(depth), expected[depth - 1], `depth ${depth}`);
  }
});
