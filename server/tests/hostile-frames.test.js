'use strict';
// Hostile socket traffic: oversized frames, frames that are not JSON and
// hostile values in messages are dropped with an error, and the same socket
// keeps working.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { DB_KIND, startTestServer } = require('./support/servers.js');
const { signUp, joinLobby, login } = require('./support/accounts.js');
const { HOSTILE_VALUES, describeValue } = require('./support/hostile.js');

const FRAME_LIMIT = 16 * 1024;
const PAUSE_MS = 300;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A block_user frame padded to exactly `bytes` bytes.
function paddedBlock(name, bytes) {
  const bare = JSON.stringify({ type: 'block_user', name, pad: '' });
  return JSON.stringify({ type: 'block_user', name, pad: 'p'.repeat(bytes - bare.length) });
}

describe(`hostile socket traffic (${DB_KIND})`, () => {
  let server;
  let player;
  let friend;
  let socket;
  before(async () => {
    server = await startTestServer();
    [player, friend] = await Promise.all([signUp(server, 'fr'), signUp(server, 'fr')]);
    socket = await joinLobby(server, player.token);
  });
  after(async () => {
    socket?.terminate();
    await server?.dispose();
  });

  // The socket still answers: a heartbeat, then a block and its undoing.
  // The pause keeps the test under the server's flood limit (a few tens of
  // messages per second), which is not what these cases are about.
  async function assertStillServed(what) {
    await sleep(PAUSE_MS);
    assert.ok(socket.isOpen, `${what}: the socket was closed (${JSON.stringify(socket.closeInfo)})`);
    socket.send({ type: 'hb' });
    socket.send({ type: 'block_user', name: friend.account.name });
    const blocking = { where: (m) => m.names.includes(friend.account.name) };
    await socket.next('your_blocks', blocking).catch((err) => assert.fail(`${what}: ${err.message}`));
    // lists sent before this answer (e.g. after a repeated join) are stale now
    socket.discard('your_blocks');
    socket.send({ type: 'unblock_user', name: friend.account.name });
    assert.deepEqual((await socket.next('your_blocks')).names, [], what);
  }

  test('frames over 16 KiB are dropped with an error, and the socket stays open', async () => {
    for (const [what, frame] of [
      ['a 1 MiB frame', paddedBlock(friend.account.name, 1024 * 1024)],
      ['a frame one byte over the limit', paddedBlock(friend.account.name, FRAME_LIMIT + 1)],
    ]) {
      socket.discard('error');
      const mark = socket.received.length;
      socket.sendRaw(frame);
      const error = await socket.next('error').catch((err) => assert.fail(`${what}: ${err.message}`));
      assert.equal(typeof error.text, 'string');
      await new Promise((resolve) => setTimeout(resolve, 100));
      assert.equal(socket.received.slice(mark).filter((m) => m.type === 'your_blocks').length, 0,
        `${what} was acted on`);
      await assertStillServed(what);
    }
  });

  test('a frame just under the limit is read as usual', async () => {
    socket.discard('your_blocks');
    socket.sendRaw(paddedBlock(friend.account.name, FRAME_LIMIT - 16));
    assert.deepEqual((await socket.next('your_blocks')).names, [friend.account.name]);
    socket.send({ type: 'unblock_user', name: friend.account.name });
    assert.deepEqual((await socket.next('your_blocks')).names, []);
  });

  test('frames that are not a JSON message are dropped with an error', async () => {
    for (const frame of ['not json', '{', '', '{"type":', '[]', '42', 'null', '"join"', '{"no":"type"}', '{"type":42}']) {
      socket.discard('error');
      socket.sendRaw(frame);
      const error = await socket.next('error').catch((err) => assert.fail(`frame ${JSON.stringify(frame)}: ${err.message}`));
      assert.equal(typeof error.text, 'string');
      await assertStillServed(`after frame ${JSON.stringify(frame)}`);
    }
  });

  test('a binary frame does not end the connection', async () => {
    socket.sendRaw(Buffer.from([0, 1, 2, 0xff, 0xfe]), { binary: true });
    await assertStillServed('after a binary frame');
  });

  test('hostile values in messages are refused and change nothing', async () => {
    for (const value of HOSTILE_VALUES) {
      const label = describeValue(value);
      await sleep(PAUSE_MS / 2);
      // keep within the frame limit so the value itself is what is judged
      const fits = typeof value !== 'string' || value.length < 1000;
      if (fits) {
        socket.discard('error');
        socket.send({ type: 'block_user', name: value });
        await socket.next('error').catch((err) => assert.fail(`block_user name=${label}: ${err.message}`));
      }
      for (const message of [
        { type: 'unblock_user', name: value },
        { type: 'presence', inLobby: value },
        { type: value },
        { type: 'join', name: value },
        { type: 'hb', value },
      ]) {
        if (fits) socket.send(message);
      }
      await assertStillServed(`after messages with ${label}`);
    }
    const blocks = socket.received.filter((m) => m.type === 'your_blocks').map((m) => m.names);
    for (const names of blocks) {
      assert.ok(names.every((n) => n === friend.account.name), `a hostile block was stored: ${JSON.stringify(names)}`);
    }
  });

  test('a flood of messages is refused with an error, and the socket stays open', async () => {
    await sleep(PAUSE_MS * 4);
    socket.discard('error');
    for (let i = 0; i < 200; i += 1) socket.send({ type: 'hb' });
    const error = await socket.next('error');
    assert.equal(typeof error.text, 'string');
    await sleep(2000);   // the allowance comes back with time
    await assertStillServed('after a flood');
  });

  test('a second join on the same socket does not break it', async () => {
    socket.send({ type: 'join' });
    await assertStillServed('after a second join');
  });

  test('the accounts still work afterwards', async () => {
    assert.ok(server.running, 'the server process died');
    await login(server, player.account);
    await login(server, friend.account);
  });
});
