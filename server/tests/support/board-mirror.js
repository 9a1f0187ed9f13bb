'use strict';
// A game's board as a test client keeps it: the page's own move sets
// (pieces.js) over a map of pieces, with moves and captures applied the way
// the page applies them. The server is the judge; this only picks moves it
// should accept.
const ZorvanPieces = require('../../../web/zorvan_modules/pieces.js');

class BoardMirror {
  constructor(starter) {
    this.state = {
      pieces: ZorvanPieces.initialSetup(),
      turn: starter,
      passCooldown: { player1: false, player2: false },
    };
  }

  get turn() {
    return this.state.turn;
  }

  // Every move and capture of `side`, squares in the map's order.
  movesOf(side) {
    ZorvanPieces.setStateRef(this.state);
    const list = [];
    for (const [node, piece] of Object.entries(this.state.pieces)) {
      if (piece.player !== side) continue;
      const { moves, captures } = ZorvanPieces.getValidMoves(node);
      for (const to of moves) list.push({ from: node, to, capture: false });
      for (const to of captures) list.push({ from: node, to, capture: true });
    }
    return list;
  }

  // A capture moves the victim's Relicors over: its own is taken, one it had
  // taken comes home.
  apply(from, to) {
    const pieces = this.state.pieces;
    const mover = pieces[from];
    const victim = pieces[to];
    if (victim) {
      if (victim.player1Relicor) mover.player2Relicor = true;
      if (victim.player2Relicor) mover.player1Relicor = true;
    }
    mover.hasMoved = true;
    delete pieces[from];
    pieces[to] = mover;
    this.skip();
  }

  // How the game stands decided, for a test that looks for a short game: a
  // captured Relicor on the hub, or one side with no ship left.
  decided() {
    const pieces = this.state.pieces;
    const hub = pieces.center;
    if (hub && hub.player2Relicor) return { winner: hub.player, reason: 'relicor' };
    const sides = new Set(Object.values(pieces).map((p) => p.player));
    return sides.size === 1 ? { winner: [...sides][0], reason: 'fleet' } : null;
  }

  skip() {
    this.state.turn = this.state.turn === 'player1' ? 'player2' : 'player1';
  }
}

module.exports = { BoardMirror };
