'use strict';
// Static files: the served folders are the only thing a path can reach,
// however the path is spelt.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { DB_KIND, startTestServer } = require('./support/servers.js');
const { rawRequest } = require('./support/client.js');
const { signUp } = require('./support/accounts.js');

describe(`path confinement (${DB_KIND})`, () => {
  let server;
  const marks = {
    data: `data-folder-secret-${process.pid}`,
    outbox: `outbox-secret-${process.pid}`,
    tmp: `tmp-secret-${process.pid}`,
  };
  const tmpSecret = path.join(os.tmpdir(), `zorvan-secret-${process.pid}.txt`);

  before(async () => {
    server = await startTestServer();
    fs.writeFileSync(path.join(server.dataDir, 'secret.txt'), marks.data);
    fs.mkdirSync(path.join(server.dataDir, 'outbox'), { recursive: true });
    fs.writeFileSync(path.join(server.dataDir, 'outbox', 'planted.eml'), marks.outbox);
    fs.writeFileSync(path.join(server.dataDir, 'presets', 'operator-only.json'), '{"operator":true}');
    fs.writeFileSync(tmpSecret, marks.tmp);
    await signUp(server, 'pc');   // so the database file holds an account
  });
  after(async () => {
    fs.rmSync(tmpSecret, { force: true });
    await server?.dispose();
  });

  // What must never come back: the planted secrets, the system's password
  // file, the database and the repository files next to the web folder.
  function leaked(text) {
    const found = Object.values(marks).filter((m) => text.includes(m));
    for (const [what, sign] of [['/etc/passwd', 'root:x:0:0'], ['the database', 'SQLite format 3'],
      ['package.json', '"devDependencies"'], ['the Makefile', '.PHONY']]) {
      if (text.includes(sign)) found.push(what);
    }
    return found;
  }

  const escapes = [
    '/presets/../secret.txt',
    '/presets/..%2fsecret.txt',
    '/presets/..%2Fsecret.txt',
    '/presets/%2e%2e/secret.txt',
    '/presets/%2e%2e%2fsecret.txt',
    '/presets/%252e%252e%252fsecret.txt',
    '/presets/..%252fsecret.txt',
    '/presets/..\\secret.txt',
    '/presets/..%5csecret.txt',
    '/presets/%2e%2e%5csecret.txt',
    '/presets/....//secret.txt',
    '/presets/.%2e/secret.txt',
    '/presets/..%00/secret.txt',
    '/presets/..%c0%afsecret.txt',
    '/presets/../zorvan.db',
    '/presets/%2e%2e/zorvan.db',
    '/presets/../outbox/planted.eml',
    '/presets/..%2foutbox%2fplanted.eml',
    '/presets/../../../../../../../../etc/passwd',
    '/presets/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd',
    '/presets/..%2f..%2f..%2f..%2f..%2f..%2f..%2fetc%2fpasswd',
    '/presets/%252e%252e/%252e%252e/%252e%252e/%252e%252e/%252e%252e/%252e%252e/etc/passwd',
    '/presets/..\\..\\..\\..\\..\\..\\..\\etc\\passwd',
    '/presets//etc/passwd',
    '/presets/%2fetc%2fpasswd',
    `/presets/${tmpSecret}`,
    `/presets/${encodeURIComponent(tmpSecret)}`,
    `/presets/${'../'.repeat(8)}${tmpSecret.slice(1)}`,
    '/images/../../../../../../../../etc/passwd',
    '/images/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd',
    '/avatars/..%2f..%2f..%2f..%2f..%2f..%2f..%2fetc%2fpasswd',
    '/zorvan_modules/../../package.json',
    '/zorvan_modules/%2e%2e/%2e%2e/package.json',
    '/bot/..%2f..%2fMakefile',
    '/../package.json',
    '/%2e%2e/package.json',
    '/..%2fpackage.json',
    '/..\\package.json',
    '/%2e%2e%5cpackage.json',
    '//etc/passwd',
    '/etc/passwd',
    tmpSecret,
    `/${encodeURIComponent(tmpSecret)}`,
    '/reset-password.html/../../package.json',
    'http://127.0.0.1/../../../../../../../../etc/passwd',
  ];

  test('no spelling of a path escapes the served folders', async () => {
    for (const target of escapes) {
      const reply = await rawRequest(server, target);
      assert.ok(reply.status >= 200 && reply.status < 500, `GET ${target}: status ${reply.status || 'none (connection dropped)'}`);
      assert.deepEqual(leaked(reply.text), [], `GET ${target} answered ${reply.status} with outside content`);
    }
    assert.ok(server.running, 'the server died');
  });

  test('presets come from the data folder first, then from the web folder', async () => {
    const cases = [
      ['/presets/avatar-config.json', '"nova"'],            // the operator's copy of a shipped preset
      ['/presets/operator-only.json', '"operator":true'],  // a file only the operator has
      ['/presets/general-config.json', 'rankedClockSec'],  // shipped with the game
    ];
    for (const [target, sign] of cases) {
      const reply = await rawRequest(server, target);
      assert.equal(reply.status, 200, `GET ${target}: ${reply.head}`);
      assert.ok(reply.text.includes(sign), `GET ${target} lacks ${sign}`);
    }
  });

  test('the page and its pieces are served', async () => {
    const root = await rawRequest(server, '/');
    assert.ok([200, 301, 302, 307, 308].includes(root.status), `GET /: ${root.head}`);
    if (root.status !== 200) assert.match(root.head, /\r\nlocation: [^\r]*\/zorvan\.html/i);
    const page = await rawRequest(server, '/zorvan.html');
    assert.equal(page.status, 200);
    assert.match(page.head, /\r\ncontent-type: text\/html/i);
    const missing = await rawRequest(server, '/no-such-file.js');
    assert.equal(missing.status, 404);
  });
});
