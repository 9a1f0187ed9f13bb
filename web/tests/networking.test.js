'use strict';
const { test, beforeEach, afterEach, mock } = require('node:test');
const assert = require('node:assert/strict');
const { FakeSocket, scriptedFetch, memoryStorage, recordingScreens } = require('./support/net-fakes.js');

globalThis.location = { protocol: 'http:', host: '127.0.0.1:8787', search: '', reload() { this.reloads = (this.reloads || 0) + 1; } };
globalThis.__SERVER_URL__ = '';
require('../zorvan_modules/api-bridge.js');
const Net = require('../zorvan_modules/networking.js');

const USER = { id: 1, name: 'ada', email: 'ada@example.com', rating: 800, isAdmin: false, avatarId: null };
let screens;
let game;

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 1000000 });
  Net._resetForTests();
  FakeSocket.instances.length = 0;
  globalThis.WebSocket = FakeSocket;
  screens = recordingScreens();
  game = { isMultiplayer: false, isBotGame: false, isLocalGame: false, isSpectator: false, gameOver: false };
  globalThis.ZorvanState = { getState: () => game };
  delete globalThis.ZorvanController;
  delete globalThis.MenuTheme;
  globalThis.location.reloads = 0;
});

// Timers are cleared while their own mock session runs: clearing a handle
// from an earlier session upsets the next one's queue.
afterEach(() => {
  Net._resetForTests();
  mock.timers.reset();
});

const tick = (ms) => mock.timers.tick(ms);
const flush = async () => {
  for (let i = 0; i < 10; i++) await Promise.resolve();
};
const allFrames = () => FakeSocket.instances.flatMap((s) => s.frames);

// A connected, accepted session.
function joinedSession(name = 'ada') {
  Net.setCurrentUser(USER);
  Net.connectWS();
  const sock = FakeSocket.last();
  sock.open();
  sock.receive({ type: 'joined', name, user: USER });
  return sock;
}

test('connecting while a socket is connecting or open opens no second socket', () => {
  Net.connectWS();
  Net.connectWS();
  assert.equal(FakeSocket.instances.length, 1, 'still connecting');
  FakeSocket.last().open();
  Net.connectWS();
  assert.equal(FakeSocket.instances.length, 1, 'open');
  assert.deepEqual(FakeSocket.last().types(), ['join'], 'join is the first frame');
});

test('reconnection waits grow by half each time up to 15 s, for ever, and an open resets them', () => {
  const expected = [1000, 1500, 2250, 3375, 5062.5, 7593.75, 11390.625, 15000, 15000, 15000];
  Net.connectWS();
  for (const [i, wait] of expected.entries()) {
    const before = FakeSocket.instances.length;
    FakeSocket.last().drop();
    assert.equal(Net.statusText(), 'Disconnected. Reconnecting...');
    tick(Math.ceil(wait) - 1);
    assert.equal(FakeSocket.instances.length, before, `attempt ${i + 2} not before ${wait} ms`);
    tick(1);
    assert.equal(FakeSocket.instances.length, before + 1, `attempt ${i + 2} after ${wait} ms`);
  }
  FakeSocket.last().open();
  assert.equal(Net._reconnectDelay(), 1000);
  FakeSocket.last().drop();
  tick(1000);
  assert.equal(FakeSocket.instances.length, expected.length + 2, 'back to one second after a successful open');
});

test('the heartbeat runs every 5 s while the socket is open and stops with it', () => {
  Net.connectWS();
  const sock = FakeSocket.last();
  sock.open();
  tick(15000);
  assert.deepEqual(sock.types(), ['join', 'hb', 'hb', 'hb']);
  sock.drop();
  tick(15000);
  assert.equal(sock.frames.length, 4);
});

test('status line: Connected, then Reconnected once a name is known', () => {
  Net.connectWS();
  FakeSocket.last().open();
  assert.equal(Net.statusText(), 'Connected.');
  FakeSocket.last().receive({ type: 'joined', name: 'ada' });
  FakeSocket.last().drop();
  tick(1000);
  FakeSocket.last().open();
  assert.equal(Net.statusText(), 'Reconnected.');
});

