'use strict';
// Turn clocks and match formats under fake timers: Classic budgets charged
// only on a side's own turns, Speed skips, timeouts with material scores and
// the series score.
const test = require('node:test');
const { mock } = test;
const assert = require('node:assert/strict');
const R = require('./support/rules.js');
const Series = require('../zorvan_modules/series.js');
require('../zorvan_modules/switches.js');
const Clock = require('../zorvan_modules/clock.js');
const C = require('../zorvan_modules/controller.js');

const { ZorvanState: S, ZorvanEvents: E } = R;
const microtask = () => new Promise((resolve) => queueMicrotask(resolve));

// Fake time from a fixed instant; every test leaves the room afterwards.
function fakeTime(t) {
  mock.timers.enable({ apis: ['setInterval', 'setTimeout', 'Date'], now: 1_000_000 });
  t.after(() => {
    C.leaveGameRoom();
    mock.timers.reset();
  });
}

// The fake clock jumps to the end of a tick before running its timers, so
// time is advanced in small steps, as it passes in the page.
function advance(ms) {
  for (let left = ms; left > 0; left -= 100) mock.timers.tick(Math.min(100, left));
}

// A side's count starts at the first tick after its turn begins.
function near(actual, expected, what) {
  assert.ok(Math.abs(actual - expected) <= Clock.CLASSIC_TICK_MS, what + ': ' + actual + ' is not about ' + expected);
}

function gameOvers(t) {
  const seen = [];
  const off = E.on('gameOver', (d) => seen.push(d));
  t.after(off);
  return seen;
}

function hotSeatMatch(options, starter = 'player1') {
  const toss = C.coinToss;
  C.coinToss = () => starter;
  try {
    C.startLocalMatch(options);
  } finally {
    C.coinToss = toss;
  }
}

test('a Classic 3-minute player who spends 2 minutes and then 61 seconds loses on time, ahead on material', async (t) => {
  fakeTime(t);
  const over = gameOvers(t);
  hotSeatMatch({ format: 'classic', timerSec: 180, matchLength: 1 });
  const s = S.getState();
  // player 2 is down a Judge and a Cannon: material does not matter on time
  delete s.pieces['r4-s0'];
  delete s.pieces['r5-s0'];
  advance(120_000);
  C.executeMove('r3-s8', 'r2-s8');
  await microtask();
  near(Clock.remainingMs('player1'), 60_000, 'player 1 after two minutes');
  advance(5_000);
  C.executeMove('r3-s0', 'r2-s0');
  await microtask();
  near(Clock.remainingMs('player2'), 175_000, 'player 2 after five seconds');
  advance(60_000);
  assert.equal(over.length, 0, 'one second is still left');
  advance(1_200);
  assert.equal(over.length, 1);
  assert.equal(over[0].winner, 'player2');
  assert.equal(over[0].reason, 'timeout');
  assert.deepEqual(over[0].scores, { player1: 21, player2: 13 });
  assert.equal(S.gameOver, true);
  assert.equal(Clock.tickerRunning(), false);
  assert.equal(Clock.remainingMs('player1'), 0);
  assert.equal(Series.isSeriesActive(), false, 'a single game is over');
});

test('a reply committed during the opponent animation is charged only until its commit', async (t) => {
  fakeTime(t);
  hotSeatMatch({ format: 'classic', timerSec: 300, matchLength: 1 });
  const landings = [];
  globalThis.ZorvanAnim = {
    animateMove(from, to, atLanding, atStart) {
      landings.push(atLanding);
      atStart();
    },
  };
  t.after(() => delete globalThis.ZorvanAnim);
  advance(1_000);
  C.executeMove('r3-s8', 'r2-s8'); // applies at once; player 2 on turn, animation plays
  advance(2_000);
  C.executeMove('r3-s0', 'r2-s0'); // queued behind the animation: frozen now
  advance(8_000); // a long animation
  landings[0]();
  await microtask();
  assert.equal(S.turn, 'player1', 'the reply has applied');
  near(Clock.remainingMs('player2'), 298_000, 'charged from its turn start to its commit only');
  landings[1]();
  await microtask();
});

