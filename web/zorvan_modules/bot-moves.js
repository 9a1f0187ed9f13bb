'use strict';
// ADA's moves judged by the page's own rules: the legality check every engine
// answer must pass, the fallback move played when the engine has not
// answered in time, and whether ADA can act at all. Reads the live game
// state; changes nothing.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const P = root.ZorvanPieces || require('./pieces.js');
  const S = root.ZorvanState || require('./state.js');

  // What a capture is worth to the fallback move, by victim.
  const FALLBACK_VALUES = { judge: 900, cannon: 500, cruiser: 450, dragon: 350, bear: 200 };
  const OTHER_VALUE = 100;
  const CAPTURE_BONUS = 1000;
  const CARRIER_PENALTY = 500;

  const pieces = () => S.getState().pieces;

  function ownNodes(side) {
    const board = pieces();
    return Object.keys(board).filter((n) => board[n] && board[n].player === side);
  }

  // An engine move object {type, from, to} against the rules, for the side
  // to move.
  function isLegalMove(move) {
    if (!move || typeof move !== 'object' || !move.from || !move.to) return false;
    if (!B.isNode(move.from) || !B.isNode(move.to)) return false;
    const piece = pieces()[move.from];
    if (!piece || piece.player !== S.getState().turn) return false;
    if (move.type === 'pass') return P.isCarrier(piece) && P.getPassTargets(move.from).includes(move.to);
    const sets = P.getValidMoves(move.from);
    return sets.moves.includes(move.to) || sets.captures.includes(move.to);
  }

  // Whether the move names an empty node where it needs a piece.
  function namesEmptyNode(move) {
    const board = pieces();
    if (!move || !board[move.from]) return true;
    return move.type === 'pass' && !board[move.to];
  }

  // A legal move chosen without the engine, only so that the turn ends in
  // one: a win or a seizure at once, else the best-scored destination
  // (captures by victim value, the own carrier held back), else a pass.
  function chooseFallbackMove(side, random) {
    const rand = typeof random === 'function' ? random : Math.random;
    const board = pieces();
    const nodes = ownNodes(side);
    const carrier = nodes.find((n) => board[n].player1Relicor) || null;
    let best = null;
    for (const from of nodes) {
      const piece = board[from];
      const sets = P.getValidMoves(from);
      for (const to of sets.moves.concat(sets.captures)) {
        const victim = board[to];
        if (piece.player2Relicor && to === B.CENTER) return { type: 'move', from, to };
        if (victim && victim.player1Relicor) return { type: 'move', from, to, capture: true };
        let score = rand();
        if (victim) score += CAPTURE_BONUS + (FALLBACK_VALUES[victim.type] || OTHER_VALUE);
        if (from === carrier) score -= CARRIER_PENALTY;
        if (!best || score > best.score) best = { score, move: victim ? { type: 'move', from, to, capture: true } : { type: 'move', from, to } };
      }
    }
    if (best) return best.move;
    for (const from of nodes) {
      if (!P.isCarrier(board[from])) continue;
      const targets = P.getPassTargets(from);
      if (targets.length > 0) return { type: 'pass', from, to: targets[0] };
    }
    return null;
  }

  // Whether the side has any move or pass on the live board.
  function canAct(side) {
    for (const from of ownNodes(side)) {
      const sets = P.getValidMoves(from);
      if (sets.moves.length > 0 || sets.captures.length > 0) return true;
      if (P.isCarrier(pieces()[from]) && P.getPassTargets(from).length > 0) return true;
    }
    return false;
  }

  const ZorvanBotMoves = {
    FALLBACK_VALUES, OTHER_VALUE, CAPTURE_BONUS, CARRIER_PENALTY,
    isLegalMove, namesEmptyNode, chooseFallbackMove, canAct,
  };
  root.ZorvanBotMoves = ZorvanBotMoves;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanBotMoves;
})(globalThis);
