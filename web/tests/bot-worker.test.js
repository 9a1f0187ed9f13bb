'use strict';
// The bot worker script run in a sandbox that stands in for a classic
// worker, with a scripted engine module.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const SOURCE = fs.readFileSync(path.join(__dirname, '..', 'bot', 'bot-worker.js'), 'utf8');
const MOVE = { type: 'move', from: 'r3-s0', to: 'r2-s0' };
const settle = () => new Promise((resolve) => setTimeout(resolve, 5));

// engine: {hasComputeMove, computeMove(requestText) -> text or throws};
// book: the opening book's text, or null for a missing file.
function startWorker({ engine = {}, book = null, engineScriptMissing = false } = {}) {
  const posted = [];
  const calls = { built: 0, requests: [], ranked: [], books: [], fetched: [] };
  const sandbox = {
    console: { warn() {}, info() {}, log() {}, error() {} },
    // copied out of the sandbox, as a real worker's messages are
    postMessage: (m) => posted.push(JSON.parse(JSON.stringify(m))),
    fetch: async (url) => {
      calls.fetched.push(url);
      return book === null ? { ok: false, status: 404 } : { ok: true, status: 200, text: async () => book };
    },
    importScripts: () => {
      if (engineScriptMissing) throw new Error('failed to load');
      sandbox.createEngine = async () => {
        calls.built += 1;
        const instance = {
          ccall(name, ret, types, args) {
            if (name === 'compute_move') {
              calls.requests.push(JSON.parse(args[0]));
              return engine.computeMove ? engine.computeMove(args[0], calls.built) : JSON.stringify({ moveResult: MOVE });
            }
            if (name === 'rank_moves') {
              calls.ranked.push(JSON.parse(args[0]));
              return engine.rankMoves ? engine.rankMoves(args[0]) : '[]';
            }
            if (name === 'set_opening_book') calls.books.push(args[0]);
            return '{}';
          },
          _set_opening_book() {},
        };
        if (engine.hasComputeMove !== false) instance._compute_move = () => {};
        if (engine.hasRankMoves !== false) instance._rank_moves = () => {};
        return instance;
      };
    },
  };
  sandbox.globalThis = sandbox;
  vm.createContext(sandbox);
  vm.runInContext(SOURCE, sandbox);
  const send = async (message) => {
    sandbox.onmessage({ data: message });
    await settle();
  };
  return { posted, calls, send };
}

const request = (extra = {}) => ({
  type: 'computeMove', gameState: { turn: 'player2', pieces: {} }, botRole: 'player2', difficulty: 3,
  requestId: 7, humanMove: null, timeLimitMs: 1200, ...extra,
});

test('a computeMove is answered with the engine\'s move and the same request id', async () => {
  const w = startWorker();
  await w.send(request({ humanMove: { type: 'move', from: 'r3-s8', to: 'r2-s8', capture: false } }));
  assert.deepEqual(w.posted, [{ type: 'moveResult', move: MOVE, requestId: 7 }]);
  assert.deepEqual(w.calls.requests[0], {
    type: 'computeMove', gameState: { turn: 'player2', pieces: {} }, botRole: 'player2', difficulty: 3,
    requestId: 7, humanMove: { type: 'move', from: 'r3-s8', to: 'r2-s8', capture: false }, timeLimitMs: 1200,
  });
});

test('the positions ADA moved from reach the engine, the last eight of them', async () => {
  const boards = Array.from({ length: 10 }, (_, i) => ({ turn: 'player2', pieces: { ['r5-s' + i]: { type: 'bear' } } }));
  const w = startWorker();
  await w.send(request({ recentPositions: boards }));
  assert.deepEqual(w.calls.requests[0].recentPositions, boards.slice(2));
  const none = startWorker();
  await none.send(request({ recentPositions: 'r5-s1' }));
  assert.equal('recentPositions' in none.calls.requests[0], false, 'anything but a list is left out');
});

test('the budget reaches the engine as it reads it: 0 is the level\'s default, absent is null', async () => {
  const rows = [[1200, 1200], [0, 0], [undefined, null], [null, null], [-5, null], ['900', null], [12.6, 13]];
  for (const [given, sent] of rows) {
    const w = startWorker();
    await w.send(request({ timeLimitMs: given }));
    assert.equal(w.calls.requests[0].timeLimitMs, sent, 'timeLimitMs ' + given);
    assert.equal(w.calls.requests[0].humanMove, null);
  }
});

