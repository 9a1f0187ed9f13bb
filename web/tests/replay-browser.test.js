'use strict';
// The replay browser: the rows' texts (server texts as plain text), the list
// and its empty and failed states, opening a game, and the administrator's
// replay=1 page query.
const { test, beforeEach, afterEach, mock } = require('node:test');
const assert = require('node:assert/strict');

// Just enough of the page's elements: ids, children, text, classes, clicks.
function element(tag) {
  const classes = new Set();
  const el = {
    tag, children: [], textContent: '', dataset: {}, listeners: {}, disabled: false,
    classList: {
      add: (c) => classes.add(c), remove: (c) => classes.delete(c), contains: (c) => classes.has(c),
      toggle: (c, on) => ((on === undefined ? !classes.has(c) : on) ? classes.add(c) : classes.delete(c)),
    },
    set className(v) {
      classes.clear();
      for (const c of v.split(' ')) if (c) classes.add(c);
    },
    get className() {
      return [...classes].join(' ');
    },
    set innerHTML(v) {
      throw new Error('markup set on ' + tag + ': ' + v);
    },
    append: (...kids) => el.children.push(...kids),
    appendChild: (kid) => el.children.push(kid),
    replaceChildren: () => {
      el.children = [];
    },
    addEventListener: (type, fn) => {
      el.listeners[type] = fn;
    },
    click: () => el.listeners.click && el.listeners.click(),
  };
  return el;
}

const ids = new Map();
globalThis.document = {
  readyState: 'complete',
  getElementById: (id) => ids.get(id) || null,
  createElement: element,
};
for (const id of ['replay-browser', 'replay-browser-list', 'replay-browser-notice', 'replay-browser-close', 'lobby-replays']) {
  ids.set(id, element('div'));
}
globalThis.location = { search: '', href: 'http://127.0.0.1:8787/zorvan.html' };
const Browser = require('../zorvan_modules/replay-browser.js');

const $ = (id) => ids.get(id);
const settle = () => new Promise((resolve) => setImmediate(resolve));
let replies; // url -> reply, or a function of the url
let asked;
let started;
let enteredLobby;

beforeEach(() => {
  asked = [];
  started = [];
  enteredLobby = 0;
  replies = {};
  globalThis.ZorvanNet = {
    user: null,
    getCurrentUser() {
      return this.user;
    },
    getJson: async (url) => {
      asked.push(url);
      const r = replies[url];
      return typeof r === 'function' ? r(url) : r || { ok: false, status: 0, body: {}, failed: true };
    },
  };
  globalThis.ZorvanReplay = { startReplay: (body) => (body && body.game ? (started.push(body), true) : false) };
  globalThis.ZorvanLobby = { enterLobby: () => (enteredLobby += 1) };
  Browser.closeReplayBrowser();
});

afterEach(() => mock.timers.reset());

const GAME = {
  id: 12, player1Name: 'ada', player2Name: '<img src=x onerror=alert(1)>', winnerName: 'ada',
  playedAt: '2026-03-04T05:06:07.000Z', moveCount: 57, gameMode: 'clock', endReason: 'relicor',
};

test('a row: the two names, the winner, then date, time, moves, a mode other than normal and the end', () => {
  const at = new Date(GAME.playedAt);
  const when = at.toLocaleDateString() + ' ' + String(at.getHours()).padStart(2, '0') + ':' + String(at.getMinutes()).padStart(2, '0');
  const rows = [
    [GAME, when + ' \u00B7 57 moves \u00B7 clock \u00B7 relicor'],
    [{ ...GAME, gameMode: 'normal' }, when + ' \u00B7 57 moves \u00B7 relicor'],
    [{ ...GAME, gameMode: 'speed', endReason: '' }, when + ' \u00B7 57 moves \u00B7 speed'],
    [{ ...GAME, playedAt: 'garbage', moveCount: undefined }, '0 moves \u00B7 clock \u00B7 relicor'],
  ];
  for (const [g, details] of rows) {
    const t = Browser.rowTexts(g);
    assert.equal(t.title, 'ada vs <img src=x onerror=alert(1)>');
    assert.equal(t.winner, '\uD83C\uDFC6 ada');
    assert.equal(t.details, details);
  }
});

