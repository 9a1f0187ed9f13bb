'use strict';
// Bot games relayed over the real socket, on the database of this run: the
// server registers the game, shows it in the user list, keeps its own board
// of it, passes on only legal actions of the side to move, and tells the
// spectators when the player goes. Nothing of it is rated or listed.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { DB_KIND, startTestServer } = require('./support/servers.js');
const { HttpClient } = require('./support/client.js');
const { signUp, joinLobby } = require('./support/accounts.js');
const { BoardMirror } = require('./support/board-mirror.js');

const QUIET_MS = 300;

describe(`bot game relay (${DB_KIND})`, () => {
  let server;
  const sockets = [];
  before(async () => { server = await startTestServer(); });
  after(async () => {
    for (const socket of sockets) socket.terminate();
    await server?.dispose();
  });

  async function member(prefix) {
    const player = await signUp(server, prefix);
    player.socket = await joinLobby(server, player.token);
    sockets.push(player.socket);
    return player;
  }

  // A bot game from `starter` with one spectator.
  async function botGame(starter) {
    const human = await member('h');
    const eve = await member('e');
    human.socket.send({ type: 'start_bot_game', gameMode: 'normal' });
    const { gameId } = await human.socket.next('bot_game_registered');
    human.socket.send({ type: 'bot_game_start_turn', starter });
    eve.socket.send({ type: 'watch_game', gameId });
    const start = await eve.socket.next('watch_start');
    return { human, eve, gameId, start, board: new BoardMirror(starter) };
  }

  // The side to move's first quiet move, sent with that side named.
  function relayOne(g, { claim } = {}) {
    const side = g.board.turn;
    const move = g.board.movesOf(side).find((m) => !m.capture);
    g.human.socket.send({ type: 'bot_game_move', from: move.from, to: move.to, player: claim || side });
    return { ...move, side };
  }

  test('a registered bot game is listed and watched; legal moves are relayed with their side', async () => {
    const g = await botGame('player2');
    assert.deepEqual([g.start.isBotGame, g.start.isRanked, g.start.started, g.start.starter], [true, false, true, 'player2']);
    assert.deepEqual(g.start.names, [g.human.account.name, 'ADA']);
    assert.deepEqual([g.start.player1Id, g.start.player2Id, g.start.player2AvatarId], [g.human.user.id, null, null]);
    assert.equal((await g.human.socket.next('spectator_count')).count, 1);

    const observer = await member('o');
    observer.socket.send({ type: 'presence', inLobby: true });
    const users = await observer.socket.next('users', { where: (m) => m.users.some((u) => u.name === g.human.account.name && u.gameKind === 'bot') });
    const entry = users.users.find((u) => u.name === g.human.account.name);
    assert.deepEqual([entry.inGame, entry.gameKind, entry.gameId, entry.watching], [true, 'bot', g.gameId, false]);
    const watcher = users.users.find((u) => u.name === g.eve.account.name);
    assert.deepEqual([watcher.watching, watcher.gameId, watcher.inGame], [true, g.gameId, false]);

    for (let i = 0; i < 4; i += 1) {
      const move = relayOne(g);
      const relayed = await g.eve.socket.next('game_move');
      assert.deepEqual([relayed.from, relayed.to, relayed.player], [move.from, move.to, move.side]);
      g.board.apply(move.from, move.to);
    }
    // a late spectator gets the same history
    const late = await member('l');
    late.socket.send({ type: 'watch_game', gameId: g.gameId });
    const start = await late.socket.next('watch_start');
    assert.deepEqual(start.moveHistory.map((e) => e.player), ['player2', 'player1', 'player2', 'player1']);
    assert.equal(start.currentTurn, g.board.turn);
  });

  test('illegal, out-of-turn and malformed relays are ignored and change nothing', async () => {
    const g = await botGame('player1');
    const waiting = g.board.movesOf('player2').find((m) => !m.capture);
    const ignored = [
      { type: 'bot_game_move', from: waiting.from, to: waiting.to, player: 'player2' },
      { type: 'bot_game_move', from: waiting.from, to: waiting.to },
      { type: 'bot_game_move', from: 'r2-s3', to: 'r1-s3', player: 'player1' },
      { type: 'bot_game_move', from: 'r4-s0', to: 'r4-s0' },
      { type: 'bot_game_move', from: { x: 1 }, to: 7 },
      { type: 'bot_game_move', from: 'x'.repeat(10000), to: 'r3-s0' },
      { type: 'bot_game_pass', from: 'r4-s0', to: 'r3-s0', which: 'p2', player: 'player1' },
      { type: 'bot_game_retry', starter: 'player2' },
      { type: 'bot_game_start_turn', starter: 'nobody' },
    ];
    for (const message of ignored) g.human.socket.send(message);
    for (const type of ['game_move', 'game_pass', 'retry_start', 'game_start_turn']) {
      assert.deepEqual(await g.eve.socket.collect(type, type === 'game_move' ? QUIET_MS : 0), [], type);
    }
    const move = relayOne(g);
    const relayed = await g.eve.socket.next('game_move');
    assert.deepEqual([relayed.from, relayed.to, relayed.player], [move.from, move.to, 'player1']);

    const stranger = await member('s');
    stranger.socket.send({ type: 'bot_game_move', from: 'r4-s8', to: 'r3-s8', player: 'player2' });
    stranger.socket.send({ type: 'bot_game_start_turn', starter: 'player1' });
    assert.deepEqual(await g.eve.socket.collect('game_move', QUIET_MS), [], 'not the player of this game');
  });

  test('the player reports the end, the next game starts with the winner, and nothing is rated or listed', async () => {
    const g = await botGame('player1');
    g.human.socket.send({ type: 'bot_game_over', winner: 'player2', zaan: 'anything' });
    const over = await g.eve.socket.next('game_over');
    assert.deepEqual([over.winner, over.matchWinsP2], ['player2', 1]);
    g.human.socket.send({ type: 'bot_game_retry', starter: 'player2' });
    assert.equal((await g.eve.socket.next('retry_start')).starter, 'player2');
    const recent = await new HttpClient(server).get('/api/games/recent?limit=100');
    assert.ok(recent.body.games.every((game) => game.player2Name !== 'ADA' && game.id !== g.gameId));
    const stats = await new HttpClient(server).get(`/api/user/${g.human.account.name}/stats`);
    assert.equal(stats.body.user.rating, 800);
    assert.equal(stats.body.stats.gamesPlayed, 0);
    assert.equal((await new HttpClient(server).get(`/api/game/${g.gameId}/replay`)).status, 404);
  });

  test('the player leaving, starting again or dropping its socket ends the game for its spectators', async () => {
    const ways = [
      ['leave_game', (g) => g.human.socket.send({ type: 'leave_game' })],
      ['a new bot game', (g) => g.human.socket.send({ type: 'start_bot_game', gameMode: 'normal' })],
      ['back in the lobby', (g) => g.human.socket.send({ type: 'presence', inLobby: true })],
      ['the socket closing', (g) => g.human.socket.terminate()],
    ];
    for (const [way, end] of ways) {
      const g = await botGame('player1');
      end(g);
      const left = await g.eve.socket.next('player_left');
      assert.deepEqual([left.role, left.name], ['player1', g.human.account.name], way);
      await g.eve.socket.next('watched_game_ended');
      g.eve.socket.send({ type: 'watch_game', gameId: g.gameId });
      assert.equal((await g.eve.socket.next('error')).text, 'That game is not running.', way);
    }
  });

  test('in-game chat of a bot game reaches the spectators, filtered, without an echo to the player', async () => {
    const g = await botGame('player1');
    g.human.socket.send({ type: 'game_chat', text: 'watch this sh1t' });
    const line = await g.eve.socket.next('game_chat');
    assert.deepEqual([line.from, line.text], [g.human.account.name, 'watch this ****']);
    assert.deepEqual(await g.human.socket.collect('game_chat', QUIET_MS), []);
    g.eve.socket.send({ type: 'game_chat', text: 'nice' });
    assert.equal((await g.human.socket.next('game_chat')).text, 'nice');
  });
});
