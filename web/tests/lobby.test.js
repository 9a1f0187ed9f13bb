'use strict';
const { test, beforeEach, after } = require('node:test');
const assert = require('node:assert/strict');
const { FakeSocket } = require('./support/net-fakes.js');

globalThis.location = { protocol: 'http:', host: 'localhost', search: '', reload() {} };
require('../zorvan_modules/api-bridge.js');
const Net = require('../zorvan_modules/networking.js');
const Staff = require('../zorvan_modules/staff-roster.js');
const Lobby = require('../zorvan_modules/networking-lobby.js');

let sock;
const lines = [];
globalThis.ZorvanChat = { addChatMsg: (author, text) => lines.push([author, text]) };

beforeEach(() => {
  Net._resetForTests();
  globalThis.WebSocket = FakeSocket;
  Net.setCurrentUser({ id: 1, name: 'ada', rating: 800 });
  Net.connectWS();
  sock = FakeSocket.last();
  sock.open();
  sock.receive({ type: 'joined', name: 'ada' });
  sock.frames.length = 0;
  lines.length = 0;
  sock.receive({ type: 'your_blocks', names: [] });
  sock.receive({ type: 'staff', admins: [], supers: [] });
});

// the open socket's heartbeat would keep the run alive
after(() => Net._resetForTests());

test('the staff mark: "@" for administrators and super users, from the raw name only', () => {
  sock.receive({ type: 'staff', admins: [' Root '], supers: ['mod'] });
  const rows = [['root', '@root'], ['ROOT', '@ROOT'], ['mod', '@mod'], ['ada', 'ada'], ['', ''], [null, '']];
  for (const [name, shown] of rows) assert.equal(Staff.staffDisplayName(name), shown, String(name));
  assert.equal(globalThis.staffDisplayName, Staff.staffDisplayName);
  // the user list only adds; the roster message replaces
  sock.receive({ type: 'users', users: [{ name: 'newadmin', isAdmin: true }, { name: 'ada' }] });
  assert.equal(Staff.staffDisplayName('newadmin'), '@newadmin');
  assert.equal(Staff.staffDisplayName('root'), '@root');
  sock.receive({ type: 'staff', admins: ['root'], supers: [] });
  assert.equal(Staff.staffDisplayName('newadmin'), 'newadmin');
  assert.equal(Staff.staffDisplayName('mod'), 'mod');
});

test('the user list: administrators first, then by name; malformed entries left out', () => {
  sock.receive({ type: 'users', users: [{ name: 'zed' }, { name: 'Bob' }, { name: 'root', isAdmin: true }, null, { name: 42 }, { name: 'amy' }] });
  assert.deepEqual(Lobby.sortUsers(Lobby.lastUsers()).map((u) => u.name), ['root', 'amy', 'Bob', 'zed']);
  sock.receive({ type: 'users', users: 'garbage' });
  assert.equal(Lobby.lastUsers().length, 4, 'a malformed list changes nothing');
});

test('blocking: lower-cased at once, sent, announced; never the own name or an empty one', () => {
  assert.equal(Lobby.blockUser('Mallory'), true);
  assert.deepEqual(Lobby.yourBlocks(), ['mallory']);
  assert.equal(Lobby.isBlocked('MALLORY'), true);
  assert.deepEqual(sock.frames, [{ type: 'block_user', name: 'Mallory' }]);
  assert.deepEqual(lines, [['\u2699\uFE0F', 'Blocked Mallory. Their messages are hidden and you can no longer challenge them. Right-click to unblock.']]);
  assert.equal(Lobby.blockUser('ADA'), false, 'not the own name');
  assert.equal(Lobby.blockUser(''), false);
  assert.equal(sock.frames.length, 1);
  assert.equal(Lobby.unblockUser('mallory'), true);
  assert.deepEqual(sock.frames[1], { type: 'unblock_user', name: 'mallory' });
  assert.deepEqual(lines[1], ['\u2699\uFE0F', 'Unblocked mallory.']);
  assert.equal(Lobby.isBlocked('mallory'), false);
});

test('the server\'s block lists replace the local ones', () => {
  Lobby.blockUser('eve');
  sock.receive({ type: 'your_blocks', names: ['Mallory', 'TRENT', 7] });
  assert.deepEqual(Lobby.yourBlocks().sort(), ['mallory', 'trent']);
  sock.receive({ type: 'blocked_by', names: ['Oscar'] });
  assert.equal(Lobby.hasBlockedMe('oscar'), true);
  sock.receive({ type: 'blocked_by' });
  assert.deepEqual(Lobby.blockedBy(), []);
});

test('a server error becomes a system line', () => {
  sock.receive({ type: 'error', text: 'Message too large' });
  assert.deepEqual(lines, [['\u2699\uFE0F', 'Message too large']]);
});
