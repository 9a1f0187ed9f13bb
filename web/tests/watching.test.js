'use strict';
// Watching a live game: the room built from `watch_start` (history applied
// silently with both end conditions, entries that do not fit skipped), the
// board turned for the second player, a watcher joining mid-turn, the
// watchers' bar, a player leaving, and the return after the watched game.
const { test, beforeEach, afterEach, mock } = require('node:test');
const assert = require('node:assert/strict');
const { FakeSocket, recordingScreens } = require('./support/net-fakes.js');

globalThis.location = { protocol: 'http:', host: '127.0.0.1:8787', search: '', reload() {} };
globalThis.__SERVER_URL__ = '';
const R = require('./support/rules.js');
require('../zorvan_modules/api-bridge.js');
const Net = require('../zorvan_modules/networking.js');
const Series = require('../zorvan_modules/series.js');
require('../zorvan_modules/switches.js');
const Clock = require('../zorvan_modules/clock.js');
const C = require('../zorvan_modules/controller.js');
const Popups = require('../zorvan_modules/popups.js');
require('../zorvan_modules/online-match.js');
const Offers = require('../zorvan_modules/online-offers.js');
const Spectate = require('../zorvan_modules/watching.js');

const { ZorvanState: S, ZorvanBoard: B } = R;
const USER = { id: 3, name: 'eve', rating: 800, avatarId: null };
let sock;
let shown; // result screens asked for
let lines; // in-game system lines
let resultUp;

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 5_000_000 });
  Net._resetForTests();
  FakeSocket.instances.length = 0;
  globalThis.WebSocket = FakeSocket;
  recordingScreens();
  shown = [];
  lines = [];
  resultUp = false;
  globalThis.ZorvanPlayScreens = {
    showWin: (w, o) => shown.push(['win', w, o && o.reason]),
    showMatchComplete: () => shown.push(['complete']),
    hideResult: () => {},
    isResultPending: () => resultUp,
    resultSequenceRunning: () => resultUp,
    barName: (side) => (side === 'player1' ? 'ada' : 'bob'),
  };
  globalThis.ZorvanChat = { addGameSystemLine: (t) => lines.push(t), clearGameChat: () => lines.push('<cleared>') };
  Net.setCurrentUser({ ...USER });
  Net.connectWS();
  sock = FakeSocket.last();
  sock.open();
  sock.receive({ type: 'joined', name: 'eve', user: { ...USER } });
  sock.frames.length = 0;
});

afterEach(() => {
  C.resetGameRoom();
  Popups.closeAll();
  Offers.resetForLobby();
  delete globalThis.ZorvanPlayScreens;
  delete globalThis.ZorvanChat;
  Net._resetForTests();
  mock.timers.reset();
});

function watchStart(fields) {
  return { type: 'watch_start', gameId: 7, names: ['ada', 'bob'], spectators: 1, spectatorNames: ['eve'], started: true,
    starter: 'player1', moveHistory: [], gameMode: 'normal', isRanked: true, matchLength: 1, gameNum: 1, ...fields };
}

// Captures are not checked: a history can take a Judge (and its Relicor) at once.
const JUDGE_TAKES_JUDGE = { type: 'move', from: 'r4-s8', to: 'r4-s0', player: 'player1' };

test('watching from the user list: the focus name and the request; nothing without a socket', () => {
  assert.equal(Net.watchGame(7, 'Bob'), true);
  assert.deepEqual(sock.frames, [{ type: 'watch_game', gameId: 7 }]);
  assert.equal(Spectate.focusName(), 'Bob');
  sock.drop();
  assert.equal(Net.watchGame(8, 'ada'), false);
});

test('the board is turned for the second player\'s watcher only', () => {
  const rows = [['bob', Math.PI], ['BOB', Math.PI], ['ada', 0], ['', 0], ['carol', 0]];
  for (const [focus, rotation] of rows) {
    Net.watchGame(7, focus);
    sock.receive(watchStart());
    assert.equal(B.getBoardRotation(), rotation, focus);
  }
});