test('the browser lists the recent games as plain text and opens one on a click', async () => {
  replies['/api/games/recent?limit=100'] = { ok: true, body: { games: [GAME, null, { ...GAME, id: 13 }] } };
  replies['/api/game/12/replay'] = { ok: true, body: { game: { id: 12 }, moves: [] } };
  const opening = Browser.openReplayBrowser();
  assert.equal(enteredLobby, 1, 'the main menu gives way to the lobby');
  assert.equal($('replay-browser').classList.contains('hidden'), false);
  assert.equal($('replay-browser-notice').textContent, 'Loading\u2026');
  await opening;
  const rows = $('replay-browser-list').children;
  assert.equal(rows.length, 2);
  assert.equal($('replay-browser-notice').classList.contains('hidden'), true);
  const [head, details] = rows[0].children;
  assert.deepEqual(head.children.map((c) => c.textContent), ['ada vs <img src=x onerror=alert(1)>', '\uD83C\uDFC6 ada']);
  assert.match(details.textContent, /57 moves/);
  rows[0].click();
  await settle();
  assert.deepEqual(asked.at(-1), '/api/game/12/replay');
  assert.deepEqual(started, [{ game: { id: 12 }, moves: [] }]);
});

test('an empty list, a failed list and a failed or unusable replay each say so; the browser stays open', async () => {
  const cases = [
    [{ ok: true, body: { games: [] } }, 'No ranked games recorded yet.', false],
    [{ ok: false, status: 500, body: {} }, 'Could not load games.', true],
    [{ ok: true, body: { games: 'no' } }, 'Could not load games.', true],
    [undefined, 'Could not load games.', true],
  ];
  for (const [reply, notice, error] of cases) {
    replies['/api/games/recent?limit=100'] = reply;
    await Browser.openReplayBrowser();
    assert.equal($('replay-browser-notice').textContent, notice);
    assert.equal($('replay-browser-notice').classList.contains('error'), error);
  }
  for (const reply of [{ ok: false, status: 404, body: { error: 'No such game.' } }, { ok: true, body: { moves: [] } }]) {
    replies['/api/game/12/replay'] = reply;
    await Browser.openGame(12, null);
    assert.equal(Browser.isOpen(), true);
    assert.equal($('replay-browser-notice').textContent, 'Could not load this replay.');
  }
  assert.deepEqual(started, []);
  $('replay-browser-close').click();
  assert.equal(Browser.isOpen(), false);
});

test('a list that answers after the browser was closed is dropped', async () => {
  let answer;
  replies['/api/games/recent?limit=100'] = () => new Promise((resolve) => {
    answer = resolve;
  });
  const opening = Browser.openReplayBrowser();
  Browser.closeReplayBrowser();
  answer({ ok: true, body: { games: [GAME] } });
  await opening;
  assert.equal($('replay-browser-list').children.length, 0);
});

test('replay=1 opens the browser for an administrator 800 ms after the user is known, once, and leaves the address', async () => {
  const cases = [
    { search: '?replay=1&x=2', user: { name: 'boss', isAdmin: true }, opens: true },
    { search: '?replay=1', user: { name: 'pat', isAdmin: false }, opens: false },
    { search: '?replay=0', user: { name: 'boss', isAdmin: true }, opens: false },
  ];
  for (const c of cases) {
    mock.timers.enable({ apis: ['setTimeout', 'Date'], now: 1000 });
    replies['/api/games/recent?limit=100'] = { ok: true, body: { games: [] } };
    const replaced = [];
    globalThis.location = { search: c.search, href: 'http://127.0.0.1:8787/zorvan.html' + c.search };
    globalThis.history = { state: null, replaceState: (s, t, url) => replaced.push(url) };
    Browser._resetQuery();
    Browser.closeReplayBrowser();
    Browser.handleReplayQuery();
    mock.timers.tick(1000);
    assert.equal(Browser.isOpen(), false, 'not before the user is known');
    globalThis.ZorvanNet.user = c.user;
    mock.timers.tick(250);
    mock.timers.tick(799);
    assert.equal(Browser.isOpen(), false);
    mock.timers.tick(1);
    assert.equal(Browser.isOpen(), c.opens, c.search + ' ' + c.user.name);
    assert.deepEqual(replaced, c.opens ? ['/zorvan.html?x=2'] : []);
    Browser.closeReplayBrowser();
    Browser.handleReplayQuery(); // once per page load
    mock.timers.tick(2000);
    assert.equal(Browser.isOpen(), false);
    globalThis.ZorvanNet.user = null;
    mock.timers.reset();
  }
});
