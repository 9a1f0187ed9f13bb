'use strict';
// The server keeps its word when the database does not: nothing is relayed or
// announced before it is written, a game whose writes fail pauses and goes on
// once they land, a crash meanwhile resumes what the players saw, a ranked
// result lands with its rating changes or not at all, a database restart
// pauses games instead of losing moves, and no one client can flood the
// database or starve the games with logins.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { DB_KIND, startTestServer } = require('./support/servers.js');
const { HttpClient } = require('./support/client.js');
const { signUp, joinLobby, bearerClient } = require('./support/accounts.js');
const { otherSide, challengeGame, enterGame, playOne } = require('./support/live-game.js');
const { query, value, breakWrites, healWrites } = require('./support/database.js');
const { startCluster } = require('./support/pg-cluster.js');

const QUIET_MS = 1000;   // how long "nothing is relayed" is watched for

// The side to move sends its first quiet move; answers the move.
function sendOne(game) {
  const side = game.board.turn;
  const move = game.board.movesOf(side).find((m) => !m.capture);
  game.sockets[side].send({ type: 'game_move', from: move.from, to: move.to });
  return { side, move };
}

async function nothing(socket, type, ms = QUIET_MS) {
  assert.deepEqual(await socket.collect(type, ms), [], `no ${type} expected`);
}

async function bothGet(game, type) {
  return Promise.all(['player1', 'player2'].map((side) => game.sockets[side].next(type)));
}

// Both players come back after a restart; answers their game_resume.
async function rejoin(server, game) {
  const resumes = {};
  for (const side of ['player1', 'player2']) {
    game.sockets[side].terminate();
    game.sockets[side] = await joinLobby(server, game.accounts[side].token);
    resumes[side] = await game.sockets[side].next('game_resume');
  }
  return resumes;
}

function storedMoveCount(server, gameId) {
  return Number(value(server, `SELECT COUNT(*) FROM game_moves WHERE game_id = ${gameId}`));
}

async function rankedGame(server) {
  const players = [];
  for (const prefix of ['ra', 'rb']) {
    const p = await signUp(server, prefix);
    players.push([p, await joinLobby(server, p.token)]);
  }
  for (const [, socket] of players) {
    socket.send({ type: 'queue_ranked', gameMode: 'clock', clock: 300, matchLength: 1, isRanked: true });
    await socket.next('ranked_queue_joined');
  }
  const found = await players[0][1].next('ranked_match_found');
  await players[1][1].next('ranked_match_found');
  for (const [, socket] of players) socket.send({ type: 'accept_ranked_match', matchId: found.matchId });
  return enterGame(server, players[0], players[1]);
}