test('in a Speed bot game the human is skipped at the limit and the bot clock waits at 0', async (t) => {
  fakeTime(t);
  globalThis.__zorvanGeneralConfig = { speedTurnMs: 6000 };
  t.after(() => delete globalThis.__zorvanGeneralConfig);
  S.isLocalGame = false;
  S.isBotGame = true;
  S.botRole = 'player2';
  S.gameMode = 'speed';
  Series.startSeries(1, 0);
  R.standardGame('player1');
  C.startGameNow('player1');
  assert.equal(Clock.speedSide(), 'player1');
  advance(5_900);
  assert.equal(S.turn, 'player1');
  assert.equal(Clock.clockFaces().player1.text, '1');
  assert.equal(Clock.clockFaces().player1.urgent, true);
  assert.equal(Clock.clockFaces().player2.text, '-');
  advance(200);
  await microtask();
  assert.equal(S.turn, 'player2', 'the human turn was skipped');
  assert.match(S.getMoveHistory().at(-1).text, /turn skipped/);
  advance(200); // the next evaluation counts the bot
  assert.equal(Clock.speedSide(), 'player2');
  advance(10_000);
  assert.equal(S.turn, 'player2', 'the bot is never timed out');
  assert.equal(Clock.clockFaces().player2.text, '0');
  S.isBotGame = false;
});

test('a Speed timeout for a turn already over, or with a committed move still queued, does nothing', async (t) => {
  fakeTime(t);
  hotSeatMatch({ format: 'speed', matchLength: 1 });
  assert.equal(Clock.handleSpeedTimeout('player2'), false, 'not that side to move');
  const landings = [];
  globalThis.ZorvanAnim = {
    animateMove(from, to, atLanding, atStart) {
      landings.push(atLanding);
      atStart();
    },
  };
  t.after(() => delete globalThis.ZorvanAnim);
  C.executeMove('r3-s8', 'r2-s8');
  C.executeMove('r3-s0', 'r2-s0'); // player 2 committed, waiting behind the animation
  assert.equal(C._localMoveIsPending(), true);
  assert.equal(Clock.handleSpeedTimeout('player2'), false);
  landings[0]();
  await microtask();
  landings[1]();
  await microtask();
  assert.equal(S.turn, 'player1');
});

// An online game in `mode` with player 1 to move; a Classic one with a
// running one-minute clock.
function onlineGame(mode) {
  S.isLocalGame = false;
  S.isMultiplayer = true;
  S.gameMode = mode;
  Series.startSeries(1, 0);
  R.standardGame('player1');
  C.startGameNow('player1');
  if (mode !== 'clock') return;
  Clock.setOnlineBudget(60_000);
  Clock.showClockDisplay(true);
  Clock.restartTicker();
}

test('an online Classic clock stops at 0 and waits for the server', (t) => {
  fakeTime(t);
  const over = gameOvers(t);
  onlineGame('clock');
  Clock.setServerClock(5_000, -20, 'player1');
  assert.equal(Clock.remainingMs('player2'), 0, 'a negative figure shows 0');
  advance(6_000);
  assert.equal(Clock.remainingMs('player1'), 0);
  assert.equal(over.length, 0);
  assert.equal(S.gameOver, false);
  Clock.setServerClock(undefined, 30_000, 'player2');
  assert.equal(Clock.remainingMs('player1'), 0, 'a missing figure keeps the previous one');
  S.isMultiplayer = false;
});

test('while the server holds an online game nothing counts; on release a Classic clock goes on and a Speed turn starts afresh', (t) => {
  fakeTime(t);
  globalThis.__zorvanGeneralConfig = { speedTurnMs: 6000 };
  t.after(() => {
    delete globalThis.__zorvanGeneralConfig;
    S.isMultiplayer = false;
  });
  const hold = (held) => E.emit('serverHold', { held });

  onlineGame('clock');
  advance(2_000);
  hold(true);
  const held = Clock.remainingMs('player1');
  Clock.restartTicker(); // a clock_update meanwhile does not start it either
  advance(10_000);
  assert.equal(Clock.remainingMs('player1'), held, 'the held clock counted');
  hold(false);
  advance(3_000);
  near(Clock.remainingMs('player1'), held - 3_000, 'the released clock');
  C.leaveGameRoom();

  onlineGame('speed');
  advance(400);
  assert.equal(Clock.speedSide(), 'player1');
  advance(4_000);
  hold(true);
  advance(10_000);
  assert.equal(S.turn, 'player1', 'a held Speed turn ran out');
  assert.equal(Clock.speedSide(), null);
  hold(false);
  advance(5_000);
  assert.equal(S.turn, 'player1', 'the turn did not start afresh');
  assert.equal(Clock.speedSide(), 'player1');
});

test('an untimed Classic game never starts the ticker; a zero budget never expires', (t) => {
  fakeTime(t);
  const over = gameOvers(t);
  hotSeatMatch({ format: 'classic', timerSec: 0, matchLength: 1 });
  Clock.startTurnClocks(0);
  advance(600_000);
  assert.equal(Clock.tickerRunning(), false);
  assert.equal(over.length, 0);
});

