'use strict';
// Hostile values in every field of every POST endpoint, in paths and
// queries, broken JSON bodies and wrong content types: each gets a clear
// answer, never a 500, and the server keeps working.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { DB_KIND, startTestServer } = require('./support/servers.js');
const { HttpClient } = require('./support/client.js');
const { newAccount, register, login, signUp } = require('./support/accounts.js');
const { HOSTILE_STRINGS, HOSTILE_VALUES, describeValue } = require('./support/hostile.js');

// Too large to read: the status alone says it.
const TOO_LARGE = [413, 414, 431];

// A clear answer: a success, or a 4xx with an error text.
function assertClearAnswer(reply, what) {
  assert.ok(reply.status < 500, `${what}: answered ${reply.status} ${reply.text.slice(0, 200)}`);
  if (reply.status >= 400 && !TOO_LARGE.includes(reply.status)) {
    assert.equal(typeof reply.body?.error, 'string', `${what}: ${reply.status} without an error text: ${reply.text.slice(0, 200)}`);
  }
}

describe(`hostile input over HTTP (${DB_KIND})`, () => {
  let server;
  let survivor;    // an account that must still work at the end
  const players = [];   // the signed-in players the account endpoints acted on
  before(async () => {
    server = await startTestServer();
    survivor = newAccount('sv');
    await register(server, survivor);
  });
  after(async () => { await server?.dispose(); });

  // Each endpoint with a valid body for `player` (signed in when the endpoint
  // needs it); one field at a time is replaced.
  const endpoints = [
    { path: '/api/login', body: () => ({ identifier: survivor.name, password: survivor.password }) },
    { path: '/api/register', body: () => ({ ...newAccount('h'), password: 'valid-password-1' }) },
    { path: '/api/resend-verification', body: () => ({ email: survivor.email }) },
    { path: '/api/forgot-password', body: () => ({ email: survivor.email }) },
    { path: '/api/reset-password', body: () => ({ token: 'bm90LWEtdG9rZW4', password: 'valid-password-1' }) },
    { path: '/api/account/change-password', signedIn: true,
      body: (player) => ({ currentPassword: player.account.password, newPassword: 'valid-password-2' }) },
    { path: '/api/account/delete', signedIn: true, body: () => ({ password: 'not-the-password' }) },
    { path: '/api/account/avatar', signedIn: true, body: () => ({ avatarId: 'nova' }) },
    { path: '/api/report-local-game', signedIn: true,
      body: () => ({ zaan: '', winner: 'player1', gameMode: 'normal', endReason: 'normal', starter: 'player1', moves: [] }) },
  ];

  for (const endpoint of endpoints) {
    test(`every field of ${endpoint.path}`, async () => {
      const player = endpoint.signedIn ? await signUp(server, 'tg') : null;
      if (player) players.push(player);
      for (const field of Object.keys(endpoint.body(player))) {
        for (const value of HOSTILE_VALUES) {
          const body = { ...endpoint.body(player), [field]: value };
          const client = player ? player.client : new HttpClient(server);
          const reply = await client.post(endpoint.path, body);
          assertClearAnswer(reply, `${endpoint.path} ${field}=${describeValue(value)}`);
          // a hostile new password that was accepted is now the password
          if (endpoint.path === '/api/account/change-password' && field === 'newPassword' && reply.status === 200) {
            player.account.password = value;
          }
        }
      }
    });
  }

  test('logout with hostile fields answers clearly', async () => {
    for (const value of HOSTILE_VALUES) {
      assertClearAnswer(await new HttpClient(server).post('/api/logout', { token: value }), `logout token=${describeValue(value)}`);
    }
  });

  test('hostile names in paths and queries of the GET endpoints', async () => {
    const guest = new HttpClient(server);
    const get = (path) => guest.get(path).catch((err) => assert.fail(`GET ${path.slice(0, 60)}: no answer (${err.cause?.code || err.message})`));
    // percent-encoded as a browser would, plus raw sequences no browser makes:
    // invalid UTF-8, an encoded NUL, a stray %
    const encodedValues = [...HOSTILE_STRINGS.map((v) => encodeURIComponent(v.toWellFormed())),
      '%ED%A0%80', '%FF%FE', '%C0%AF', '%00', '%2525', '%', '%zz'];
    for (const encoded of encodedValues) {
      for (const path of [`/api/user/${encoded}/stats`, `/api/game/${encoded}/replay`]) {
        const reply = await get(path);
        assertClearAnswer(reply, `GET ${path.slice(0, 60)}`);
        assert.ok([400, 404, ...TOO_LARGE].includes(reply.status), `GET ${path.slice(0, 60)}: ${reply.status}`);
      }
      for (const path of [`/api/leaderboard?limit=${encoded}`, `/api/games/recent?limit=${encoded}`, `/api/me?x=${encoded}`]) {
        assertClearAnswer(await get(path), `GET ${path.slice(0, 60)}`);
      }
      const verify = await get(`/api/verify-email?token=${encoded}`);
      if (verify.status < 400) {
        assert.equal(verify.status, 302, `verify-email with ${encoded.slice(0, 40)}: ${verify.status}`);
        assert.match(verify.headers.get('location'), /verified=0$/);
      } else {
        assertClearAnswer(verify, `verify-email with ${encoded.slice(0, 40)}`);
      }
    }
  });

  test('SQL wildcards in a name match no other account', async () => {
    // a three-character name, so "___" would match it through LIKE
    const short = { name: `z${(process.pid % 36).toString(36)}${Math.floor(Math.random() * 10)}`, email: 'short@example.test', password: 'short-name-password' };
    await register(server, short);
    const guest = new HttpClient(server);
    for (const pattern of ['___', '%', `${short.name.slice(0, 2)}%`, `${short.name.slice(0, 2)}_`]) {
      const stats = await guest.get(`/api/user/${encodeURIComponent(pattern)}/stats`);
      assert.equal(stats.status, 404, `/api/user/${pattern}/stats found ${stats.text.slice(0, 100)}`);
      const reply = await guest.post('/api/login', { identifier: pattern, password: short.password });
      assert.equal(reply.status, 401, `login as "${pattern}" answered ${reply.status}`);
    }
    const wildMail = await guest.post('/api/login', { identifier: 'short@example.tes_', password: short.password });
    assert.equal(wildMail.status, 401, 'an address with a wildcard logged in');
  });

  describe('bodies that are not a JSON object', () => {
    const bodies = ['{', 'not json', '', '{"identifier":', '{"a":1}{"b":2}', '[1,2]', '"text"', 'null', '42', '\u0000'];

    test('are answered 400 on every POST endpoint', async () => {
      const posts = [...endpoints.map((e) => [e.path, e.signedIn]), ['/api/logout', true]];
      for (const [path, signedIn] of posts) {
        const client = signedIn ? (await signUp(server, 'mb')).client : new HttpClient(server);
        for (const body of bodies) {
          const reply = await client.request('POST', path, { body, headers: { 'content-type': 'application/json' } });
          assert.equal(reply.status, 400, `POST ${path} with body ${JSON.stringify(body)}: ${reply.status} ${reply.text.slice(0, 200)}`);
          assert.equal(typeof reply.body?.error, 'string', `POST ${path} ${JSON.stringify(body)}: no error text`);
        }
      }
    });

    test('a body that is not declared JSON changes nothing', async () => {
      const { account, client } = await signUp(server, 'ct');
      const body = JSON.stringify({ currentPassword: account.password, newPassword: 'changed-by-a-form' });
      for (const type of ['text/plain', 'application/x-www-form-urlencoded', 'multipart/form-data; boundary=x', null]) {
        const headers = type ? { 'content-type': type } : {};
        const reply = await client.request('POST', '/api/account/change-password', { body, headers });
        assert.ok([400, 415].includes(reply.status), `Content-Type ${type}: answered ${reply.status} ${reply.text}`);
      }
      await login(server, account);
    });
  });

  test('the server still works afterwards', async () => {
    assert.ok(server.running, 'the server process died');
    const client = await login(server, survivor);
    assert.equal((await client.get('/api/me')).body.user.name, survivor.name);
    assert.equal((await client.get(`/api/user/${survivor.name}/stats`)).status, 200);
    for (const player of players) {
      assert.equal((await player.client.get('/api/me')).body.user?.name, player.account.name, 'a session was lost');
    }
  });
});
