'use strict';
// Finds a way to solve a tutorial puzzle with the game's own rules: a
// depth-first search over player 1's moves and Relicor passes, applied by
// the state module, with the turn handed back to player 1 after each action
// as the tutorial does. Used by the unit tests (every shipped puzzle can be
// solved) and the browser test (which then plays the solution by clicks).
require('../../zorvan_modules/events.js');
require('../../zorvan_modules/board.js');
require('../../zorvan_modules/pieces.js');
require('../../zorvan_modules/state.js');
require('../../zorvan_modules/tutorial-screens.js');
require('../../zorvan_modules/tutorial-puzzles.js');

const { ZorvanEvents: Events, ZorvanPieces: P, ZorvanState: S, ZorvanTutorialPuzzles: Puzzles } = globalThis;

const SEARCH_LIMIT = 6; // puzzles without a move limit are searched this deep

// Player 1's actions on the live board: moves and captures, then passes.
function actions(record) {
  const list = [];
  for (const [node, piece] of Object.entries(record.pieces)) {
    if (piece.player !== 'player1') continue;
    const r = P.getValidMoves(node);
    for (const to of r.captures.concat(r.moves)) list.push({ type: 'move', from: node, to });
    for (const to of P.getPassTargets(node)) list.push({ type: 'pass', from: node, to, which: 'both' });
  }
  return list;
}

function snapshot(record) {
  return {
    pieces: JSON.parse(JSON.stringify(record.pieces)),
    passCooldown: { ...record.passCooldown },
    gameOver: record.gameOver,
    turn: record.turn,
  };
}

function restore(record, snap) {
  record.pieces = JSON.parse(JSON.stringify(snap.pieces));
  record.passCooldown = { ...snap.passCooldown };
  record.gameOver = snap.gameOver;
  record.turn = snap.turn;
  P.setStateRef(record);
}

// The shortest list of actions that solves the screen's puzzle, or null.
function solve(screen) {
  const puzzle = screen.puzzle;
  const record = S.newGameState();
  Puzzles.placeBoard(record, screen.board ? screen.board.pieces : []);
  let won = false;
  const stop = Events.on('gameOver', (d) => {
    if (d && d.winner === 'player1') won = true;
  });
  const limit = Number.isInteger(puzzle.moveLimit) ? puzzle.moveLimit : SEARCH_LIMIT;
  const path = [];

  function search(depth) {
    const verdict = Puzzles.evaluate(puzzle, { movesUsed: path.length, pieces: record.pieces, passCooldown: record.passCooldown, won });
    if (verdict === 'solved') return true;
    if (verdict === 'failed' || depth === 0 || record.gameOver) return false;
    for (const a of actions(record)) {
      const snap = snapshot(record);
      const wonBefore = won;
      if (a.type === 'move') S.executeMove(a.from, a.to);
      else S.executePass(a.from, a.to, a.which);
      if (!record.gameOver) record.turn = 'player1';
      path.push(a);
      if (search(depth - 1)) return true;
      path.pop();
      won = wonBefore;
      restore(record, snap);
    }
    return false;
  }

  // iterative deepening finds the shortest solution first
  try {
    for (let d = 1; d <= limit; d++) {
      if (search(d)) return path.slice();
    }
    return null;
  } finally {
    stop();
  }
}

module.exports = { solve, actions, SEARCH_LIMIT };
