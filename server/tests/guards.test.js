'use strict';
// The server's guards: which origins may call it with credentials, rate
// limits on guessing and mailing, secrets kept out of the log, requests whose
// body could hide another request, and sockets that hold descriptors without
// playing.
const { describe, test, after } = require('node:test');
const assert = require('node:assert/strict');
const net = require('node:net');
const { DB_KIND, startTestServer } = require('./support/servers.js');
const { HttpClient, GameSocket, Outbox, rawRequest } = require('./support/client.js');
const { newAccount, register, login, signUp, joinLobby } = require('./support/accounts.js');

const servers = [];
async function serverWith(options) {
  const server = await startTestServer(options);
  servers.push(server);
  return server;
}
after(async () => { for (const server of servers) await server.dispose(); });

function header(head, name) {
  const m = new RegExp(`\\r\\n${name}:[ \\t]*([^\\r]*)`, 'i').exec(head);
  return m ? m[1].trim() : null;
}

describe(`cross-origin requests (${DB_KIND})`, () => {
  const ALLOWED = 'https://play.example.test';
  let server;

  const preflight = (origin) => rawRequest(server, '/api/login', {
    method: 'OPTIONS',
    headers: { Origin: origin, 'Access-Control-Request-Method': 'POST',
      'Access-Control-Request-Headers': 'content-type,authorization' },
  });
  const simpleGet = (origin) => rawRequest(server, '/api/me', { headers: { Origin: origin } });

  test('allowed origins get their own origin echoed, with credentials', async () => {
    server = await serverWith({ args: ['--allow-origin', ALLOWED] });
    for (const origin of [ALLOWED, 'zorvan://app']) {
      const pre = await preflight(origin);
      assert.ok(pre.status >= 200 && pre.status < 300, `pre-flight from ${origin}: ${pre.head}`);
      assert.equal(header(pre.head, 'access-control-allow-origin'), origin, pre.head);
      assert.equal(header(pre.head, 'access-control-allow-credentials'), 'true', pre.head);
      assert.match(header(pre.head, 'access-control-allow-methods') || '', /POST/i, pre.head);
      const allowedHeaders = (header(pre.head, 'access-control-allow-headers') || '').toLowerCase();
      for (const name of ['content-type', 'authorization']) assert.ok(allowedHeaders.includes(name), `${origin}: ${pre.head}`);

      const get = await simpleGet(origin);
      assert.equal(get.status, 200);
      assert.equal(header(get.head, 'access-control-allow-origin'), origin, get.head);
      assert.equal(header(get.head, 'access-control-allow-credentials'), 'true', get.head);
    }
  });

  test('any other origin gets no Access-Control-Allow-Origin', async () => {
    const foreign = ['https://evil.example.test', 'null', `${ALLOWED}.evil.test`, 'http://play.example.test',
      `${ALLOWED}:8443`, 'zorvan://app.evil.test', 'zorvan://apps', `https://evil.test/${ALLOWED}`];
    for (const origin of foreign) {
      for (const reply of [await preflight(origin), await simpleGet(origin)]) {
        assert.ok(reply.status < 500, `${origin}: ${reply.head}`);
        assert.equal(header(reply.head, 'access-control-allow-origin'), null, `${origin} was allowed: ${reply.head}`);
      }
    }
  });
});

