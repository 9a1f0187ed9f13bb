'use strict';
// The lobby socket: joining, refusal without a session, one socket per
// account, the pushed user list, and blocks.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { DB_KIND, startTestServer } = require('./support/servers.js');
const { GameSocket, SESSION_COOKIE } = require('./support/client.js');
const { signUp, login, joinLobby } = require('./support/accounts.js');

async function closedWithin(socket, ms = 5000) {
  const timeout = new Promise((resolve) => setTimeout(() => resolve('still open'), ms));
  const outcome = await Promise.race([socket.closed, timeout]);
  assert.notEqual(outcome, 'still open', `the server did not close the socket within ${ms} ms`);
  return outcome;
}

const namesOf = (message) => message.users.map((u) => u.name);
const listing = (...names) => ({ where: (m) => names.every((n) => namesOf(m).includes(n)) });
const notListing = (name) => ({ where: (m) => !namesOf(m).includes(name) });

describe(`lobby socket (${DB_KIND})`, () => {
  let server;
  const sockets = [];
  before(async () => { server = await startTestServer(); });
  after(async () => {
    for (const socket of sockets) socket.terminate();
    await server?.dispose();
  });

  async function open(options) {
    const socket = await GameSocket.open(server, options);
    sockets.push(socket);
    return socket;
  }

  async function enter(token) {
    const socket = await joinLobby(server, token);
    sockets.push(socket);
    return socket;
  }

  test('join is answered with joined, the name and the user record, by token and by cookie', async () => {
    const { account, client, token } = await signUp(server, 'j');
    const ways = [
      ['token in the query', { token }],
      ['session cookie', { cookie: `${SESSION_COOKIE}=${client.sessionCookie}` }],
    ];
    for (const [way, options] of ways) {
      const socket = await open(options);
      socket.send({ type: 'join' });
      const joined = await socket.next('joined');
      assert.equal(joined.name, account.name, way);
      assert.equal(joined.user.name, account.name, way);
      assert.equal(joined.user.rating, 800, way);
      await socket.close();
    }
  });

  test('join also tells the staff roster and both block lists', async () => {
    const { token } = await signUp(server, 'j');
    const socket = await enter(token);
    const staff = await socket.next('staff');
    assert.ok(Array.isArray(staff.admins) && Array.isArray(staff.supers), JSON.stringify(staff));
    assert.deepEqual((await socket.next('your_blocks')).names, []);
    assert.deepEqual((await socket.next('blocked_by')).names, []);
  });

  test('without a valid session join answers auth_required and the server closes the socket', async () => {
    const revoked = await signUp(server, 'x');
    await revoked.client.post('/api/logout', {});
    const cases = [
      ['no credentials', {}],
      ['a made-up token', { token: 'bm90LWEtcmVhbC10b2tlbg' }],
      ['a logged-out token', { token: revoked.token }],
      ['a forged cookie', { cookie: `${SESSION_COOKIE}=forged` }],
    ];
    for (const [what, options] of cases) {
      const socket = await open(options);
      socket.send({ type: 'join' });
      await socket.next('auth_required').catch((err) => assert.fail(`${what}: ${err.message}`));
      await closedWithin(socket);
      assert.equal(socket.received.some((m) => m.type === 'joined'), false, what);
    }
  });

  test('a second socket of the same account kicks the first, which is closed', async () => {
    const { account, token } = await signUp(server, 'k');
    const otherSession = await login(server, account);
    for (const [what, secondToken] of [['the same token', token], ['another session', otherSession.sessionToken]]) {
      const first = await enter(token);
      const second = await enter(secondToken);
      const kicked = await first.next('kicked').catch((err) => assert.fail(`${what}: ${err.message}`));
      assert.ok(kicked.reason === undefined || typeof kicked.reason === 'string');
      await closedWithin(first);
      assert.ok(second.isOpen, `${what}: the newer socket was closed`);
      assert.equal(second.received.some((m) => m.type === 'kicked'), false, `${what}: the newer socket was kicked`);
      await second.close();
    }
  });

  test('a socket whose session is revoked is closed', async () => {
    const cases = [
      ['log-out', async ({ client }) => client.post('/api/logout', {})],
      ['a password change from another session', async ({ account }) => {
        const other = await login(server, account);
        return other.post('/api/account/change-password', { currentPassword: account.password, newPassword: 'changed-elsewhere-1' });
      }],
      ['account deletion', async ({ account, client }) => client.post('/api/account/delete', { password: account.password })],
    ];
    for (const [what, revoke] of cases) {
      const player = await signUp(server, 'rv');
      const socket = await enter(player.token);
      const reply = await revoke(player);
      assert.equal(reply.status, 200, `${what}: ${reply.text}`);
      await closedWithin(socket).catch((err) => assert.fail(`${what}: ${err.message}`));
    }
  });

  test('players in the lobby get the user list, pushed again when someone arrives or leaves', async () => {
    const [alice, bob, carol, dave] = await Promise.all(['u', 'u', 'u', 'u'].map((p) => signUp(server, p)));
    const a = await enter(alice.token);
    const b = await enter(bob.token);
    const d = await enter(dave.token);
    a.send({ type: 'presence', inLobby: true });
    b.send({ type: 'presence', inLobby: true });
    d.send({ type: 'presence', inLobby: true });
    d.send({ type: 'presence', inLobby: false });
    for (const socket of [a, b]) {
      const list = await socket.next('users', listing(alice.account.name, bob.account.name));
      for (const entry of list.users) {
        assert.equal(typeof entry.name, 'string');
        for (const flag of ['isAdmin', 'isSuper', 'inGame']) {
          assert.equal(typeof entry[flag], 'boolean', `${flag} of ${JSON.stringify(entry)}`);
        }
      }
    }
    await new Promise((resolve) => setTimeout(resolve, 300));
    d.discard('users');

    const c = await enter(carol.token);
    c.send({ type: 'presence', inLobby: true });
    await a.next('users', listing(carol.account.name));
    await b.next('users', listing(carol.account.name));
    await c.next('users', listing(alice.account.name, bob.account.name, carol.account.name));

    await c.close();
    await a.next('users', notListing(carol.account.name));
    await b.next('users', notListing(carol.account.name));
    const pushedAway = await d.collect('users', 300);
    assert.deepEqual(pushedAway, [], 'a player who left the lobby still got the user list');
  });

  describe('blocks', () => {
    let alice;
    let bob;
    before(async () => { [alice, bob] = await Promise.all([signUp(server, 'bl'), signUp(server, 'bl')]); });

    test('block_user and unblock_user update both sides, and a block outlives the socket', async () => {
      let a = await enter(alice.token);
      let b = await enter(bob.token);
      for (const socket of [a, b]) { socket.discard('your_blocks'); socket.discard('blocked_by'); }

      a.send({ type: 'block_user', name: bob.account.name.toUpperCase() });
      assert.deepEqual((await a.next('your_blocks')).names, [bob.account.name]);
      assert.deepEqual((await b.next('blocked_by')).names, [alice.account.name]);

      await Promise.all([a.close(), b.close()]);
      a = await enter(alice.token);
      b = await enter(bob.token);
      assert.deepEqual((await a.next('your_blocks')).names, [bob.account.name], 'the block was lost on reconnection');
      assert.deepEqual((await b.next('blocked_by')).names, [alice.account.name]);

      a.send({ type: 'unblock_user', name: bob.account.name });
      assert.deepEqual((await a.next('your_blocks')).names, []);
      assert.deepEqual((await b.next('blocked_by')).names, []);
    });

    test('blocking yourself, an unknown player or nobody answers error', async () => {
      const a = await enter(alice.token);
      for (const [what, message] of [
        ['yourself', { type: 'block_user', name: alice.account.name }],
        ['an unknown player', { type: 'block_user', name: 'nosuchplayer' }],
        ['nobody', { type: 'block_user' }],
      ]) {
        a.send(message);
        const error = await a.next('error').catch((err) => assert.fail(`${what}: ${err.message}`));
        assert.equal(typeof error.text, 'string', what);
      }
      assert.ok(a.isOpen);
    });
  });
});

describe(`sockets that come and go (${DB_KIND})`, () => {
  let server;
  before(async () => { server = await startTestServer(); });
  after(async () => { await server?.dispose(); });

  test('sockets closed right after joining leave the server running', async () => {
    const { token } = await signUp(server, 'cg');
    for (let round = 1; round <= 40; round += 1) {
      const socket = await GameSocket.open(server, { token })
        .catch((err) => assert.fail(`round ${round}: ${err.message}; server running: ${server.running}`));
      socket.send({ type: 'join' });
      await socket.next('joined');
      await socket.close();
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.ok(server.running, `the server died: ${JSON.stringify(server.crash)}`);
  });
});
