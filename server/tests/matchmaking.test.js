'use strict';
// The ways into a game over the real socket: the queues with their proposals,
// challenges, and blocks that keep two players apart.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { DB_KIND, startTestServer } = require('./support/servers.js');
const { signUp, joinLobby } = require('./support/accounts.js');

const QUIET_MS = 400;

async function players(server, ...prefixes) {
  const made = [];
  for (const prefix of prefixes) {
    const player = await signUp(server, prefix);
    player.socket = await joinLobby(server, player.token);
    made.push(player);
  }
  return made;
}

async function queueBoth(a, b, isRanked) {
  for (const p of [a, b]) {
    p.socket.send({ type: 'queue_ranked', gameMode: 'clock', clock: 300, matchLength: 1, isRanked });
    assert.equal((await p.socket.next('ranked_queue_joined')).isRanked, isRanked);
  }
  const [fa, fb] = await Promise.all([a.socket.next('ranked_match_found'), b.socket.next('ranked_match_found')]);
  assert.equal(fa.matchId, fb.matchId);
  assert.equal(fa.opponent, b.account.name);
  assert.equal(fa.isRanked, isRanked);
  assert.equal(fa.gameMode, 'clock');
  assert.ok(fa.acceptMs > 0);
  return fa.matchId;
}

async function leaveGame(...ps) {
  for (const p of ps) p.socket.send({ type: 'leave_game' });
}

describe(`matchmaking (${DB_KIND})`, () => {
  let server;
  before(async () => { server = await startTestServer(); });
  after(async () => { if (server) await server.dispose(); });

  test('both accept a ranked proposal: a rated clock game starts for both', async () => {
    const [a, b] = await players(server, 'qa', 'qb');
    const matchId = await queueBoth(a, b, true);
    a.socket.send({ type: 'accept_ranked_match', matchId });
    await b.socket.next('ranked_match_opponent_accepted');
    b.socket.send({ type: 'accept_ranked_match', matchId });
    const [ga, gb] = await Promise.all([a.socket.next('game_start'), b.socket.next('game_start')]);
    assert.notEqual(ga.role, gb.role);
    assert.equal(ga.gameMode, 'clock');
    assert.notEqual(ga.isRanked, false);
    assert.equal(ga.clock, 300);  // the server's queue clock
    await leaveGame(a, b);
  });

  test('a declined proposal drops the decliner and puts the other back in the queue', async () => {
    const [a, b] = await players(server, 'qc', 'qd');
    const matchId = await queueBoth(a, b, false);
    b.socket.send({ type: 'decline_ranked_match', matchId });
    assert.equal((await b.socket.next('ranked_match_cancelled')).reason, 'you_declined');
    assert.equal((await a.socket.next('ranked_match_cancelled')).reason, 'opponent_declined');
    assert.equal((await a.socket.next('ranked_queue_joined')).isRanked, false);
    assert.deepEqual(await b.socket.collect('ranked_queue_joined', QUIET_MS), []);
    a.socket.send({ type: 'cancel_ranked_queue' });
    assert.equal((await a.socket.next('ranked_queue_left')).isRanked, false);
  });

  test('a player who disconnects during a proposal sends the other back to the queue', async () => {
    const [a, b] = await players(server, 'qe', 'qf');
    await queueBoth(a, b, true);
    await b.socket.close();
    assert.equal((await a.socket.next('ranked_match_cancelled')).reason, 'opponent_disconnected');
    await a.socket.next('ranked_queue_joined');
    a.socket.send({ type: 'cancel_ranked_queue' });
    await a.socket.next('ranked_queue_left');
  });

  test('challenges: declined, timed out by the target, cancelled, then accepted', async () => {
    const [a, b] = await players(server, 'ca', 'cb');
    const send = () => a.socket.send({ type: 'challenge', target: b.account.name.toUpperCase(),
      gameMode: 'clock', clock: 180, matchLength: 3 });

    send();
    assert.equal((await a.socket.next('challenge_sent')).to, b.account.name);
    let incoming = await b.socket.next('challenged');
    assert.deepEqual([incoming.from, incoming.gameMode, incoming.clock, incoming.matchLength],
      [a.account.name, 'clock', 180, 3]);
    b.socket.send({ type: 'decline_challenge', challengeId: incoming.challengeId });
    let declined = await a.socket.next('challenge_declined');
    assert.equal(declined.by, b.account.name);
    assert.equal(declined.reason, undefined);

    send();
    await a.socket.next('challenge_sent');
    incoming = await b.socket.next('challenged');
    b.socket.send({ type: 'decline_challenge', challengeId: incoming.challengeId, reason: 'timeout' });
    declined = await a.socket.next('challenge_declined');
    assert.equal(declined.reason, 'timeout');

    send();
    const sent = await a.socket.next('challenge_sent');
    incoming = await b.socket.next('challenged');
    a.socket.send({ type: 'cancel_challenge', challengeId: sent.challengeId });
    assert.equal((await b.socket.next('challenge_cancelled')).challengeId, incoming.challengeId);
    // an answer to a withdrawn challenge starts nothing
    b.socket.send({ type: 'accept_challenge', challengeId: incoming.challengeId });
    assert.deepEqual(await a.socket.collect('game_start', QUIET_MS), []);

    send();
    incoming = await b.socket.next('challenged');
    b.socket.send({ type: 'accept_challenge', challengeId: incoming.challengeId });
    const [ga, gb] = await Promise.all([a.socket.next('game_start'), b.socket.next('game_start')]);
    assert.equal(ga.isRanked, false);
    assert.equal(gb.matchLength, 3);
    // players in a game cannot be challenged
    const [c] = await players(server, 'cc');
    c.socket.send({ type: 'challenge', target: a.account.name, gameMode: 'normal', clock: 0, matchLength: 1 });
    assert.match((await c.socket.next('error')).text, /in a game/);
    await leaveGame(a, b);
  });

  test('a block either way bars challenges and proposals', async () => {
    const [a, b, c] = await players(server, 'ba', 'bb', 'bc');
    b.socket.send({ type: 'block_user', name: a.account.name });
    await a.socket.next('blocked_by', { where: (m) => m.names.includes(b.account.name) });
    for (const [from, to] of [[a, b], [b, a]]) {
      from.socket.send({ type: 'challenge', target: to.account.name, gameMode: 'normal', clock: 0, matchLength: 1 });
      assert.match((await from.socket.next('error')).text, /cannot challenge/);
      assert.deepEqual(await to.socket.collect('challenged', QUIET_MS), []);
    }
    for (const p of [a, b]) {
      p.socket.send({ type: 'queue_ranked', gameMode: 'clock', clock: 300, matchLength: 1, isRanked: true });
      await p.socket.next('ranked_queue_joined');
    }
    assert.deepEqual(await a.socket.collect('ranked_match_found', 1500), []);
    c.socket.send({ type: 'queue_ranked', gameMode: 'clock', clock: 300, matchLength: 1, isRanked: true });
    const found = await c.socket.next('ranked_match_found');
    assert.ok([a.account.name, b.account.name].includes(found.opponent));
  });
});
