'use strict';
// Small fakes for the online client in Node: a WebSocket that the test opens,
// closes and feeds, a scripted fetch, a memory localStorage, and recording
// stand-ins for the screens the client looks up.

class FakeSocket {
  constructor(url) {
    this.url = url;
    this.readyState = FakeSocket.CONNECTING;
    this.frames = [];
    FakeSocket.instances.push(this);
  }

  send(text) {
    if (this.readyState !== FakeSocket.OPEN) throw new Error('not open');
    this.frames.push(JSON.parse(text));
  }

  // The server side of the fake.
  open() {
    this.readyState = FakeSocket.OPEN;
    if (this.onopen) this.onopen({});
  }

  receive(message) {
    this.onmessage({ data: typeof message === 'string' ? message : JSON.stringify(message) });
  }

  drop() {
    this.readyState = FakeSocket.CLOSED;
    if (this.onclose) this.onclose({});
  }

  close() {
    this.drop();
  }

  types() {
    return this.frames.map((f) => f.type);
  }
}
FakeSocket.CONNECTING = 0;
FakeSocket.OPEN = 1;
FakeSocket.CLOSED = 3;
FakeSocket.instances = [];
FakeSocket.last = () => FakeSocket.instances[FakeSocket.instances.length - 1];

// A fetch answering from a table of routes: path (before any query) ->
// {status, body} or a function (init) => {status, body}; body text is sent
// as is, anything else as JSON; `reject` makes the request fail.
function scriptedFetch(routes) {
  const calls = [];
  const fetch = async (url, init = {}) => {
    const path = String(url).replace(/^https?:\/\/[^/]+/, '').split('?')[0];
    const body = init.body ? JSON.parse(init.body) : undefined;
    calls.push({ url: String(url), path, method: init.method || 'GET', body, init });
    let answer = routes[path];
    if (typeof answer === 'function') answer = answer(body, init);
    if (!answer || answer.reject) throw new TypeError('Failed to fetch');
    const text = typeof answer.body === 'string' ? answer.body : JSON.stringify(answer.body === undefined ? {} : answer.body);
    const status = answer.status || 200;
    return { ok: status >= 200 && status < 300, status, text: async () => text };
  };
  fetch.calls = calls;
  fetch.posts = (path) => calls.filter((c) => c.method === 'POST' && c.path === path);
  return fetch;
}

function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)),
    removeItem: (k) => items.delete(k),
  };
}

// The screens the client calls, recording each call; the lobby reports
// itself showing and the menu hidden unless told otherwise.
function recordingScreens() {
  const calls = [];
  const view = { lobbyShowing: true, menuShowing: false };
  const record = (ns) => new Proxy({}, {
    get: (target, fn) => {
      if (fn === 'isLobbyShowing') return () => view.lobbyShowing;
      if (fn === 'isMenuShowing') return () => view.menuShowing;
      return (...args) => {
        calls.push([ns + '.' + String(fn), ...args]);
        if (fn === 'show') view.lobbyShowing = true;
        if (fn === 'hide') view.lobbyShowing = false;
        if (fn === 'openMainMenu') view.menuShowing = true;
        if (fn === 'hideMainMenu') view.menuShowing = false;
      };
    },
    has: () => true,
  });
  globalThis.ZorvanLobby = record('ZorvanLobby');
  globalThis.ZorvanLoginScreen = record('ZorvanLoginScreen');
  return { calls, view, named: (name) => calls.filter((c) => c[0] === name) };
}

module.exports = { FakeSocket, scriptedFetch, memoryStorage, recordingScreens };