describe(`a game whose writes fail (${DB_KIND})`, () => {
  let server;
  before(async () => { server = await startTestServer(); });
  after(async () => { if (server) await server.dispose(); });

  test('a move the database does not take is not relayed: the game pauses, says so, and goes on once it lands', async () => {
    const game = await challengeGame(server);
    const gameId = game.starts.player1.gameId;
    await playOne(game);
    breakWrites(server, 'game_moves');
    const { side, move } = sendOne(game);
    const other = otherSide(side);
    const paused = await bothGet(game, 'game_paused');
    assert.match(paused[0].text, /cannot save this game/);
    assert.match((await game.sockets[side].next('error')).text, /not saved yet/);
    await nothing(game.sockets[other], 'game_move');

    // while it waits, nothing else is taken
    const theirs = game.board.movesOf(other)[0];
    game.sockets[other].send({ type: 'game_move', from: theirs.from, to: theirs.to });
    assert.match((await game.sockets[other].next('error')).text, /paused until the server can save it/);
    game.sockets[other].send({ type: 'surrender' });
    assert.match((await game.sockets[other].next('error')).text, /paused/);

    healWrites(server, 'game_moves');
    const relayed = await game.sockets[other].next('game_move');
    assert.deepEqual([relayed.from, relayed.to], [move.from, move.to]);
    await bothGet(game, 'game_resumed');
    game.board.apply(move.from, move.to);
    await playOne(game);
    assert.equal(storedMoveCount(server, gameId), 3);
    const health = await new HttpClient(server).get('/api/health');
    assert.equal(health.status, 200, health.text);
    assert.equal(health.body.games, 'running');
  });

  test('after a crash while a write failed, both players resume exactly what they saw', async () => {
    const game = await challengeGame(server);
    await playOne(game);
    breakWrites(server, 'game_moves');
    const { side } = sendOne(game);
    await bothGet(game, 'game_paused');
    await nothing(game.sockets[otherSide(side)], 'game_move');
    const health = await new HttpClient(server).get('/api/health');
    assert.equal(health.status, 503, health.text);
    assert.deepEqual([health.body.database, health.body.games], ['ok', 'paused']);

    await server.kill();
    healWrites(server, 'game_moves');
    await server.start();
    const resumes = await rejoin(server, game);
    for (const resume of Object.values(resumes)) {
      assert.equal(resume.moveHistory.length, 1, 'the unsaved move came back');
      assert.equal(resume.currentTurn, side);
    }
  });

  test('a surrender is announced only once its result is written; a crash before that resumes the game', async () => {
    const game = await challengeGame(server);
    const gameId = game.starts.player1.gameId;
    await playOne(game);
    breakWrites(server, 'games', 'UPDATE');
    const loser = game.board.turn;
    const winner = otherSide(loser);
    game.sockets[loser].send({ type: 'surrender' });
    await bothGet(game, 'game_paused');
    await nothing(game.sockets[winner], 'opponent_surrendered');
    assert.deepEqual(await game.sockets[loser].collect('game_over', 100), []);
    assert.equal(value(server, `SELECT ended_at FROM games WHERE id = ${gameId}`), null);

    await server.kill();
    healWrites(server, 'games', 'UPDATE');
    await server.start();
    const resumes = await rejoin(server, game);
    assert.equal(resumes[loser].moveHistory.length, 1, 'the unannounced surrender ended the game');

    // and a surrender that is written is announced after it
    game.sockets[loser].send({ type: 'surrender' });
    await game.sockets[winner].next('opponent_surrendered');
    const [over] = await bothGet(game, 'game_over');
    assert.equal(over.winner, winner);
    assert.deepEqual(query(server, `SELECT winner, end_reason FROM games WHERE id = ${gameId}`), [[winner, 'surrender']]);
  });

  test('a lobby chat line the database does not take is heard by no one, and the sender is told', async () => {
    const [a, b] = [await signUp(server, 'ca'), await signUp(server, 'cb')];
    const [sa, sb] = [await joinLobby(server, a.token), await joinLobby(server, b.token)];
    breakWrites(server, 'chat_messages');
    sa.send({ type: 'chat', text: 'lost words' });
    assert.match((await sa.next('error')).text, /could not be saved/);
    await nothing(sb, 'chat', 500);
    healWrites(server, 'chat_messages');
    sa.send({ type: 'chat', text: 'kept words' });
    assert.equal((await sb.next('chat', { where: (m) => m.from === a.account.name })).text, 'kept words');
    const kept = query(server, 'SELECT text FROM chat_messages ORDER BY id').map((r) => r[0]);
    assert.ok(kept.includes('kept words') && !kept.includes('lost words'), kept.join(' | '));
    await Promise.all([sa.close(), sb.close()]);
  });

  test('a ranked result lands together with both rating changes, or not at all', async () => {
    const game = await rankedGame(server);
    const gameId = game.starts.player1.gameId;
    const ids = ['player1', 'player2'].map((side) => game.accounts[side].user.id);
    const ratings = () => query(server, `SELECT rating FROM accounts WHERE id IN (${ids.join(',')}) ORDER BY id`).map((r) => Number(r[0]));
    const before = ratings();
    breakWrites(server, 'rating_history');
    const loser = game.starter;
    game.sockets[loser].send({ type: 'surrender' });
    await bothGet(game, 'game_paused');
    await nothing(game.sockets[otherSide(loser)], 'game_over');
    // the result and the first rating were written in the same transaction
    // as the failed history row, so neither stayed
    assert.equal(value(server, `SELECT ended_at FROM games WHERE id = ${gameId}`), null);
    assert.deepEqual(ratings(), before);

    healWrites(server, 'rating_history');
    const [over] = await bothGet(game, 'game_over');
    assert.equal(over.winner, otherSide(loser));
    const change = await game.sockets[loser].next('rating_change');
    assert.ok(change.delta < 0);
    const history = query(server, `SELECT account_id, rating FROM rating_history WHERE game_id = ${gameId} ORDER BY account_id`);
    assert.deepEqual(history.map((r) => Number(r[1])), ratings());
    assert.notDeepEqual(ratings(), before);
  });
});

