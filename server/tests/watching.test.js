'use strict';
// Watching live games over the real socket, on the database of this run: a
// spectator who comes in mid-game gets the exact position and the clocks,
// then every relayed action; players hear the spectator count; players
// leaving and the end of the match reach the spectators; replays of finished
// games are the moves that were played.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { DB_KIND, startTestServer } = require('./support/servers.js');
const { HttpClient } = require('./support/client.js');
const { signUp, joinLobby, grantStaff } = require('./support/accounts.js');
const { BoardMirror } = require('./support/board-mirror.js');
const { otherSide, challengeGame, enterGame, playOne, shortGame } = require('./support/live-game.js');

const QUIET_MS = 300;

// The board a spectator builds from watch_start: the history applied from
// the first mover, each entry's side first.
function mirrorOf(start) {
  const board = new BoardMirror(start.starter);
  for (const entry of start.moveHistory) {
    assert.equal(entry.type, 'move', 'these games have moves only');
    board.state.turn = entry.player;
    board.apply(entry.from, entry.to);
  }
  return board;
}

describe(`spectating (${DB_KIND})`, () => {
  let server;
  const sockets = [];
  before(async () => { server = await startTestServer(); });
  after(async () => {
    for (const socket of sockets) socket.terminate();
    await server?.dispose();
  });

  async function spectator(prefix = 'w') {
    const player = await signUp(server, prefix);
    player.socket = await joinLobby(server, player.token);
    sockets.push(player.socket);
    return player;
  }

  async function game(options) {
    const g = await challengeGame(server, options);
    sockets.push(g.sockets.player1, g.sockets.player2);
    return g;
  }

  // Two players matched from the ranked queue.
  async function rankedGame() {
    const [a, b] = [await spectator('qa'), await spectator('qb')];
    for (const p of [a, b]) p.socket.send({ type: 'queue_ranked', gameMode: 'clock', clock: 300, matchLength: 1, isRanked: true });
    const [fa, fb] = await Promise.all([a.socket.next('ranked_match_found'), b.socket.next('ranked_match_found')]);
    a.socket.send({ type: 'accept_ranked_match', matchId: fa.matchId });
    b.socket.send({ type: 'accept_ranked_match', matchId: fb.matchId });
    const g = await enterGame(server, [a, a.socket], [b, b.socket]);
    assert.equal(g.starts.player1.isRanked, true);
    return g;
  }

  // Resolves once the end of the game is stored: a player's replay has a winner.
  async function ended(g) {
    const player = new HttpClient(server, { token: g.accounts.player1.token });
    for (let tries = 0; tries < 60; tries += 1) {
      const replay = await player.get(`/api/game/${g.starts.player1.gameId}/replay`);
      if (replay.body?.game?.winner) return;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.fail(`the end of game ${g.starts.player1.gameId} was never stored`);
  }

  test('a spectator who comes in mid-game gets the exact position and clocks, then every action', async () => {
    const g = await game({ gameMode: 'clock', clock: 300 });
    for (let i = 0; i < 3; i += 1) await playOne(g);
    const eve = await spectator();
    const gameId = g.starts.player1.gameId;
    eve.socket.send({ type: 'watch_game', gameId });
    const start = await eve.socket.next('watch_start');
    assert.equal(start.gameId, gameId);
    assert.deepEqual(start.names, [g.accounts.player1.account.name, g.accounts.player2.account.name]);
    assert.deepEqual([start.player1Id, start.player2Id], [g.accounts.player1.user.id, g.accounts.player2.user.id]);
    assert.deepEqual([start.started, start.starter, start.gameMode, start.isBotGame, start.clock], [true, g.starter, 'clock', false, 300]);
    assert.deepEqual([start.matchLength, start.gameNum, start.matchWinsP1, start.matchWinsP2, start.matchDraws], [1, 1, 0, 0, 0]);
    assert.equal(start.moveHistory.length, 3);
    assert.equal(start.currentTurn, g.board.turn);
    assert.deepEqual(mirrorOf(start).state.pieces, g.board.state.pieces, 'the position the players have');
    assert.ok(start.turnStartedAt > 0 && start.serverNow >= start.turnStartedAt - 5000, JSON.stringify(start));
    assert.ok(start.p1RemainingMs <= 300000 && start.p2RemainingMs <= 300000);
    assert.deepEqual([start.spectators, start.spectatorNames], [1, [eve.account.name]]);

    for (const side of ['player1', 'player2']) {
      const count = await g.sockets[side].next('spectator_count');
      assert.deepEqual([count.count, count.names, count.joined], [1, [eve.account.name], eve.account.name]);
    }
    const mover = g.board.turn;
    const move = await playOne(g);
    const relayed = await eve.socket.next('game_move');
    assert.deepEqual([relayed.from, relayed.to, relayed.player], [move.from, move.to, mover]);
    assert.equal((await eve.socket.next('clock_update')).currentTurn, otherSide(mover));

    g.sockets.player1.send({ type: 'game_chat', text: 'welcome, watcher' });
    for (const socket of [eve.socket, g.sockets.player1, g.sockets.player2]) {
      const line = await socket.next('game_chat');
      assert.deepEqual([line.from, line.text], [g.accounts.player1.account.name, 'welcome, watcher']);
    }
    eve.socket.send({ type: 'game_chat', text: 'thanks' });
    assert.equal((await g.sockets.player2.next('game_chat')).from, eve.account.name);

    g.sockets.player1.send({ type: 'presence', inLobby: true });
    const users = await g.sockets.player1.next('users', { where: (m) => m.users.some((u) => u.name === eve.account.name && u.watching) });
    const entry = users.users.find((u) => u.name === eve.account.name);
    assert.deepEqual([entry.watching, entry.gameId, entry.inGame], [true, gameId, false]);

    eve.socket.send({ type: 'leave_watch' });
    const gone = await g.sockets.player2.next('spectator_count', { where: (m) => m.left });
    assert.deepEqual([gone.count, gone.left], [0, eve.account.name]);
    await playOne(g);
    assert.deepEqual(await eve.socket.collect('game_move', QUIET_MS), [], 'nothing after leaving');
  });

  test('spectators hear a player leave and the end of the game; the room goes when both have left', async () => {
    const g = await game();
    await playOne(g);
    const eve = await spectator();
    eve.socket.send({ type: 'watch_game', gameId: g.starts.player1.gameId });
    await eve.socket.next('watch_start');
    g.sockets.player1.send({ type: 'leave_game' });
    const over = await eve.socket.next('game_over');
    assert.deepEqual([over.winner, over.reason], ['player2', 'opponent_disconnected']);
    await eve.socket.next('watched_game_ended');
    const left = await eve.socket.next('player_left');
    assert.deepEqual([left.role, left.name], ['player1', g.accounts.player1.account.name]);
    g.sockets.player2.send({ type: 'leave_game' });
    await eve.socket.next('player_left', { where: (m) => m.role === 'player2' });
    assert.deepEqual(await eve.socket.collect('watched_game_ended', QUIET_MS), [], 'told once');
    eve.socket.send({ type: 'watch_game', gameId: g.starts.player1.gameId });
    assert.equal((await eve.socket.next('error')).text, 'That game is not running.');
  });

  test('a spectator whose socket closes is no longer counted', async () => {
    const g = await game();
    const eve = await spectator();
    eve.socket.send({ type: 'watch_game', gameId: g.starts.player1.gameId });
    await eve.socket.next('watch_start');
    await g.sockets.player1.next('spectator_count');
    eve.socket.terminate();
    const count = await g.sockets.player1.next('spectator_count');
    assert.deepEqual([count.count, count.left], [0, eve.account.name]);
  });

  test('watching is refused for unknown games, malformed ids and players', async () => {
    const g = await game();
    const eve = await spectator();
    for (const gameId of [987654321, -1, '1', null, { id: 1 }, 1e300]) {
      eve.socket.send({ type: 'watch_game', gameId });
      assert.equal((await eve.socket.next('error')).text, 'That game is not running.', JSON.stringify(gameId));
    }
    eve.socket.send({ type: 'watch_game' });
    assert.equal((await eve.socket.next('error')).text, 'That game is not running.');
    g.sockets.player2.send({ type: 'watch_game', gameId: g.starts.player1.gameId });
    assert.equal((await g.sockets.player2.next('error')).text, 'You cannot watch while you play.');
    eve.socket.send({ type: 'leave_watch' });
    await g.sockets.player1.collect('spectator_count', QUIET_MS).then((got) => assert.deepEqual(got, []));
  });

  test('the replay of a finished game is the moves that were played, each with its side and time', async () => {
    const g = await game();
    const { plies, winner } = shortGame(g.starter, 'relicor');
    for (const ply of plies) {
      g.sockets[ply.side].send({ type: 'game_move', from: ply.from, to: ply.to });
      await g.sockets[otherSide(ply.side)].next('game_move');
    }
    await g.sockets.player1.next('game_over');
    const gameId = g.starts.player1.gameId;
    let replay;
    for (let tries = 0; tries < 40; tries += 1) {
      replay = await new HttpClient(server, { token: g.accounts.player1.token }).get(`/api/game/${gameId}/replay`);
      if (replay.body?.game?.winner) break;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.equal(replay.status, 200);
    const { game: meta, moves } = replay.body;
    assert.deepEqual([meta.id, meta.starter, meta.gameMode, meta.winner, meta.endReason],
      [gameId, g.starter, 'normal', winner, 'relicor']);
    assert.deepEqual([meta.player1Name, meta.player2Name], [g.accounts.player1.account.name, g.accounts.player2.account.name]);
    assert.ok(meta.playedAt);
    assert.deepEqual(moves.map(({ type, from, to, player }) => ({ type, from, to, player })),
      plies.map((p) => ({ type: 'move', from: p.from, to: p.to, player: p.side })));
    assert.ok(moves.every((m) => Number.isInteger(m.elapsedMs) && m.elapsedMs >= 0), JSON.stringify(moves[0]));
    const recent = await new HttpClient(server).get('/api/games/recent?limit=100');
    assert.ok(!recent.body.games.some((listed) => listed.id === gameId), 'an unranked game is not listed among the ranked');
    for (const id of ['0', 'x', '99999999', '1.5']) {
      assert.equal((await new HttpClient(server).get(`/api/game/${id}/replay`)).status, 404, id);
    }
  });

  test('a replay waits for the end of its game; an unranked one is its players\u2019 and the staff\u2019s, a ranked one everyone\u2019s', async () => {
    const stranger = await spectator('rs');
    const staff = await spectator('ra');
    grantStaff(server, staff.account.name, 'admin');
    const unranked = await game();
    const ranked = await rankedGame();
    for (const g of [unranked, ranked]) await playOne(g);
    const missing = await new HttpClient(server).get('/api/game/99999999/replay');
    assert.deepEqual([missing.status, missing.body], [404, { error: 'No such game.' }]);

    const readers = (g) => [['nobody signed in', null], ['another player', stranger.token], ['staff', staff.token],
      ['player1', g.accounts.player1.token], ['player2', g.accounts.player2.token]];
    async function expectReaders(what, g, allowed) {
      for (const [who, token] of readers(g)) {
        const reply = await new HttpClient(server, { token }).get(`/api/game/${g.starts.player1.gameId}/replay`);
        if (allowed.includes(who)) {
          assert.equal(reply.status, 200, `${what}, read by ${who}: ${reply.text}`);
          assert.equal(reply.body.moves.length, 1, `${what}, read by ${who}`);
        } else {
          assert.deepEqual([reply.status, reply.text], [missing.status, missing.text], `${what}, read by ${who}`);
        }
      }
    }
    await expectReaders('an unranked game in play', unranked, []);
    await expectReaders('a ranked game in play', ranked, []);

    for (const g of [unranked, ranked]) {
      g.sockets[g.board.turn].send({ type: 'surrender', scope: 'match' });
      await g.sockets.player1.next('game_over');
      await ended(g);
    }
    await expectReaders('a finished unranked game', unranked, ['staff', 'player1', 'player2']);
    await expectReaders('a finished ranked game', ranked, readers(ranked).map(([who]) => who));
  });
});
