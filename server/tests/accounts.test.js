'use strict';
// Accounts over HTTP: registering, verifying, logging in and out, passwords,
// deletion, avatars and the statistics endpoints of a fresh server.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { DB_KIND, startTestServer } = require('./support/servers.js');
const { HttpClient, Outbox, SESSION_COOKIE } = require('./support/client.js');
const { newAccount, register, login, signUp, bearerClient } = require('./support/accounts.js');

function assertError(reply, status, what) {
  const expected = Array.isArray(status) ? status : [status];
  assert.ok(expected.includes(reply.status), `${what}: expected ${expected.join('/')}, got ${reply.status} ${reply.text}`);
  assert.equal(typeof reply.body?.error, 'string', `${what}: no error text in ${reply.text}`);
}

async function me(client) {
  const reply = await client.get('/api/me');
  assert.equal(reply.status, 200, `/api/me: ${reply.status} ${reply.text}`);
  return reply.body.user || null;
}

// A client that sends only the given session cookie value.
function cookieClient(server, value) {
  const client = new HttpClient(server);
  client.cookies.set(SESSION_COOKIE, value);
  return client;
}

// Registers once with a free address and once with the address of an
// existing account: the two answers are alike to the byte, no second account
// is made, and the owner of the address is told by mail.
async function takenAddressAnswersAsFree(server, { verifying }) {
  const outbox = new Outbox(server.dataDir);
  const owner = newAccount('ow');
  await register(server, owner);
  const fresh = newAccount('fr');
  const free = await new HttpClient(server).post('/api/register', fresh);
  const intruder = { ...newAccount('in'), email: ` ${owner.email.toUpperCase()} ` };
  const taken = await new HttpClient(server).post('/api/register', intruder);
  const headers = (reply) => [...reply.headers].filter(([name]) => name !== 'date');
  assert.deepEqual([taken.status, taken.text, headers(taken)], [free.status, free.text, headers(free)]);
  const message = verifying ? 'Check your email to verify your account.' : 'Account created. You can log in now.';
  assert.deepEqual([free.status, free.body], [200, { message }]);
  if (verifying) await outbox.next({ to: fresh.email, kind: 'verify' });

  let mail = await outbox.next({ to: owner.email });
  while (mail.verifyToken) mail = await outbox.next({ to: owner.email });   // the owner's own link came first
  assert.match(mail.subject, /register/i);
  for (const told of [owner.name, 'Forgot password?', server.origin]) {
    assert.ok(mail.text.includes(told), `the mail does not tell ${told}:\n${mail.text}`);
  }
  assert.ok(!mail.text.includes(intruder.password) && !mail.text.includes(intruder.name), mail.text);

  // nothing was made or changed: the intruder's name is free, its password opens nothing
  for (const identifier of [intruder.name, owner.email]) {
    const attempt = await new HttpClient(server).post('/api/login', { identifier, password: intruder.password });
    assertError(attempt, 401, identifier);
  }
  await register(server, { ...intruder, email: `${intruder.name}@example.test` });
}

