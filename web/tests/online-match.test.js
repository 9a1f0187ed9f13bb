'use strict';
// The online match against a fake server socket: entering the room, the
// server's first mover, own moves sent before they are queued, relayed
// actions through the queue, the server's clock, verdict and next game,
// ratings, the opponent's disconnection, resuming, surrender, draws and
// rematches.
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
const Online = require('../zorvan_modules/online-match.js');
const Offers = require('../zorvan_modules/online-offers.js');

const { ZorvanState: S, ZorvanBoard: B } = R;
const USER = { id: 1, name: 'ada', rating: 800, avatarId: null };
let sock;
let screens;
let shown; // result screens asked for: ['win', winner, reason] | ['complete'] | ['draw', complete]
let resultRunning;

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 5_000_000 });
  Net._resetForTests();
  FakeSocket.instances.length = 0;
  globalThis.WebSocket = FakeSocket;
  screens = recordingScreens();
  shown = [];
  resultRunning = false;
  globalThis.ZorvanPlayScreens = {
    showWin: (w, o) => shown.push(['win', w, o && o.reason]),
    showMatchComplete: () => shown.push(['complete']),
    showDraw: (complete) => shown.push(['draw', complete]),
    resultSequenceRunning: () => resultRunning,
    setBarRating: (side, r) => shown.push(['rating', side, r]),
    hideResult: () => {},
    barName: (side) => (side === 'player1' ? 'ada' : 'bob'),
  };
  Net.setCurrentUser({ ...USER });
  Net.connectWS();
  sock = FakeSocket.last();
  sock.open();
  sock.receive({ type: 'joined', name: 'ada', user: { ...USER } });
  sock.frames.length = 0;
});

afterEach(() => {
  C.resetGameRoom();
  Popups.closeAll();
  Offers.resetForLobby();
  delete globalThis.ZorvanPlayScreens;
  delete globalThis.ZorvanAnim;
  Net._resetForTests();
  mock.timers.reset();
});

const microtask = () => new Promise((resolve) => queueMicrotask(resolve));
const sent = (type) => sock.frames.filter((f) => f.type === type);

function start(fields = {}) {
  sock.receive({ type: 'game_start', role: 'player1', opponent: 'bob', opponentRating: 812, gameId: 7, gameMode: 'clock', clock: 300, matchLength: 1, gameNum: 1, ...fields });
}

test('entering the room: flags, the turned board for player 2, and no first mover until the server draws it', () => {
  const cases = [
    // [fields, rotation, mode, ranked, series active]
    [{ role: 'player1' }, 0, 'clock', true, true],
    [{ role: 'player2', isRanked: false }, Math.PI, 'clock', false, true],
    [{ gameMode: 'speed', matchLength: 3 }, 0, 'speed', true, true],
    [{ gameMode: 'normal', clock: 0 }, 0, 'normal', true, false],
    [{ gameMode: 'odd' }, 0, 'normal', true, false],
  ];
  for (const [fields, rotation, mode, ranked, active] of cases) {
    start(fields);
    const s = S.getState();
    assert.deepEqual([s.isMultiplayer, s.isSpectator, s.isRanked, s.gameMode], [true, false, ranked, mode], JSON.stringify(fields));
    assert.equal(B.getBoardRotation(), rotation);
    assert.equal(Series.isSeriesActive(), active);
    assert.equal(s.gameStartAnimPlaying, true, 'locked until the first mover is known');
    assert.equal(sent('game_start_turn').length, 0, 'the client never draws the first mover');
    C.handleBoardClick(0, 0);
    assert.equal(s.selectedPiece, null);
  }
  sock.receive({ type: 'game_start_turn', starter: 'player2' });
  assert.equal(S.getState().turn, 'player2');
  assert.equal(S.getState().gameStartAnimPlaying, false);
  assert.equal(sent('game_start_turn').length, 0);
});

