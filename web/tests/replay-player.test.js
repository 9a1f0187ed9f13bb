'use strict';
// The replay player over the rules modules and the match controller: the
// record read from the server's reply, jumps that rebuild the position,
// animated steps and the generation counter, playback at both speeds, the
// bar's texts, keys, entries that do not fit the board, and leaving.
const { test, beforeEach, afterEach, mock } = require('node:test');
const assert = require('node:assert/strict');
const { randomHistory, record, fakeDocument } = require('./support/replay-fixtures.js');

globalThis.document = fakeDocument();
globalThis.location = { protocol: 'http:', host: '127.0.0.1:8787', search: '', reload() {} };
globalThis.__SERVER_URL__ = '';
const R = require('./support/rules.js');
require('../zorvan_modules/api-bridge.js');
require('../zorvan_modules/networking.js');
const C = require('../zorvan_modules/controller.js');
const Replay = require('../zorvan_modules/replay-player.js');

C.subscribeToBus();

const { ZorvanState: S } = R;
const doc = globalThis.document;
const text = (id) => doc.getElementById(id).textContent;
const HISTORY = randomHistory(57, { seed: 11 });
let shownWins;
let slides; // move animations in flight: {from, to, end}

// The board the first n entries leave, applied one by one without the player.
function boardAfter(moves, n, starter = 'player1') {
  const s = R.standardGame(starter);
  for (const e of moves.slice(0, n)) {
    s.turn = e.player;
    if (e.type === 'pass') S.executePass(e.from, e.to, e.which);
    else S.executeMove(e.from, e.to);
  }
  return JSON.stringify(R.cloneState(S.getState()).pieces);
}

const piecesNow = () => JSON.stringify(R.cloneState(S.getState()).pieces);

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'], now: 1_000_000 });
  shownWins = [];
  slides = [];
  globalThis.ZorvanPlayScreens = { showWin: (w) => shownWins.push(w) };
  delete globalThis.ZorvanAnim;
});

afterEach(() => {
  Replay.exitReplay();
  C._clearMoveQueue();
  mock.timers.reset();
});

// Move animations that end only when the test says so (or a jump finishes them).
function slowSlides() {
  globalThis.ZorvanAnim = {
    animateMove(from, to, end) {
      slides.push({ from, to, end });
    },
    finishAll() {
      for (const s of slides.splice(0)) s.end();
    },
  };
}

test('the server\'s reply becomes a record: its game is required, the rest has defaults', () => {
  assert.equal(Replay.readRecord({ moves: [] }), null);
  assert.equal(Replay.readRecord(null), null);
  assert.equal(Replay.startReplay({ moves: HISTORY }), false);
  assert.equal(Replay.isActive(), false);
  const r = Replay.readRecord({ game: { player1Name: 'ada', winner: 'x', gameMode: 'odd' } });
  assert.deepEqual({ ...r, game: undefined }, {
    game: undefined, moves: [], starter: 'player1', gameMode: 'normal', names: { player1: 'ada', player2: '' },
    winner: null, endReason: '',
  });
});

test('original speed waits the mover\'s own time, held within 250 ms and 12 s; quick speed 900 ms', () => {
  const rows = [[180000, 12000], [100, 250], [undefined, 250], [null, 250], [-40, 250], [4321, 4321], [12000, 12000]];
  for (const [elapsedMs, wait] of rows) {
    assert.equal(Replay.delayBefore({ elapsedMs }, 'original'), wait, 'elapsedMs ' + elapsedMs);
    assert.equal(Replay.delayBefore({ elapsedMs }, 'quick'), 900);
  }
});

test('the result text shows only at the end of a non-empty record whose winner has a name', () => {
  const r = (game, moves = HISTORY) => Replay.readRecord(record(moves, game));
  const rows = [
    [r({}), 57, '\uD83C\uDFC6 bo wins \u00B7 relicor'],
    [r({ winner: 'player1', endReason: '' }), 57, '\uD83C\uDFC6 ada wins'],
    [r({}), 56, ''],
    [r({}, []), 0, ''],
    [r({ player2Name: '' }), 57, ''],
    [r({ winner: null }), 57, ''],
  ];
  for (const [rec, position, expected] of rows) assert.equal(Replay.resultText(rec, position), expected);
});

test('a replay starts at position 0 as a spectator, with its tag, bar and quick speed', () => {
  assert.equal(Replay.startReplay(record(HISTORY, { gameMode: 'clock' })), true);
  const s = S.getState();
  assert.deepEqual([s.isSpectator, s.isMultiplayer, s.isBotGame, s.isLocalGame, s.gameMode], [true, false, false, false, 'clock']);
  assert.equal(text('replay-label'), 'Move 0 / 57');
  assert.equal(text('ranked-tag'), '\uD83D\uDCFD REPLAY \u00B7 RANKED');
  assert.equal(text('replay-speed'), '\u26A1 Quick');
  assert.equal(text('replay-play'), '\u25B6');
  assert.equal(doc.getElementById('replay-bar').classList.contains('hidden'), false);
  assert.equal(piecesNow(), boardAfter(HISTORY, 0));
  assert.equal(s.turn, 'player1');
});