test('auth_required stops reconnection until the next successful login', () => {
  Net.setCurrentUser(USER);
  Net.connectWS();
  const sock = FakeSocket.last();
  sock.open();
  sock.receive({ type: 'auth_required' });
  sock.drop();
  tick(120000);
  assert.equal(FakeSocket.instances.length, 1, 'no reconnection');
  assert.equal(Net.getCurrentUser(), null);
  assert.notEqual(Net.statusText(), 'Disconnected. Reconnecting...');
  assert.ok(screens.named('ZorvanLoginScreen.reveal').length >= 1);
  assert.deepEqual(screens.named('ZorvanLoginScreen.showError').at(-1), ['ZorvanLoginScreen.showError', 'Please log in to continue.']);
  assert.ok(screens.named('ZorvanLobby.hide').length >= 1);
  assert.ok(screens.named('ZorvanLobby.hideMainMenu').length >= 1);
  Net.connectWS();
  assert.equal(FakeSocket.instances.length, 1, 'nothing but a login reconnects');

  Net.loggedIn({ user: USER, token: 't' });
  assert.equal(FakeSocket.instances.length, 2, 'a login connects at once');
  assert.equal(Net.getCurrentUser(), USER);
  FakeSocket.last().drop();
  tick(1000);
  assert.equal(FakeSocket.instances.length, 3, 'and reconnection is back');
});

test('presence: sent when it changes, and again on every new socket', () => {
  const first = joinedSession();
  assert.deepEqual(first.frames.filter((f) => f.type === 'presence'), [{ type: 'presence', inLobby: false }],
    'the menu opens over the lobby on the first acceptance');
  screens.view.menuShowing = false;
  Net.refreshPresence();
  Net.refreshPresence();
  assert.deepEqual(first.frames.filter((f) => f.type === 'presence').map((f) => f.inLobby), [false, true], 'unchanged values are not re-sent');

  first.drop();
  tick(1000);
  const second = FakeSocket.last();
  second.open();
  Net.refreshPresence();
  assert.deepEqual(second.types(), ['join'], 'nothing before the server accepts the socket');
  second.receive({ type: 'joined', name: 'ada' });
  assert.deepEqual(second.frames.filter((f) => f.type === 'presence'), [{ type: 'presence', inLobby: true }],
    'the server forgot presence with the old socket, so the same value goes again');

  game.isBotGame = true;
  Net.refreshPresence();
  assert.equal(second.frames.filter((f) => f.type === 'presence').at(-1).inLobby, false, 'a game of any kind is not the lobby');
});

test('a drop during a live online game returns to the lobby after 1000 ms without sending leave_game', () => {
  const left = [];
  globalThis.ZorvanController = { leaveGameRoom: () => { left.push(Date.now()); game.isMultiplayer = false; } };
  const sock = joinedSession();
  game.isMultiplayer = true;
  const droppedAt = Date.now();
  sock.drop();
  tick(999);
  assert.equal(left.length, 0);
  tick(1);
  assert.deepEqual(left, [droppedAt + 1000]);
  assert.equal(screens.named('ZorvanLobby.show').length, 2, 'shown on joining and on the return');
  FakeSocket.last().open();
  assert.ok(!allFrames().some((f) => f.type === 'leave_game'));
});

test('a drop in the lobby, after a game ended, or a quick reconnection changes no screen', () => {
  const left = [];
  globalThis.ZorvanController = { leaveGameRoom: () => left.push(Date.now()) };
  joinedSession().drop();
  tick(5000);
  game.isMultiplayer = true;
  game.gameOver = true;
  FakeSocket.last().open();
  FakeSocket.last().drop();
  tick(5000);
  assert.equal(left.length, 0);
  // a new socket that opens before the return timer fires cancels it
  game.gameOver = false;
  FakeSocket.last().open();
  Net.connectWS();
  FakeSocket.last().drop();
  tick(500);
  assert.equal(left.length, 0);
});