test('the watcher\'s room: flags, bars, tag, watchers, the line naming both players, a live game to follow', () => {
  sock.receive(watchStart({ moveHistory: [{ type: 'move', from: 'r3-s8', to: 'r2-s8', player: 'player1' }] }));
  const s = S.getState();
  assert.equal(s.isSpectator, true);
  assert.equal(s.isMultiplayer, true);
  assert.equal(s.isRanked, true);
  assert.equal(s.gameOver, false);
  assert.equal(s.gameStartAnimPlaying, false);
  assert.equal(s.turn, 'player2');
  assert.equal(s.pieces['r2-s8'].type, 'bear');
  assert.deepEqual(lines, ['<cleared>', 'Watching ada vs bob']);
  assert.deepEqual(shown, []);
  // the shared handlers move the watched board
  sock.receive({ type: 'game_move', from: 'r3-s0', to: 'r2-s0' });
  assert.equal(S.getState().pieces['r2-s0'].player, 'player2');
  // the relayed mover sets the side to move: a missed skip does not flip the turns
  sock.receive({ type: 'game_move', from: 'r4-s7', to: 'r3-s6', player: 'player1' });
  sock.receive({ type: 'game_move', from: 'r3-s6', to: 'r2-s6', player: 'player1' }); // player 2's turn ran out unseen
  assert.equal(S.getState().pieces['r2-s6'].player, 'player1');
  assert.equal(S.getState().turn, 'player2');
  // the board takes no clicks
  C.handleBoardClick(0, 0);
  assert.equal(S.getState().selectedPiece, null);
});

test('a history ending by a move onto the hub with the enemy Relicor opens the result for its mover', () => {
  sock.receive(watchStart({ moveHistory: [
    JUDGE_TAKES_JUDGE, { type: 'move', from: 'r3-s0', to: 'r2-s0', player: 'player2' },
    { type: 'move', from: 'r4-s0', to: 'center', player: 'player1' },
    { type: 'move', from: 'r2-s0', to: 'r1-s0', player: 'player2' }, // after the end: not applied
  ] }));
  assert.equal(S.getState().gameOver, true);
  assert.deepEqual(shown, [['win', 'player1', 'relicor']]);
  assert.equal(S.getState().pieces['r2-s0'].type, 'bear');
  assert.equal(Series.lastWinner(), 'player1');
});

test('a history ending by a pass to a piece on the hub, with skipped entries that do not fit the board', () => {
  sock.receive(watchStart({ starter: 'player2', moveHistory: [
    { type: 'move', from: 'r4-s0', to: 'r4-s8', player: 'player2' }, // ADA's Judge takes the Judge and its Relicor
    null, 'junk', { type: 'teleport', from: 'r5-s6', to: 'center' },
    { type: 'move', from: 'r2-s3', to: 'r1-s3', player: 'player1' }, // no piece there
    { type: 'skip', player: 'player1' },
    { type: 'move', from: 'r3-s0', to: 'center', player: 'player2' }, // a plain Bear on the hub ends nothing
    { type: 'pass', from: 'r5-s6', to: 'r4-s6', which: 'both', player: 'player1' }, // no receiver
    { type: 'move', from: 'r5-s6', to: 'r4-s6', player: 'player1' },
    { type: 'pass', from: 'r4-s8', to: 'center', player: 'player2' },
  ] }));
  const s = S.getState();
  assert.equal(s.gameOver, true);
  assert.deepEqual(shown, [['win', 'player2', 'relicor']]);
  assert.equal(s.pieces.center.player2Relicor, true);
  const log = S.getMoveHistory().map((e) => e.text);
  assert.ok(log.some((t) => /idle timer ran out/.test(t)), 'the skip is logged');
  assert.equal(S.getMoveNumber(), 4, 'three moves and the pass');
});