test('an own move is sent before it is queued; relayed moves, passes and skips go through the queue', async () => {
  B.setBoardMetrics(400, 400, [0, 60, 120, 180, 240, 300]);
  start({ role: 'player1' });
  sock.receive({ type: 'game_start_turn', starter: 'player1' });
  const landings = [];
  globalThis.ZorvanAnim = {
    animateMove(from, to, atLanding, atStart) {
      landings.push(atLanding);
      atStart();
    },
  };
  let boardWhenSent = null;
  const realSend = sock.send.bind(sock);
  sock.send = (text) => {
    if (JSON.parse(text).type === 'game_move') boardWhenSent = !!S.getState().pieces['r3-s8'];
    realSend(text);
  };
  const click = (node) => {
    const p = B.nodePos(node);
    C.handleBoardClick(p.x, p.y);
  };
  click('r3-s8');
  click('r2-s8');
  assert.deepEqual(sent('game_move')[0], { type: 'game_move', from: 'r3-s8', to: 'r2-s8' });
  assert.equal(boardWhenSent, true, 'sent while the piece was still at its source');
  // the opponent replies while the own move still animates: queued behind it
  sock.receive({ type: 'game_move', from: 'r3-s0', to: 'r2-s0' });
  assert.equal(S.getState().pieces['r2-s0'], undefined);
  assert.equal(C._queueLength(), 1);
  // a relayed skip for a side no longer to move is applied late and changes nothing
  sock.receive({ type: 'game_skip_turn', player: 'player2' });
  landings[0]();
  await microtask();
  assert.equal(S.getState().pieces['r2-s0'].player, 'player2');
  landings[1]();
  await microtask();
  await microtask();
  assert.equal(S.getState().turn, 'player1', 'the late skip changed nothing');
  // a relayed move from an empty node changes nothing
  delete globalThis.ZorvanAnim;
  sock.receive({ type: 'game_move', from: 'r1-s3', to: 'r1-s4' });
  await microtask();
  assert.equal(S.getState().turn, 'player1');
});

test('the server clock: a negative figure shows 0, a missing one keeps the previous', () => {
  start({ clock: 300 });
  sock.receive({ type: 'game_start_turn', starter: 'player1' });
  sock.receive({ type: 'clock_update', p1RemainingMs: -5, p2RemainingMs: 200_000, currentTurn: 'player2' });
  assert.equal(Clock.remainingMs('player1'), 0);
  sock.receive({ type: 'clock_update', p2RemainingMs: 150_000, currentTurn: 'player1' });
  assert.equal(Clock.remainingMs('player1'), 0, 'kept');
  assert.equal(Clock.remainingMs('player2'), 150_000);
  assert.equal(Clock.tickerRunning(), true);
});

test('a timeout verdict: the winner sees the result, the flagged player in a series sees no card and the next game follows', () => {
  const cases = [
    // [own role, winner, expected screens]
    ['player1', 'player1', [['win', 'player1', 'timeout']]],
    ['player2', 'player1', []],
  ];
  for (const [role, winner, want] of cases) {
    shown = [];
    start({ role, matchLength: 3 });
    sock.receive({ type: 'game_start_turn', starter: 'player1' });
    sock.receive({ type: 'game_over', winner, reason: 'timeout', matchComplete: false, matchWinsP1: 1, matchWinsP2: 0 });
    assert.deepEqual(shown, want, role);
    assert.equal(S.getState().gameOver, true);
    assert.deepEqual(Series.getSeriesInfo().wins, { player1: 1, player2: 0 });
    sock.receive({ type: 'match_next_game', gameNum: 2, matchLength: 3, matchWinsP1: 1, matchWinsP2: 0, starter: 'player1', p1RemainingMs: 300_000, p2RemainingMs: 300_000 });
    assert.equal(S.getState().gameOver, false, 'applied at once');
    assert.equal(Series.getSeriesInfo().gameNum, 2);
  }
});

