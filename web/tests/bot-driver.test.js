'use strict';
const { test, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const G = require('./support/bot-game.js');

const { S, C, Bot, R, workers, requests, never, answerAfter, tick } = G;
const QUIET = { type: 'move', from: 'r3-s0', to: 'r2-s0', capture: false };

afterEach(G.endBotMatch);

test('the pause and the engine budget come from the turn deadline', () => {
  const rows = [
    // level, think time, random draw, pause, engine budget
    { level: 3, think: 4000, draw: 0, pause: 300, budget: 3450 },
    { level: 3, think: 4000, draw: 0.5, pause: 500, budget: 3250 },
    { level: 3, think: 4000, draw: 0.75, pause: 600, budget: 3150 },
    { level: 2, think: 1500, draw: 0, pause: 275, budget: 975 }, // a quarter of the room is less
    { level: 1, think: 500, draw: 0.9, pause: 25, budget: 225 },
    { level: 1, think: 100, draw: 0.3, pause: 0, budget: 150 }, // never below 150 ms
  ];
  for (const row of rows) {
    const thinkMs = { [{ 1: 'easy', 2: 'normal', 3: 'hard' }[row.level]]: row.think };
    G.startBotMatch({ level: row.level, thinkMs, random: () => row.draw });
    const armedAt = G.humanMovesThenAdaArms();
    assert.equal(S.getState().botThinking, true, 'thinking from the moment the turn is armed');
    assert.equal(Bot._turnDeadline(), armedAt + row.think);
    if (row.pause > 0) {
      tick(row.pause - 1);
      assert.equal(requests.length, 0, `no request before the pause of ${row.pause} ms ends`);
    }
    tick(row.pause > 0 ? 1 : 0);
    assert.equal(requests.length, 1);
    assert.equal(requests[0].at - armedAt, row.pause, 'pause at think time ' + row.think);
    assert.equal(requests[0].message.timeLimitMs, row.budget, 'budget at think time ' + row.think);
    G.endBotMatch();
  }
});

test('the request carries a copy of the game, the roles, the level and the human move', () => {
  G.startBotMatch({ level: 2 });
  G.humanMovesThenAdaArms('r3-s8', 'r2-s8');
  tick(300);
  const m = requests[0].message;
  assert.equal(m.type, 'computeMove');
  assert.equal(m.botRole, 'player2');
  assert.equal(m.difficulty, 2);
  assert.equal(m.requestId > 0, true);
  assert.deepEqual(m.humanMove, { type: 'move', from: 'r3-s8', to: 'r2-s8', capture: false });
  assert.deepEqual(m.gameState.pieces, S.getState().pieces);
  assert.notEqual(m.gameState.pieces, S.getState().pieces, 'a copy, not the live record');
  assert.equal(m.gameState.turn, 'player2');
});

test('each request names the positions ADA moved from earlier in the game, a new game none', () => {
  G.startBotMatch({ level: 3, reply: answerAfter(40, () => QUIET) });
  G.humanMovesThenAdaArms('r3-s8', 'r2-s8');
  tick(2000);
  assert.equal(S.getState().turn, 'player1', 'ADA has moved');
  assert.deepEqual(requests[0].message.recentPositions, []);
  G.humanMovesThenAdaArms('r2-s8', 'r1-s8');
  tick(2000);
  const second = requests[requests.length - 1].message;
  assert.equal(second.recentPositions.length, 1);
  assert.deepEqual(second.recentPositions[0].pieces, requests[0].message.gameState.pieces);
  G.endBotMatch();

  G.startBotMatch({ level: 3, reply: answerAfter(40, () => QUIET) });
  G.humanMovesThenAdaArms('r3-s8', 'r2-s8');
  tick(2000);
  assert.deepEqual(requests[requests.length - 1].message.recentPositions, [], 'a new game starts afresh');
});

test('a legal answer is committed through the queue and the hard cap is disarmed', () => {
  G.startBotMatch({ level: 3, reply: answerAfter(40, () => QUIET) });
  const armedAt = G.humanMovesThenAdaArms();
  tick(300 + 39);
  assert.equal(S.getState().turn, 'player2');
  tick(1);
  assert.equal(Date.now() - armedAt, 340);
  assert.equal(S.getState().pieces['r2-s0'].type, 'bear');
  assert.equal(S.getState().turn, 'player1');
  assert.equal(S.getState().botThinking, false);
  assert.equal(Bot._turnDeadline(), 0);
  const log = S.getState().moveLog.length;
  tick(10000);
  assert.equal(S.getState().moveLog.length, log, 'the hard cap never moves a second time');
  assert.deepEqual(Bot.stats().engineMoves, 1);
});

test('a worker that never answers: the fallback move lands at the think time, a late answer changes nothing', () => {
  G.startBotMatch({ level: 3, reply: never });
  const armedAt = G.humanMovesThenAdaArms();
  tick(3999);
  assert.equal(S.getState().turn, 'player2');
  tick(1);
  assert.equal(Date.now() - armedAt, 4000);
  assert.equal(S.getState().turn, 'player1', 'ADA moved at the hard cap');
  assert.equal(Bot.stats().fallbackMoves, 1);
  assert.equal(workers[0].terminated, true);
  assert.equal(workers.length === 2 && !workers[1].terminated, true, 'a fresh worker starts for the next turn at once');
  assert.equal(S.getState().botThinking, false);
  const after = G.snapshot();
  const late = requests[0];
  late.worker.onmessage({ data: { type: 'moveResult', move: QUIET, requestId: late.message.requestId } });
  assert.equal(G.snapshot(), after);
});

test('with a 100 ms think time the engine still gets 150 ms, so the fallback plays', () => {
  G.startBotMatch({ level: 1, thinkMs: { easy: 100 }, reply: answerAfter(150, () => QUIET) });
  const armedAt = G.humanMovesThenAdaArms();
  tick(100);
  assert.equal(Date.now() - armedAt, 100);
  assert.equal(S.getState().turn, 'player1');
  assert.equal(Bot.stats().fallbackMoves, 1);
  tick(200);
  assert.equal(S.getState().moveLog.length, 2, 'the engine answer after the cap is dropped');
});

test('failed replies are retried in the same window; after more than 3 the worker is rebuilt', () => {
  const cases = [
    { name: 'no move', answer: () => null, rebuilds: true },
    { name: 'an illegal move', answer: () => ({ type: 'move', from: 'r3-s0', to: 'r1-s5' }), rebuilds: true },
    { name: 'a move from an empty node', answer: () => ({ type: 'move', from: 'r2-s5', to: 'r2-s6' }), rebuilds: false },
  ];
  for (const c of cases) {
    G.startBotMatch({ level: 3, reply: answerAfter(10, c.answer) });
    const armedAt = G.humanMovesThenAdaArms();
    const before = JSON.stringify(S.getState().pieces);
    tick(3999);
    assert.equal(G.snapshot(), before, c.name + ': never played');
    assert.equal(requests.length > 4, true, c.name + ': retried');
    assert.deepEqual(new Set(requests.map((r) => r.deadline)), new Set([armedAt + 4000]), c.name + ': one deadline for every retry');
    for (let i = 1; i < requests.length; i++) {
      const gap = requests[i].at - requests[i - 1].at;
      const left = armedAt + 4000 - (requests[i - 1].at + 10);
      assert.equal(gap <= 10 + Math.min(1000, left / 4) + 300, true, c.name + ': a retry waits at most a quarter of what is left');
    }
    const perWorker = workers.map((w) => requests.filter((r) => r.worker === w).length);
    if (c.rebuilds) {
      assert.equal(workers.length > 1, true, c.name + ': a fresh worker');
      assert.deepEqual(perWorker.slice(0, -1).filter((n) => n !== 4), [], c.name + ': four replies per worker');
      assert.equal(workers.slice(0, -1).every((w) => w.terminated), true);
    } else {
      assert.equal(workers.length, 1, c.name + ': the same worker');
    }
    tick(1);
    assert.equal(S.getState().turn, 'player1', c.name + ': the hard cap ended the turn');
    assert.equal(Bot.stats().fallbackMoves, 1);
    G.endBotMatch();
  }
});

test('a worker error answers the pending request with no move and the worker is dropped', () => {
  G.startBotMatch({ level: 3, reply: never });
  G.humanMovesThenAdaArms();
  tick(300);
  assert.equal(Bot._pendingCount(), 1);
  let prevented = false;
  workers[0].onerror({ message: 'boom', preventDefault: () => (prevented = true) });
  assert.equal(prevented, true);
  assert.equal(Bot._pendingCount(), 0);
  assert.equal(Bot._failedReplies(), 1);
  assert.equal(workers[0].terminated, true);
  G.setRespond(answerAfter(5, () => QUIET));
  tick(1000);
  assert.equal(workers.length, 2, 'the retry builds a new worker');
  assert.equal(S.getState().pieces['r2-s0'].type, 'bear');
});

test('the stuck-worker timer frees ADA when the hard cap found it was not ADA\'s turn', () => {
  G.startBotMatch({ level: 3, reply: never });
  const armedAt = G.humanMovesThenAdaArms();
  tick(400);
  S.skipTurnDueToTimeout('player2'); // the turn passes while ADA thinks
  tick(3600);
  assert.equal(Bot._turnDeadline(), 0, 'the hard cap disarmed the turn');
  assert.equal(S.getState().botThinking, true, 'the request is still out');
  assert.equal(C.executeMove('r2-s8', 'r1-s8'), true);
  tick(20000 - (Date.now() - armedAt) - 1);
  assert.equal(requests.length, 1, 'nothing new while the first request is out');
  tick(1);
  assert.equal(workers[0].terminated, true, 'the stuck-worker timer fired at 5 x 4000 ms');
  assert.equal(S.getState().botThinking, false);
  G.setRespond(answerAfter(5, () => QUIET));
  tick(500 + 300 + 5);
  assert.equal(workers.length, 2);
  assert.equal(S.getState().pieces['r2-s0'].type, 'bear', 'the next turn is played by a fresh worker');
});

test('an answer for a turn that was skipped and came round again is not played', () => {
  G.startBotMatch({ level: 3, reply: answerAfter(1000, () => QUIET) });
  G.humanMovesThenAdaArms();
  tick(350);
  S.skipTurnDueToTimeout('player2');
  C.executeMove('r2-s8', 'r1-s8');
  tick(1000);
  assert.equal(S.getState().pieces['r3-s0'].type, 'bear', 'the old answer was dropped');
  tick(300);
  assert.equal(requests.length, 2, 'the new turn asked again');
  tick(2000);
  assert.equal(S.getState().pieces['r2-s0'].type, 'bear');
  assert.equal(S.getState().turn, 'player1');
});

test('a stuck start-animation flag holds ADA for 12 s at most, then the turn runs', () => {
  G.startBotMatch({ level: 1, starter: 'player2', reply: never });
  S.getState().gameStartAnimPlaying = true; // as if the flourish never ended
  tick(250 + 12000 - 1); // the turn was called 250 ms after the start
  assert.equal(S.getState().botThinking, false);
  assert.equal(S.getState().gameStartAnimPlaying, true);
  tick(1);
  assert.equal(S.getState().gameStartAnimPlaying, false, 'the driver cleared the stuck flag');
  assert.equal(S.getState().botThinking, true);
  tick(499);
  assert.equal(S.getState().turn, 'player2');
  tick(1);
  assert.equal(S.getState().turn, 'player1', 'ADA moved at its think time after the wait');
});

test('ADA starts 250 ms after the start when it moves first', () => {
  G.startBotMatch({ level: 1, starter: 'player2', reply: answerAfter(5, () => QUIET) });
  tick(249);
  assert.equal(S.getState().botThinking, false);
  tick(1);
  assert.equal(S.getState().botThinking, true);
});

test('ADA\'s turn starts 100 ms after the human\'s move and after the human\'s Relicor pass', () => {
  const actions = [
    () => C.executeMove('r3-s8', 'r2-s8'),
    () => C.executePass('r4-s8', 'r5-s8', 'p1'),
  ];
  for (const act of actions) {
    G.startBotMatch({ level: 1, reply: never });
    assert.equal(act(), true);
    assert.equal(S.getState().turn, 'player2');
    tick(99);
    assert.equal(S.getState().botThinking, false);
    tick(1);
    assert.equal(S.getState().botThinking, true);
    G.endBotMatch();
  }
});

test('the heartbeat starts a turn nobody started', () => {
  const t0 = G.startBotMatch({ level: 1, reply: answerAfter(5, () => QUIET) });
  S.skipTurnDueToTimeout('player1'); // ADA's turn, with no call to botPlay
  tick(2999);
  assert.equal(requests.length, 0);
  tick(1 + 25);
  assert.equal(requests.length, 1);
  assert.equal(requests[0].at - t0, 3000 + 25);
});

test('ADA with pieces but no move and no pass says so once and waits', () => {
  G.startBotMatch({ level: 1, reply: never });
  const layout = {};
  for (const node of R.ZorvanBoard.allNodes()) layout[node] = 'B2m';
  layout['r3-s0'] = 'B2mo';
  const s = R.setPosition(layout, 'player2', { player2: true });
  s.isBotGame = true;
  Bot.botPlay();
  tick(30000);
  assert.equal(requests.length, 0, 'the engine is never asked');
  assert.equal(Bot._turnDeadline(), 0);
  assert.equal(S.getState().botThinking, false);
  const notes = S.getMoveHistory().filter((e) => e.kind === 'event' && /no move and no pass/.test(e.text));
  assert.equal(notes.length, 1);
  assert.equal(S.getState().gameOver, false, 'the game waits for the clock or a surrender');
});

test('a game decided while ADA thinks drops the turn; the late answer changes nothing', () => {
  G.startBotMatch({ level: 3, reply: answerAfter(1000, () => QUIET) });
  G.humanMovesThenAdaArms();
  tick(400);
  S.gameOver = true;
  R.ZorvanEvents.emit('gameOver', { winner: 'player2', reason: 'surrender' });
  assert.equal(S.getState().botThinking, false);
  assert.equal(Bot._turnDeadline(), 0);
  tick(5000);
  assert.equal(S.getState().pieces['r3-s0'].type, 'bear');
  assert.equal(Bot.stats().fallbackMoves, 0);
});

test('game options: given values, the popup\'s last values otherwise', () => {
  G.startBotMatch({ level: 1 });
  Bot.startBotGame({ difficulty: 2, gameMode: 'classic', timerSec: 300, matchLength: 3 });
  assert.deepEqual([S.gameMode, Bot.difficulty()], ['turnClock', 2]);
  assert.deepEqual(R.ZorvanState.isBotGame, true);
  const series = globalThis.ZorvanSeries.getSeriesInfo();
  assert.deepEqual([series.length, series.gameNum, series.clockBudgetMs], [3, 1, 300000]);
  Bot.startBotGame({ difficulty: 9, timerSec: 42, matchLength: 4 });
  assert.deepEqual(Bot.botOptions(), { difficulty: 2, format: 'classic', timerSec: 300, matchLength: 3 });
  Bot.startBotGame({ gameMode: 'speed', timerSec: 600 });
  assert.deepEqual([S.gameMode, globalThis.ZorvanSeries.getSeriesInfo().clockBudgetMs], ['speed', 0]);
  Bot.startBotGame({ gameMode: 'classic', timerSec: 0, matchLength: 1 });
  assert.equal(S.gameMode, 'normal');
  assert.equal(S.isRanked, false);
  assert.equal(S.botRole, 'player2');
});

test('a finished match continues with the chosen length added to the games played', () => {
  G.startBotMatch({ level: 1, reply: never });
  Bot.startBotGame({ matchLength: 3 });
  const Series = globalThis.ZorvanSeries;
  for (let game = 1; game <= 2; game++) {
    S.gameOver = true;
    R.ZorvanEvents.emit('gameOver', { winner: 'player1', reason: 'relicor' });
    if (game === 1) C.advanceAfterSeriesResult();
  }
  assert.equal(Series.isSeriesActive(), false, '2-0 ends a best of 3');
  assert.equal(Bot.continueBotMatch(), true);
  const info = Series.getSeriesInfo();
  assert.deepEqual([info.gameNum, info.length, info.wins.player1, info.active], [3, 5, 2, true]);
  assert.equal(S.getState().turn, 'player1', 'the last winner moves first');
  assert.equal(S.getState().gameOver, false);
});

test('relays go to the game server only while connected', () => {
  for (const online of [true, false]) {
    const sent = [];
    globalThis.ZorvanNet = { send: (m) => sent.push(m), isConnected: () => online };
    G.startBotMatch({ level: 1, starter: 'player2', reply: answerAfter(5, () => QUIET) });
    tick(250 + 25 + 5);
    Bot.sendBotMove('r3-s8', 'r2-s8', 'player1');
    Bot.sendBotPass('r4-s8', 'r5-s8', 'p1', 'player1');
    const want = online ? [
      { type: 'start_bot_game', gameMode: 'normal' },
      { type: 'bot_game_start_turn', starter: 'player2' },
      { type: 'bot_game_move', from: 'r3-s0', to: 'r2-s0', player: 'player2' },
      { type: 'bot_game_move', from: 'r3-s8', to: 'r2-s8', player: 'player1' },
      { type: 'bot_game_pass', from: 'r4-s8', to: 'r5-s8', which: 'p1', player: 'player1' },
    ] : [];
    assert.deepEqual(sent, want);
    Bot.onBotGameRegistered({ type: 'bot_game_registered', gameId: 42 });
    assert.equal(Bot.botGameId(), 42);
    G.endBotMatch();
  }
});

test('the tutorial sets the level directly and botPlay creates the worker on its first request', () => {
  G.startBotMatch({ level: 3, reply: answerAfter(5, () => QUIET) });
  Bot.leaveBotGame();
  assert.equal(Bot._hasWorker(), false);
  assert.equal(Bot.setBotDiff(1), true);
  assert.equal(Bot.setBotDiff(4), false);
  assert.equal(Bot.difficulty(), 1);
  S.isBotGame = true;
  S.getState().turn = 'player2';
  Bot.botPlay();
  tick(25);
  assert.equal(requests.at(-1).message.difficulty, 1);
  assert.equal(Bot._hasWorker(), true);
});

test('"[Bot]" diagnostics reach the console only in debug mode', () => {
  const lines = [];
  const saved = { log: console.log, warn: console.warn };
  console.log = (text) => lines.push(String(text));
  console.warn = (text) => lines.push(String(text));
  try {
    for (const debugMode of [false, true]) {
      lines.length = 0;
      globalThis.__zorvanGeneralConfig = { debugMode };
      G.startBotMatch({ level: 1, reply: never });
      G.humanMovesThenAdaArms();
      tick(500);
      const tagged = lines.filter((l) => l.startsWith('[Bot] '));
      if (debugMode) assert.ok(tagged.some((l) => /fallback move/.test(l)), 'the hard cap is reported');
      else assert.deepEqual(tagged, []);
      G.endBotMatch();
    }
  } finally {
    Object.assign(console, saved);
    delete globalThis.__zorvanGeneralConfig;
  }
});

test('leaving the game room ends the bot game: no worker, no heartbeat, no turn', () => {
  G.startBotMatch({ level: 1, reply: never });
  G.humanMovesThenAdaArms();
  tick(25);
  C.leaveGameRoom();
  assert.equal(workers[0].terminated, true);
  assert.equal(Bot._hasWorker(), false);
  assert.equal(Bot._turnDeadline(), 0);
  assert.equal(S.isBotGame, false);
  S.isBotGame = true; // even a bot flag set again gets no heartbeat
  S.getState().turn = 'player2';
  tick(6000);
  assert.equal(requests.length, 1);
  S.isBotGame = false;
});
