'use strict';
// The tutorial's boards and puzzles: placing a screen's ships into a game
// record, judging a puzzle after each move, and the move dots of the ship a
// lesson is about. No rules of its own: destinations come from the pieces
// module and wins from the state.
(function (root) {
  const P = root.ZorvanPieces || require('./pieces.js');
  const { PLAYER1, PLAYER2 } = P;

  const NO_LIMIT = 99;

  // Makes the record's board exactly the screen's ships, player 1 to move,
  // with no cooldowns, no captures, nothing selected and the game live.
  // Ships count as having moved unless the screen says otherwise, so a
  // Bear leaps only where a lesson wants it to.
  function placeBoard(record, ships) {
    const pieces = {};
    (ships || []).forEach((ship, slot) => {
      const piece = P.createPiece(ship.type, ship.player === PLAYER2 ? PLAYER2 : PLAYER1);
      piece.hasMoved = ship.hasMoved !== false;
      piece.player1Relicor = !!ship.nativeRelicor;
      piece.player2Relicor = !!ship.capturedRelicor;
      piece.originIndex = slot;
      pieces[ship.node] = piece;
    });
    record.pieces = pieces;
    record.turn = PLAYER1;
    record.passCooldown = { player1: false, player2: false };
    record.destroyedPieces = { player1: [], player2: [] };
    record.gameOver = false;
    record.selectedPiece = null;
    record.validMoves = [];
    record.captureTargets = [];
    record.passingRelicor = false;
    record.passWhich = 'both';
    P.setStateRef(record);
    return record;
  }

  const sideHas = (pieces, side) => Object.values(pieces || {}).some((p) => p && p.player === side);

  // 'solved', 'failed' or 'open' for a puzzle, given the progress
  // {movesUsed, pieces, passCooldown, won}. A puzzle solved by the move that
  // also used up the last allowed move counts as solved.
  function evaluate(puzzle, progress) {
    if (!puzzle) return 'open';
    const pr = progress || {};
    const used = pr.movesUsed || 0;
    const limit = Number.isInteger(puzzle.moveLimit) && puzzle.moveLimit > 0 ? puzzle.moveLimit : NO_LIMIT;
    const outOfMoves = () => (used >= limit ? 'failed' : 'open');
    switch (puzzle.kind) {
      case 'free':
        return used >= (Number.isInteger(puzzle.count) && puzzle.count > 0 ? puzzle.count : 1) ? 'solved' : 'open';
      case 'reach': {
        const target = puzzle.target || 'center';
        const there = pr.pieces && pr.pieces[target];
        return there && there.player === PLAYER1 ? 'solved' : outOfMoves();
      }
      case 'captureAll':
        return !sideHas(pr.pieces, PLAYER2) ? 'solved' : outOfMoves();
      case 'win':
        return pr.won ? 'solved' : outOfMoves();
      case 'pass':
        return pr.passCooldown && pr.passCooldown.player1 ? 'solved' : 'open';
      case 'bot':
        return pr.won ? 'solved' : 'open';
      default:
        return 'open';
    }
  }

  // Where the lesson's ship stands now: on its authored node, or, once it
  // has moved away, the only ship player 1 has.
  function explainedNode(pieces, moveFrom) {
    if (!moveFrom) return null;
    const there = pieces[moveFrom];
    if (there && there.player === PLAYER1) return moveFrom;
    const own = Object.keys(pieces).filter((n) => pieces[n].player === PLAYER1);
    return own.length === 1 ? own[0] : null;
  }

  // The destinations of that ship on the live board, moves and captures,
  // each once.
  function moveDots(pieces, moveFrom) {
    const node = explainedNode(pieces || {}, moveFrom);
    if (!node) return [];
    const r = P.getValidMoves(node);
    return [...new Set(r.moves.concat(r.captures))];
  }

  const ZorvanTutorialPuzzles = { NO_LIMIT, placeBoard, evaluate, explainedNode, moveDots };
  root.ZorvanTutorialPuzzles = ZorvanTutorialPuzzles;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanTutorialPuzzles;
})(globalThis);