test('a next game arriving while the result card is up waits for its dismissal; a later one is applied at once', () => {
  start({ matchLength: 3 });
  sock.receive({ type: 'game_start_turn', starter: 'player1' });
  resultRunning = true;
  sock.receive({ type: 'game_over', winner: 'player1', reason: 'relicor', matchWinsP1: 1, matchWinsP2: 0 });
  sock.receive({ type: 'match_next_game', gameNum: 2, matchWinsP1: 1, starter: 'player1' });
  assert.equal(Series.getSeriesInfo().gameNum, 1, 'buffered');
  resultRunning = false;
  C.advanceAfterSeriesResult();
  assert.equal(Series.getSeriesInfo().gameNum, 2);
  assert.equal(Online.bufferedNextGame(), null);
  sock.receive({ type: 'match_next_game', gameNum: 3, matchWinsP1: 1, matchWinsP2: 1, starter: 'player2' });
  assert.equal(Series.getSeriesInfo().gameNum, 3);
  assert.equal(S.getState().turn, 'player2');
});

test('ratings reach the bars only with the result screen; an unranked verdict leaves them', () => {
  start({ isRanked: true });
  sock.receive({ type: 'game_start_turn', starter: 'player1' });
  sock.receive({ type: 'game_over', winner: 'player1', reason: 'relicor', matchComplete: true, p1Rating: 816, p2Rating: 796, p1EloDelta: 16, p2EloDelta: -16 });
  assert.equal(shown.filter((x) => x[0] === 'rating').length, 0);
  assert.deepEqual(Online.getMatchElo(), { player1: { rating: 816, delta: 16 }, player2: { rating: 796, delta: -16 } });
  Net.flushBarRatings();
  assert.deepEqual(shown.filter((x) => x[0] === 'rating'), [['rating', 'player1', 816], ['rating', 'player2', 796]]);
  assert.equal(Net.getCurrentUser().rating, 816);
  shown = [];
  start({ isRanked: false });
  sock.receive({ type: 'game_over', winner: 'player2', reason: 'relicor', matchComplete: true });
  Net.flushBarRatings();
  assert.deepEqual(shown.filter((x) => x[0] === 'rating'), []);
});

test('the opponent disconnects without a grace figure: 60 seconds, the clock paused, then back', () => {
  start();
  sock.receive({ type: 'game_start_turn', starter: 'player1' });
  sock.receive({ type: 'opponent_disconnected' });
  const pop = Popups.get('reconnect');
  assert.equal(pop.title, 'OPPONENT DISCONNECTED');
  assert.equal(pop.timer, 60);
  assert.ok(S.getMoveHistory().some((e) => e.text === 'Opponent disconnected \u2014 60s to reconnect'));
  assert.equal(Clock.tickerRunning(), false);
  mock.timers.tick(1_000);
  assert.equal(Popups.get('reconnect').timer, 59);
  sock.receive({ type: 'opponent_reconnected' });
  assert.equal(Popups.isOpen('reconnect'), false);
  assert.equal(Clock.tickerRunning(), true);
});

test('resuming after the own reconnection: the history rebuilt, the side to move from the server, no first mover sent', () => {
  sock.receive({
    type: 'game_resume', role: 'player2', opponent: 'bob', gameMode: 'clock', clock: 300, currentTurn: 'player1', starter: 'player2',
    matchLength: 3, gameNum: 2, matchWinsP1: 1, matchWinsP2: 0,
    p1RemainingMs: 250_000, p2RemainingMs: 240_000,
    moveHistory: [
      { type: 'move', from: 'r3-s0', to: 'r2-s0', player: 'player2' },
      { type: 'move', from: 'r3-s8', to: 'r2-s8', player: 'player1' },
      { type: 'move', from: 'r9-s0', to: 'r2-s0', player: 'player2' }, // broken: skipped
      { type: 'skip', player: 'player2' },
      { type: 'move', from: 'r4-s0', to: 'r3-s0', player: 'player1' }, // not player 1's piece: skipped
    ],
  });
  const s = S.getState();
  assert.equal(s.pieces['r2-s0'].player, 'player2');
  assert.equal(s.pieces['r2-s8'].player, 'player1');
  assert.equal(s.turn, 'player1', 'from currentTurn whatever the parity');
  assert.equal(s.gameStartAnimPlaying, false);
  assert.equal(B.getBoardRotation(), Math.PI);
  assert.equal(sent('game_start_turn').length, 0);
  assert.equal(Clock.remainingMs('player2'), 240_000);
  assert.deepEqual([Series.getSeriesInfo().gameNum, Series.getSeriesInfo().wins], [2, { player1: 1, player2: 0 }], 'the match score survives');
  assert.ok(S.getMoveHistory().some((e) => e.text === 'Reconnected \u2014 resuming game'));
});