describe(`rate limits (${DB_KIND})`, () => {
  async function expectLimited(reply, what) {
    assert.equal(reply.status, 429, `${what}: ${reply.status} ${reply.text}`);
    assert.equal(typeof reply.body?.error, 'string', what);
    const retryAfter = reply.headers.get('retry-after');
    assert.ok(retryAfter && Number(retryAfter) > 0, `${what}: Retry-After is ${retryAfter}`);
  }

  test('guessing one account\'s password meets 429 after 8 tries, by any identifier of the account', async () => {
    const server = await serverWith({ limits: 'default' });
    const victim = newAccount('bf');
    await register(server, victim);
    const guesser = new HttpClient(server);
    for (let i = 1; i <= 8; i += 1) {
      const reply = await guesser.post('/api/login', { identifier: victim.name, password: `guess-number-${i}` });
      assert.equal(reply.status, 401, `guess ${i}: ${reply.status} ${reply.text}`);
    }
    const duringLockOut = [
      ['guess 9', { identifier: victim.name, password: 'guess-number-9' }],
      ['the right password', { identifier: victim.name, password: victim.password }],
      ['the name in capitals', { identifier: victim.name.toUpperCase(), password: 'guess-number-10' }],
      // the same account by its other identifier: otherwise each spelling
      // of the account gets its own 8 guesses
      ['the address', { identifier: victim.email, password: 'guess-number-11' }],
    ];
    for (const [what, body] of duringLockOut) {
      await expectLimited(await guesser.post('/api/login', body), what);
    }
  });

  test('one address trying many accounts meets the login-ip limit set by --limit', async () => {
    const server = await serverWith({ limits: 'default', args: ['--limit', 'login-ip=4/60'] });
    const guesser = new HttpClient(server);
    for (let i = 1; i <= 4; i += 1) {
      const reply = await guesser.post('/api/login', { identifier: `nobody${i}`, password: 'some-password' });
      assert.equal(reply.status, 401, `try ${i}: ${reply.status} ${reply.text}`);
    }
    await expectLimited(await guesser.post('/api/login', { identifier: 'nobody5', password: 'some-password' }), 'try 5');
  });

  test('registering and mailing are limited too, alike for known and unknown addresses', async () => {
    const server = await serverWith({ limits: 'default', args: ['--limit', 'register-ip=2/3600'] });
    const known = newAccount('rl');
    await register(server, known);
    await register(server, newAccount('rl'));
    await expectLimited(await new HttpClient(server).post('/api/register', newAccount('rl')), 'register 3');

    for (const email of [known.email, 'nobody-at-all@example.test']) {
      for (let i = 1; i <= 3; i += 1) {
        const reply = await new HttpClient(server).post('/api/forgot-password', { email });
        assert.equal(reply.status, 200, `forgot ${i} for ${email}: ${reply.text}`);
      }
      await expectLimited(await new HttpClient(server).post('/api/forgot-password', { email }), `forgot 4 for ${email}`);
    }
  });
});

describe(`secrets in the log (${DB_KIND})`, () => {
  test('tokens, passwords, mail tokens and query strings never reach stderr', async () => {
    const server = await serverWith({ args: ['--require-verification', 'on'] });
    const outbox = new Outbox(server.dataDir);
    const account = newAccount('lg');
    const secrets = { password: account.password, wrongPassword: 'a-wrong-password-for-the-log', query: `q${Date.now()}marker` };

    await register(server, account);
    secrets.verifyToken = (await outbox.next({ to: account.email, kind: 'verify' })).token;
    await new HttpClient(server).get(`/api/verify-email?token=${secrets.verifyToken}`);
    await new HttpClient(server).post('/api/login', { identifier: account.name, password: secrets.wrongPassword });

    const first = await login(server, account);
    secrets.sessionToken = first.sessionToken;
    const socket = await joinLobby(server, secrets.sessionToken);
    socket.send({ type: 'hb' });
    await first.get('/api/me');
    await new HttpClient(server, { token: secrets.sessionToken }).get(`/api/leaderboard?limit=5&marker=${secrets.query}`);

    await new HttpClient(server).post('/api/forgot-password', { email: account.email });
    secrets.resetToken = (await outbox.next({ to: account.email, kind: 'reset' })).token;
    await new HttpClient(server).get(`/reset-password.html?token=${secrets.resetToken}`);
    secrets.resetPassword = 'password-after-the-reset';
    const reset = await new HttpClient(server).post('/api/reset-password', { token: secrets.resetToken, password: secrets.resetPassword });
    assert.equal(reset.status, 200, reset.text);

    const second = await login(server, { ...account, password: secrets.resetPassword });
    secrets.secondToken = second.sessionToken;
    secrets.changedPassword = 'password-after-the-change';
    await second.post('/api/account/change-password', { currentPassword: secrets.resetPassword, newPassword: secrets.changedPassword });
    await socket.close();
    await new Promise((resolve) => setTimeout(resolve, 200));

    const log = server.stderr;
    assert.match(log, /\/api\/login/, 'requests are not logged at all, so this test proves nothing');
    assert.match(log, /\/api\/verify-email/);
    for (const [what, secret] of Object.entries(secrets)) {
      assert.ok(!log.includes(secret), `the ${what} appears in the log`);
      if (/Token$/.test(what)) assert.ok(!log.includes(secret.slice(0, 12)), `a prefix of the ${what} appears in the log`);
    }
    assert.doesNotMatch(log, /token=[A-Za-z0-9_-]{8}/i, 'a query string with a token was logged');
    assert.doesNotMatch(log, /bearer\s+\S/i, 'an Authorization header was logged');
  });
});

