'use strict';
// The lobby chat over the real socket, on the database of this run: relayed
// and stored lines, the history and news on joining, arrivals and
// departures, the word filter, the limits, renames and the staff commands.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { DB_KIND, startTestServer } = require('./support/servers.js');
const { signUp, joinLobby, grantStaff, login } = require('./support/accounts.js');
const { challengeGame } = require('./support/live-game.js');

const SYSTEM = '\u2699\uFE0F';
const QUIET_MS = 400;
const SHIPPED_NEWS = JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'web', 'presets', 'general-config.json'), 'utf8')).news;

const system = (text) => ({ where: (m) => m.from === SYSTEM && m.text === text });
const saying = (text) => ({ where: (m) => m.text === text });

describe(`lobby chat (${DB_KIND})`, () => {
  let server;
  const sockets = [];
  before(async () => { server = await startTestServer(); });
  after(async () => {
    for (const socket of sockets) socket.terminate();
    await server?.dispose();
  });

  async function member(prefix = 'c') {
    const player = await signUp(server, prefix);
    player.socket = await joinLobby(server, player.token);
    sockets.push(player.socket);
    return player;
  }

  async function nothing(socket, type) {
    const got = await socket.collect(type, QUIET_MS);
    assert.deepEqual(got, [], `no ${type} expected`);
  }

  test('a line reaches everyone joined and is in the history of the next to join, after the news', async () => {
    const ann = await member();
    const bo = await member();
    await ann.socket.next('chat', system(`${bo.account.name} joined the lobby`));
    ann.socket.send({ type: 'chat', text: '  good game everyone  ' });
    const stamps = [];
    for (const socket of [ann.socket, bo.socket]) {
      const line = await socket.next('chat', saying('good game everyone'));
      assert.equal(line.from, ann.account.name);
      stamps.push(line.ts);
    }
    const [ts] = stamps;
    assert.deepEqual(stamps, [ts, ts]);
    const cy = await member();
    const types = cy.socket.received.map((m) => m.type);
    const history = cy.socket.received.find((m) => m.type === 'chat_history');
    assert.ok(types.indexOf('staff') < types.indexOf('chat_history'), types.join());
    assert.ok(types.indexOf('chat_history') < types.indexOf('motd'), types.join());
    assert.deepEqual(history.messages.at(-1), { from: ann.account.name, text: 'good game everyone', ts });
    assert.ok(history.messages.every((m) => m.from !== SYSTEM), 'system lines are not kept');
    assert.equal((await cy.socket.next('motd')).text, SHIPPED_NEWS);

    bo.socket.close();
    await ann.socket.next('chat', system(`${bo.account.name} left the lobby`));
  });

  test('a second window of the same account is no arrival and no departure', async () => {
    const ann = await member();
    const bo = await member();
    await ann.socket.next('chat', system(`${bo.account.name} joined the lobby`));
    const again = await joinLobby(server, bo.token);
    sockets.push(again);
    await bo.socket.next('kicked');
    const lines = await ann.socket.collect('chat', QUIET_MS);
    assert.deepEqual(lines.filter((m) => m.text.includes(bo.account.name)), []);
  });

  test('the history survives a restart', async () => {
    const ann = await member();
    ann.socket.send({ type: 'chat', text: 'remember me after the restart' });
    await ann.socket.next('chat', saying('remember me after the restart'));
    await new Promise((resolve) => setTimeout(resolve, 300));   // written a moment after the relay
    await server.restart();
    const again = await joinLobby(server, ann.token);
    sockets.push(again);
    const history = again.received.find((m) => m.type === 'chat_history');
    assert.ok(history.messages.some((m) => m.text === 'remember me after the restart'));
  });

  test('a line is dated by the server\u2019s clock, not by the stamp its sender claims, in the lobby, its history and a game', async () => {
    const near = (ts, what) => assert.ok(Math.abs(ts - Date.now()) < 30 * 1000, `${what}: stamped ${new Date(ts).toISOString()}`);
    const ann = await member('ts');
    const claims = [['290 s back', Date.now() - 290 * 1000], ['a minute ahead', Date.now() + 60 * 1000],
      ['not a number', 'yesterday'], ['none', undefined]];
    for (const [what, ts] of claims) {
      ann.socket.send({ type: 'chat', text: `claimed ${what}`, ts });
      near((await ann.socket.next('chat', saying(`claimed ${what}`))).ts, `relayed, ${what}`);
    }
    const claimed = (history) => history.messages.filter((m) => m.text.startsWith('claimed '));

    await new Promise((resolve) => setTimeout(resolve, 300));   // written a moment after the relay
    for (const when of ['after a rejoin', 'after a restart']) {
      if (when === 'after a restart') await server.restart();
      const again = await joinLobby(server, ann.token);
      sockets.push(again);
      const kept = claimed(again.received.find((m) => m.type === 'chat_history'));
      // their order is not what this is about
      assert.deepEqual(kept.map((m) => m.text).sort(), claims.map(([what]) => `claimed ${what}`).sort(), when);
      for (const m of kept) near(m.ts, `${m.text}, ${when}`);
    }

    const game = await challengeGame(server);
    sockets.push(game.sockets.player1, game.sockets.player2);
    game.sockets.player1.send({ type: 'game_chat', text: 'claimed in a game', ts: Date.now() - 290 * 1000 });
    near((await game.sockets.player2.next('game_chat')).ts, 'a game line');
  });

  test('listed words are censored whole-run, also in their look-alike spellings, keeping their length', async () => {
    const ann = await member();
    const cases = [
      ['you sh1t', 'you ****'],
      ['what an @ss move', 'what an *** move'],
      ['f-u-c-k that', '******* that'],
      ['a classic assassin', 'a classic assassin'],
    ];
    for (const [said, relayed] of cases) {
      ann.socket.send({ type: 'chat', text: said });
      assert.equal((await ann.socket.next('chat', { where: (m) => m.from === ann.account.name })).text, relayed, said);
      await new Promise((resolve) => setTimeout(resolve, 1100));   // under the chat rate
    }
  });

  test('an operator\u2019s word list replaces the shipped one as soon as it is written', async () => {
    const ann = await member();
    fs.writeFileSync(path.join(server.dataDir, 'presets', 'bad-words.txt'), '# the operator\u2019s own list\nzorvanword\n');
    try {
      ann.socket.send({ type: 'chat', text: 'zorvanword and shit' });
      assert.equal((await ann.socket.next('chat', { where: (m) => m.from === ann.account.name })).text, '********** and shit');
    } finally {
      fs.rmSync(path.join(server.dataDir, 'presets', 'bad-words.txt'));
    }
    ann.socket.send({ type: 'chat', text: 'zorvanword and shit' });
    assert.equal((await ann.socket.next('chat', { where: (m) => m.from === ann.account.name })).text, 'zorvanword and ****');
  });

  test('too long, empty, malformed and too frequent lines', async () => {
    const ann = await member();
    const refused = [
      [{ type: 'chat', text: 'x'.repeat(501) }, 'That message is too long (500 characters at most).'],
      [{ type: 'chat', text: '\u00e9'.repeat(600) }, 'That message is too long (500 characters at most).'],
      [{ type: 'chat', text: 'y'.repeat(15000) }, 'That message is too long (500 characters at most).'],
      [{ type: 'game_chat', text: 'hello' }, 'You are not in a game.'],
    ];
    for (const [message, text] of refused) {
      ann.socket.send(message);
      assert.equal((await ann.socket.next('error')).text, text);
    }
    for (const message of [{ type: 'chat', text: '   ' }, { type: 'chat', text: 5 }, { type: 'chat', text: ['a'] },
      { type: 'chat' }, { type: 'chat', text: { toString: 'x' } }]) {
      ann.socket.send(message);
    }
    await nothing(ann.socket, 'chat');
    await nothing(ann.socket, 'error');

    await new Promise((resolve) => setTimeout(resolve, 5100));   // a fresh rate window
    ann.socket.send({ type: 'chat', text: 'e'.repeat(500), ts: Date.now() + 3600 * 1000 });
    const longest = await ann.socket.next('chat', { where: (m) => m.from === ann.account.name });
    assert.equal(longest.text.length, 500);
    assert.ok(Math.abs(longest.ts - Date.now()) < 60 * 1000, 'a stamp an hour ahead is replaced by the server\u2019s');
    for (let i = 1; i <= 5; i += 1) ann.socket.send({ type: 'chat', text: `line ${i}` });
    assert.equal((await ann.socket.next('error')).text, 'You are sending messages too fast.');
    await ann.socket.collect('chat', QUIET_MS);
    const relayed = ann.socket.received.filter((m) => m.type === 'chat' && /^line \d$/.test(m.text));
    assert.deepEqual(relayed.map((m) => m.text), ['line 1', 'line 2', 'line 3', 'line 4']);
  });

  test('nick renames the account unless the name is bad, reserved, taken or changed a minute ago', async () => {
    const ann = await member('n');
    const bo = await member('n');
    const refusals = [
      [bo.account.name.toUpperCase(), 'That name is taken.'],
      ['admin', 'That name is reserved.'],
      [SYSTEM, null],
      ['x', null],
      [42, null],
      [ann.account.name, 'That is already your name.'],
    ];
    for (const [name, text] of refusals) {
      ann.socket.send({ type: 'nick', name });
      const error = await ann.socket.next('error');
      if (text) assert.equal(error.text, text, String(name));
    }
    const fresh = `${ann.account.name.slice(0, 9)}new`;
    ann.socket.send({ type: 'nick', name: ` ${fresh.toUpperCase()} ` });
    assert.deepEqual(await ann.socket.next('nick_ok'), { type: 'nick_ok', name: fresh, oldName: ann.account.name });
    await bo.socket.next('chat', system(`${ann.account.name} is now known as ${fresh}`));
    bo.socket.send({ type: 'presence', inLobby: true });
    await bo.socket.next('users', { where: (m) => m.users.some((u) => u.name === fresh) });
    const client = await login(server, { ...ann.account, name: fresh }, fresh);
    assert.equal(client.user.name, fresh, 'the new name signs in');
    ann.socket.send({ type: 'nick', name: `${fresh.slice(0, 10)}zz` });
    assert.match((await ann.socket.next('error')).text, /^You can change your name again in \d+s\.$/);
  });

  test('staff commands are refused to players and work for staff', async () => {
    const ann = await member('s');
    const bo = await member('s');
    for (const message of [{ type: 'chat', text: '/clear' }, { type: 'chat_clear' }, { type: 'chat', text: `/kick ${bo.account.name}` }]) {
      ann.socket.send(message);
      assert.equal((await ann.socket.next('error')).text, 'Only staff can do that.');
    }
    ann.socket.send({ type: 'chat', text: '/shrug' });
    assert.equal((await bo.socket.next('chat', { where: (m) => m.from === ann.account.name })).text, '/shrug');

    const admin = await signUp(server, 'a');
    grantStaff(server, admin.account.name, 'admin');
    const other = await signUp(server, 'a');
    grantStaff(server, other.account.name, 'admin');
    const adminSocket = await joinLobby(server, admin.token);
    const otherSocket = await joinLobby(server, other.token);
    sockets.push(adminSocket, otherSocket);
    assert.ok(adminSocket.received.find((m) => m.type === 'staff').admins.includes(admin.account.name));

    adminSocket.send({ type: 'chat', text: `/kick ${other.account.name}` });
    assert.equal((await adminSocket.next('error')).text, 'You cannot kick that player.');
    adminSocket.send({ type: 'chat', text: `/kick ${bo.account.name.toUpperCase()}` });
    assert.equal((await bo.socket.next('kicked')).reason, 'You were removed from the lobby by staff.');
    await bo.socket.closed;
    await ann.socket.next('chat', system(`${bo.account.name} left the lobby`));

    adminSocket.send({ type: 'chat', text: '/clear' });
    await ann.socket.next('chat_clear');
    await otherSocket.next('chat_clear');
    const late = await joinLobby(server, (await signUp(server, 's')).token);
    sockets.push(late);
    assert.deepEqual(late.received.find((m) => m.type === 'chat_history').messages, []);
    adminSocket.send({ type: 'chat_clear' });
    await ann.socket.next('chat_clear');
  });

  test('a grant made by the operator while people are joined reaches them', { timeout: 30000 }, async () => {
    const ann = await member('g');
    grantStaff(server, ann.account.name, 'super');
    const staff = await ann.socket.next('staff', { where: (m) => m.supers.includes(ann.account.name), timeoutMs: 15000 });
    assert.ok(staff);
    ann.socket.send({ type: 'chat_clear' });
    await ann.socket.next('chat_clear');
    grantStaff(server, ann.account.name, 'none');
    await ann.socket.next('staff', { where: (m) => !m.supers.includes(ann.account.name), timeoutMs: 15000 });
  });
});
