'use strict';
// Replay records for tests: seeded random legal games written as the
// server's move history, and a small stand-in for the page's elements.
const R = require('./rules.js');
const { seededRandom, pick } = require('./random.js');

// A legal game of `length` entries (fewer when it ends first), starting from
// `starter`; passes carry `which`, every entry its mover and think time.
function randomHistory(length, { seed = 7, starter = 'player1' } = {}) {
  const rand = seededRandom(seed);
  const S = R.ZorvanState;
  const s = R.standardGame(starter);
  const moves = [];
  while (moves.length < length && !s.gameOver) {
    const actions = R.allActions();
    if (actions.length === 0) break;
    const a = pick(rand, actions);
    const entry = { type: a.type, from: a.from, to: a.to, player: s.turn, elapsedMs: 1000 + moves.length };
    if (a.type === 'pass') {
      entry.which = 'both';
      S.executePass(a.from, a.to, 'both');
    } else {
      S.executeMove(a.from, a.to);
    }
    moves.push(entry);
  }
  return moves;
}

function record(moves, game = {}) {
  return {
    game: { id: 5, starter: 'player1', gameMode: 'normal', player1Name: 'ada', player2Name: 'bo', winner: 'player2',
      endReason: 'relicor', ...game },
    moves,
  };
}

// Elements by id, made on first use: text, value, classes and listeners.
function fakeDocument() {
  const elements = new Map();
  const classList = () => {
    const set = new Set();
    return {
      add: (c) => set.add(c), remove: (c) => set.delete(c), contains: (c) => set.has(c),
      toggle: (c, on) => ((on === undefined ? !set.has(c) : on) ? set.add(c) : set.delete(c)),
    };
  };
  const element = (id) => ({ id, textContent: '', value: '', max: '', classList: classList(), addEventListener() {} });
  return {
    readyState: 'complete',
    body: { classList: classList() },
    elements,
    getElementById(id) {
      // the board stays out: the controller would start the whole page on it
      if (!/^(replay-|ranked-tag|game-hud|end-game-btn)/.test(id)) return null;
      if (!elements.has(id)) elements.set(id, element(id));
      return elements.get(id);
    },
    querySelectorAll: () => [],
    addEventListener() {},
  };
}

module.exports = { randomHistory, record, fakeDocument };
