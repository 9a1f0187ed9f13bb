'use strict';
const { test, beforeEach, afterEach, mock } = require('node:test');
const assert = require('node:assert/strict');
const { FakeSocket, scriptedFetch, memoryStorage } = require('./support/net-fakes.js');

globalThis.location = { protocol: 'http:', host: '127.0.0.1:8787', search: '', reload() { this.reloads += 1; }, reloads: 0 };
globalThis.__SERVER_URL__ = '';
require('../zorvan_modules/api-bridge.js');
const Net = require('../zorvan_modules/networking.js');
const Account = require('../zorvan_modules/networking-account.js');
const Avatars = require('../zorvan_modules/avatars.js');

const USER = { id: 7, name: 'ada', email: 'ada@example.com', rating: 812, isAdmin: false, avatarId: null };

// A view that records what the player would see.
function recordingView(extra = {}) {
  const seen = { messages: [], busy: [] };
  return {
    seen,
    message: (text, style) => seen.messages.push([text, style]),
    busy: (on) => seen.busy.push(on),
    last: () => seen.messages[seen.messages.length - 1],
    ...extra,
  };
}

beforeEach(() => {
  Net._resetForTests();
  FakeSocket.instances.length = 0;
  globalThis.WebSocket = FakeSocket;
  globalThis.location.reloads = 0;
});

test('registering sends the display name in lower case and lands on the log-in tab', async () => {
  globalThis.fetch = scriptedFetch({ '/api/register': { body: {} } });
  let switched = null;
  const view = recordingView({ registered: (email) => { switched = email; } });
  assert.equal(await Account.register({ email: ' Ada@Example.com ', name: '  AdaLovelace ', password: 'correct horse' }, view), true);
  assert.deepEqual(globalThis.fetch.posts('/api/register')[0].body, { email: 'Ada@Example.com', name: 'adalovelace', password: 'correct horse' });
  assert.equal(switched, 'Ada@Example.com');
  assert.deepEqual(view.seen.messages, [['Creating account\u2026', 'neutral'], ['Check your email to verify your account.', 'success']]);
  assert.deepEqual(view.seen.busy, [true, false]);
  assert.equal(FakeSocket.instances.length, 0, 'nobody is signed in by registering');

  globalThis.fetch = scriptedFetch({ '/api/register': { status: 409, body: { error: 'Name taken' } } });
  await Account.register({ email: 'a@b.c', name: 'x', password: 'p' }, view);
  assert.deepEqual(view.last(), ['Name taken', 'error']);
  globalThis.fetch = scriptedFetch({ '/api/register': { reject: true } });
  await Account.register({ email: 'a@b.c', name: 'x', password: 'p' }, view);
  assert.deepEqual(view.last(), ['Registration failed', 'error']);
});

test('an unverified login offers the resend, which posts the e-mail from the reply', async () => {
  const routes = {
    '/api/login': { status: 403, body: { error: 'Please verify your email before logging in.', email: 'real@example.com' } },
    '/api/resend-verification': { body: { message: 'Verification sent.' } },
  };
  globalThis.fetch = scriptedFetch(routes);
  let offered = null;
  const view = recordingView({ unverified: (email) => { offered = email; } });
  assert.equal(await Account.logIn({ identifier: ' ada ', password: 'pw' }, view), 'unverified');
  assert.deepEqual(globalThis.fetch.posts('/api/login')[0].body, { identifier: 'ada', password: 'pw' });
  assert.equal(offered, 'real@example.com');

  let hidden = false;
  const resendView = recordingView({ resendDone: () => { hidden = true; } });
  assert.equal(await Account.resendVerification(offered, resendView), true);
  assert.deepEqual(globalThis.fetch.posts('/api/resend-verification')[0].body, { email: 'real@example.com' });
  assert.equal(hidden, true);
  assert.deepEqual(resendView.seen.messages, [['Sending verification link\u2026', 'neutral'], ['Verification sent.', 'success']]);

  // without an e-mail in the reply the identifier stands in
  routes['/api/login'] = { status: 403, body: { error: 'Please verify your email before logging in.' } };
  await Account.logIn({ identifier: 'ada@example.com', password: 'pw' }, view);
  assert.equal(offered, 'ada@example.com');
  // a failed resend shows the error, else the fallback
  routes['/api/resend-verification'] = { status: 429, body: { error: 'Too many requests' } };
  await Account.resendVerification('x@y.z', resendView);
  assert.deepEqual(resendView.last(), ['Too many requests', 'error']);
  routes['/api/resend-verification'] = { status: 500, body: 'oops' };
  await Account.resendVerification('x@y.z', resendView);
  assert.deepEqual(resendView.last(), ['Something went wrong', 'error']);
});

