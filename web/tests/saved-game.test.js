'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('./support/rules.js');
const Saved = require('../zorvan_modules/saved-game.js');

const { ZorvanState: S } = R;

function memoryStorage() {
  const map = new Map();
  return { map, getItem: (k) => (map.has(k) ? map.get(k) : null), setItem: (k, v) => map.set(k, String(v)), removeItem: (k) => map.delete(k) };
}

// A bot game of `plies` actions; `pick` chooses among the legal ones.
function playGame(plies, { starter = 'player1', pick = (acts, i) => acts[(i * 7) % acts.length] } = {}) {
  const s = R.standardGame(starter);
  s.starter = starter;
  S.isBotGame = true;
  S.isLocalGame = false;
  S.isMultiplayer = false;
  S.isSpectator = false;
  S.gameMode = 'normal';
  for (let i = 0; i < plies; i++) {
    const acts = R.allActions();
    const a = pick(acts, i);
    if (a.type === 'pass') S.executePass(a.from, a.to, 'both');
    else S.executeMove(a.from, a.to);
    if (S.gameOver) throw new Error('the fixture game ended early');
  }
  return s;
}

// The position as the engine sees it, comparable across two games.
const position = (s) => JSON.stringify({ pieces: s.pieces, turn: s.turn, destroyed: s.destroyedPieces, cooldown: s.passCooldown });

test('a kept game replays through the rules to the same position, notation and move list', () => {
  const cases = [
    ['ten moves, player 1 first', 10, 'player1'],
    ['one move, ADA first', 1, 'player2'],
    ['a long game with captures', 40, 'player2'],
  ];
  for (const [name, plies, starter] of cases) {
    // captures first when there are any, so the long game has some
    const s = playGame(plies, { starter, pick: (acts, i) => (i % 4 === 0 && acts.find((a) => a.type === 'move' && S.getState().pieces[a.to])) || acts[(i * 7) % acts.length] });
    const record = Saved.capture({ options: { difficulty: 3, format: 'classic', timerSec: 0, matchLength: 3 }, series: { length: 3, gameNum: 2, winsP1: 1, winsP2: 0 }, clocks: null });
    const before = position(s);
    if (plies === 40) assert.ok(s.destroyedPieces.player1.length + s.destroyedPieces.player2.length > 0, 'the fixture captures');
    const text = JSON.stringify(record);

    const fresh = R.standardGame('player1');
    assert.notEqual(position(fresh), before, name);
    const back = Saved.parse(text);
    const replayed = Saved.replayMoves(back);
    assert.equal(position(replayed), before, name);
    assert.deepEqual(replayed.moveLog, s.moveLog, name);
    assert.equal(replayed.zaanMoves.length, plies, name);
  }
});

test('only a live hot-seat or bot game with a move made is kept', () => {
  playGame(0);
  assert.equal(Saved.capture(), null, 'no move yet');
  const rows = [
    ['online', () => (S.isMultiplayer = true)],
    ['watched', () => (S.isSpectator = true)],
    ['over', () => (S.gameOver = true)],
    ['no game kind', () => (S.isBotGame = false)],
  ];
  for (const [name, change] of rows) {
    playGame(2);
    change();
    assert.equal(Saved.capture(), null, name);
  }
  playGame(2);
  S.isBotGame = false;
  S.isLocalGame = true;
  assert.equal(Saved.capture().kind, 'local');
});

test('a corrupt or foreign saved game is discarded with a warning, never a crash', () => {
  playGame(6);
  const good = Saved.capture({ options: { difficulty: 2 } });
  const edit = (change) => {
    const r = JSON.parse(JSON.stringify(good));
    change(r);
    return JSON.stringify(r);
  };
  const unreadable = [
    ['not JSON', '{"v":1,"kind":"bot"'],
    ['a list', '[1,2,3]'],
    ['null', 'null'],
    ['another version', edit((r) => (r.v = 2))],
    ['an online game', edit((r) => (r.kind = 'online'))],
    ['an unknown mode', edit((r) => (r.gameMode = 'blitz'))],
    ['no first mover', edit((r) => delete r.starter)],
    ['no moves', edit((r) => (r.moves = []))],
    ['a node off the board', edit((r) => (r.moves[2].to = 'r9-s1'))],
    ['an unknown action', edit((r) => (r.moves[0].type = 'teleport'))],
    ['a broken score', edit((r) => (r.series = { length: 'three' }))],
    ['negative clocks', edit((r) => (r.clocks = { player1: -5, player2: 1000 }))],
  ];
  const warnings = [];
  const warn = console.warn;
  console.warn = (text) => warnings.push(text);
  try {
    for (const [name, text] of unreadable) {
      const st = memoryStorage();
      globalThis.localStorage = st;
      st.setItem(Saved.KEY, text);
      warnings.length = 0;
      assert.equal(Saved.read(), null, name);
      assert.equal(st.map.has(Saved.KEY), false, name + ': removed');
      assert.equal(warnings.length, 1, name);
    }
  } finally {
    console.warn = warn;
    delete globalThis.localStorage;
  }

  // well-formed but not a game the rules allow: refused on replay
  const illegal = [
    ['out of turn', (r) => (r.moves[1].player = r.moves[0].player)],
    ['a move the piece cannot make', (r) => (r.moves[0].to = 'center')],
    ['from an empty node', (r) => (r.moves[3].from = 'r1-s5')],
    ['a game string that does not match', (r) => (r.zaan += ' 7. B1:2a')],
  ];
  for (const [name, change] of illegal) {
    const record = Saved.parse(edit(change));
    R.standardGame('player1');
    assert.throws(() => Saved.replayMoves(record), Error, name);
  }
});

test('the question describes the kept game', () => {
  playGame(10);
  const bot = Saved.capture({ options: { difficulty: 3 }, series: { length: 3, gameNum: 2, winsP1: 1, winsP2: 0 } });
  assert.equal(Saved.describe(bot), 'Against ADA (EXPERT) \u00b7 Classic \u00b7 10 moves \u00b7 game 2 of 3 (1\u20130)');
  playGame(1);
  S.isBotGame = false;
  S.isLocalGame = true;
  S.gameMode = 'speed';
  assert.equal(Saved.describe(Saved.capture({ options: {} })), 'Hot-seat \u00b7 Speed \u00b7 1 move');
});