test('a watcher joining 40 seconds into a clock turn sees that side 40 seconds down', () => {
  sock.receive(watchStart({ gameMode: 'clock', clock: 300, p1RemainingMs: 300000, p2RemainingMs: 250000,
    currentTurn: 'player1', turnStartedAt: 9_960_000, serverNow: 10_000_000 }));
  let faces = Clock.clockFaces();
  assert.equal(faces.player1.text, '4:20');
  assert.equal(faces.player2.text, '4:10');
  mock.timers.tick(5000);
  faces = Clock.clockFaces();
  assert.equal(faces.player1.text, '4:15');
  // a bot game shows no clock and no ranked tag, whatever it says
  sock.receive(watchStart({ isBotGame: true, names: ['ada', 'ADA'], gameMode: 'clock', clock: 300 }));
  assert.equal(S.getState().spectatedIsBotGame, true);
  assert.equal(S.getState().isRanked, false);
  assert.equal(S.getState().gameMode, 'normal');
  assert.equal(Clock.clockFaces().player1.active, false);
  sock.receive({ type: 'clock_update', p1RemainingMs: 1000, p2RemainingMs: 1000, currentTurn: 'player1' });
  assert.equal(Clock.clockFaces().player1.active, false);
});

test('before the first mover the board waits; the relayed first mover starts it', () => {
  sock.receive(watchStart({ started: false }));
  assert.equal(S.getState().gameStartAnimPlaying, true);
  sock.receive({ type: 'game_start_turn', starter: 'player2' });
  assert.equal(S.getState().turn, 'player2');
});

test('watchers joining and leaving; a player leaving the watched room ends it for the watcher', () => {
  sock.receive(watchStart());
  lines.length = 0;
  sock.receive({ type: 'spectator_count', count: 2, names: ['eve', 'max'], joined: 'max' });
  sock.receive({ type: 'spectator_count', count: 1, names: ['eve'], left: 'max' });
  sock.receive({ type: 'spectator_count', count: 0, names: [], left: 'eve' });
  assert.deepEqual(lines, ['max stopped watching']);
  sock.receive({ type: 'player_left', role: 'player2', name: 'bob' });
  assert.deepEqual(lines, ['max stopped watching', 'bob left the game']);
  assert.equal(S.getState().gameOver, true);
  assert.equal(S.getState().isSpectator, true, 'the watcher stays until it chooses');
});

test('after the watched game ends: 3 s, then checks every 500 ms, at most 60 s while a result is up', () => {
  sock.receive(watchStart());
  S.getState().gameOver = true;
  resultUp = true;
  sock.receive({ type: 'watched_game_ended' });
  assert.equal(lines[lines.length - 1], 'Game ended');
  mock.timers.tick(59_000);
  assert.equal(S.getState().isSpectator, true);
  mock.timers.tick(1500);
  assert.equal(S.getState().isSpectator, false);
  assert.deepEqual(sock.frames.filter((f) => f.type === 'leave_watch').length, 1);
});

test('the end of the watched game waits for a winning move still crossing the board', () => {
  sock.receive(watchStart());
  const pending = C._winMovePending;
  let landing = true;
  C._winMovePending = () => landing;
  try {
    sock.receive({ type: 'watched_game_ended' });
    assert.equal(S.getState().gameOver, false, 'the move in flight is still to be played');
    mock.timers.tick(3000);
    assert.equal(S.getState().isSpectator, true);
    landing = false;
    resultUp = true; // the landed move opened the result sequence
    mock.timers.tick(500);
    assert.equal(S.getState().gameOver, true);
    assert.equal(S.getState().isSpectator, true);
    resultUp = false;
    mock.timers.tick(500);
    assert.equal(S.getState().isSpectator, false, 'then back to the lobby as usual');
  } finally {
    C._winMovePending = pending;
  }
});

test('a rematch after the watched game ended keeps the watcher in the room', () => {
  sock.receive(watchStart());
  sock.receive({ type: 'watched_game_ended' });
  assert.equal(S.getState().gameOver, true);
  mock.timers.tick(1000);
  sock.receive({ type: 'retry_start', lastWinner: 'player1', matchLength: 1 });
  mock.timers.tick(61_000);
  assert.equal(S.getState().isSpectator, true);
  assert.equal(S.getState().gameOver, false);
  assert.deepEqual(sock.frames.filter((f) => f.type === 'leave_watch'), []);
});

test('leaving by choice sends leave_watch and clears the watched room', () => {
  sock.receive(watchStart({ spectators: 2 }));
  C.matchCompleteToMenu();
  assert.deepEqual(sock.frames.map((f) => f.type).filter((t) => t !== 'presence'), ['leave_watch']);
  assert.equal(S.getState().isSpectator, false);
  assert.equal(B.getBoardRotation(), 0);
});