test('login failures show the server text or the fallback; a success connects', async () => {
  const rows = [
    { reply: { status: 401, body: { error: 'Wrong name or password' } }, text: 'Wrong name or password' },
    { reply: { status: 403, body: { error: 'Account suspended' } }, text: 'Account suspended' },
    { reply: { status: 500, body: '<html>' }, text: 'Login failed' },
    { reply: { reject: true }, text: 'Login failed' },
  ];
  for (const row of rows) {
    globalThis.fetch = scriptedFetch({ '/api/login': row.reply });
    const view = recordingView();
    assert.equal(await Account.logIn({ identifier: 'ada', password: 'pw' }, view), 'failed');
    assert.deepEqual(view.last(), [row.text, 'error']);
  }
  globalThis.fetch = scriptedFetch({ '/api/login': { body: { token: 'tok', user: USER } } });
  const view = recordingView();
  assert.equal(await Account.logIn({ identifier: 'ada', password: 'pw' }, view), 'ok');
  assert.deepEqual(view.last(), ['Welcome back!', 'success']);
  assert.deepEqual(Net.getCurrentUser(), USER);
  assert.equal(FakeSocket.instances.length, 1, 'the socket connects');
});

test('a login stores the token only in token mode', async () => {
  const { createBridge } = require('../zorvan_modules/api-bridge.js');
  const saved = globalThis.ZorvanToken;
  try {
    for (const [serverUrl, stored] of [['https://play.example', 'tok'], ['', null]]) {
      Net._resetForTests();
      const storage = memoryStorage();
      globalThis.ZorvanToken = createBridge({ serverUrl, location: { protocol: 'zorvan:', host: 'app' }, storage }).token;
      globalThis.fetch = scriptedFetch({ '/api/login': { body: { token: 'tok', user: USER } } });
      await Account.logIn({ identifier: 'ada', password: 'pw' }, recordingView());
      assert.equal(storage.getItem('zorvan_token'), stored, serverUrl || 'same origin');
    }
  } finally {
    globalThis.ZorvanToken = saved;
  }
});

test('forgot password: the reply text, else the fallbacks', async () => {
  const rows = [
    { reply: { body: { message: 'Sent if registered.' } }, shown: ['Sent if registered.', 'success'] },
    { reply: { body: {} }, shown: ['If that email is registered, a reset link has been sent.', 'success'] },
    { reply: { status: 429, body: {} }, shown: ['Could not send reset link', 'error'] },
    { reply: { reject: true }, shown: ['Could not send reset link', 'error'] },
  ];
  for (const row of rows) {
    globalThis.fetch = scriptedFetch({ '/api/forgot-password': row.reply });
    const view = recordingView();
    await Account.forgotPassword({ email: ' a@b.c ' }, view);
    assert.deepEqual(globalThis.fetch.posts('/api/forgot-password')[0].body, { email: 'a@b.c' });
    assert.deepEqual(view.last(), row.shown);
  }
});

test('changing the password: a mismatch sends nothing; success empties the fields', async () => {
  globalThis.fetch = scriptedFetch({ '/api/account/change-password': { body: {} } });
  const view = recordingView({ clearFields: () => { view.cleared = true; } });
  assert.equal(await Account.changePassword({ current: 'old', next: 'new-one-1', confirm: 'new-one-2' }, view), false);
  assert.deepEqual(view.last(), ["New passwords don't match.", 'error']);
  assert.equal(globalThis.fetch.calls.length, 0);
  assert.equal(await Account.changePassword({ current: 'old', next: 'new-one-1', confirm: 'new-one-1' }, view), true);
  assert.deepEqual(globalThis.fetch.posts('/api/account/change-password')[0].body, { currentPassword: 'old', newPassword: 'new-one-1' });
  assert.equal(view.cleared, true);
  assert.deepEqual(view.last(), ['Password updated.', 'success']);
  globalThis.fetch = scriptedFetch({ '/api/account/change-password': { status: 401, body: {} } });
  await Account.changePassword({ current: 'x', next: 'y', confirm: 'y' }, view);
  assert.deepEqual(view.last(), ['Could not change password.', 'error']);
});

