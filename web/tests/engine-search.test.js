'use strict';
// The engine's search calls answer the same in WebAssembly as natively: the
// fixed-depth bench (scores and node counts, the search's signature) and the
// answers that depend on no clock (single moves, instant wins, refusals).
// Needs the built engine (`make build`; `make test` builds it first).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const ROOT = path.join(__dirname, '..', '..');
const TOOL = path.join(ROOT, process.env.ZORVAN_BUILD || 'build', 'bin', 'zorvan-engine');
const WASM_JS = path.join(ROOT, 'web', 'bot', 'engine.js');
const WASM_BIN = path.join(ROOT, 'web', 'bot', 'engine.wasm');
const missing = [TOOL, WASM_JS, WASM_BIN].filter((f) => !fs.existsSync(f));

function native(call, argLists) {
  const input = argLists.map((a) => JSON.stringify(a)).join('\n') + '\n';
  const out = execFileSync(TOOL, [call], { input, encoding: 'utf8', maxBuffer: 1 << 28 }).split('\n');
  out.pop();
  return out;
}

function piece(type, player, flags = '') {
  return { type, player, hasMoved: flags.includes('m'), player1Relicor: flags.includes('o'), player2Relicor: flags.includes('x') };
}

function request(pieces, difficulty, extra = {}) {
  return { type: 'computeMove', gameState: { turn: 'player2', pieces }, botRole: 'player2', difficulty, timeLimitMs: 400, seed: 9, ...extra };
}

// Answers that no clock can change.
const REQUESTS = [
  // The Cannon's one capture beyond a platform is its only move.
  request({ 'r5-s0': piece('cannon', 'player2', 'm'), 'r4-s0': piece('bear', 'player1', 'mx'), 'r5-s1': piece('bear', 'player1', 'm'), 'r5-s15': piece('judge', 'player1', 'mo'), 'r5-s2': piece('bear', 'player1', 'm') }, 2),
  request({ 'r1-s3': piece('bear', 'player2', 'mx'), 'r4-s4': piece('judge', 'player2', 'mo'), 'r4-s8': piece('cruiser', 'player1', 'm'), 'r3-s8': piece('bear', 'player1', 'm') }, 1),
  request({ 'r1-s3': piece('bear', 'player2', 'mx'), center: piece('dragon', 'player2', 'm'), 'r4-s4': piece('judge', 'player2', 'mo'), 'r5-s6': piece('cannon', 'player1', 'm') }, 3),
  request({ center: piece('judge', 'player1', 'mo'), 'r1-s0': piece('bear', 'player2', 'm'), 'r4-s4': piece('judge', 'player2', 'mo'), 'r4-s8': piece('cruiser', 'player1', 'm') }, 2),
  request({ 'r3-s0': piece('judge', 'player1', 'o') }, 2),
  { type: 'computeMove', gameState: { turn: 'player2', pieces: {} }, botRole: 'player2', difficulty: 2, timeLimitMs: 1.5 },
  'not json',
];

test('the search calls answer the same natively and in WebAssembly', { skip: missing.length > 0 && `build the engine first (make build): missing ${missing.join(', ')}` }, async () => {
  const createEngine = require(WASM_JS);
  const engine = await createEngine({ wasmBinary: fs.readFileSync(WASM_BIN) });
  const call = (name, ...args) => engine.ccall(name, 'string', args.map(() => 'string'), args);
  const text = (x) => (typeof x === 'string' ? x : JSON.stringify(x));

  const bench = JSON.parse(engine.ccall('bench_positions', 'string', [], []));
  assert.ok(bench.length >= 5, 'the bench holds at least five positions');
  const nativeBench = native('bench_fixed_depth', bench.map((p) => [p.request, String(p.depth)]));
  bench.forEach((p, i) => {
    const wasm = call('bench_fixed_depth', p.request, String(p.depth));
    assert.equal(wasm, nativeBench[i], `bench position ${p.name}`);
    assert.ok(JSON.parse(wasm).nodes > 0, `bench position ${p.name} searched`);
  });
  assert.equal(JSON.parse(call('search_stats')).depth, bench[bench.length - 1].depth);

  const nativeMoves = native('compute_move', REQUESTS.map((r) => [text(r)]));
  REQUESTS.forEach((r, i) => assert.equal(call('compute_move', text(r)), nativeMoves[i], `compute_move ${text(r).slice(0, 80)}`));
  assert.match(nativeMoves[0], /"from":"r5-s0","to":"r5-s2","capture":true/);
  assert.match(nativeMoves[1], /"from":"r1-s3","to":"center"/);
  assert.match(nativeMoves[2], /"type":"pass","from":"r1-s3","to":"center"/);
  assert.match(nativeMoves[3], /"from":"r1-s0","to":"center","capture":true/);
  assert.equal(nativeMoves[4], '{"moveResult":null}');
  assert.match(nativeMoves[5], /"moveResult":null,"error":/);

  const book = '{"player2|r3-s0:b:2:00": ["r3-s0>r2-s0"]}';
  assert.equal(call('set_opening_book', book), 'null');
  assert.equal(call('set_opening_book', '[1]'), native('set_opening_book', [['[1]']])[0]);
  assert.equal(call('rank_moves', 'not json'), native('rank_moves', [['not json']])[0]);
});