test('a jump rebuilds exactly the first n entries, clamped to the record, with an empty move list', () => {
  Replay.startReplay(record(HISTORY));
  const rows = [[10, 10], [57, 57], [3, 3], [-4, 0], [99, 57], [Number.NaN, 0], [20.4, 20]];
  for (const [asked, at] of rows) {
    Replay.replaySeek(asked);
    assert.equal(Replay.position(), at, 'seek ' + asked);
    assert.deepEqual(S.getMoveHistory(), []);
    assert.equal(text('replay-label'), `Move ${at} / 57`);
    assert.equal(doc.getElementById('replay-slider').value, String(at));
    assert.equal(piecesNow(), boardAfter(HISTORY, at), 'board at ' + at);
  }
  // a forward step applies through the controller and writes its sentence
  Replay.replaySeek(3);
  Replay.replayStep(1);
  assert.equal(Replay.position(), 4);
  assert.equal(S.getMoveHistory().length, 1);
  assert.equal(piecesNow(), boardAfter(HISTORY, 4));
});

test('"\u23ED" on 57 entries shows Move 57 / 57 and the winner; "\u25B6" then plays again from 0', () => {
  Replay.startReplay(record(HISTORY));
  Replay.replaySeek(Replay.total());
  assert.equal(text('replay-label'), 'Move 57 / 57');
  assert.equal(text('replay-result'), '\uD83C\uDFC6 bo wins \u00B7 relicor');
  Replay.replayPlayPause();
  assert.equal(Replay.position(), 0);
  assert.equal(text('replay-result'), '');
  assert.equal(text('replay-play'), '\u23F8');
  mock.timers.tick(899);
  assert.equal(Replay.position(), 0);
  mock.timers.tick(1);
  assert.equal(Replay.position(), 1);
  mock.timers.tick(900);
  assert.equal(Replay.position(), 2);
  Replay.replayPlayPause();
  assert.equal(text('replay-play'), '\u25B6');
  mock.timers.tick(5000);
  assert.equal(Replay.position(), 2, 'paused');
});

test('original speed waits each entry\'s recorded time, and a speed change re-arms the wait at once', () => {
  const moves = HISTORY.slice(0, 4).map((e, i) => ({ ...e, elapsedMs: [180000, 100, 5000, 0][i] }));
  Replay.startReplay(record(moves));
  Replay.replayToggleSpeed();
  assert.equal(text('replay-speed'), '\u23F1 Original');
  Replay.replayPlayPause();
  mock.timers.tick(11999);
  assert.equal(Replay.position(), 0);
  mock.timers.tick(1);
  assert.equal(Replay.position(), 1, '3 minutes of thought wait 12 s');
  mock.timers.tick(249);
  assert.equal(Replay.position(), 1);
  mock.timers.tick(1);
  assert.equal(Replay.position(), 2, '100 ms wait 250 ms');
  mock.timers.tick(1000);
  Replay.replayToggleSpeed(); // back to quick: 900 ms from now, not what is left of 5 s
  mock.timers.tick(900);
  assert.equal(Replay.position(), 3);
  mock.timers.tick(900);
  assert.equal(Replay.position(), 4);
  assert.equal(Replay.isPlaying(), false, 'the end stops the playback');
  assert.equal(text('replay-play'), '\u25B6');
});

test('a jump during an animated step wins: the stale step does not move the position', () => {
  slowSlides();
  Replay.startReplay(record(HISTORY));
  Replay.replaySeek(5);
  const move = HISTORY.findIndex((e, i) => i >= 5 && e.type === 'move');
  Replay.replaySeek(move);
  Replay.replayStep(1);
  assert.equal(slides.length, 1, 'the move slides');
  Replay.replayStep(1);
  assert.equal(slides.length, 1, 'no second step while one animates');
  const stale = slides[0].end;
  Replay.replayStep(-1); // "\u25C0" during the slide
  assert.equal(Replay.position(), move - 1);
  stale(); // a late end changes nothing
  assert.equal(Replay.position(), move - 1);
  assert.equal(piecesNow(), boardAfter(HISTORY, move - 1));
  // an undisturbed slide counts when it ends
  Replay.replayStep(1);
  slides.splice(0).forEach((s) => s.end());
  assert.equal(Replay.position(), move);
  assert.equal(piecesNow(), boardAfter(HISTORY, move));
});

