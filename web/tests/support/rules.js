'use strict';
// Loads the rules modules the way the page does and builds positions for tests.
require('../../zorvan_modules/events.js');
require('../../zorvan_modules/board.js');
require('../../zorvan_modules/pieces.js');
require('../../zorvan_modules/state.js');
require('../../zorvan_modules/zaan.js');

const { ZorvanEvents, ZorvanBoard, ZorvanPieces, ZorvanState, ZorvanZAAN } = globalThis;

const TYPE_LETTERS = { B: 'bear', D: 'dragon', J: 'judge', A: 'cannon', C: 'cruiser' };

// "B1" = player 1 Bear; trailing marks: m (has moved), o (own Relicor), e (enemy Relicor)
function piece(code, originIndex) {
  const type = TYPE_LETTERS[code[0]];
  const player = code[1] === '1' ? 'player1' : 'player2';
  const p = ZorvanPieces.createPiece(type, player);
  p.hasMoved = code.includes('m');
  p.player1Relicor = code.includes('o');
  p.player2Relicor = code.includes('e');
  if (originIndex !== undefined) p.originIndex = originIndex;
  return p;
}

// A fresh game state holding only the given pieces ({node: code}).
function setPosition(layout, turn = 'player1', cooldown = {}) {
  const state = ZorvanState.newGameState();
  state.pieces = {};
  for (const [node, code] of Object.entries(layout)) state.pieces[node] = piece(code);
  state.turn = turn;
  state.passCooldown = { player1: !!cooldown.player1, player2: !!cooldown.player2 };
  ZorvanPieces.setStateRef(state);
  return state;
}

function standardGame(turn = 'player1') {
  const state = ZorvanState.newGameState();
  state.turn = turn;
  return state;
}

const sorted = (list) => [...list].sort();

function moveSet(node) {
  const r = ZorvanPieces.getValidMoves(node);
  return { moves: sorted(r.moves), captures: sorted(r.captures) };
}

// Every action of the side to move: quiet moves, captures, then passes ("both").
function allActions() {
  const state = ZorvanState.getState();
  const out = [];
  for (const node of ZorvanBoard.allNodes()) {
    const p = state.pieces[node];
    if (!p || p.player !== state.turn) continue;
    const r = ZorvanPieces.getValidMoves(node);
    for (const to of r.moves) out.push({ type: 'move', from: node, to });
    for (const to of r.captures) out.push({ type: 'move', from: node, to });
    for (const to of ZorvanPieces.getPassTargets(node)) out.push({ type: 'pass', from: node, to });
  }
  return out;
}

function cloneState(state) {
  return JSON.parse(JSON.stringify(state));
}

module.exports = {
  ZorvanEvents, ZorvanBoard, ZorvanPieces, ZorvanState, ZorvanZAAN,
  piece, setPosition, standardGame, moveSet, sorted, allActions, cloneState,
};