test('the opponent leaving: a live game is won by disconnection, a finished one keeps the room', () => {
  start();
  sock.receive({ type: 'game_start_turn', starter: 'player1' });
  sock.receive({ type: 'opponent_left' });
  assert.deepEqual(shown, [['win', 'player1', 'disconnect']]);
  assert.equal(Series.isSeriesActive(), false);
  shown = [];
  sock.receive({ type: 'opponent_left' });
  assert.deepEqual(shown, [], 'already over: stays in the room');
  assert.equal(S.getState().isMultiplayer, true);
  Net.backToLobby();
  assert.deepEqual(sent('leave_game').length, 1);
  assert.deepEqual([S.isMultiplayer, S.gameMode, B.getBoardRotation(), Series.isSeriesActive()], [false, 'normal', 0, false]);
});

test('surrender: a game goes on in the series, the match goes to the lobby, a single game shows the result', () => {
  const cases = [
    // [match length, scope, sent scope, screens, back in the lobby]
    [5, 'round', 'round', [['win', 'player2', 'surrender']], false],
    [5, 'match', 'match', [], true],
    [1, 'match', 'match', [['win', 'player2', 'surrender']], false],
  ];
  for (const [length, scope, wire, want, lobby] of cases) {
    shown = [];
    sock.frames.length = 0;
    start({ matchLength: length, gameNum: length > 1 ? 2 : 1 });
    sock.receive({ type: 'game_start_turn', starter: 'player1' });
    assert.equal(Net.surrenderGameConfirmed(scope), true);
    const msg = sent('surrender')[0];
    assert.deepEqual([msg.scope, msg.winner, typeof msg.zaan], [wire, 'player2', 'string'], scope);
    assert.deepEqual(shown, want, length + ' ' + scope);
    assert.equal(S.getState().isMultiplayer, !lobby);
    assert.equal(sent('leave_game').length, lobby ? 1 : 0);
  }
  assert.equal(Net.surrenderGameConfirmed('match'), false, 'nothing to surrender in the lobby');
});

test('a spectator names as winner the side whose bar name is not the surrenderer', () => {
  start();
  sock.receive({ type: 'game_start_turn', starter: 'player1' });
  S.isSpectator = true;
  sock.receive({ type: 'opponent_surrendered', surrenderer: ' ada ', scope: 'round' });
  assert.deepEqual(shown, [['win', 'player2', 'surrender']]);
  sock.receive({ type: 'game_over', winner: 'player2', reason: 'surrender' });
  assert.equal(shown.length, 1, 'no second result sequence');
});