test('the first joined opens the menu only when no game is live; a reconnection never does', () => {
  const rows = [
    { live: null, opens: true },
    { live: 'isBotGame', opens: false },
    { live: 'isMultiplayer', opens: false },
    { live: 'isLocalGame', opens: false },
  ];
  for (const row of rows) {
    Net._resetForTests();
    screens = recordingScreens();
    game = { gameOver: false };
    if (row.live) game[row.live] = true;
    joinedSession('Ada');
    assert.equal(screens.named('ZorvanLobby.openMainMenu').length, row.opens ? 1 : 0, String(row.live));
    assert.equal(screens.named('ZorvanLobby.show').length, row.live ? 0 : 1, 'a live game stays on screen');
    assert.equal(Net.ownName(), 'Ada');
  }
  game = { gameOver: false };
  FakeSocket.last().drop();
  tick(1000);
  FakeSocket.last().open();
  FakeSocket.last().receive({ type: 'joined', name: 'Ada' });
  assert.equal(screens.named('ZorvanLobby.openMainMenu').length, 0, 'not on a reconnection');

  Net._resetForTests();
  screens = recordingScreens();
  Net.connectWS();
  FakeSocket.last().open();
  FakeSocket.last().receive({ type: 'joined' });
  assert.deepEqual(screens.named('ZorvanLobby.openMainMenu')[0], ['ZorvanLobby.openMainMenu', 'player'], 'greeting fallback');
});

test('dispatch: bad frames and unknown types are ignored, a failing handler does not break the socket', () => {
  const seen = [];
  Net.onMessage('probe', (m) => {
    seen.push(m.n);
    if (m.n === 1) throw new Error('handler fault');
  });
  const orig = console.error;
  console.error = () => {};
  try {
    const sock = joinedSession();
    for (const frame of ['not json', '[1,2]', 'null', '{"type":5}', '{"type":"nobody"}', '{"type":"__proto__"}',
      '{"type":"probe","n":1}', '{"type":"probe","n":2}']) sock.receive(frame);
  } finally {
    console.error = orig;
  }
  assert.deepEqual(seen, [1, 2]);
  assert.equal(Net.isConnected(), true);
});

test('kicked: an alert with the reason, a reload and no reconnection', () => {
  const alerts = [];
  globalThis.alert = (t) => alerts.push(t);
  const sock = joinedSession();
  sock.receive({ type: 'kicked', reason: 'Logged in elsewhere' });
  sock.drop();
  tick(60000);
  assert.deepEqual(alerts, ['Logged in elsewhere']);
  assert.equal(globalThis.location.reloads, 1);
  assert.equal(FakeSocket.instances.length, 1);
  Net._resetForTests();
  joinedSession().receive({ type: 'kicked' });
  assert.equal(alerts[1], 'You were disconnected.');
  delete globalThis.alert;
});

test('a server error becomes a system line in the lobby', () => {
  joinedSession().receive({ type: 'error', text: 'Unknown message' });
  assert.deepEqual(screens.named('ZorvanLobby.addSystemLine'), [['ZorvanLobby.addSystemLine', 'Unknown message']]);
});

test('start-up: the session check decides between the login screen and a connection', async () => {
  const rows = [
    { me: { reject: true }, status: 'Server unreachable', login: true, sockets: 0 },
    { me: { status: 404, body: 'not found' }, status: 'Server unreachable', login: true, sockets: 0 },
    { me: { status: 200, body: {} }, status: '', login: true, sockets: 0 },
    { me: { status: 200, body: { user: USER } }, status: '', login: false, sockets: 1 },
  ];
  for (const row of rows) {
    Net._resetForTests();
    FakeSocket.instances.length = 0;
    screens = recordingScreens();
    globalThis.fetch = scriptedFetch({ '/api/me': row.me, '/presets/general-config.json': { body: { rankedClockSec: 120 } } });
    await Net.boot();
    await flush();
    assert.equal(Net.statusText(), row.status, JSON.stringify(row.me));
    assert.equal(screens.named('ZorvanLoginScreen.reveal').length, row.login ? 1 : 0, JSON.stringify(row.me));
    assert.equal(FakeSocket.instances.length, row.sockets);
    const me = globalThis.fetch.calls.find((c) => c.path === '/api/me');
    assert.equal(me.init.credentials, 'same-origin');
  }
  assert.deepEqual(Net.getCurrentUser(), USER);
  assert.equal(Net.generalSettings().rankedClockSec, 120, 'the general preset was read');
  assert.equal(FakeSocket.last().url, 'ws://127.0.0.1:8787/ws', 'the page host without a server origin');
  await Net.boot();
  assert.equal(globalThis.fetch.calls.filter((c) => c.path === '/api/me').length, 1, 'boot runs once');
});

