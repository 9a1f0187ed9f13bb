'use strict';
// ADA's analysis of a replay: the played move's rank and score loss against
// ADA's ranked list, each side's biggest mistakes, passes and skips, the
// order in which positions are asked for, and the run on a scripted worker.
const { test, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const A = require('../zorvan_modules/replay-analysis.js');

const mv = (from, to, score, type = 'move') => ({ type, from, to, capture: false, score });
const entry = (from, to, player, type = 'move') => ({ type, from, to, player, which: type === 'pass' ? 'p1' : undefined });

afterEach(() => A.stop());

test('the played move is ranked among ADA\'s moves and its loss measured from the best', () => {
  const ranked = [mv('a', 'b', 300), mv('c', 'd', 300), mv('e', 'f', 120), mv('g', 'h', 120), mv('i', 'j', -50)];
  const rows = [
    [entry('a', 'b', 'player1'), { rank: 1, loss: 0 }],
    [entry('c', 'd', 'player1'), { rank: 1, loss: 0 }], // level with the best
    [entry('g', 'h', 'player1'), { rank: 3, loss: 180 }], // ties share a rank
    [entry('i', 'j', 'player1'), { rank: 5, loss: 350 }],
  ];
  for (const [played, want] of rows) {
    const j = A.judge(ranked, played, null);
    assert.deepEqual({ rank: j.rank, loss: j.loss }, want, played.from);
    assert.equal(j.of, 5);
    assert.equal(j.estimated, false);
    assert.equal(j.best, ranked[0]);
  }
});

test('a pass is judged like a move; a skip, a broken entry or an empty list has no judgement', () => {
  const ranked = [mv('a', 'b', 40), mv('r1-s0', 'r1-s1', 10, 'pass'), mv('r1-s0', 'r1-s1', 5)];
  const pass = A.judge(ranked, entry('r1-s0', 'r1-s1', 'player2', 'pass'), null);
  assert.deepEqual([pass.rank, pass.loss], [2, 30]);
  for (const none of [{ type: 'skip', player: 'player1' }, null, { type: 'move', from: 'a' }, 'move']) {
    assert.equal(A.judge(ranked, none, null), null, JSON.stringify(none));
    assert.equal(A.judgeable(none), false);
  }
  assert.equal(A.judge([], entry('a', 'b', 'player1'), null), null);
  assert.equal(A.judge(null, entry('a', 'b', 'player1'), null), null);
});

test('a move ADA left out of its list is scored from the opponent\'s best reply, when there is one', () => {
  const ranked = [mv('a', 'b', 200), mv('c', 'd', 100)];
  const played = entry('x', 'y', 'player1');
  const rows = [
    [{ ranked: [mv('p', 'q', 500)], mover: 'player2', moverBefore: 'player1' }, { rank: null, loss: 700, estimated: true }],
    [{ ranked: [mv('p', 'q', -300)], mover: 'player2', moverBefore: 'player1' }, { rank: null, loss: 0, estimated: true }],
    // the same side moves again (the opponent had no pieces): no estimate
    [{ ranked: [mv('p', 'q', 500)], mover: 'player1', moverBefore: 'player1' }, { rank: null, loss: null, estimated: false }],
    [null, { rank: null, loss: null, estimated: false }],
  ];
  for (const [next, want] of rows) {
    const j = A.judge(ranked, played, next);
    assert.deepEqual({ rank: j.rank, loss: j.loss, estimated: j.estimated }, want);
  }
});

test('the biggest mistakes: per side, largest loss first, earlier first on a tie, three at most, no zero losses', () => {
  const entries = [];
  const results = [];
  // entry k: player1 on even k, player2 on odd k; the played move is the second best, losing `loss`
  const losses = [50, 0, 400, 10, 50, 900, 300, 10, 20, 10, null, 5];
  losses.forEach((loss, k) => {
    const side = k % 2 === 0 ? 'player1' : 'player2';
    entries.push(entry('f' + k, 't' + k, side));
    if (loss !== null) results[k] = [mv('best', 'x', 1000), mv('f' + k, 't' + k, 1000 - loss)];
  });
  entries.push({ type: 'skip', player: 'player1' });
  const judgements = A.judgeAll(entries, null, results);
  assert.equal(judgements.length, entries.length);
  assert.equal(judgements[10], null, 'not analysed yet');
  assert.equal(judgements[12], null, 'a skip');
  const m = A.mistakes(entries, null, judgements);
  assert.deepEqual(m.player1.map((x) => [x.index, x.loss]), [[2, 400], [6, 300], [0, 50]]);
  assert.deepEqual(m.player2.map((x) => [x.index, x.loss]), [[5, 900], [3, 10], [7, 10]]);
  // the side comes from the position when the entry does not name it
  const unnamed = entries.map((e) => ({ ...e, player: undefined }));
  const positions = entries.map((e) => ({ turn: e.player }));
  assert.deepEqual(A.mistakes(unnamed, positions, A.judgeAll(unnamed, positions, results)), m);
});

test('losses read as points, forced results by name', () => {
  const rows = [
    [{ loss: 1234, bestScore: 2000, playedScore: 766, estimated: false }, '\u22121,234'],
    [{ loss: 90, bestScore: 100, playedScore: 10, estimated: true }, '\u2248\u221290'],
    [{ loss: 7999000, bestScore: 7999800, playedScore: 800, estimated: false }, 'misses a forced win'],
    [{ loss: 7999000, bestScore: 200, playedScore: -7998800, estimated: false }, 'allows a forced loss'],
    [{ loss: 10, bestScore: 7999800, playedScore: 7999790, estimated: false }, '\u221210'],
    [{ loss: null }, ''],
  ];
  for (const [j, want] of rows) assert.equal(A.lossText(j), want);
});

test('positions are asked for from the shown one outward, the following ones first', () => {
  const pending = new Set([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
  const order = [];
  while (pending.size) {
    const k = A.nextIndex(pending, 5);
    order.push(k);
    pending.delete(k);
  }
  assert.deepEqual(order, [5, 6, 4, 7, 3, 8, 2, 9, 1, 0]);
});

// A worker that records requests and answers when told.
function scriptedWorkers() {
  const made = [];
  A._setWorkerFactory((url) => {
    const w = {
      url, posted: [], terminated: false,
      postMessage(m) {
        this.posted.push(JSON.parse(JSON.stringify(m)));
      },
      terminate() {
        this.terminated = true;
      },
      answer(moves, requestId = this.posted[this.posted.length - 1].requestId) {
        this.onmessage({ data: { type: 'rankResult', moves, requestId } });
      },
    };
    made.push(w);
    return w;
  });
  return made;
}

function game() {
  const moves = [entry('a', 'b', 'player1'), { type: 'skip', player: 'player2' }, entry('c', 'd', 'player1'),
    entry('e', 'f', 'player2', 'pass'), { type: 'move', from: 'g' }];
  const positions = moves.map((e, k) => ({ turn: k % 2 ? 'player2' : 'player1', pieces: {}, k }));
  positions.push({ turn: 'player1', pieces: {} });
  return { record: { moves }, positions };
}

test('the run asks EXPERT for each judgeable position on one worker, reports progress and ends the worker', () => {
  const workers = scriptedWorkers();
  const { record, positions } = game();
  const seen = [];
  const off = A.onChange((s) => seen.push(s && { ...s }));
  A.start(record, positions);
  A.setFocus(2);
  assert.equal(workers.length, 1);
  const w = workers[0];
  assert.equal(w.url, 'bot/bot-worker.js');
  assert.deepEqual(w.posted, [{
    type: 'rankMoves', gameState: positions[0], botRole: 'player1', difficulty: 3, requestId: 1, timeLimitMs: 500,
  }]);
  w.answer([mv('a', 'b', 10)]);
  assert.equal(w.posted[1].gameState.k, 2, 'the shown position next');
  w.answer([mv('x', 'y', 10), mv('c', 'd', 4)], 99); // not the request in flight
  assert.deepEqual(A.status(), { total: 3, done: 1, running: true, failed: 0 });
  w.answer([mv('x', 'y', 10), mv('c', 'd', 4)]);
  assert.deepEqual([w.posted[2].gameState.k, w.posted[2].botRole], [3, 'player2']);
  assert.equal(w.terminated, false);
  w.answer(null); // the engine could not rank it
  assert.deepEqual(A.status(), { total: 3, done: 3, running: false, failed: 1 });
  assert.equal(w.terminated, true, 'a finished run lets its worker go');
  assert.equal(w.posted.length, 3, 'the skip and the broken entry are never asked about');
  const j = A.judgements();
  assert.deepEqual(j.map((x) => x && [x.rank, x.loss]), [[1, 0], null, [2, 6], null, null]);
  assert.deepEqual(seen.at(-1), { total: 3, done: 3, running: false, failed: 1 });
  off();
});

test('leaving stops the run: the worker is terminated and a late answer changes nothing', () => {
  const workers = scriptedWorkers();
  const { record, positions } = game();
  A.start(record, positions);
  const w = workers[0];
  assert.equal(A.start(record, positions), true, 'a second start of the same replay keeps the run');
  assert.equal(workers.length, 1);
  A.stop();
  assert.equal(w.terminated, true);
  assert.equal(A.status(), null);
  w.answer([mv('a', 'b', 1)]);
  assert.equal(A.ranked(0), null);
});

test('a worker failure counts as an unranked position and the run goes on', () => {
  const workers = scriptedWorkers();
  const { record, positions } = game();
  A.start(record, positions);
  workers[0].onerror({ message: 'boom', preventDefault() {} });
  assert.deepEqual(A.status(), { total: 3, done: 1, running: true, failed: 1 });
  assert.equal(workers[0].posted.length, 2);
});