test('draw offers: a second offer within the cooldown is refused with the seconds left; the next game allows it at once', () => {
  start({ matchLength: 3 });
  sock.receive({ type: 'game_start_turn', starter: 'player1' });
  assert.equal(Net.proposeDraw(), true);
  assert.equal(Popups.get('draw-wait').title, 'Opponent is thinking...');
  mock.timers.tick(20_000);
  assert.equal(Popups.isOpen('draw-wait'), false, 'the window ran out; play goes on');
  mock.timers.tick(10_000);
  assert.equal(Net.proposeDraw(), false);
  assert.ok(screens.named('ZorvanLobby.addSystemLine').some((c) => c[1] === 'You can offer another draw in 30s'));
  assert.equal(sent('propose_draw').length, 1);
  sock.receive({ type: 'game_over', winner: 'player1', reason: 'relicor', matchWinsP1: 1 });
  sock.receive({ type: 'match_next_game', gameNum: 2, matchWinsP1: 1, starter: 'player2' });
  assert.equal(Net.drawCooldownRemainingMs(), 0);
  assert.equal(Net.proposeDraw(), true);
  globalThis.__zorvanThemeConfig = { drawCooldownSec: 0 };
  try {
    assert.equal(Net.proposeDraw(), true, 'no cooldown at 0');
  } finally {
    delete globalThis.__zorvanThemeConfig;
  }
  // an offer from the opponent runs out as a rejection
  sock.receive({ type: 'draw_offered' });
  assert.equal(Popups.get('draw-offer').title, 'OPPONENT OFFERS A DRAW');
  mock.timers.tick(20_000);
  assert.equal(sent('decline_draw').length, 1);
});

test('rematches: crossing requests both accept; an offer buffered during the result is shown with the time left, or declined', () => {
  start();
  sock.receive({ type: 'game_start_turn', starter: 'player1' });
  sock.receive({ type: 'game_over', winner: 'player1', reason: 'relicor', matchComplete: true });
  assert.equal(Net.requestRetry(), true);
  sock.receive({ type: 'retry_request' });
  assert.equal(sent('retry_accept').length, 1, 'crossed: accepted at once');
  sock.receive({ type: 'retry_start', lastWinner: 'player1', matchLength: 3, clock: 300 });
  assert.equal(Popups.isOpen('retry-wait'), false);
  assert.deepEqual([S.getState().turn, Series.getSeriesInfo().gameNum, Series.getSeriesInfo().length], ['player1', 1, 3]);
  assert.equal(sent('game_start_turn').length, 0);

  for (const [waited, shownLeft] of [[7_500, 13], [20_000, null]]) {
    sock.frames.length = 0;
    start();
    sock.receive({ type: 'game_start_turn', starter: 'player1' });
    resultRunning = true;
    sock.receive({ type: 'game_over', winner: 'player2', reason: 'relicor', matchComplete: true });
    sock.receive({ type: 'retry_request' });
    assert.equal(Popups.isOpen('retry-offer'), false, 'held back during the result');
    mock.timers.tick(waited);
    resultRunning = false;
    Net.resumePendingRetryRequest();
    if (shownLeft === null) {
      assert.equal(Popups.isOpen('retry-offer'), false);
      assert.equal(sent('retry_decline').length, 1, 'declined without being shown');
    } else {
      assert.equal(Popups.get('retry-offer').timer, shownLeft);
      Popups.click('retry-offer', 'retry-reject');
      assert.equal(sent('retry_decline').length, 1);
      assert.equal(S.getState().isMultiplayer, false, 'a refused rematch sends both back');
    }
  }
});

test('Speed online: only the player on turn sends the skip; the waiting client sits at 0 until the relay', async () => {
  globalThis.__zorvanGeneralConfig = { speedTurnMs: 6000 };
  try {
    const cases = [
      // [own role, side to move, skips sent, turn after the limit]
      ['player1', 'player1', 1, 'player2'],
      ['player2', 'player1', 0, 'player1'],
    ];
    for (const [role, turn, skips, after] of cases) {
      sock.frames.length = 0;
      start({ role, gameMode: 'speed', matchLength: 3 });
      sock.receive({ type: 'game_start_turn', starter: turn });
      for (let i = 0; i < 70; i++) mock.timers.tick(100);
      await microtask();
      assert.equal(sent('game_skip_turn').length, skips, role);
      assert.equal(S.getState().turn, after, role);
      if (role !== turn) {
        assert.equal(Clock.clockFaces()[turn].text, '0', 'sits at 0');
        sock.receive({ type: 'game_skip_turn', player: turn });
        await microtask();
        assert.equal(S.getState().turn, 'player2', 'the relayed skip flips the turn');
      }
    }
  } finally {
    delete globalThis.__zorvanGeneralConfig;
  }
});