test('start-up in the preview frame checks no session', async () => {
  globalThis.location.search = '?previewRoom=1';
  globalThis.fetch = scriptedFetch({});
  try {
    await Net.boot();
  } finally {
    globalThis.location.search = '';
  }
  assert.ok(!globalThis.fetch.calls.some((c) => c.path === '/api/me'));
  assert.equal(FakeSocket.instances.length, 0);
});

test('the login screen waits for the theme, 2000 ms at most', async () => {
  globalThis.MenuTheme = {};
  globalThis.document = { body: { classList: { contains: () => false } }, querySelectorAll: () => [] };
  const listeners = {};
  globalThis.addEventListener = (name, fn) => { listeners[name] = fn; };
  globalThis.removeEventListener = (name) => { delete listeners[name]; };
  globalThis.fetch = scriptedFetch({ '/api/me': { body: {} } });
  try {
    Net.boot();
    await flush();
    tick(1999);
    await flush();
    assert.equal(screens.named('ZorvanLoginScreen.reveal').length, 0);
    tick(1);
    await flush();
    assert.equal(screens.named('ZorvanLoginScreen.reveal').length, 1);
  } finally {
    delete globalThis.document;
    delete globalThis.addEventListener;
    delete globalThis.removeEventListener;
  }
});

test('postJson sends JSON with credentials and reads any reply', async () => {
  globalThis.fetch = scriptedFetch({
    '/api/ok': { status: 200, body: { message: 'fine' } },
    '/api/bad': { status: 409, body: { error: 'taken' } },
    '/api/html': { status: 502, body: '<html>gateway</html>' },
    '/api/gone': { reject: true },
  });
  const ok = await Net.postJson('/api/ok', { a: 1 });
  assert.deepEqual([ok.ok, ok.status, ok.body], [true, 200, { message: 'fine' }]);
  const call = globalThis.fetch.calls[0];
  assert.equal(call.init.headers['Content-Type'], 'application/json');
  assert.deepEqual(call.body, { a: 1 });
  assert.deepEqual([(await Net.postJson('/api/bad', {})).status, (await Net.postJson('/api/bad', {})).body.error], [409, 'taken']);
  assert.deepEqual((await Net.postJson('/api/html', {})).body, {}, 'a reply that is not JSON reads as an empty object');
  const gone = await Net.postJson('/api/gone', {});
  assert.deepEqual([gone.ok, gone.status, gone.failed], [false, 0, true]);
});

test('the socket address follows the server origin and carries the token in token mode', () => {
  const saved = { url: globalThis.__SERVER_URL__, apiUrl: globalThis.apiUrl, token: globalThis.ZorvanToken };
  try {
    const { createBridge } = require('../zorvan_modules/api-bridge.js');
    const b = createBridge({ serverUrl: 'https://play.example:8443', location: { protocol: 'zorvan:', host: 'app' },
      storage: memoryStorage({ zorvan_token: 'a b/c' }) });
    globalThis.apiUrl = b.apiUrl;
    globalThis.ZorvanToken = b.token;
    assert.equal(Net.wsAddress(), 'wss://play.example:8443/ws?token=a%20b%2Fc');
    const plain = createBridge({ serverUrl: 'http://127.0.0.1:9000', location: { protocol: 'zorvan:', host: 'app' }, storage: memoryStorage() });
    globalThis.apiUrl = plain.apiUrl;
    globalThis.ZorvanToken = plain.token;
    assert.equal(Net.wsAddress(), 'ws://127.0.0.1:9000/ws', 'no token stored, no query');
  } finally {
    globalThis.apiUrl = saved.apiUrl;
    globalThis.ZorvanToken = saved.token;
  }
  globalThis.location.protocol = 'https:';
  assert.equal(Net.wsAddress(), 'wss://127.0.0.1:8787/ws');
  globalThis.location.protocol = 'http:';
});

