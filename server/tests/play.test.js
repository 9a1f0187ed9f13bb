'use strict';
// Live games over the real socket, on the database of this run: the server
// draws the sides and the first mover, checks every action, keeps the
// clocks, runs best-of-N matches, rematches and disconnections, rates ranked
// games, and picks a running game up again after a restart.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { DB_KIND, startTestServer } = require('./support/servers.js');
const { HttpClient } = require('./support/client.js');
const { signUp, joinLobby } = require('./support/accounts.js');
const { BoardMirror } = require('./support/board-mirror.js');

const QUIET_MS = 300;   // how long "nothing arrives" is watched for
const PAUSE_MS = 8000;  // the pause between the games of a match, with room to spare

const { otherSide, challengeGame, enterGame, playOne, shortGame } = require('./support/live-game.js');

// The stored moves of a finished game, read by one of its players (`token`),
// once there are `count` of them: the server relays a move first and writes
// it a moment later.
async function storedMoves(server, gameId, count, token) {
  const deadline = Date.now() + 3000;
  for (;;) {
    const replay = await new HttpClient(server, { token }).get(`/api/game/${gameId}/replay`);
    const moves = replay.status === 200 ? replay.body.moves : [];
    if (moves.length >= count || Date.now() > deadline) return moves;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function nothing(socket, type) {
  const got = await socket.collect(type, QUIET_MS);
  assert.deepEqual(got, [], `no ${type} expected`);
}

describe(`game rooms (${DB_KIND})`, () => {
  let server;
  before(async () => { server = await startTestServer(); });
  after(async () => { if (server) await server.dispose(); });

  test('a challenge starts a game whose first mover the server draws; refused and forged actions change nothing', async () => {
    const game = await challengeGame(server);
    const mover = game.starter;
    const waiter = otherSide(mover);
    const start = game.starts.player2;
    assert.equal(start.gameMode, 'normal');
    assert.equal(start.matchLength, 1);
    assert.equal(start.gameNum, 1);
    assert.equal(start.isRanked, false);
    assert.equal(start.opponent, game.accounts.player1.account.name);

    const [m, w] = [game.sockets[mover], game.sockets[waiter]];
    const waiterMove = game.board.movesOf(waiter)[0];
    const ownShip = mover === 'player1' ? ['r4-s8', 'r3-s8'] : ['r4-s0', 'r3-s0'];
    const refused = [
      [w, { type: 'game_move', from: waiterMove.from, to: waiterMove.to }, 'out of turn'],
      [m, { type: 'game_move', from: 'r2-s3', to: 'r1-s3' }, 'from an empty node'],
      [m, { type: 'game_move', from: ownShip[0], to: ownShip[1] }, 'onto an own ship'],
      [m, { type: 'game_pass', from: ownShip[0], to: ownShip[1], which: 'p2' }, 'a Relicor not carried'],
    ];
    for (const [socket, message, what] of refused) {
      socket.send(message);
      const error = await socket.next('error');
      assert.ok(error.text, what);
    }
    w.send({ type: 'game_start_turn', starter: waiter });
    w.send({ type: 'game_over', winner: waiter, gameNum: 1, zaan: '' });
    w.send({ type: 'game_skip_turn' });
    await nothing(m, 'game_start_turn');
    await nothing(m, 'game_over');
    await nothing(m, 'game_skip_turn');
    await nothing(m, 'game_move');

    await playOne(game);
    await playOne(game);
    // the user list shows both as playing this game
    const a = game.sockets.player1;
    a.send({ type: 'presence', inLobby: true });
    const users = await a.next('users', { where: (u) => u.users.some((x) => x.inGame) });
    const me = users.users.find((u) => u.name === game.accounts.player1.account.name);
    assert.equal(me.gameId, start.gameId);

    w.send({ type: 'surrender', scope: 'match', winner: waiter });  // names itself: still loses
    const over = await m.next('game_over');
    assert.equal(over.winner, mover);
    assert.equal(over.reason, 'surrender');
    assert.equal(over.matchComplete, true);
    assert.equal((await m.next('opponent_surrendered')).scope, 'match');
  });

  for (const reason of ['relicor', 'fleet']) {
    test(`a ${reason} win is decided by the server from the board`, async () => {
      const game = await challengeGame(server);
      const { plies, winner } = shortGame(game.starter, reason);
      for (const [i, ply] of plies.entries()) {
        game.sockets[ply.side].send({ type: 'game_move', from: ply.from, to: ply.to });
        if (i < plies.length - 1) await game.sockets[otherSide(ply.side)].next('game_move');
      }
      for (const side of ['player1', 'player2']) {
        const over = await game.sockets[side].next('game_over');
        assert.equal(over.winner, winner);
        assert.equal(over.reason, reason);
        assert.equal(over.matchComplete, true);
      }
      const moves = await storedMoves(server, game.starts.player1.gameId, plies.length, game.accounts.player1.token);
      assert.deepEqual(moves.map((m) => [m.from, m.to]), plies.map((p) => [p.from, p.to]));
    });
  }

  test('best of three: a surrendered round, an agreed draw, the deciding game, then a rematch and leaving', async () => {
    const game = await challengeGame(server, { gameMode: 'clock', clock: 300, matchLength: 3 });
    const { player1: p1, player2: p2 } = game.sockets;
    assert.equal(game.starts.player1.p1RemainingMs, 300000);

    p1.send({ type: 'surrender', scope: 'round', winner: 'player2' });
    const first = await p2.next('game_over');
    assert.equal(first.winner, 'player2');
    assert.equal(first.matchComplete, false);
    assert.equal(first.matchWinsP2, 1);
    const next = await p1.next('match_next_game', { timeoutMs: PAUSE_MS });
    assert.equal(next.gameNum, 2);
    assert.equal(next.starter, 'player2');
    assert.equal(next.p1RemainingMs, 300000);
    await p2.next('match_next_game', { timeoutMs: PAUSE_MS });

    p1.send({ type: 'propose_draw' });
    await p2.next('draw_offered');
    p2.send({ type: 'decline_draw' });
    await p1.next('draw_declined');
    p1.send({ type: 'propose_draw' });
    assert.match((await p1.next('error')).text, /^You can offer another draw in \d+s$/);
    p2.send({ type: 'propose_draw' });
    await p1.next('draw_offered');
    p1.send({ type: 'accept_draw' });
    const drawn = await p2.next('game_over', { where: (o) => o.gameNum === 2 });
    assert.equal(drawn.winner, 'draw');
    assert.equal(drawn.matchDraws, 1);
    assert.equal(drawn.matchComplete, false);
    assert.equal((await p2.next('match_next_game', { timeoutMs: PAUSE_MS })).gameNum, 3);

    p2.send({ type: 'surrender', scope: 'round' });
    const last = await p1.next('game_over', { where: (o) => o.gameNum === 3 });
    assert.equal(last.matchComplete, true);
    assert.deepEqual([last.matchWinsP1, last.matchWinsP2, last.matchDraws], [1, 1, 1]);

    p2.send({ type: 'retry' });
    await p1.next('retry_request');
    p1.send({ type: 'retry_accept' });
    const [r1, r2] = await Promise.all([p1.next('retry_start'), p2.next('retry_start')]);
    assert.equal(r1.lastWinner, 'player1');
    assert.equal(r2.matchLength, 3);
    assert.equal(r2.p2RemainingMs, 300000);
    game.board = new BoardMirror('player1');
    await playOne(game);
    const clock = await p1.next('clock_update');
    assert.equal(clock.currentTurn, 'player2');

    p2.send({ type: 'leave_game' });
    await p1.next('opponent_left');
    const left = await p1.next('game_over', { where: (o) => o.reason === 'opponent_disconnected' });
    assert.equal(left.winner, 'player1');
    assert.equal(left.reason, 'opponent_disconnected');
  });

  test('a player who drops and comes back within the grace window gets the game back', async () => {
    const game = await challengeGame(server, { gameMode: 'clock', clock: 300 });
    await playOne(game);
    const back = game.board.turn;  // the side to move drops
    const stays = otherSide(back);
    await game.sockets[back].close();
    const dropped = await game.sockets[stays].next('opponent_disconnected');
    assert.equal(dropped.name, game.accounts[back].account.name);
    assert.equal(dropped.graceMs, 60000);

    const socket = await joinLobby(server, game.accounts[back].token);
    const resume = await socket.next('game_resume');
    assert.equal(resume.role, back);
    assert.equal(resume.gameId, game.starts[back].gameId);
    assert.equal(resume.currentTurn, back);
    assert.equal(resume.starter, game.starter);
    assert.equal(resume.moveHistory.length, 1);
    assert.equal(resume.moveHistory[0].player, game.starter);
    assert.ok(resume[`${back === 'player1' ? 'p1' : 'p2'}RemainingMs`] > 290000);
    await game.sockets[stays].next('opponent_reconnected');
    game.sockets[back] = socket;
    await playOne(game);
  });

  test('ranked games from the queue move both ratings and add a history point', async () => {
    const [a, b] = [await signUp(server, 'ra'), await signUp(server, 'rb')];
    const sa = await joinLobby(server, a.token);
    const sb = await joinLobby(server, b.token);
    for (const s of [sa, sb]) s.send({ type: 'queue_ranked', gameMode: 'clock', clock: 300, matchLength: 1, isRanked: true });
    const [fa, fb] = await Promise.all([sa.next('ranked_match_found'), sb.next('ranked_match_found')]);
    sa.send({ type: 'accept_ranked_match', matchId: fa.matchId });
    sb.send({ type: 'accept_ranked_match', matchId: fb.matchId });
    const game = await enterGame(server, [a, sa], [b, sb]);
    assert.equal(game.starts.player1.isRanked, true);
    game.sockets.player1.send({ type: 'surrender', scope: 'match' });
    const change1 = await game.sockets.player1.next('rating_change');
    const change2 = await game.sockets.player2.next('rating_change');
    assert.deepEqual([change1.oldRating, change1.newRating, change1.delta], [800, 780, -20]);
    assert.deepEqual([change2.oldRating, change2.newRating, change2.delta], [800, 820, 20]);
    const over = await game.sockets.player2.next('game_over');
    assert.deepEqual([over.p1Rating, over.p2Rating, over.p1EloDelta, over.p2EloDelta], [780, 820, -20, 20]);
    const stats = await new HttpClient(server, { token: game.accounts.player2.token }).get('/api/account/stats');
    assert.equal(stats.body.stats.currentElo, 820);
    assert.equal(stats.body.stats.rankedGamesPlayed, 1);
    assert.deepEqual(stats.body.eloHistory.map((p) => p.rating), [800, 820]);
    const leaders = await new HttpClient(server).get('/api/leaderboard?limit=100');
    const row = leaders.body.leaderboard.find((r) => r.name === game.accounts.player2.account.name);
    assert.deepEqual([row.rating, row.peakRating, row.wins, row.losses], [820, 820, 1, 0]);
    const recent = await new HttpClient(server).get('/api/games/recent?limit=100');
    const played = recent.body.games.find((g) => g.id === game.starts.player1.gameId);
    assert.equal(played.endReason, 'surrender');
    assert.equal(played.winnerName, game.accounts.player2.account.name);
  });
});

describe(`game rooms on short clocks (${DB_KIND})`, () => {
  let server;
  before(async () => {
    server = await startTestServer();
    await server.stop();
    // the operator's copy of the preset: one-second Speed turns and grace
    fs.writeFileSync(path.join(server.dataDir, 'presets', 'general-config.json'),
      JSON.stringify({ speedTurnMs: 1000, pvpReconnectGraceSec: 1 }));
    await server.start();
  });
  after(async () => { if (server) await server.dispose(); });

  test('a Speed turn that runs out is skipped by the server', async () => {
    const game = await challengeGame(server, { gameMode: 'speed' });
    const skips = await Promise.all(['player1', 'player2'].map((s) => game.sockets[s].next('game_skip_turn', { timeoutMs: 8000 })));
    for (const skip of skips) assert.equal(skip.player, game.starter);
    game.board.skip();
    await playOne(game);
  });

  test('a player who does not come back in time loses by disconnection', async () => {
    const game = await challengeGame(server);
    await game.sockets.player2.close();
    const over = await game.sockets.player1.next('game_over', { timeoutMs: 8000 });
    assert.equal(over.winner, 'player1');
    assert.equal(over.reason, 'opponent_disconnected');
    assert.equal(over.matchComplete, true);
    const socket = await joinLobby(server, game.accounts.player2.token);
    await nothing(socket, 'game_resume');
  });
});

describe(`a game across a server restart (${DB_KIND})`, () => {
  let server;
  before(async () => { server = await startTestServer(); });
  after(async () => { if (server) await server.dispose(); });

  test('the game, its history and its clocks come back and play goes on', async () => {
    const game = await challengeGame(server, { gameMode: 'clock', clock: 600, matchLength: 3 });
    await playOne(game);
    await playOne(game);
    const toMove = game.board.turn;
    await server.restart();

    const sockets = {};
    for (const side of [toMove, otherSide(toMove)]) {
      sockets[side] = await joinLobby(server, game.accounts[side].token);
      const resume = await sockets[side].next('game_resume');
      assert.equal(resume.role, side);
      assert.equal(resume.gameId, game.starts[side].gameId);
      assert.equal(resume.gameNum, 1);
      assert.equal(resume.matchLength, 3);
      assert.equal(resume.currentTurn, toMove);
      assert.equal(resume.starter, game.starter);
      assert.deepEqual(resume.moveHistory.map((e) => e.type), ['move', 'move']);
      assert.ok(resume.p1RemainingMs > 590000 && resume.p2RemainingMs > 590000, 'the outage is not charged');
    }
    await sockets[toMove].next('opponent_reconnected');
    game.sockets = sockets;
    await playOne(game);
    // the replay opens once the game has ended
    sockets[game.board.turn].send({ type: 'surrender', scope: 'match' });
    await sockets.player1.next('game_over');
    assert.equal((await storedMoves(server, game.starts.player1.gameId, 3, game.accounts.player1.token)).length, 3);
  });
});