test('deleting the account: an empty password sends nothing; success reloads 700 ms later', async () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  const postJson = Net.postJson;
  try {
    globalThis.fetch = scriptedFetch({ '/api/account/delete': { body: {} } });
    const view = recordingView();
    assert.equal(await Account.deleteAccount('', view), false);
    assert.deepEqual(view.seen.messages, [['Please enter your password.', 'error']]);
    assert.equal(globalThis.fetch.calls.length, 0);

    assert.equal(await Account.deleteAccount('secret', view), true);
    assert.deepEqual(globalThis.fetch.posts('/api/account/delete')[0].body, { password: 'secret' });
    assert.deepEqual(view.last(), ['Account deleted. Reloading\u2026', 'success']);
    assert.deepEqual(view.seen.busy, [true, false]);
    mock.timers.tick(699);
    assert.equal(globalThis.location.reloads, 0);
    mock.timers.tick(1);
    assert.equal(globalThis.location.reloads, 1);

    globalThis.fetch = scriptedFetch({ '/api/account/delete': { status: 401, body: { error: 'Wrong password' } } });
    await Account.deleteAccount('bad', view);
    assert.deepEqual(view.last(), ['Wrong password', 'error']);
    assert.equal(view.seen.busy.at(-1), false, 'the button comes back');
    Net.postJson = async () => { throw new Error('surprise'); };
    await Account.deleteAccount('x', view);
    assert.deepEqual(view.last(), ['Unexpected error.', 'error']);
    assert.equal(view.seen.busy.at(-1), false);
  } finally {
    Net.postJson = postJson;
    mock.timers.reset();
  }
});

test('the delete pop-up takes the theme wording, each empty text defaulted', () => {
  assert.deepEqual(Account.confirmPwTexts(undefined), Account.CONFIRM_PW_DEFAULTS);
  const t = Account.confirmPwTexts({ deleteTitle: '', deleteBody: 'warning: gone for good.', deleteBtn: null });
  assert.equal(t.deleteTitle, 'DELETE ACCOUNT');
  assert.equal(t.deleteBody, 'warning: gone for good.');
  assert.equal(t.deleteBtn, 'DELETE');
  assert.equal(t.passwordPlaceholder, 'CONFIRM PASSWORD');
});

test('the avatar grid: confirming stays off for the saved avatar', () => {
  Avatars._setConfig(require('../presets/avatar-config.json'));
  const saved = Account.savedAvatarId({ ...USER, avatarId: 'comet' });
  assert.equal(saved, 'comet');
  const p = Account.avatarPicker(saved);
  assert.equal(p.selected(), 'comet', 'the saved avatar starts highlighted');
  assert.equal(p.canConfirm(), false);
  p.select('saucer');
  assert.equal(p.canConfirm(), true);
  p.select('comet');
  assert.equal(p.canConfirm(), false, 'clicking the saved one again');
  // no avatar of its own: the preset's default counts as saved
  const q = Account.avatarPicker(Account.savedAvatarId(USER));
  assert.equal(q.selected(), 'voyager');
  q.select('voyager');
  assert.equal(q.canConfirm(), false);
  // an id the preset no longer lists counts as the default
  assert.equal(Account.savedAvatarId({ ...USER, avatarId: 'retired' }), 'voyager');
});

test('saving an avatar updates the account, or shows the error and frees the button', async () => {
  Net.setCurrentUser(USER);
  globalThis.fetch = scriptedFetch({ '/api/account/avatar': { body: {} } });
  let savedId = null;
  const view = recordingView({ saved: (id) => { savedId = id; } });
  assert.equal(await Account.saveAvatar('comet', view), true);
  assert.deepEqual(globalThis.fetch.posts('/api/account/avatar')[0].body, { avatarId: 'comet' });
  assert.equal(Net.getCurrentUser().avatarId, 'comet');
  assert.equal(savedId, 'comet');
  assert.deepEqual(view.seen.messages[0], ['Saving\u2026', 'neutral']);

  for (const [reply, text] of [[{ status: 400, body: { error: 'Unknown avatar' } }, 'Unknown avatar'], [{ reject: true }, 'Could not save avatar.']]) {
    globalThis.fetch = scriptedFetch({ '/api/account/avatar': reply });
    const v = recordingView();
    assert.equal(await Account.saveAvatar('saucer', v), false);
    assert.deepEqual(v.last(), [text, 'error']);
    assert.deepEqual(v.seen.busy, [true, false]);
  }
  assert.equal(Net.getCurrentUser().avatarId, 'comet');
});

