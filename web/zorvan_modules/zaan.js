'use strict';
// ZAAN, the game's notation: one token per move or Relicor pass, read from
// the board before the action, and the game string that carries a result.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');

  // Setup slot -> base id. Each ship keeps its id wherever it goes.
  const BASE_ID = [
    'B2', 'C1', 'A', 'C2', 'B3', 'D1', 'J', 'D2', 'B1',
    'B3', 'C2', 'A', 'C1', 'B2', 'D2', 'J', 'D1', 'B1',
  ];

  const ownLetter = (player) => (player === 'player1' ? 'X' : 'Y');
  const enemyLetter = (player) => (player === 'player1' ? 'Y' : 'X');

  function pieceId(piece) {
    if (!piece) return '?';
    const base = Number.isInteger(piece.originIndex) ? BASE_ID[piece.originIndex] : undefined;
    if (!base) return '?';
    return piece.player === 'player1' ? base.toUpperCase() : base.toLowerCase();
  }

  // Named by the Relicor's owner: X for player 1's, Y for player 2's, Z for both.
  function relicorSuffix(piece) {
    if (!piece) return '';
    const own = !!piece.player1Relicor;
    const enemy = !!piece.player2Relicor;
    if (own && enemy) return 'Z';
    if (own) return ownLetter(piece.player);
    if (enemy) return enemyLetter(piece.player);
    return '';
  }

  function encodeMove(board, from, to, options) {
    const piece = board && board[from];
    if (!piece) return '';
    const capture = options && typeof options.capture === 'boolean' ? options.capture : !!board[to];
    const suffix = relicorSuffix(piece);
    const separator = from === B.CENTER && suffix !== '' ? '*' : ':';
    return pieceId(piece) + suffix + separator + (capture ? '!' : '') + B.nodeCoord(to);
  }

  function encodePass(board, from, to, which) {
    const piece = board && board[from];
    if (!piece) return '';
    const suffix = relicorSuffix(piece);
    let indicator = '';
    if (suffix === 'Z') {
      if (which === 'p1') indicator = ownLetter(piece.player);
      else if (which === 'p2') indicator = enemyLetter(piece.player);
      else indicator = 'Z';
    }
    return pieceId(piece) + suffix + '>' + indicator + B.nodeCoord(to);
  }

  function annotationBlock(entry) {
    const pair = Array.isArray(entry) ? entry : [entry && entry.category, entry && entry.value];
    const value = String(pair[1] == null ? '' : pair[1]).replace(/"/g, '');
    return '[ ' + pair[0] + ' "' + value + '" ]';
  }

  function assemble(tokens, annotations) {
    const moves = (tokens || []).map((t, i) => i + 1 + '. ' + t).join(' ');
    if (!annotations || annotations.length === 0) return moves;
    const head = annotations.map(annotationBlock).join(' ');
    return moves ? head + '\n' + moves : head;
  }

  const ZorvanZAAN = { BASE_ID, pieceId, relicorSuffix, encodeMove, encodePass, assemble };
  root.ZorvanZAAN = ZorvanZAAN;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanZAAN;
})(globalThis);