test('general settings: each key is taken only when it passes its test', () => {
  const d = Net.readGeneralConfig(null);
  assert.deepEqual(d, {
    rankedClockSec: 300, rankedMatchLength: 1, speedTurnMs: 6000, debugMode: false, centerSpinSpeed: 48,
    centerSpinHoldSec: 0.3, bloomEnabled: true, bloomMode: 'css', bloomStrength: 1.3, avatarFlashSec: 1.6,
    endgameSupernovaFadeMs: 0, endgameSuperstarFadeMs: 1000, menuPanelFadeOutMs: 500, menuBgFadeOutMs: 500,
    menuPanelFadeInMs: 1500, menuBgFadeInMs: 1500,
  });
  const rows = [
    // key, value given, value read
    ['rankedClockSec', 179.6, 180], ['rankedClockSec', 0, 300], ['rankedClockSec', -5, 300], ['rankedClockSec', '300', 300],
    ['rankedClockSec', Infinity, 300], ['rankedClockSec', NaN, 300],
    ['rankedMatchLength', 3.4, 3], ['rankedMatchLength', 0.9, 1], ['rankedMatchLength', 5, 5],
    ['speedTurnMs', 4500.5, 4500.5], ['speedTurnMs', 0, 6000],
    ['debugMode', true, true], ['debugMode', 'true', false], ['debugMode', 1, false],
    ['centerSpinSpeed', 0, 0], ['centerSpinSpeed', -1, 48],
    ['bloomEnabled', false, false], ['bloomEnabled', 0, true],
    ['bloomMode', 'auto', 'auto'], ['bloomMode', 3, 'css'],
    ['centerSpinHoldSec', 'weird', 'weird'], ['bloomStrength', -2, -2], // the renderer checks these
    ['avatarFlashSec', 0, 0], ['avatarFlashSec', -0.1, 1.6],
    ['endgameSupernovaFadeMs', 250, 250], ['endgameSuperstarFadeMs', null, 1000],
    ['menuPanelFadeOutMs', 0, 0], ['menuBgFadeOutMs', 'x', 500],
  ];
  for (const [key, given, read] of rows) {
    assert.deepEqual(Net.readGeneralConfig({ [key]: given })[key], read, `${key} = ${String(given)}`);
  }
  // fade-ins: own key, else the common key, else 1500
  assert.equal(Net.readGeneralConfig({ menuPanelFadeInMs: 1000, menuFadeInMs: 700 }).menuPanelFadeInMs, 1000);
  assert.equal(Net.readGeneralConfig({ menuFadeInMs: 700 }).menuBgFadeInMs, 700);
  assert.equal(Net.readGeneralConfig({ menuBgFadeInMs: -1, menuFadeInMs: 700 }).menuBgFadeInMs, 700);
  assert.equal(Net.readGeneralConfig({ menuFadeInMs: -1 }).menuPanelFadeInMs, 1500);
  assert.deepEqual(Net.readGeneralConfig([1, 2]), d, 'a list is no configuration');
  // the shipped file
  const shipped = Net.readGeneralConfig(require('../presets/general-config.json'));
  assert.deepEqual([shipped.rankedClockSec, shipped.menuPanelFadeInMs, shipped.menuBgFadeOutMs, shipped.bloomMode], [300, 1000, 750, 'auto']);
});

test('the version label: the build version, or unknown, with the update failure note', () => {
  try {
    assert.equal(Net.versionLabel(), 'running ZORVAN VERSION UNKNOWN');
    globalThis.__ZORVAN_VERSION__ = '1.4.2';
    assert.equal(Net.versionLabel(), 'running ZORVAN 1.4.2');
    globalThis.__zorvanUpdaterError = 'signature mismatch';
    assert.equal(Net.versionLabel(), 'running ZORVAN 1.4.2 \u2014 auto-update failed');
    assert.equal(globalThis._applyVersionTags, Net.applyVersionTags, 'the desktop bridge can repaint it');
  } finally {
    delete globalThis.__ZORVAN_VERSION__;
    delete globalThis.__zorvanUpdaterError;
  }
});

test('sending on a closed or connecting socket drops the message', () => {
  assert.equal(Net.send({ type: 'chat' }), false);
  Net.connectWS();
  assert.equal(Net.send({ type: 'chat' }), false);
  FakeSocket.last().open();
  assert.equal(Net.send({ type: 'chat' }), true);
  assert.deepEqual(FakeSocket.last().types(), ['join', 'chat']);
});