test('statistics rows: zeros for absent counts, a dash for no ranked games whatever the percentage', () => {
  const rows = [
    { stats: { rankedGamesPlayed: 0, rankedGamesWon: 0, winLossPercent: 100, currentElo: 800 }, winLoss: '\u2014', elo: '800' },
    { stats: { rankedGamesPlayed: 4, rankedGamesWon: 3, winLossPercent: 75 }, winLoss: '75%', elo: '812' },
    { stats: { rankedGamesPlayed: 3, rankedGamesWon: 1, winLossPercent: 33.33 }, winLoss: '33.33%', elo: '812' },
    { stats: {}, winLoss: '\u2014', elo: '812' },
  ];
  for (const row of rows) {
    const r = Account.accountStatsRows({ stats: row.stats }, USER);
    assert.equal(r.winLoss, row.winLoss);
    assert.equal(r.currentElo, row.elo);
    assert.equal(r.rankedGamesPlayed, String(row.stats.rankedGamesPlayed || 0));
  }
  const p = Account.playerStatsRows({ user: { name: 'bob', rating: 905 }, stats: { rankedGamesPlayed: 2, rankedGamesWon: 2, winLossPercent: 100 } });
  assert.deepEqual(p, { gamesPlayed: '0', rankedGamesPlayed: '2', rankedGamesWon: '2', winLoss: '100%', currentElo: '905' });
  assert.equal(Account.playerStatsRows({}).currentElo, '\u2014');
});

test('a late statistics reply for a player the page no longer shows is dropped', async () => {
  globalThis.fetch = scriptedFetch({ '/api/user/bob%20b/stats': { body: { user: { name: 'bob b' }, stats: {}, eloHistory: [] } } });
  let filled = 0;
  const still = await Account.loadPlayerStats('bob b', { showing: () => 'BOB B', filled: () => filled++ });
  assert.ok(still, 'names compare without regard to case');
  assert.equal(globalThis.fetch.calls[0].path, '/api/user/bob%20b/stats', 'the name is percent-encoded');
  assert.equal(await Account.loadPlayerStats('bob b', { showing: () => 'carol', filled: () => filled++ }), null);
  assert.equal(filled, 1);
});

test('highscores: rows, the empty note, or the failure line', async () => {
  const rows = [
    { reply: { body: { leaderboard: [{ rank: 1, name: 'ada', rating: 900 }] } }, entries: 1, note: null },
    { reply: { body: { leaderboard: [] } }, entries: 0, note: 'No ranked games yet \u2014 be the first!' },
    { reply: { status: 500, body: {} }, entries: 0, note: 'Could not load highscores.' },
    { reply: { reject: true }, entries: 0, note: 'Could not load highscores.' },
  ];
  for (const row of rows) {
    globalThis.fetch = scriptedFetch({ '/api/leaderboard': row.reply });
    const shown = [];
    await Account.loadHighscores({ rows: (entries, note) => shown.push([(entries || []).length, note]) });
    assert.deepEqual(shown, [[0, 'Loading\u2026'], [row.entries, row.note]]);
    assert.equal(globalThis.fetch.calls[0].url, '/api/leaderboard?limit=100');
  }
});

test('logging out ends the session on the server, clears the token, then reloads', async () => {
  let cleared = false;
  const saved = globalThis.ZorvanToken;
  globalThis.ZorvanToken = { clear: () => { cleared = true; }, crossSite: () => false, get: () => '' };
  try {
    let answered = false;
    globalThis.fetch = scriptedFetch({ '/api/logout': () => { answered = true; return { body: {} }; } });
    await Account.logOut();
    assert.deepEqual(globalThis.fetch.posts('/api/logout')[0].body, {});
    assert.equal(answered && cleared, true);
    assert.equal(globalThis.location.reloads, 1);
  } finally {
    globalThis.ZorvanToken = saved;
  }
});

afterEach(() => Net._resetForTests());
