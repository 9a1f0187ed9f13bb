'use strict';
// The opening book the game ships, as the bot worker hands it to the
// WebAssembly engine: set_opening_book takes it, and from the standard setup
// ADA plays one of the moves it lists there without searching.
// Needs the built engine (`make build`; `make test` builds it first).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const BOT = path.join(__dirname, '..', 'bot');
const BOOK = path.join(BOT, 'zorvan-opening-book.json');
const WASM_JS = path.join(BOT, 'engine.js');
const WASM_BIN = path.join(BOT, 'engine.wasm');
const missing = [WASM_JS, WASM_BIN].filter((f) => !fs.existsSync(f));

// Player 2's camp around line 0; player 1's is its mirror around line 8.
const CAMP = [
  [5, 14, 'bear'], [5, 15, 'cruiser'], [5, 0, 'cannon'], [5, 1, 'cruiser'], [5, 2, 'bear'],
  [4, 15, 'dragon'], [4, 0, 'judge'], [4, 1, 'dragon'], [3, 0, 'bear'],
];

function standardSetup(turn) {
  const pieces = {};
  for (const [ring, line, type] of CAMP) {
    const judge = type === 'judge';
    pieces[`r${ring}-s${line}`] = { type, player: 'player2', player1Relicor: judge };
    pieces[`r${ring}-s${(line + 8) % 16}`] = { type, player: 'player1', player1Relicor: judge };
  }
  return { turn, pieces };
}

// The book's key: node, type letter (Cannon and Cruiser share "c"), side
// digit and Relicor flags per piece, sorted, after the side to move.
function positionKey(state) {
  const texts = Object.entries(state.pieces).map(
    ([node, p]) => `${node}:${p.type[0]}:${p.player.slice(-1)}:${p.player1Relicor ? 1 : 0}${p.player2Relicor ? 1 : 0}`,
  );
  texts.sort();
  return `${state.turn}|${texts.join(',')}`;
}

test('the shipped opening book loads in the WebAssembly engine and is played from', { skip: missing.length > 0 && `build the engine first (make build): missing ${missing.join(', ')}` }, async () => {
  const book = fs.readFileSync(BOOK, 'utf8');
  const entries = JSON.parse(book);
  assert.ok(Object.keys(entries).length >= 100, 'at least a hundred positions');

  const createEngine = require(WASM_JS);
  const engine = await createEngine({ wasmBinary: fs.readFileSync(WASM_BIN) });
  const call = (name, ...args) => engine.ccall(name, 'string', args.map(() => 'string'), args);
  assert.equal(call('set_opening_book', book), 'null');

  const start = standardSetup('player2');
  const listed = entries[positionKey(start)];
  assert.ok(Array.isArray(listed), 'the book lists the standard setup with player2 to move');
  const bookMoves = new Set(listed.map((c) => c.m));
  for (let seed = 1; seed <= 6; seed++) {
    const request = { type: 'computeMove', gameState: start, botRole: 'player2', difficulty: 1 + (seed % 3), timeLimitMs: 400, seed };
    const { moveResult } = JSON.parse(call('compute_move', JSON.stringify(request)));
    assert.ok(bookMoves.has(`${moveResult.from}>${moveResult.to}`), JSON.stringify(moveResult));
    assert.equal(JSON.parse(call('search_stats')).depth, 0, 'a book move is played without searching');
  }
});