describe(`accounts (${DB_KIND})`, () => {
  let server;
  before(async () => { server = await startTestServer(); });
  after(async () => { await server?.dispose(); });

  test('a new server has an empty leaderboard and no recent games', async () => {
    const guest = new HttpClient(server);
    for (const [path, key] of [['/api/leaderboard?limit=100', 'leaderboard'], ['/api/games/recent?limit=100', 'games']]) {
      const reply = await guest.get(path);
      assert.equal(reply.status, 200, `${path}: ${reply.text}`);
      assert.deepEqual(reply.body[key], [], path);
    }
  });

  describe('register', () => {
    test('creates the account under the lower-cased name, with rating 800 and no admin rights', async () => {
      const account = newAccount('mx');
      const typed = { ...account, name: account.name.toUpperCase() };
      const reply = await register(server, typed);
      assert.equal(typeof reply.body.message, 'string');
      const client = await login(server, account);
      const user = client.user;
      assert.equal(user.name, account.name);
      assert.equal(user.email, account.email);
      assert.equal(user.rating, 800);
      assert.equal(user.isAdmin, false);
      assert.ok('id' in user && 'avatarId' in user, `user record lacks id or avatarId: ${JSON.stringify(user)}`);
    });

    const badInput = [
      ['a name of 2 characters', { name: 'ab' }],
      ['a name of 13 characters', { name: 'abcdefghijklm' }],
      ['a name with a space', { name: 'two words' }],
      ['a name with a dot', { name: 'dot.name' }],
      ['a name with an accented letter', { name: 'émile' }],
      ['a name with a tab', { name: 'tab\tname' }],
      ['an empty name', { name: '' }],
      ['a missing name', { name: undefined }],
      ['a name that is a number', { name: 12345 }],
      ['a password of 7 characters', { password: 'seven77' }],
      ['an empty password', { password: '' }],
      ['a missing password', { password: undefined }],
      ['an address without @', { email: 'not-an-email' }],
      ['an address without a domain', { email: 'someone@' }],
      ['an address without a local part', { email: '@example.test' }],
      ['an address with a space', { email: 'some one@example.test' }],
      ['an empty address', { email: '' }],
      ['a missing address', { email: undefined }],
    ];
    for (const [what, change] of badInput) {
      test(`refuses ${what} with 400`, async () => {
        const body = { ...newAccount('b'), ...change };
        const reply = await new HttpClient(server).post('/api/register', body);
        assertError(reply, 400, what);
      });
    }

    for (const name of ['admin', 'Admin', 'system']) {
      test(`refuses the reserved name "${name}"`, async () => {
        const reply = await new HttpClient(server).post('/api/register', { ...newAccount('r'), name });
        assertError(reply, [400, 409], name);
      });
    }

    test('refuses a name already taken with 409, whatever the address', async () => {
      const taken = newAccount('t');
      await register(server, taken);
      const other = newAccount('o');
      const cases = [
        ['the same name', { ...other, name: taken.name }],
        ['the same name in capitals', { ...other, name: taken.name.toUpperCase() }],
        ['the same name and address', { ...other, name: taken.name, email: taken.email }],
      ];
      for (const [what, body] of cases) {
        const reply = await new HttpClient(server).post('/api/register', body);
        assertError(reply, 409, what);
        assert.equal(reply.body.error, 'That name is taken.', what);
      }
      // the refusals created nothing: the other account is still free
      await register(server, other);
    });

    test('answers a taken address as a free one, and mails the address\u2019s owner', async () => {
      await takenAddressAnswersAsFree(server, { verifying: false });
    });
  });

  describe('log in', () => {
    let account;
    before(async () => {
      account = newAccount('l');
      await register(server, account);
    });

    test('by name in any case and by address, with an HttpOnly SameSite=Lax session cookie', async () => {
      for (const identifier of [account.name, account.name.toUpperCase(), account.email]) {
        const client = new HttpClient(server);
        const reply = await client.post('/api/login', { identifier, password: account.password });
        assert.equal(reply.status, 200, `${identifier}: ${reply.text}`);
        assert.equal(typeof reply.body.token, 'string');
        assert.ok(reply.body.token.length >= 20, 'a session token should be long');
        assert.equal(reply.body.user.name, account.name);
        const cookie = client.lastSetCookie.find((line) => line.startsWith(`${SESSION_COOKIE}=`));
        assert.ok(cookie, `no ${SESSION_COOKIE} cookie set for ${identifier}`);
        for (const attribute of [/;\s*HttpOnly/i, /;\s*SameSite=Lax/i, /;\s*Path=\//i]) {
          assert.match(cookie, attribute);
        }
      }
    });

    test('refuses wrong credentials with 401 and sets no session', async () => {
      const cases = [
        ['a wrong password', { identifier: account.name, password: 'wrong-password' }],
        ['a wrong password by address', { identifier: account.email, password: 'wrong-password' }],
        ['an unknown name', { identifier: 'nosuchplayer', password: account.password }],
        ['an empty password', { identifier: account.name, password: '' }],
      ];
      for (const [what, body] of cases) {
        const client = new HttpClient(server);
        const reply = await client.post('/api/login', body);
        assertError(reply, 401, what);
        assert.equal(reply.body.token, undefined, what);
        assert.equal(reply.body.email, undefined, `${what}: the address must not be revealed`);
        assert.equal(client.sessionCookie, null, `${what}: a session cookie was set`);
      }
    });

    test('/api/me knows the session by cookie and by bearer token, and answers {} otherwise', async () => {
      const client = await login(server, account);
      assert.equal((await me(client)).name, account.name);
      assert.equal((await me(bearerClient(server, client.sessionToken))).name, account.name);
      for (const stranger of [new HttpClient(server), bearerClient(server, 'not-a-token'), cookieClient(server, 'forged')]) {
        const reply = await stranger.get('/api/me');
        assert.equal(reply.status, 200);
        assert.deepEqual(reply.body, {});
      }
    });
  });

  test('endpoints for signed-in players answer 401 without a session', async () => {
    const guest = new HttpClient(server);
    const cases = [
      ['POST', '/api/account/change-password', { currentPassword: 'whatever1', newPassword: 'whatever2' }],
      ['POST', '/api/account/delete', { password: 'whatever1' }],
      ['POST', '/api/account/avatar', { avatarId: 'nova' }],
      ['GET', '/api/account/stats'],
    ];
    for (const [method, path, json] of cases) {
      assertError(await guest.request(method, path, { json }), 401, `${method} ${path}`);
    }
  });

  describe('log out', () => {
    // Either way of holding the session ends it for both.
    const ways = [
      ['by cookie', (client) => cookieClient(client.server, client.sessionCookie)],
      ['by bearer token', (client) => bearerClient(client.server, client.sessionToken)],
    ];
    for (const [way, holder] of ways) {
      test(`${way} revokes the session for cookie and token alike`, async () => {
        const { client } = await signUp(server, 'q');
        const cookie = client.sessionCookie;
        const reply = await holder(client).post('/api/logout', {});
        assert.equal(reply.status, 200, reply.text);
        assert.equal(await me(cookieClient(server, cookie)), null, 'the old cookie still works');
        assert.equal(await me(bearerClient(server, client.sessionToken)), null, 'the old token still works');
      });
    }

    test('clears the session cookie', async () => {
      const { client } = await signUp(server, 'q');
      await client.post('/api/logout', {});
      assert.equal(client.sessionCookie, null, `logout answered Set-Cookie ${client.lastSetCookie.join(' | ')}`);
    });
  });

  describe('change password', () => {
    test('keeps the current session, revokes the others, and swaps the password', async () => {
      const { account, client } = await signUp(server, 'c');
      const other = await login(server, account);
      const newPassword = 'a-brand-new-password';
      const reply = await client.post('/api/account/change-password', { currentPassword: account.password, newPassword });
      assert.equal(reply.status, 200, reply.text);
      assert.equal((await me(client)).name, account.name, 'the session that changed it was revoked');
      assert.equal(await me(other), null, 'another session survived the change (cookie)');
      assert.equal(await me(bearerClient(server, other.sessionToken)), null, 'another session survived the change (token)');
      assertError(await new HttpClient(server).post('/api/login', { identifier: account.name, password: account.password }), 401, 'old password');
      await login(server, { ...account, password: newPassword });
    });

    test('refuses a wrong current password or a short new one and changes nothing', async () => {
      const { account, client } = await signUp(server, 'c');
      const other = await login(server, account);
      const cases = [
        ['a wrong current password', { currentPassword: 'not-my-password', newPassword: 'another-password' }, [400, 401, 403]],
        ['a new password of 7 characters', { currentPassword: account.password, newPassword: 'seven77' }, 400],
        ['a missing new password', { currentPassword: account.password }, 400],
      ];
      for (const [what, body, status] of cases) {
        assertError(await client.post('/api/account/change-password', body), status, what);
      }
      assert.equal((await me(other)).name, account.name, 'a refused change revoked another session');
      await login(server, account);
    });
  });

  describe('forgotten password', () => {
    test('answers the same for known and unknown addresses, and mails only the known one', async () => {
      const { account } = await signUp(server, 'f');
      const outbox = new Outbox(server.dataDir);
      outbox.skipExisting();
      const known = await new HttpClient(server).post('/api/forgot-password', { email: account.email });
      await outbox.next({ to: account.email, kind: 'reset' });
      const unknown = await new HttpClient(server).post('/api/forgot-password', { email: 'nobody-here@example.test' });
      assert.equal(known.status, 200, known.text);
      assert.deepEqual([unknown.status, unknown.body], [known.status, known.body]);
      await assert.rejects(outbox.next({ to: 'nobody-here@example.test', timeoutMs: 500 }));
    });

    test('the reset link sets a new password once; the old password is dead afterwards', async () => {
      const { account } = await signUp(server, 'f');
      const outbox = new Outbox(server.dataDir);
      outbox.skipExisting();
      await new HttpClient(server).post('/api/forgot-password', { email: account.email });
      const { token } = await outbox.next({ to: account.email, kind: 'reset' });

      const guest = new HttpClient(server);
      assertError(await guest.post('/api/reset-password', { token: 'not-a-real-token', password: 'whatever-new-1' }), 400, 'a bogus token');
      const reply = await guest.post('/api/reset-password', { token, password: 'reset-password-1' });
      assert.equal(reply.status, 200, reply.text);
      assert.equal(typeof reply.body.message, 'string');
      assertError(await guest.post('/api/reset-password', { token, password: 'reset-password-2' }), 400, 'the same token again');

      assertError(await guest.post('/api/login', { identifier: account.name, password: account.password }), 401, 'the old password');
      assertError(await guest.post('/api/login', { identifier: account.name, password: 'reset-password-2' }), 401, 'the second reset');
      await login(server, { ...account, password: 'reset-password-1' });
    });

    test('the mailed link opens the reset page', async () => {
      const { account } = await signUp(server, 'f');
      const outbox = new Outbox(server.dataDir);
      outbox.skipExisting();
      await new HttpClient(server).post('/api/forgot-password', { email: account.email });
      const { token } = await outbox.next({ to: account.email, kind: 'reset' });
      const page = await new HttpClient(server).get(`/reset-password.html?token=${token}`);
      assert.equal(page.status, 200, `GET /reset-password.html: ${page.status} ${page.text.slice(0, 200)}`);
      assert.match(page.headers.get('content-type') || '', /text\/html/);
    });
  });

  describe('delete account', () => {
    test('needs the password, ends the session and frees the name', async () => {
      const { account, client, token } = await signUp(server, 'd');
      for (const [what, body] of [['a wrong password', { password: 'not-my-password' }], ['no password', {}]]) {
        assertError(await client.post('/api/account/delete', body), [400, 401, 403], what);
      }
      assert.equal((await me(client)).name, account.name, 'a refused deletion ended the session');

      const reply = await client.post('/api/account/delete', { password: account.password });
      assert.equal(reply.status, 200, reply.text);
      assert.equal(await me(bearerClient(server, token)), null, 'the session outlived its account');
      assertError(await new HttpClient(server).post('/api/login', { identifier: account.name, password: account.password }), 401, 'login after deletion');
      assert.equal((await new HttpClient(server).get(`/api/user/${account.name}/stats`)).status, 404);

      await register(server, { ...account, password: 'a-new-owner-password' });
      const newOwner = await login(server, { ...account, password: 'a-new-owner-password' });
      assert.equal(newOwner.user.rating, 800, 'the new account starts afresh');
    });
  });

  test('an avatar set is read back through /api/me', async () => {
    const { client } = await signUp(server, 'a');
    for (const avatarId of ['nova', 'comet']) {
      const reply = await client.post('/api/account/avatar', { avatarId });
      assert.equal(reply.status, 200, reply.text);
      assert.equal((await me(client)).avatarId, avatarId);
    }
  });

  describe('statistics of a new account', () => {
    let fresh;
    before(async () => { fresh = await signUp(server, 's'); });

    test('own statistics: no ranked games, rating 800', async () => {
      const reply = await fresh.client.get('/api/account/stats');
      assert.equal(reply.status, 200, reply.text);
      const { stats, eloHistory } = reply.body;
      assert.equal(stats.rankedGamesPlayed, 0);
      assert.equal(stats.rankedGamesWon, 0);
      assert.equal(stats.currentElo, 800);
      assert.equal(typeof stats.winLossPercent, 'number');
      assert.ok(Array.isArray(eloHistory));
      for (const point of eloHistory) {
        assert.equal(point.isStart, true, `a new account has only its starting point: ${JSON.stringify(eloHistory)}`);
        assert.equal(point.rating, 800);
        assert.ok(Date.parse(point.playedAt) > 0, `playedAt is not a date: ${point.playedAt}`);
      }
    });

    test('public statistics by name, in any case; unknown names answer 404', async () => {
      for (const name of [fresh.account.name, fresh.account.name.toUpperCase()]) {
        const reply = await new HttpClient(server).get(`/api/user/${encodeURIComponent(name)}/stats`);
        assert.equal(reply.status, 200, reply.text);
        assert.equal(reply.body.user.name, fresh.account.name);
        assert.equal(reply.body.user.rating, 800);
        assert.equal(reply.body.stats.gamesPlayed, 0);
        assert.equal(reply.body.stats.rankedGamesPlayed, 0);
        assert.ok(Array.isArray(reply.body.eloHistory));
        assert.equal(reply.body.user.email, undefined, 'public statistics must not show the address');
      }
      const unknown = await new HttpClient(server).get('/api/user/nosuchplayer/stats');
      assertError(unknown, 404, 'unknown player');
    });

    test('a replay of a game that does not exist answers 404', async () => {
      assert.equal((await new HttpClient(server).get('/api/game/987654/replay')).status, 404);
    });
  });
});

// The rest of the suite hashes at the minimum cost; this server keeps the
// production cost, so a whole account's life runs through real argon2id.
describe(`passwords at the production cost (${DB_KIND})`, () => {
  let server;
  before(async () => { server = await startTestServer({ passwordCost: 'interactive' }); });
  after(async () => { await server?.dispose(); });

  test('sign-up, login, a wrong password and a change all work; no warning is logged', async () => {
    assert.match(server.stderr, /passwords: argon2id t=2 m=65536KiB/);
    assert.doesNotMatch(server.stderr, /warning: password hashes/);
    const { account, client } = await signUp(server, 'h');
    assertError(await new HttpClient(server).post('/api/login', { identifier: account.name, password: 'wrong-password' }), 401, 'a wrong password');
    const newPassword = 'production-cost-password';
    const reply = await client.post('/api/account/change-password', { currentPassword: account.password, newPassword });
    assert.equal(reply.status, 200, reply.text);
    await login(server, { ...account, password: newPassword });
  });

  test('a server started at the minimum cost says so in its log', async () => {
    const cheap = await startTestServer();
    try {
      assert.match(cheap.stderr, /passwords: argon2id t=1 m=8KiB/);
      assert.match(cheap.stderr, /warning: password hashes are made at the minimum cost/);
    } finally {
      await cheap.dispose();
    }
  });
});

describe(`e-mail verification (${DB_KIND})`, () => {
  let server;
  let outbox;
  before(async () => {
    server = await startTestServer({ args: ['--require-verification', 'on'] });
    outbox = new Outbox(server.dataDir);
  });
  after(async () => { await server?.dispose(); });

  async function registerUnverified() {
    const account = newAccount('v');
    await register(server, account);
    const mail = await outbox.next({ to: account.email, kind: 'verify' });
    return { account, token: mail.token };
  }

  async function verify(token) {
    const reply = await new HttpClient(server).get(`/api/verify-email?token=${encodeURIComponent(token)}`);
    assert.equal(reply.status, 302, `verify-email: ${reply.status} ${reply.text}`);
    return reply.headers.get('location');
  }

  test('an unverified login answers 403, naming the address only when the password was right', async () => {
    const { account } = await registerUnverified();
    for (const identifier of [account.name, account.email]) {
      const right = await new HttpClient(server).post('/api/login', { identifier, password: account.password });
      assertError(right, 403, 'right password');
      assert.equal(right.body.error, 'Please verify your email before logging in.');
      assert.equal(right.body.email, account.email);
      assert.equal(right.body.token, undefined);

      const wrong = await new HttpClient(server).post('/api/login', { identifier, password: 'wrong-password' });
      assertError(wrong, 401, 'wrong password');
      assert.equal(wrong.body.email, undefined, 'a wrong password revealed the address');
    }
  });

  test('the mailed link verifies the account once; later uses and bad tokens say verified=0', async () => {
    const { account, token } = await registerUnverified();
    assert.match(await verify(token), /\/zorvan\.html\?verified=1$/);
    await login(server, account);
    assert.match(await verify(token), /\/zorvan\.html\?verified=0$/);
    for (const bad of ['not-a-token', '', 'x'.repeat(300)]) {
      assert.match(await verify(bad), /\/zorvan\.html\?verified=0$/, `token "${bad.slice(0, 20)}"`);
    }
  });

  test('a taken address is answered as a free one; the free one gets a link, the owner a notice', async () => {
    await takenAddressAnswersAsFree(server, { verifying: true });
  });

  test('resending answers the same for any address and mails a working link', async () => {
    const { account, token: first } = await registerUnverified();
    const known = await new HttpClient(server).post('/api/resend-verification', { email: account.email });
    const unknown = await new HttpClient(server).post('/api/resend-verification', { email: 'nobody-here@example.test' });
    assert.equal(known.status, 200, known.text);
    assert.deepEqual([unknown.status, unknown.body], [known.status, known.body]);
    const { token } = await outbox.next({ to: account.email, kind: 'verify' });
    assert.notEqual(token, first, 'the resent link carries a new token');
    assert.match(await verify(token), /verified=1$/);
    await login(server, account);
  });
});

describe(`the operator's presets (${DB_KIND})`, () => {
  let server;
  before(async () => { server = await startTestServer(); });
  after(async () => { if (server) await server.dispose(); });

  test('new accounts start at the general preset\'s startingRating', async () => {
    const fs = require('node:fs');
    const path = require('node:path');
    fs.writeFileSync(path.join(server.dataDir, 'presets', 'general-config.json'), '{"startingRating": 1000}');
    await server.restart();
    const { user, client } = await signUp(server, 'sr');
    assert.equal(user.rating, 1000);
    const stats = await client.get('/api/account/stats');
    assert.equal(stats.body.eloHistory[0].rating, 1000);
    assert.equal(stats.body.eloHistory[0].isStart, true);
  });
});
