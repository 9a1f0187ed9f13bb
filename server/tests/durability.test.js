'use strict';
// What the server acknowledged survives a crash (kill -9) and an orderly
// stop: accounts, sessions, avatars and blocks, after a restart on the same
// data folder and database.
const { describe, test, after } = require('node:test');
const assert = require('node:assert/strict');
const { DB_KIND, startTestServer } = require('./support/servers.js');
const { HttpClient } = require('./support/client.js');
const { newAccount, register, login, signUp, joinLobby, bearerClient } = require('./support/accounts.js');

const AVATARS = ['nova', 'comet', 'gustave'];
const ACTIVITY_MS = 2500;

// One player's stream of requests, one at a time, with a record of what the
// server acknowledged and what was in flight when it died.
class Lane {
  constructor(server, prefix) {
    this.server = server;
    this.prefix = prefix;
    this.accounts = [];   // { account, registered, tokens: [], avatar, avatarInFlight }
    this.stopped = false;
    this.acks = 0;
  }

  async run() {
    try {
      while (!this.stopped) {
        const entry = { account: newAccount(this.prefix), registered: false, tokens: [], avatar: null, avatarInFlight: null };
        this.accounts.push(entry);
        await register(this.server, entry.account);
        entry.registered = true;
        this.acks += 1;
        for (let round = 0; round < 2 && !this.stopped; round += 1) {
          const client = await login(this.server, entry.account);
          entry.tokens.push(client.sessionToken);
          this.acks += 1;
          for (const avatarId of AVATARS) {
            entry.avatarInFlight = avatarId;
            const reply = await client.post('/api/account/avatar', { avatarId });
            assert.equal(reply.status, 200, reply.text);
            entry.avatar = avatarId;
            entry.avatarInFlight = null;
            this.acks += 1;
          }
        }
      }
    } catch (err) {
      // the server was killed under this request; anything else is a fault
      if (!this.stopped) throw err;
    }
  }
}

async function userOf(server, token) {
  const reply = await bearerClient(server, token).get('/api/me');
  assert.equal(reply.status, 200, reply.text);
  return reply.body.user || null;
}

describe(`durability (${DB_KIND})`, () => {
  const servers = [];
  after(async () => { for (const server of servers) await server.dispose(); });

  test('kill -9 in the middle of activity loses nothing that was acknowledged', async () => {
    const server = await startTestServer();
    servers.push(server);

    const [blocker, blocked] = await Promise.all([signUp(server, 'kb'), signUp(server, 'kb')]);
    const socket = await joinLobby(server, blocker.token);
    socket.send({ type: 'block_user', name: blocked.account.name });
    await socket.next('your_blocks', { where: (m) => m.names.length === 1 });

    const lanes = ['ka', 'kc', 'kd', 'ke'].map((prefix) => new Lane(server, prefix));
    const running = lanes.map((lane) => lane.run());
    await new Promise((resolve) => setTimeout(resolve, ACTIVITY_MS));
    for (const lane of lanes) lane.stopped = true;
    await server.kill();
    await Promise.all(running);
    socket.terminate();

    const acks = lanes.reduce((sum, lane) => sum + lane.acks, 0);
    assert.ok(acks >= 8, `only ${acks} acknowledged changes before the kill; the test proves little`);

    await server.restart();
    for (const lane of lanes) {
      for (const entry of lane.accounts.filter((e) => e.registered)) {
        const name = entry.account.name;
        for (const token of entry.tokens) {
          const user = await userOf(server, token);
          assert.ok(user, `${name}: an acknowledged session was lost`);
          assert.equal(user.name, name);
          const possible = [entry.avatar, entry.avatarInFlight].filter((a) => a !== null);
          if (entry.avatar !== null) {
            assert.ok(possible.includes(user.avatarId), `${name}: avatar ${user.avatarId}, acknowledged ${entry.avatar}`);
          }
        }
        await login(server, entry.account);
      }
    }
    const again = await joinLobby(server, blocker.token);
    assert.deepEqual((await again.next('your_blocks')).names, [blocked.account.name], 'an acknowledged block was lost');
    await again.close();
  });

  for (const signal of ['SIGTERM', 'SIGINT']) {
    test(`${signal} stops the server with exit code 0, keeping everything`, async () => {
      const server = await startTestServer();
      servers.push(server);
      const account = newAccount('os');
      await register(server, account);
      const client = await login(server, account);
      assert.equal((await client.post('/api/account/avatar', { avatarId: 'comet' })).status, 200);

      const exit = await server.stop(signal);
      assert.deepEqual(exit, { code: 0, signal: null }, `stopping with ${signal}\n${server.stderr.slice(-2000)}`);
      await server.start();
      const user = await userOf(server, client.sessionToken);
      assert.equal(user?.name, account.name, 'the session did not survive the restart');
      assert.equal(user.avatarId, 'comet');
      await login(server, account);
      assert.equal((await new HttpClient(server).post('/api/register', account)).status, 409, 'the account was forgotten');
    });
  }
});