test('entries that do not fit the board are skipped by jumps and steps alike', () => {
  boardAfter(HISTORY, 6);
  const pieces = S.getState().pieces;
  const empty = R.ZorvanBoard.allNodes().filter((n) => !pieces[n]);
  const own = Object.keys(pieces).find((n) => pieces[n].player === 'player1');
  const bad = [
    null, 'move', { type: 'move', from: empty[0], to: empty[1], player: 'player1' },
    { type: 'pass', from: own, to: empty[2], which: 'both', player: 'player1' }, { type: 'teleport' },
    { type: 'move', from: own, to: 'nowhere', player: 'player1' },
  ];
  const moves = [...HISTORY.slice(0, 6), ...bad, ...HISTORY.slice(6, 10)];
  Replay.startReplay(record(moves));
  Replay.replaySeek(moves.length);
  assert.equal(Replay.position(), moves.length);
  assert.equal(piecesNow(), boardAfter(HISTORY, 10));
  Replay.replaySeek(6);
  for (let i = 0; i < bad.length + 4; i++) Replay.replayStep(1);
  assert.equal(Replay.position(), moves.length);
  assert.equal(piecesNow(), boardAfter(HISTORY, 10));
});

test('a skip entry hands the turn over', () => {
  const moves = [HISTORY[0], { type: 'skip', player: 'player2' }, { ...HISTORY[2], player: 'player1' }];
  Replay.startReplay(record(moves));
  Replay.replaySeek(2);
  assert.equal(S.getState().turn, 'player1');
  Replay.replayStep(-1);
  Replay.replayStep(1);
  assert.equal(S.getState().turn, 'player1');
});

test('a game decided while replayed shows no result screen; outside a replay it does', () => {
  Replay.startReplay(record(HISTORY));
  Replay.replaySeek(57);
  R.ZorvanEvents.emit('gameOver', { winner: 'player2', reason: 'relicor' });
  mock.timers.tick(5000);
  assert.deepEqual(shownWins, []);
  Replay.exitReplay();
  R.ZorvanEvents.emit('gameOver', { winner: 'player2', reason: 'relicor' });
  assert.deepEqual(shownWins, ['player2']);
});

test('keys: Right one forward, Left one back, Space play or pause, their default actions suppressed', () => {
  Replay.startReplay(record(HISTORY));
  Replay.replaySeek(4);
  const press = (key, extra = {}) => {
    let prevented = false;
    Replay._onKey({ key, code: key === ' ' ? 'Space' : key, target: null, preventDefault: () => { prevented = true; }, ...extra });
    return prevented;
  };
  assert.equal(press('ArrowRight'), true);
  assert.equal(Replay.position(), 5);
  assert.equal(press('ArrowLeft'), true);
  assert.equal(Replay.position(), 4);
  assert.equal(press(' '), true);
  assert.equal(Replay.isPlaying(), true);
  assert.equal(press(' '), true);
  assert.equal(Replay.isPlaying(), false);
  assert.equal(press('a'), false);
  assert.equal(press('ArrowRight', { target: { tagName: 'TEXTAREA' } }), false, 'typing in a text box');
  assert.equal(Replay.position(), 4);
  Replay.exitReplay();
  assert.equal(press('ArrowRight'), false, 'no replay, no keys');
});

test('leaving a replay stops the playback and restores the lobby flags', () => {
  Replay.startReplay(record(HISTORY));
  Replay.replayPlayPause();
  let told = 'no';
  const off = Replay.onPosition((p) => {
    told = p;
  });
  Replay.exitReplay();
  off();
  mock.timers.tick(2000);
  const s = S.getState();
  assert.equal(Replay.isActive(), false);
  assert.equal(told, null, 'listeners hear the replay end');
  assert.deepEqual([s.isSpectator, s.isMultiplayer, s.gameMode, s.gameOver], [false, false, 'normal', false]);
  assert.equal(doc.getElementById('replay-bar').classList.contains('hidden'), true);
  assert.equal(doc.getElementById('ranked-tag').classList.contains('hidden'), true);
  assert.equal(globalThis.ZorvanNet.isReplayActive(), false);
});

test('a game that starts during a replay ends the replay, so its own result screens show', () => {
  const MatchStart = require('../zorvan_modules/match-start.js');
  Replay.startReplay(record(HISTORY));
  Replay.replayPlayPause();
  MatchStart.startMatch({ kind: 'local', gameMode: 'normal', length: 1 });
  assert.equal(Replay.isActive(), false);
  assert.equal(globalThis.ZorvanNet.isReplayActive(), false);
  assert.equal(doc.getElementById('replay-bar').classList.contains('hidden'), true);
  const before = piecesNow();
  mock.timers.tick(5000);
  assert.equal(piecesNow(), before, 'no step lands on the new game');
  assert.equal(S.getState().isSpectator, false);
});