// A player's lost connection to the database (a restart, a network fault)
// is found and opened again; meanwhile requests get 503 and games wait.
describe(`a database restart in the middle of a game (${DB_KIND})`, { skip: DB_KIND !== 'postgres' && 'PostgreSQL only' }, () => {
  let server;
  let cluster;
  before(async () => {
    cluster = await startCluster();
    server = await startTestServer({ args: ['--db', cluster.url(cluster.createDatabase())] });
  });
  after(async () => {
    if (server) await server.dispose();
    if (cluster) cluster.stop();
  });

  test('requests get 503 with Retry-After, the game pauses, and it goes on with every move once the database is back', async () => {
    const game = await challengeGame(server);
    await playOne(game);
    const player = bearerClient(server, game.accounts.player1.token);
    cluster.halt();
    try {
      const me = await player.get('/api/me');
      assert.equal(me.status, 503, me.text);
      assert.ok(Number(me.headers.get('retry-after')) > 0);
      const health = await new HttpClient(server).get('/api/health');
      assert.equal(health.status, 503);
      assert.equal(health.body.database, 'unavailable');
      const { side } = sendOne(game);
      await bothGet(game, 'game_paused');
      await nothing(game.sockets[otherSide(side)], 'game_move');
    } finally {
      cluster.resume();
    }
    const other = otherSide(game.board.turn);
    const relayed = await game.sockets[other].next('game_move', { timeoutMs: 15000 });
    game.board.apply(relayed.from, relayed.to);
    await bothGet(game, 'game_resumed');
    assert.equal((await player.get('/api/me')).status, 200);
    assert.equal((await new HttpClient(server).get('/api/health')).status, 200);
    await playOne(game);

    await server.kill();
    await server.start();
    const resumes = await rejoin(server, game);
    assert.equal(resumes.player1.moveHistory.length, 3, 'a move was lost across the database restart');
  });
});