// Writes `bytes` on a fresh connection and reads until the server closes it;
// `closed` is false when the server still held it open after `ms`.
function exchange(server, bytes, ms = 5000) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(server.port, '127.0.0.1');
    const chunks = [];
    const timer = setTimeout(() => { socket.destroy(); finish(false); }, ms);
    let done = false;
    function finish(closed) {
      if (done) return;
      done = true;
      clearTimeout(timer);
      const text = Buffer.concat(chunks).toString('latin1');
      const statuses = [...text.matchAll(/HTTP\/1\.1 (\d{3}) /g)].map((m) => Number(m[1]));
      resolve({ text, statuses, closed });
    }
    socket.on('connect', () => socket.write(bytes));
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', (err) => (err.code === 'ECONNRESET' ? finish(true) : reject(err)));
    socket.on('close', () => finish(true));
  });
}

// Waits for the log written since `mark` to show `pattern`: the server's
// stderr is read a moment after it acts.
async function logShows(server, mark, pattern, ms = 5000) {
  const deadline = Date.now() + ms;
  while (!pattern.test(server.logSince(mark))) {
    if (Date.now() > deadline) assert.fail(`the log never showed ${pattern}:\n${server.logSince(mark)}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

describe(`request framing (${DB_KIND})`, () => {
  // A body that is a whole request of its own: read as one, it would be
  // served and logged.
  const smuggled = (tag) => `GET /smuggled-${tag} HTTP/1.1\r\nHost: x\r\n\r\n`;
  const lengthOf = (tag) => Buffer.byteLength(smuggled(tag));
  const cases = [
    ['Transfer-Encoding: chunked, identity', () => ['Transfer-Encoding: chunked, identity']],
    ['Transfer-Encoding: gzip', () => ['Transfer-Encoding: gzip']],
    ['Transfer-Encoding: identity', () => ['Transfer-Encoding: identity']],
    ['Transfer-Encoding: gzip with a Content-Length', (tag) => ['Transfer-Encoding: gzip', `Content-Length: ${lengthOf(tag)}`]],
    ['gzip and chunked on two Transfer-Encoding lines', () => ['Transfer-Encoding: gzip', 'Transfer-Encoding: chunked']],
    ['chunked, then a Content-Length', (tag) => ['Transfer-Encoding: chunked', `Content-Length: ${lengthOf(tag)}`]],
    ['a Content-Length, then chunked', (tag) => [`Content-Length: ${lengthOf(tag)}`, 'Transfer-Encoding: chunked']],
    ['a header line without a colon', () => ['Transfer-Encoding chunked']],
  ];

  test('a body framed any other way than by one Content-Length or by chunked alone gets 400 and the connection is closed', async () => {
    const server = await serverWith();
    for (const [i, [what, framing]] of cases.entries()) {
      const tag = `case${i}`;
      const mark = server.stderr.length;
      const head = [`GET /api/me HTTP/1.1`, `Host: 127.0.0.1:${server.port}`, ...framing(tag)];
      const reply = await exchange(server, `${head.join('\r\n')}\r\n\r\n${smuggled(tag)}`);
      assert.deepEqual(reply.statuses, [400], `${what}: ${reply.text}`);
      assert.match(reply.text, /"error":"[^"]+"/, what);
      assert.ok(reply.closed, `${what}: the server kept the connection open`);
      await new Promise((resolve) => setTimeout(resolve, 100));
      assert.doesNotMatch(server.logSince(mark), /smuggled/, `${what}: the body was served as a request`);
      assert.ok(server.running, `${what}: the server died`);
    }
  });

  test('a chunked body alone is read, and a request after it on the same connection is served', async () => {
    const server = await serverWith();
    const json = JSON.stringify({ identifier: 'nobody-here', password: 'not-the-password' });
    const chunked = `${json.length.toString(16)}\r\n${json}\r\n0\r\n\r\n`;
    const host = `Host: 127.0.0.1:${server.port}`;
    const reply = await exchange(server,
      `POST /api/login HTTP/1.1\r\n${host}\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n${chunked}` +
      `GET /api/me HTTP/1.1\r\n${host}\r\nConnection: close\r\n\r\n`);
    assert.deepEqual(reply.statuses, [401, 200], reply.text);
  });
});

describe(`idle and crowding sockets (${DB_KIND})`, () => {
  const sockets = [];
  after(() => { for (const socket of sockets) socket.terminate(); });
  async function open(server, options) {
    const socket = await GameSocket.open(server, options);
    sockets.push(socket);
    return socket;
  }

  test('an address over --max-sockets-per-address is refused at the upgrade with 429, and a closed socket frees its place', async () => {
    const server = await serverWith({ args: ['--trust-proxy', '--max-sockets-per-address', '2'] });
    const from = (address) => ({ headers: { 'X-Forwarded-For': `192.0.2.1, ${address}` } });
    const crowd = '203.0.113.7';
    const { token } = await signUp(server, 'cap');
    const joined = await open(server, { ...from(crowd), token });
    joined.send({ type: 'join' });
    await joined.next('joined');
    const idle = await open(server, from(crowd));
    const mark = server.stderr.length;
    await assert.rejects(GameSocket.open(server, from(crowd)), /upgrade answered 429/);
    await logShows(server, mark, new RegExp(`${crowd.replaceAll('.', '\\.')} refused 429`));
    assert.ok(joined.isOpen && idle.isOpen, 'the refusal closed the sockets already open');

    await open(server, from('198.51.100.9'));   // another address has its own allowance
    await idle.close();
    await logShows(server, mark, new RegExp(`${crowd.replaceAll('.', '\\.')} closed`));
    await open(server, from(crowd));
    await assert.rejects(GameSocket.open(server, from(crowd)), /upgrade answered 429/);
  });

  test('a socket that does not join within 10 s is closed with 4003, heartbeats or not; a joined one stays', { timeout: 40000 }, async () => {
    const server = await serverWith();
    const { token } = await signUp(server, 'idl');
    const joined = await joinLobby(server, token);
    sockets.push(joined);
    const idle = await open(server);
    const beating = await open(server);
    const beat = setInterval(() => beating.send({ type: 'hb' }), 2000);
    try {
      const outcomes = await Promise.race([
        Promise.all([idle.closed, beating.closed]),
        new Promise((resolve) => setTimeout(() => resolve('still open'), 14000)),
      ]);
      assert.notEqual(outcomes, 'still open', 'a socket that never joined was still open after 14 s');
      for (const { code, reason } of outcomes) {
        assert.equal(code, 4003);
        assert.match(reason, /join/);
      }
    } finally {
      clearInterval(beat);
    }
    assert.ok(joined.isOpen, 'the joined socket was closed too');
    assert.match(server.stderr, /closed a socket that did not join/);
  });
});