test('a rankMoves is answered with the engine\'s scored moves, and failures with null', async () => {
  const RANKED = [{ type: 'move', from: 'r3-s0', to: 'r3-s1', capture: true, score: 40 },
    { type: 'pass', from: 'r1-s0', to: 'r1-s1', which: 'both', score: -5 }];
  const rank = request({ type: 'rankMoves', requestId: 9, timeLimitMs: 500 });
  const cases = [
    { name: 'scored moves', engine: { rankMoves: () => JSON.stringify(RANKED) }, moves: RANKED },
    { name: 'entries without a score dropped', engine: { rankMoves: () => '[{"from":"a"},' + JSON.stringify(RANKED[0]) + ']' }, moves: [RANKED[0]] },
    { name: 'a refused request', engine: { rankMoves: () => '{"error":"bad"}' }, moves: null },
    { name: 'an unreadable answer', engine: { rankMoves: () => '[' }, moves: null },
    { name: 'a trap', engine: { rankMoves: () => { throw new Error('RuntimeError: unreachable'); } }, moves: null },
    { name: 'a build without rank_moves', engine: { hasRankMoves: false }, moves: null },
  ];
  for (const c of cases) {
    const w = startWorker({ engine: c.engine });
    await w.send(rank);
    assert.deepEqual(w.posted, [{ type: 'rankResult', moves: c.moves, requestId: 9 }], c.name);
  }
  const w = startWorker({ engine: { rankMoves: () => JSON.stringify(RANKED) } });
  await w.send(rank);
  assert.deepEqual(w.calls.ranked[0], {
    type: 'rankMoves', gameState: { turn: 'player2', pieces: {} }, botRole: 'player2', difficulty: 3,
    requestId: 9, humanMove: null, timeLimitMs: 500,
  });
  assert.deepEqual(w.calls.requests, [], 'no move was asked for');
});

test('stopPonder and unknown messages get no answer', async () => {
  const w = startWorker();
  for (const m of [{ type: 'stopPonder' }, { type: 'other' }, null, 'computeMove']) await w.send(m);
  assert.deepEqual(w.posted, []);
});

test('every engine failure answers a null move', async () => {
  const cases = [
    { name: 'a build without compute_move', engine: { hasComputeMove: false }, builds: 1 },
    { name: 'a trap', engine: { computeMove: () => { throw new Error('RuntimeError: unreachable'); } }, builds: 2 },
    { name: 'an unreadable answer', engine: { computeMove: () => '{"moveResult":' }, builds: 1 },
    { name: 'a refused request', engine: { computeMove: () => '{"moveResult":null,"error":"bad"}' }, builds: 1 },
  ];
  for (const c of cases) {
    const w = startWorker({ engine: c.engine });
    await w.send(request({ requestId: 1 }));
    await w.send(request({ requestId: 2 }));
    assert.deepEqual(w.posted, [
      { type: 'moveResult', move: null, requestId: 1 },
      { type: 'moveResult', move: null, requestId: 2 },
    ], c.name);
    assert.equal(w.calls.built, c.builds, c.name + ': instances built');
  }
});

test('a trapped instance is replaced, never reused', async () => {
  const w = startWorker({
    engine: {
      computeMove: (text, instance) => {
        if (instance === 1) throw new Error('RuntimeError: memory access out of bounds');
        return JSON.stringify({ moveResult: MOVE });
      },
    },
  });
  await w.send(request({ requestId: 1 }));
  await w.send(request({ requestId: 2 }));
  assert.deepEqual(w.posted.map((m) => m.move), [null, MOVE]);
  assert.equal(w.calls.built, 2);
});

test('without the engine script every request answers a null move', async () => {
  const w = startWorker({ engineScriptMissing: true });
  await w.send(request());
  assert.deepEqual(w.posted, [{ type: 'moveResult', move: null, requestId: 7 }]);
});

test('the worker fetches the shipped opening book beside it and hands it to the engine', async () => {
  const bot = path.join(__dirname, '..', 'bot');
  const shipped = fs.readFileSync(path.join(bot, 'zorvan-opening-book.json'), 'utf8');
  const w = startWorker({ book: shipped });
  await w.send(request());
  assert.equal(w.calls.fetched.length, 1);
  assert.ok(fs.existsSync(path.join(bot, w.calls.fetched[0])), `${w.calls.fetched[0]} is not in web/bot/`);
  assert.deepEqual(w.calls.books, [shipped]);
});

test('the opening book is loaded when it exists and is not needed when missing', async () => {
  const withBook = startWorker({ book: '{"positions":{}}' });
  await withBook.send(request());
  assert.deepEqual(withBook.calls.fetched, ['zorvan-opening-book.json']);
  assert.deepEqual(withBook.calls.books, ['{"positions":{}}']);
  const withoutBook = startWorker({ book: null });
  await withoutBook.send(request());
  assert.deepEqual(withoutBook.calls.books, []);
  assert.deepEqual(withoutBook.posted[0].move, MOVE);
});
