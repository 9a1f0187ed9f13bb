'use strict';
// The desktop program against a real game server, under Xvfb: it signs in
// with a token (its page is not the server's origin) and comes back by itself
// when the server restarts.
//   xvfb-run -a -s "-screen 0 1920x1200x24" node --test host/tests/integration/online.test.js
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { HostRun, freshHome, startWindowManager, stopWindowManager, until } = require('./harness');
const { ServerProcess } = require('../../../server/tests/support/server-process');

let where;
let server;
let run;

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The text of the first visible connection status line of the page.
const statusLine = `return [...document.querySelectorAll('[data-net="status"]')].map((e) => e.textContent).find(Boolean) || '';`;

before(async () => {
  await startWindowManager();
  const port = await freePort();
  server = new ServerProcess({ args: ['--listen', '127.0.0.1:' + port, '--password-cost', 'minimum'] });
  await server.start();
  const registered = await fetch(server.origin + '/api/register', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: 'pilot@example.com', name: 'pilot', password: 'long enough' }),
  });
  assert.equal(registered.status, 200);
  where = freshHome();
  fs.mkdirSync(where.hostFolder, { recursive: true });
  fs.writeFileSync(path.join(where.hostFolder, 'display-mode.json'), '{"mode":"windowed"}');
});

after(async () => {
  if (run) await run.stop();
  stopWindowManager();
  if (server) await server.dispose();
  if (where) where.remove();
});

test('signed in by token, the program reconnects on its own after the server restarts', async () => {
  run = new HostRun({ ...where.env, ZORVAN_SERVER_URL: server.origin });
  await run.pageLoaded();
  await until('the login screen', () =>
    run.evaluate(`const s = document.getElementById('login-screen'); return !!s && !s.classList.contains('hidden');`),
  );
  await run.evaluate(`
    document.getElementById('login-identifier').value = 'pilot';
    document.getElementById('login-password').value = 'long enough';
    document.getElementById('login-submit').click();
    return true;`);
  await until('the first connection', async () => (await run.evaluate(statusLine)) === 'Connected.');
  const token = await run.evaluate(`return localStorage.getItem('zorvan_token');`);
  assert.match(token, /^[A-Za-z0-9_-]{43}$/, 'token mode keeps the session token');
  assert.ok(!run.stderr.includes(token) && !server.stderr.includes(token), 'the token is never logged');

  await server.stop();
  await until('the drop to be seen', async () => (await run.evaluate(statusLine)) === 'Disconnected. Reconnecting...');
  const joinsBefore = server.stderr.split('joined pilot').length;
  await server.start();
  await until('the reconnection', async () => (await run.evaluate(statusLine)) === 'Reconnected.');
  await until('the server to accept the session again', () => server.stderr.split('joined pilot').length > joinsBefore);
  assert.equal(await run.evaluate(`return ZorvanNet.getCurrentUser().name;`), 'pilot');
});
