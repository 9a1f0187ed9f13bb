'use strict';
// ADA's background worker (a classic worker): runs the WebAssembly engine one
// call at a time. "computeMove" is answered with "moveResult" and "rankMoves"
// (a replay's analysis) with "rankResult"; every engine
// fault becomes a null move, and an instance that faulted is dropped and a
// fresh one built for the next request, never reused. "stopPonder" is
// accepted and ignored: the engine does not think on the human's time.
const BOOK_FILE = 'zorvan-opening-book.json'; // beside this script
const RECENT_KEPT = 8; // the engine reads at most 16

let engineScriptLoaded = false;
let engine = null; // the ready instance
let building = null; // the instance being built
let queue = Promise.resolve(); // requests run strictly one after another

function loadEngineScript() {
  if (engineScriptLoaded) return true;
  try {
    importScripts('engine.js');
    engineScriptLoaded = typeof globalThis.createEngine === 'function';
  } catch (err) {
    console.warn('[Bot] worker: the engine could not be loaded: ' + (err && err.message));
  }
  return engineScriptLoaded;
}

// A missing book is normal: the engine then plays without one.
async function loadOpeningBook(instance) {
  try {
    const res = await fetch(BOOK_FILE, { cache: 'no-store' });
    if (!res.ok) {
      console.info('[Bot] worker: no opening book (HTTP ' + res.status + ')');
      return;
    }
    const text = await res.text();
    if (typeof instance._set_opening_book === 'function') instance.ccall('set_opening_book', null, ['string'], [text]);
  } catch (err) {
    console.info('[Bot] worker: no opening book: ' + (err && err.message));
  }
}

// The ready engine, built on first need; null when it cannot be built.
function getEngine() {
  if (engine) return Promise.resolve(engine);
  if (!building) {
    building = (async () => {
      if (!loadEngineScript()) return null;
      const instance = await globalThis.createEngine();
      instance.ccall('init', 'string', [], []);
      await loadOpeningBook(instance);
      return instance;
    })().then((instance) => {
      engine = instance;
      building = null;
      return instance;
    }, (err) => {
      console.warn('[Bot] worker: the engine failed to start: ' + (err && err.message));
      building = null;
      return null;
    });
  }
  return building;
}

// The engine reads an absent or null budget as 3000 ms and 0 as the
// difficulty's own default, so 0 passes through unchanged.
function budget(ms) {
  return typeof ms === 'number' && Number.isFinite(ms) && ms >= 0 ? Math.round(ms) : null;
}

function engineRequest(msg) {
  const request = {
    type: 'computeMove',
    gameState: msg.gameState,
    botRole: msg.botRole,
    difficulty: msg.difficulty,
    requestId: msg.requestId,
    humanMove: msg.humanMove || null,
    timeLimitMs: budget(msg.timeLimitMs),
  };
  // boards ADA moved from lately, so that it never shuffles back to them
  if (Array.isArray(msg.recentPositions)) request.recentPositions = msg.recentPositions.slice(-RECENT_KEPT);
  return request;
}

// The engine's move for the request, or null on any failure.
async function computeMove(msg) {
  const instance = await getEngine();
  if (!instance) return null;
  if (typeof instance._compute_move !== 'function') {
    console.warn('[Bot] worker: this engine build has no compute_move');
    return null;
  }
  let text;
  try {
    text = instance.ccall('compute_move', 'string', ['string'], [JSON.stringify(engineRequest(msg))]);
  } catch (err) {
    // a trapped instance may hold broken memory: build a new one next time
    console.warn('[Bot] worker: engine fault: ' + (err && err.message));
    if (engine === instance) engine = null;
    return null;
  }
  try {
    const result = JSON.parse(text);
    if (result && result.error) console.warn('[Bot] worker: engine refused the request: ' + result.error);
    const move = result && result.moveResult;
    return move && typeof move === 'object' ? move : null;
  } catch (err) {
    console.warn('[Bot] worker: unreadable engine answer');
    return null;
  }
}

// Every root move of the side in `botRole` with its score from that side's
// view, best first; null on any failure.
async function rankMoves(msg) {
  const instance = await getEngine();
  if (!instance || typeof instance._rank_moves !== 'function') return null;
  const request = { ...engineRequest(msg), type: 'rankMoves', humanMove: null };
  let text;
  try {
    text = instance.ccall('rank_moves', 'string', ['string'], [JSON.stringify(request)]);
  } catch (err) {
    console.warn('[Bot] worker: engine fault while ranking: ' + (err && err.message));
    if (engine === instance) engine = null;
    return null;
  }
  try {
    const result = JSON.parse(text);
    return Array.isArray(result) ? result.filter((m) => m && typeof m === 'object' && typeof m.score === 'number') : null;
  } catch (err) {
    return null;
  }
}

const ANSWERS = {
  computeMove: async (msg) => ({ type: 'moveResult', move: await computeMove(msg), requestId: msg.requestId }),
  rankMoves: async (msg) => ({ type: 'rankResult', moves: await rankMoves(msg), requestId: msg.requestId }),
};
const FAILED = {
  computeMove: (msg) => ({ type: 'moveResult', move: null, requestId: msg.requestId }),
  rankMoves: (msg) => ({ type: 'rankResult', moves: null, requestId: msg.requestId }),
};

onmessage = (e) => {
  const msg = e.data;
  if (!msg || typeof msg !== 'object' || !Object.prototype.hasOwnProperty.call(ANSWERS, msg.type)) return;
  queue = queue.then(async () => {
    let answer;
    try {
      answer = await ANSWERS[msg.type](msg);
    } catch (err) {
      answer = FAILED[msg.type](msg);
    }
    postMessage(answer);
  });
};

// Start building the engine at once, so the first turn does not pay for it.
getEngine();
