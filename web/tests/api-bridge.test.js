'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { createBridge, parseOrigin } = require('../zorvan_modules/api-bridge.js');

const SERVER = 'https://server.example';
const DESKTOP_PAGE = { protocol: 'zorvan:', host: 'app' };

function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)),
    removeItem: (k) => items.delete(k),
  };
}

// A bridge with a recording fetch: each call gives back {url, init}.
function bridgeWith({ serverUrl = SERVER, location = DESKTOP_PAGE, token = 'tok-1', storage } = {}) {
  const store = storage || memoryStorage(token ? { zorvan_token: token } : {});
  const bridge = createBridge({ serverUrl, location, storage: store });
  const sent = [];
  const fetch = bridge.wrapFetch((url, init) => {
    sent.push({ url, init });
    return Promise.resolve({ url, init });
  });
  return { bridge, store, sent, fetch };
}

const authOf = (init) => {
  const h = init && init.headers;
  if (!h) return undefined;
  if (typeof h.get === 'function') return h.get('authorization') || undefined;
  if (Array.isArray(h)) return (h.find(([k]) => k.toLowerCase() === 'authorization') || [])[1];
  const key = Object.keys(h).find((k) => k.toLowerCase() === 'authorization');
  return key ? h[key] : undefined;
};

test('token mode: on only for a parsable server origin that differs from the page', () => {
  const rows = [
    { serverUrl: SERVER, location: DESKTOP_PAGE, on: true },
    { serverUrl: SERVER + '/', location: DESKTOP_PAGE, on: true },
    { serverUrl: '', location: DESKTOP_PAGE, on: false },
    { serverUrl: SERVER, location: { protocol: 'https:', host: 'server.example' }, on: false },
    { serverUrl: 'https://server.example:443', location: { protocol: 'https:', host: 'server.example' }, on: false },
    { serverUrl: 'http://127.0.0.1:8787', location: { protocol: 'http:', host: '127.0.0.1:8787' }, on: false },
    { serverUrl: 'not a url', location: DESKTOP_PAGE, on: false },
    { serverUrl: 'ftp://server.example', location: DESKTOP_PAGE, on: false },
    { serverUrl: 'https://user:pw@server.example', location: DESKTOP_PAGE, on: false },
  ];
  for (const row of rows) {
    const b = createBridge({ serverUrl: row.serverUrl, location: row.location, storage: memoryStorage() });
    assert.equal(b.token.crossSite(), row.on, JSON.stringify(row));
  }
  assert.equal(parseOrigin('https://Server.Example:443/x'), 'https://server.example');
});

test('the token store keeps a token only in token mode; clearing works in any mode', () => {
  const cross = bridgeWith({ token: '' });
  assert.equal(cross.bridge.token.get(), '');
  assert.equal(cross.bridge.token.set(''), false, 'an empty token is not stored');
  assert.equal(cross.bridge.token.set('abc'), true);
  assert.equal(cross.store.getItem('zorvan_token'), 'abc');
  assert.equal(cross.bridge.token.get(), 'abc');
  cross.bridge.token.clear();
  assert.equal(cross.store.getItem('zorvan_token'), null);

  const storage = memoryStorage({ zorvan_token: 'seeded' });
  const same = createBridge({ serverUrl: '', location: DESKTOP_PAGE, storage });
  assert.equal(same.token.get(), '', 'no token is read outside token mode');
  assert.equal(same.token.set('x'), false, 'nor stored');
  assert.equal(storage.getItem('zorvan_token'), 'seeded');
  same.token.clear();
  assert.equal(storage.getItem('zorvan_token'), null, 'log-out clears it anyway');

  const broken = createBridge({ serverUrl: SERVER, location: DESKTOP_PAGE, storage: () => { throw new Error('blocked'); } });
  assert.equal(broken.token.get(), '');
  assert.equal(broken.token.set('x'), false);
  broken.token.clear();
});

test('root-relative asset and API paths go to the server; the bearer header only where the server needs it', async () => {
  const { fetch, sent } = bridgeWith();
  const rows = [
    // request, where it goes, whether it carries the token
    { url: '/presets/general-config.json?v=1', to: SERVER + '/presets/general-config.json?v=1', bearer: false },
    { url: '/images/bear/bear.svg', to: SERVER + '/images/bear/bear.svg', bearer: false },
    { url: '/avatars/comet.svg', to: SERVER + '/avatars/comet.svg', bearer: false },
    { url: '/api/me', to: SERVER + '/api/me', bearer: true },
    { url: '/api/leaderboard?limit=100', to: SERVER + '/api/leaderboard?limit=100', bearer: true },
    { url: '/upload/x', to: SERVER + '/upload/x', bearer: true },
    { url: '/api/account/avatar', init: { method: 'post', body: '{}' }, to: SERVER + '/api/account/avatar', bearer: true },
    { url: '/presets/x.json', init: { method: 'PUT' }, to: SERVER + '/presets/x.json', bearer: true },
    { url: SERVER + '/api/me', to: SERVER + '/api/me', bearer: true },
    { url: SERVER + '/api/login', init: { method: 'POST' }, to: SERVER + '/api/login', bearer: true },
    { url: SERVER + '/presets/menu-config.json', to: SERVER + '/presets/menu-config.json', bearer: false },
    // not rewritten: outside the prefixes, or relative to the page
    { url: '/fonts/fonts.css', to: '/fonts/fonts.css', bearer: false },
    { url: 'presets/bad-words.txt', to: 'presets/bad-words.txt', bearer: false },
    { url: '//evil.example/api/me', to: '//evil.example/api/me', bearer: false },
  ];
  for (const row of rows) {
    sent.length = 0;
    await fetch(row.url, row.init);
    assert.equal(sent[0].url, row.to, row.url);
    assert.equal(authOf(sent[0].init), row.bearer ? 'Bearer tok-1' : undefined, row.url);
  }
});

