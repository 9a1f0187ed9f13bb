'use strict';
// Ship types, the piece record, the standard setup and the legal destinations
// of a piece on the live board. Geometry and occupancy only: whose turn it is
// is the match controller's business.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const { CENTER } = B;

  const BEAR = 'bear';
  const DRAGON = 'dragon';
  const JUDGE = 'judge';
  const CANNON = 'cannon';
  const CRUISER = 'cruiser';
  const PLAYER1 = 'player1';
  const PLAYER2 = 'player2';
  const PIECE_TYPES = [BEAR, DRAGON, JUDGE, CANNON, CRUISER];

  const PIECE_NAMES = {
    bear: 'Bear', dragon: 'Dragon', judge: 'Judge', cannon: 'Cannon', cruiser: 'Cruiser',
  };
  const PIECE_EMOJIS = {
    bear: '\u{1F43B}', dragon: '\u{1F409}', judge: '\u2696\uFE0F', cannon: '\u{1F463}',
    cruiser: '\u{1F680}',
  };

  // Setup slots 0..17: [node, player, type]; the Judges carry their own Relicor.
  const SETUP = [
    ['r5-s14', PLAYER2, BEAR], ['r5-s15', PLAYER2, CRUISER], ['r5-s0', PLAYER2, CANNON],
    ['r5-s1', PLAYER2, CRUISER], ['r5-s2', PLAYER2, BEAR], ['r4-s15', PLAYER2, DRAGON],
    ['r4-s0', PLAYER2, JUDGE], ['r4-s1', PLAYER2, DRAGON], ['r3-s0', PLAYER2, BEAR],
    ['r5-s6', PLAYER1, BEAR], ['r5-s7', PLAYER1, CRUISER], ['r5-s8', PLAYER1, CANNON],
    ['r5-s9', PLAYER1, CRUISER], ['r5-s10', PLAYER1, BEAR], ['r4-s7', PLAYER1, DRAGON],
    ['r4-s8', PLAYER1, JUDGE], ['r4-s9', PLAYER1, DRAGON], ['r3-s8', PLAYER1, BEAR],
  ];

  let stateRef = null;

  function createPiece(type, player) {
    return { type, player, hasMoved: false, player1Relicor: false, player2Relicor: false };
  }

  function initialSetup() {
    const board = {};
    SETUP.forEach(([node, player, type], slot) => {
      const piece = createPiece(type, player);
      piece.originIndex = slot;
      if (type === JUDGE) piece.player1Relicor = true;
      board[node] = piece;
    });
    return board;
  }

  function setStateRef(state) {
    stateRef = state;
  }

  const board = () => (stateRef && stateRef.pieces) || {};

  function getPieceAt(node) {
    const p = board()[node];
    return p || null;
  }

  const otherSide = (player) => (player === PLAYER1 ? PLAYER2 : PLAYER1);
  const isEnemy = (piece, player) => !!piece && piece.player !== player;
  const isCarrier = (piece) => !!piece && (!!piece.player1Relicor || !!piece.player2Relicor);
  const hasSuperMovement = (piece) => !!piece && !!piece.player1Relicor && !!piece.player2Relicor;
  const hasSupernovaPower = (node, piece) => node === CENTER && isCarrier(piece);

  // Destinations are gathered in two ordered sets so a node reached twice
  // (both ways round an empty ring) is listed once.
  function makeResult() {
    return { moves: new Set(), captures: new Set() };
  }

  function stepTest(out, node, player) {
    const other = getPieceAt(node);
    if (!other) out.moves.add(node);
    else if (other.player !== player) out.captures.add(node);
  }

  function slide(out, ray, player) {
    for (const node of ray) {
      const other = getPieceAt(node);
      if (!other) {
        out.moves.add(node);
        continue;
      }
      if (other.player !== player) out.captures.add(node);
      return;
    }
  }

  // A Cannon captures only by jumping exactly one piece (the platform).
  function cannonSlide(out, ray, player) {
    let platform = false;
    for (const node of ray) {
      const other = getPieceAt(node);
      if (!platform) {
        if (!other) out.moves.add(node);
        else platform = true;
        continue;
      }
      if (!other) continue;
      if (other.player !== player) out.captures.add(node);
      return;
    }
  }

  function allRays(node) {
    return B.getRadialDirections(node).concat(B.getCircularDirections(node));
  }

  function nativeMoves(node, piece) {
    const out = makeResult();
    const player = piece.player;
    switch (piece.type) {
      case BEAR:
        for (const n of B.getAdjacentNodes(node)) stepTest(out, n, player);
        if (!piece.hasMoved) for (const n of B.getTwoStepSet(node)) stepTest(out, n, player);
        break;
      case DRAGON:
        for (const n of B.getTwoStepSet(node)) stepTest(out, n, player);
        break;
      case JUDGE:
        judgeMoves(out, node, player);
        break;
      case CRUISER:
        for (const ray of B.getCircularDirections(node)) slide(out, ray, player);
        for (const n of B.getRadialNeighbors(node)) stepTest(out, n, player);
        break;
      case CANNON:
        for (const ray of allRays(node)) cannonSlide(out, ray, player);
        break;
      default:
        break;
    }
    return out;
  }

  function judgeMoves(out, node, player) {
    for (const ray of B.getRadialDirections(node)) slide(out, ray, player);
    for (const n of B.getCircularNeighbors(node)) stepTest(out, n, player);
  }

  function toResult(out) {
    const captures = [...out.captures];
    const moves = [...out.moves].filter((n) => !out.captures.has(n));
    return { moves, captures };
  }

  function getValidMoves(node) {
    const piece = getPieceAt(node);
    if (!piece || !B.isNode(node)) return { moves: [], captures: [] };
    if (hasSuperMovement(piece)) {
      const out = makeResult();
      for (const ray of allRays(node)) slide(out, ray, piece.player);
      return toResult(out);
    }
    const out = nativeMoves(node, piece);
    // a supernova adds the Judge's reach from the hub; a capture in either wins
    if (hasSupernovaPower(node, piece)) judgeMoves(out, node, piece.player);
    return toResult(out);
  }

  function getPassTargets(node) {
    const state = stateRef;
    const piece = getPieceAt(node);
    if (!state || !piece || piece.player !== state.turn || !isCarrier(piece)) return [];
    if (state.passCooldown && state.passCooldown[piece.player]) return [];
    return B.getAdjacentNodes(node).filter((n) => {
      const other = getPieceAt(n);
      return !!other && other.player === piece.player;
    });
  }

  function playerHasPieces(player) {
    const pieces = board();
    return Object.keys(pieces).some((n) => pieces[n] && pieces[n].player === player);
  }

  // ---- move path, for the hover preview and the travel animation ----

  function linePath(from, to) {
    const a = B.parseNode(from);
    const b = B.parseNode(to);
    const path = [];
    if (a.ring === 0) {
      for (let r = 1; r <= b.ring; r++) path.push(B.nodeId(r, b.line));
      return path;
    }
    if (b.ring === 0) {
      for (let r = a.ring - 1; r >= 1; r--) path.push(B.nodeId(r, a.line));
      path.push(CENTER);
      return path;
    }
    const step = b.ring > a.ring ? 1 : -1;
    for (let r = a.ring + step; r !== b.ring + step; r += step) path.push(B.nodeId(r, a.line));
    return path;
  }

  function throughHub(a, b) {
    const path = [];
    for (let r = a.ring - 1; r >= 1; r--) path.push(B.nodeId(r, a.line));
    path.push(CENTER);
    for (let r = 1; r <= b.ring; r++) path.push(B.nodeId(r, b.line));
    return path;
  }

  // Pieces on the diameter strictly between two opposite nodes, hub included.
  function piecesOnDiameter(a, b) {
    let count = 0;
    for (const n of throughHub(a, b).slice(0, -1)) if (getPieceAt(n)) count++;
    return count;
  }

  function aroundRing(a, b, dir) {
    const path = [];
    for (let l = a.line + dir; ; l += dir) {
      const n = B.nodeId(a.ring, l);
      path.push(n);
      if (B.parseNode(n).line === b.line) return path;
    }
  }

  const piecesBetween = (path) => path.slice(0, -1).filter((n) => getPieceAt(n)).length;

  function ringPath(piece, a, b, to) {
    const cw = aroundRing(a, b, 1);
    const ccw = aroundRing(a, b, -1);
    const shorter = ccw.length < cw.length ? ccw : cw;
    if (piece.type === CANNON && !hasSuperMovement(piece)) {
      const expected = getPieceAt(to) ? 1 : 0;
      const cwOk = piecesBetween(cw) === expected;
      const ccwOk = piecesBetween(ccw) === expected;
      if (cwOk && ccwOk) return shorter;
      if (cwOk) return cw;
      if (ccwOk) return ccw;
      return shorter;
    }
    const cwClear = piecesBetween(cw) === 0;
    const ccwClear = piecesBetween(ccw) === 0;
    if (cwClear !== ccwClear) return cwClear ? cw : ccw;
    return shorter;
  }

  function getMovePath(from, to) {
    const piece = getPieceAt(from);
    const a = B.parseNode(from);
    const b = B.parseNode(to);
    if (!piece || !a || !b) return [from, to];
    const star = hasSuperMovement(piece);
    const jumper = !star && (piece.type === DRAGON || (piece.type === BEAR && !piece.hasMoved));
    if (jumper) {
      const adjFrom = B.getAdjacentNodes(from);
      if (adjFrom.includes(to)) return [from, to];
      const adjTo = B.getAdjacentNodes(to);
      const common = adjFrom.filter((n) => n !== to && adjTo.includes(n));
      if (common.length === 0) return [from, to];
      const notHub = common.find((n) => n !== CENTER);
      const middle = from === CENTER || !notHub ? common[0] : notHub;
      return [from, middle, to];
    }
    const opposite = a.ring > 0 && b.ring > 0 && (a.line - b.line + 16) % 16 === 8;
    let path;
    if (a.ring === 0 || b.ring === 0 || a.line === b.line) {
      path = linePath(from, to);
    } else if (a.ring === b.ring && opposite && (piece.type === JUDGE || star)) {
      path = throughHub(a, b);
    } else if (a.ring === b.ring && opposite && piece.type === CANNON &&
               piecesOnDiameter(a, b) === (getPieceAt(to) ? 1 : 0)) {
      path = throughHub(a, b);
    } else if (a.ring === b.ring) {
      path = ringPath(piece, a, b, to);
    } else if (opposite) {
      path = throughHub(a, b);
    } else {
      path = [to];
    }
    if (path[path.length - 1] !== to) path.push(to);
    return [from].concat(path);
  }

  const ZorvanPieces = {
    BEAR, DRAGON, JUDGE, CANNON, CRUISER, PLAYER1, PLAYER2, PIECE_TYPES,
    PIECE_NAMES, PIECE_EMOJIS, SETUP,
    otherSide, createPiece, initialSetup, setStateRef, getPieceAt, isEnemy, isCarrier,
    hasSuperMovement, hasSupernovaPower, getValidMoves, getMovePath,
    getPassTargets, playerHasPieces,
  };
  root.ZorvanPieces = ZorvanPieces;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanPieces;
})(globalThis);
