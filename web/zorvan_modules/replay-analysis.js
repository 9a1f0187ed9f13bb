'use strict';
// ADA's analysis of a replayed game: every position with a move or a pass
// is ranked by the engine on its own worker (EXPERT, a fixed budget per
// position), the positions nearest the shown one first. The played move is
// judged against ADA's list: its rank and its score loss, from the mover's
// point of view. A skipped turn has no analysis. Results are kept for the
// replay; leaving it terminates the worker.
(function (root) {
  const DIFFICULTY = 3; // EXPERT
  // 80 positions at 500 ms stay well inside a minute, and the search still
  // reaches four to six plies in the middle game.
  const POSITION_MS = 500;
  const WORKER_URL = 'bot/bot-worker.js';
  const MATE_THRESHOLD = 4000000; // beyond this a score is a forced result
  const MISTAKES_PER_SIDE = 3;

  const isSide = (v) => v === 'player1' || v === 'player2';

  // ---- bookkeeping (pure) ----

  // Whether an entry is an action ADA can judge (a skip or a broken entry is not).
  const judgeable = (entry) => !!entry && typeof entry === 'object' && (entry.type === 'move' || entry.type === 'pass') &&
    typeof entry.from === 'string' && typeof entry.to === 'string';

  // The side that played entry k, from the entry or the position before it.
  function moverOf(entry, position) {
    if (entry && isSide(entry.player)) return entry.player;
    return position && isSide(position.turn) ? position.turn : null;
  }

  const sameMove = (a, b) => !!a && !!b && (a.type || 'move') === (b.type || 'move') && a.from === b.from && a.to === b.to;

  // The played entry k judged against ADA's ranked list for its position.
  // When ADA left the played move out of its list (a pass before the
  // pieces have developed, a move that hangs the carrier), its score is
  // taken from the next position: minus the best the opponent has there.
  // {best, bestScore, rank, of, playedScore, loss, estimated} or null.
  function judge(ranked, entry, next) {
    if (!Array.isArray(ranked) || ranked.length === 0 || !judgeable(entry)) return null;
    const best = ranked[0];
    const at = ranked.findIndex((m) => sameMove(m, entry));
    let playedScore = null;
    let estimated = false;
    let rank = null;
    if (at >= 0) {
      playedScore = ranked[at].score;
      rank = 1 + ranked.filter((m) => m.score > playedScore).length;
    } else if (next && Array.isArray(next.ranked) && next.ranked.length > 0 && next.mover && next.mover !== next.moverBefore) {
      playedScore = -next.ranked[0].score;
      estimated = true;
    }
    const loss = playedScore === null ? null : Math.max(0, best.score - playedScore);
    return { best, bestScore: best.score, rank, of: ranked.length, playedScore, loss, estimated };
  }

  // The judgements of a whole game: results[k] is ADA's list for entry k
  // (undefined while not analysed yet).
  function judgeAll(entries, positions, results) {
    const out = [];
    for (let k = 0; k < entries.length; k++) {
      const ranked = results[k];
      if (!ranked) {
        out.push(null);
        continue;
      }
      const mover = moverOf(entries[k], positions && positions[k]);
      let next = null;
      if (k + 1 < entries.length && results[k + 1]) {
        next = { ranked: results[k + 1], mover: moverOf(entries[k + 1], positions && positions[k + 1]), moverBefore: mover };
      }
      out.push(judge(ranked, entries[k], next));
    }
    return out;
  }

  // Each side's largest score losses, largest first (earlier first on a
  // tie); moves that lost nothing are not mistakes.
  function mistakes(entries, positions, judgements, count = MISTAKES_PER_SIDE) {
    const bySide = { player1: [], player2: [] };
    judgements.forEach((j, k) => {
      if (!j || !(j.loss > 0)) return;
      const side = moverOf(entries[k], positions && positions[k]);
      if (side) bySide[side].push({ index: k, loss: j.loss, rank: j.rank, estimated: j.estimated });
    });
    for (const side of Object.keys(bySide)) {
      bySide[side].sort((a, b) => b.loss - a.loss || a.index - b.index);
      bySide[side] = bySide[side].slice(0, count);
    }
    return bySide;
  }

  // A score loss in words: forced results by name, else the engine's points.
  function lossText(j) {
    if (!j || j.loss === null) return '';
    if (j.bestScore > MATE_THRESHOLD && !(j.playedScore > MATE_THRESHOLD)) return 'misses a forced win';
    if (j.playedScore < -MATE_THRESHOLD && !(j.bestScore < -MATE_THRESHOLD)) return 'allows a forced loss';
    return (j.estimated ? '\u2248' : '') + '\u2212' + Math.round(j.loss).toLocaleString('en-US');
  }

  // The order to analyse in: the shown position's entry first, then outward,
  // the next entries before the previous ones.
  function nextIndex(pending, focus) {
    let best = -1;
    let bestKey = Infinity;
    for (const k of pending) {
      const d = k - focus;
      const key = d >= 0 ? 2 * d : 1 - 2 * d;
      if (key < bestKey) {
        best = k;
        bestKey = key;
      }
    }
    return best;
  }

  // ---- the running analysis ----

  let run = null;
  const listeners = new Set();
  let makeWorker = (url) => new root.Worker(url);

  function notify() {
    for (const fn of listeners) {
      try {
        fn(snapshot());
      } catch (err) {
        console.error('[Analysis] listener failed', err);
      }
    }
  }

  // {total, done, running, results} of the current run, or null.
  function snapshot() {
    if (!run) return null;
    return { total: run.wanted.length, done: run.doneCount, running: !run.finished, failed: run.failed };
  }

  // Starts (or resumes) the analysis of a replay's entries; the positions
  // are the game states before each entry. A second start for the same
  // record keeps what is known.
  function start(record, positions, options = {}) {
    if (!record || !Array.isArray(record.moves) || !Array.isArray(positions)) return false;
    if (run && run.record === record) {
      if (!run.worker && !run.finished) pump();
      return true;
    }
    stop();
    const wanted = [];
    record.moves.forEach((entry, k) => {
      if (judgeable(entry) && positions[k] && moverOf(entry, positions[k])) wanted.push(k);
    });
    run = {
      record, positions, wanted, pending: new Set(wanted), results: [], doneCount: 0, failed: 0,
      focus: 0, worker: null, inFlight: null, requestId: 0, finished: wanted.length === 0,
      timeLimitMs: options.timeLimitMs || POSITION_MS, startedAt: Date.now(), finishedAt: null,
    };
    if (run.finished) run.finishedAt = run.startedAt;
    pump();
    notify();
    return true;
  }

  function ensureWorker() {
    if (run.worker) return run.worker;
    let w;
    try {
      w = makeWorker(WORKER_URL);
    } catch (err) {
      console.warn('[Analysis] the worker could not be created: ' + (err && err.message));
      return null;
    }
    const mine = run;
    w.onmessage = (e) => onAnswer(mine, w, e && e.data);
    w.onerror = (e) => {
      if (e && typeof e.preventDefault === 'function') e.preventDefault();
      onAnswer(mine, w, { type: 'rankResult', moves: null, requestId: mine.inFlight && mine.inFlight.requestId });
    };
    run.worker = w;
    return w;
  }

  function pump() {
    if (!run || run.inFlight || run.pending.size === 0) return;
    const w = ensureWorker();
    if (!w) return;
    const k = nextIndex(run.pending, run.focus);
    run.requestId += 1;
    run.inFlight = { index: k, requestId: run.requestId };
    const position = run.positions[k];
    try {
      w.postMessage({
        type: 'rankMoves', gameState: position, botRole: moverOf(run.record.moves[k], position),
        difficulty: DIFFICULTY, requestId: run.requestId, timeLimitMs: run.timeLimitMs,
      });
    } catch (err) {
      onAnswer(run, w, { type: 'rankResult', moves: null, requestId: run.requestId });
    }
  }

  function onAnswer(mine, w, message) {
    if (run !== mine || w !== run.worker || !message || message.type !== 'rankResult') return;
    const flight = run.inFlight;
    if (!flight || message.requestId !== flight.requestId) return;
    run.inFlight = null;
    run.pending.delete(flight.index);
    run.doneCount += 1;
    if (Array.isArray(message.moves) && message.moves.length > 0) run.results[flight.index] = message.moves;
    else run.failed += 1;
    if (run.pending.size === 0) {
      run.finished = true;
      run.finishedAt = Date.now();
      terminateWorker();
    }
    pump();
    notify();
  }

  function terminateWorker() {
    if (run && run.worker) {
      try {
        run.worker.terminate();
      } catch (err) {}
      run.worker = null;
    }
  }

  // Leaving the replay: the worker goes and the results with it.
  function stop() {
    if (!run) return;
    terminateWorker();
    run = null;
    notify();
  }

  function setFocus(position) {
    if (run && Number.isInteger(position)) run.focus = position;
  }

  function judgements() {
    if (!run) return [];
    return judgeAll(run.record.moves, run.positions, run.results);
  }

  const ZorvanReplayAnalysis = {
    DIFFICULTY, POSITION_MS, MATE_THRESHOLD, MISTAKES_PER_SIDE,
    judgeable, moverOf, sameMove, judge, judgeAll, mistakes, lossText, nextIndex,
    start, stop, setFocus, judgements,
    status: snapshot,
    isRunningFor: (record) => !!run && run.record === record,
    ranked: (k) => (run && run.results[k]) || null,
    elapsedMs: () => (run ? (run.finishedAt || Date.now()) - run.startedAt : null),
    onChange: (fn) => {
      if (typeof fn === 'function') listeners.add(fn);
      return () => listeners.delete(fn);
    },
    _setWorkerFactory: (fn) => {
      makeWorker = fn;
    },
  };
  root.ZorvanReplayAnalysis = ZorvanReplayAnalysis;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanReplayAnalysis;
})(globalThis);