describe(`limits on what one client can make the server do (${DB_KIND})`, () => {
  const servers = [];
  after(async () => { for (const server of servers) await server.dispose(); });
  async function serverWith(options) {
    const server = await startTestServer(options);
    servers.push(server);
    return server;
  }

  const report = (moves) => ({
    winner: 'player1', gameMode: 'normal', starter: 'player1', zaan: '',
    moves: Array.from({ length: moves }, () => ({ type: 'skip' })),
  });

  test('local game reports are limited per account and per address, written whole or not at all, and keep the data folder small', async () => {
    const server = await serverWith({ limits: 'default', args: ['--limit', 'report-ip=40/3600'] });
    const game = await challengeGame(server);
    const [first, second] = [await signUp(server, 'fa'), await signUp(server, 'fb')];
    const big = report(3000);
    const statuses = { [first.account.name]: [], [second.account.name]: [] };
    async function flood(player, count) {
      for (let i = 0; i < count; i += 1) {
        const reply = await bearerClient(server, player.token).post('/api/report-local-game', big);
        statuses[player.account.name].push(reply.status);
        if (reply.status === 429) assert.ok(Number(reply.headers.get('retry-after')) > 0);
      }
    }
    // the live game goes on beside the flood
    // one lane at a time: reports sent side by side may be told the server is busy
    const flooding = flood(first, 35).then(() => flood(second, 15));
    for (let i = 0; i < 4; i += 1) await playOne(game);
    await flooding;
    const accepted = (name) => statuses[name].filter((s) => s === 204).length;
    assert.equal(accepted(first.account.name), 30, 'the account limit');
    assert.equal(accepted(second.account.name), 10, 'the address limit');
    assert.ok(Object.values(statuses).flat().every((s) => s === 204 || s === 429));
    const local = Number(value(server, "SELECT COUNT(*) FROM games WHERE kind = 'local'"));
    assert.equal(local, 40);
    assert.equal(Number(value(server, "SELECT COUNT(*) FROM game_moves m JOIN games g ON g.id = m.game_id WHERE g.kind = 'local'")), 40 * 3000);

    if (DB_KIND === 'sqlite') {
      // the write-ahead log is cut back within a second or two
      const wal = path.join(server.dataDir, 'zorvan.db-wal');
      const deadline = Date.now() + 5000;
      while (fs.existsSync(wal) && fs.statSync(wal).size > 16 * 1024 * 1024 && Date.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
      const walBytes = fs.existsSync(wal) ? fs.statSync(wal).size : 0;
      assert.ok(walBytes <= 16 * 1024 * 1024, `the write-ahead log holds ${walBytes} bytes`);
    }
  });

  test('a report the database cannot take whole leaves nothing behind', async () => {
    const server = await serverWith();
    const player = await signUp(server, 'fw');
    breakWrites(server, 'game_moves', 'INSERT', 'NEW.ply = 1500');
    const reply = await bearerClient(server, player.token).post('/api/report-local-game', report(3000));
    assert.ok(reply.status >= 500, reply.text);
    assert.equal(Number(value(server, "SELECT COUNT(*) FROM games WHERE kind = 'local'")), 0);
    healWrites(server, 'game_moves');
    assert.equal((await bearerClient(server, player.token).post('/api/report-local-game', report(3000))).status, 204);
  });

  // A wrong login from `address` (one of 127.0.0.0/8, all of them ours).
  function loginFrom(server, address, body) {
    return new Promise((resolve, reject) => {
      const text = JSON.stringify(body);
      const req = http.request({
        host: '127.0.0.1', port: server.port, path: '/api/login', method: 'POST', localAddress: address,
        headers: { 'content-type': 'application/json', 'content-length': Buffer.byteLength(text) },
      }, (res) => {
        res.resume();
        res.on('end', () => resolve(res.statusCode));
      });
      req.on('error', reject);
      req.end(text);
    });
  }

  test('login attempts are also limited per /24 address block', async () => {
    const server = await serverWith({ limits: 'default', args: ['--limit', 'login-block=5/60'] });
    const statuses = [];
    for (let host = 2; host <= 7; host += 1) {
      statuses.push(await loginFrom(server, `127.0.0.${host}`, { identifier: `nobody${host}`, password: 'not-this-one' }));
    }
    assert.deepEqual(statuses, [401, 401, 401, 401, 401, 429]);
    assert.equal(await loginFrom(server, '127.0.1.2', { identifier: 'nobody', password: 'not-this-one' }), 401, 'another block');
  });

  test('a burst of logins at the production cost neither skips a Speed turn nor holds other requests', async () => {
    const server = await serverWith({ limits: 'default', passwordCost: 'interactive' });
    const game = await challengeGame(server, { gameMode: 'speed' });
    const watcher = bearerClient(server, game.accounts.player1.token);
    const wrong = { identifier: game.accounts.player2.account.name, password: 'a-wrong-password' };
    const burst = Promise.all(Array.from({ length: 30 }, () => new HttpClient(server).post('/api/login', wrong)));
    for (let i = 0; i < 6; i += 1) {
      await playOne(game);
      assert.equal((await watcher.get('/api/me')).status, 200);
    }
    const replies = await burst;
    const statuses = replies.map((r) => r.status);
    assert.ok(statuses.every((s) => s === 401 || s === 503 || s === 429), statuses.join(' '));
    assert.ok(statuses.includes(503), 'the hashing queue turned none away');
    for (const r of replies.filter((x) => x.status === 503)) assert.ok(Number(r.headers.get('retry-after')) > 0);
    for (const side of ['player1', 'player2']) await nothing(game.sockets[side], 'game_skip_turn', 100);
    assert.ok(game.sockets.player1.received.every((m) => m.type !== 'game_skip_turn'), 'a Speed turn was skipped');
  });
});