test('look-alike hosts, other ports and user-info tricks never receive the token', async () => {
  const { fetch, sent } = bridgeWith();
  for (const url of [
    'https://server.example.evil.com/api/me',
    'https://server.example@evil.com/api/me',
    'https://server.example:pw@evil.com/api/me',
    'https://server.example:8443/api/me',
    'http://server.example/api/me',
    'https://evil.com/https://server.example/api/me',
    'https://evil.com/?u=https://server.example/api/me',
  ]) {
    sent.length = 0;
    await fetch(url, { method: 'POST' });
    assert.equal(sent[0].url, url);
    assert.equal(authOf(sent[0].init), undefined, url);
  }
});

test('an existing Authorization header is kept, in any header form', async () => {
  const { fetch, sent } = bridgeWith();
  await fetch('/api/me', { headers: { authorization: 'Bearer mine' } });
  assert.equal(authOf(sent[0].init), 'Bearer mine');
  await fetch('/api/me', { headers: new Headers({ Authorization: 'Bearer mine' }) });
  assert.equal(authOf(sent[1].init), 'Bearer mine');
  await fetch('/api/me', { headers: [['AUTHORIZATION', 'Bearer mine']] });
  assert.equal(authOf(sent[2].init), 'Bearer mine');
  // other headers survive the added one
  await fetch('/api/login', { method: 'POST', headers: new Headers({ 'Content-Type': 'application/json' }) });
  assert.equal(sent[3].init.headers.get('content-type'), 'application/json');
  assert.equal(authOf(sent[3].init), 'Bearer tok-1');
  await fetch('/api/login', { method: 'POST', headers: [['Content-Type', 'application/json']] });
  assert.deepEqual(sent[4].init.headers, [['Content-Type', 'application/json'], ['Authorization', 'Bearer tok-1']]);
});

test('without a token, outside token mode, or for request objects nothing is added', async () => {
  const noToken = bridgeWith({ token: '' });
  await noToken.fetch('/api/me');
  assert.equal(noToken.sent[0].url, SERVER + '/api/me', 'still redirected');
  assert.equal(authOf(noToken.sent[0].init), undefined);

  const sameOrigin = bridgeWith({ location: { protocol: 'https:', host: 'server.example' } });
  const original = () => {};
  assert.equal(sameOrigin.bridge.wrapFetch(original), original, 'nothing is wrapped');

  const unparsable = bridgeWith({ serverUrl: 'https://' });
  assert.equal(unparsable.bridge.token.crossSite(), false);

  const { fetch, sent } = bridgeWith();
  const req = { url: SERVER + '/api/me', method: 'GET' };
  await fetch(req);
  assert.equal(sent[0].url, req, 'a request object passes as given');
  assert.equal(sent[0].init, undefined);
});

test('a failure inside the wrapper lets the request go out unchanged', async () => {
  const store = memoryStorage();
  store.getItem = () => { throw new Error('storage gone'); };
  const b = createBridge({ serverUrl: SERVER, location: DESKTOP_PAGE, storage: store });
  const sent = [];
  const fetch = b.wrapFetch((url, init) => sent.push({ url, init }));
  const hostile = { get method() { throw new Error('boom'); } };
  await fetch('/api/me', hostile);
  assert.equal(sent[0].url, '/api/me');
  assert.equal(sent[0].init, hostile);
  await fetch('/api/me');
  assert.equal(sent[1].url, SERVER + '/api/me', 'an unreadable store only means no token');
  assert.equal(authOf(sent[1].init), undefined);
});

test('apiUrl puts the server origin in front, or nothing for the page origin', () => {
  assert.equal(createBridge({ serverUrl: SERVER + '/', location: DESKTOP_PAGE }).apiUrl('/api/me'), SERVER + '/api/me');
  assert.equal(createBridge({ serverUrl: '', location: DESKTOP_PAGE }).apiUrl('/api/me'), '/api/me');
});

test('offline: a preset or picture the server cannot be reached for comes from the packaged copy', async () => {
  const bridge = createBridge({ serverUrl: SERVER, location: DESKTOP_PAGE, storage: memoryStorage({ zorvan_token: 'tok-1' }) });
  const tried = [];
  const fetch = bridge.wrapFetch((url) => {
    tried.push(url);
    return url.startsWith(SERVER) ? Promise.reject(new TypeError('Failed to fetch')) : Promise.resolve({ ok: true, url });
  });
  const cases = [
    { url: '/presets/piece-config.json?v=1', init: undefined, packaged: true },
    { url: '/images/relicorindicator/relicorindicator.svg', init: { method: 'get' }, packaged: true },
    { url: '/avatars/a1.svg', init: undefined, packaged: true },
    { url: '/api/me', init: undefined, packaged: false },
    { url: '/presets/x.json', init: { method: 'POST' }, packaged: false },
  ];
  for (const c of cases) {
    tried.length = 0;
    const answer = await fetch(c.url, c.init).then((r) => r.url, () => 'failed');
    assert.equal(answer, c.packaged ? c.url : 'failed', c.url);
    assert.equal(tried[0], SERVER + c.url, 'the server is asked first: ' + c.url);
  }
});