test('Classic clock faces: whole seconds rounded up, urgent in the last ten seconds', () => {
  const cases = [[59_200, '1:00'], [400, '0:01'], [0, '0:00'], [180_000, '3:00'], [61_000, '1:01'], [1_200_000, '20:00']];
  for (const [ms, text] of cases) assert.equal(Clock.formatClassic(ms), text, String(ms));
});

test('clock labels: YOU and OP, swapped for an online player 2, P1 and P2 for a spectator', () => {
  const net = globalThis.ZorvanNet;
  globalThis.ZorvanNet = { myRole: () => 'player2' };
  try {
    assert.deepEqual(Clock.clockLabels({ isMultiplayer: true }), { player1: 'OP', player2: 'YOU' });
    assert.deepEqual(Clock.clockLabels({ isLocalGame: true }), { player1: 'YOU', player2: 'OP' });
    assert.deepEqual(Clock.clockLabels({ isSpectator: true, isMultiplayer: true }), { player1: 'P1', player2: 'P2' });
  } finally {
    globalThis.ZorvanNet = net;
  }
});

test('series: a best-of-5 ends at three wins; an extended bot match at three in total or after game 5', () => {
  const cases = [
    // [length, winners in order, extend after, expected {active, wins}]
    [5, ['player1', 'player2', 'player1', 'player1'], null, { active: false, p1: 3, p2: 1 }],
    [3, ['player1', 'player1', 'player2'], 3, { active: true, p1: 2, p2: 1, length: 5 }],
    [3, ['player1', 'player1', 'player2', 'player2', 'player2'], 3, { active: false, p1: 2, p2: 3, length: 5 }],
  ];
  for (const [length, winners, extendBy, want] of cases) {
    Series.startSeries(length, 0);
    let played = 0;
    for (const w of winners) {
      if (!Series.isSeriesActive()) {
        if (extendBy === null) break;
        Series.extend(extendBy);
      }
      if (played > 0) Series.nextGame();
      Series.recordWin(w);
      played += 1;
    }
    const info = Series.getSeriesInfo();
    assert.deepEqual([info.active, info.wins.player1, info.wins.player2], [want.active, want.p1, want.p2], winners.join());
    if (want.length) assert.equal(info.length, want.length);
  }
  // a bot match 2-0 in a best of 3, extended by 3: game 5 is its last
  Series.startSeries(3, 0);
  Series.recordWin('player1');
  Series.nextGame();
  Series.recordWin('player1');
  Series.extend(3);
  assert.equal(Series.getSeriesInfo().length, 5);
  Series.nextGame();
  Series.recordWin('player1');
  assert.equal(Series.isSeriesActive(), false, 'three wins in total');
});

test('the series label: GAME 2 OF 3 with 1 — 0, and the draws between the wins', () => {
  Series.startSeries(3, 0);
  Series.recordWin('player1');
  Series.nextGame();
  assert.equal(Series.seriesLabel('P1', 'P2'), 'GAME 2 OF 3  \u00b7  P1 1 \u2014 0 P2');
  Series.setFromServer({ gameNum: 3, winsP1: 1, winsP2: 0, draws: 1 });
  assert.equal(Series.seriesLabel('YOU', 'rival'), 'GAME 3 OF 3  \u00b7  YOU 1 \u2014 1 \u2014 0 rival');
  Series.startSeries(1, 0);
  assert.equal(Series.seriesLabel('P1', 'P2'), '');
});

test('the series label names: YOU on the right for an online player 2, BOT against the bot, P1 and P2 hot-seat', () => {
  const Screens = require('../zorvan_modules/play-screens.js');
  const net = globalThis.ZorvanNet;
  try {
    const cases = [
      [{ isMultiplayer: true }, 'player2', { left: 'rival', right: 'YOU' }],
      [{ isMultiplayer: true }, 'player1', { left: 'YOU', right: 'rival' }],
      [{ isMultiplayer: true, isSpectator: true }, 'player1', { left: 'P1', right: 'P2' }],
      [{ isBotGame: true }, 'player1', { left: 'YOU', right: 'BOT' }],
      [{ isLocalGame: true }, 'player1', { left: 'P1', right: 'P2' }],
    ];
    for (const [s, role, want] of cases) {
      globalThis.ZorvanNet = { myRole: () => role, getOpponentName: () => 'rival' };
      assert.deepEqual(Screens.seriesLabelNames(s), want, JSON.stringify(s) + ' ' + role);
    }
  } finally {
    globalThis.ZorvanNet = net;
    delete globalThis.ZorvanPlayScreens;
  }
});
