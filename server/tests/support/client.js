'use strict';
// What a test uses to talk to a running server: HTTP with a cookie jar,
// raw HTTP for paths that fetch would normalise, a WebSocket that collects
// messages, and a reader for the mails the server writes to its outbox.
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
// the package, under its own name: the global WebSocket stays as it is
const WsClient = require('ws');

const SESSION_COOKIE = 'zorvan_session';
const DEFAULT_WAIT_MS = 5000;

// ---------------------------------------------------------------- HTTP

// One browser-like client: keeps the cookies the server sets, and can send a
// bearer token instead (the desktop program's way).
class HttpClient {
  constructor(server, { token = null } = {}) {
    this.server = server;
    this.token = token;
    this.cookies = new Map();
    this.lastSetCookie = [];
  }

  get sessionCookie() {
    return this.cookies.get(SESSION_COOKIE) || null;
  }

  cookieHeader() {
    return [...this.cookies].map(([name, value]) => `${name}=${value}`).join('; ');
  }

  storeCookies(response) {
    this.lastSetCookie = response.headers.getSetCookie();
    for (const line of this.lastSetCookie) {
      const [pair, ...attributes] = line.split(';').map((part) => part.trim());
      const eq = pair.indexOf('=');
      const name = pair.slice(0, eq);
      const value = pair.slice(eq + 1);
      const expired = attributes.some((a) => /^max-age=\s*(0|-\d+)$/i.test(a)) ||
        attributes.some((a) => /^expires=/i.test(a) && Date.parse(a.slice(8)) < Date.now());
      if (expired || value === '') this.cookies.delete(name);
      else this.cookies.set(name, value);
    }
  }

  // Sends a request; `json` becomes an application/json body, `body` is sent
  // as it is. Returns { status, headers, text, body } where body is the
  // parsed JSON reply or null.
  async request(method, urlPath, { json, body, headers = {}, cookies = true, bearer = true } = {}) {
    const sent = { ...headers };
    if (cookies && this.cookies.size && !('cookie' in lower(sent))) sent.cookie = this.cookieHeader();
    if (bearer && this.token && !('authorization' in lower(sent))) sent.authorization = `Bearer ${this.token}`;
    if (json !== undefined) {
      body = JSON.stringify(json);
      if (!('content-type' in lower(sent))) sent['content-type'] = 'application/json';
    }
    const response = await fetch(this.server.origin + urlPath, { method, headers: sent, body, redirect: 'manual' });
    this.storeCookies(response);
    const text = await response.text();
    let parsed = null;
    try { parsed = JSON.parse(text); } catch {}
    return { status: response.status, headers: response.headers, text, body: parsed };
  }

  get(urlPath, options) {
    return this.request('GET', urlPath, options);
  }

  post(urlPath, json = {}, options = {}) {
    return this.request('POST', urlPath, { ...options, json });
  }
}

function lower(headers) {
  return Object.fromEntries(Object.entries(headers).map(([k, v]) => [k.toLowerCase(), v]));
}

// A request written byte for byte: fetch and http.request would resolve
// "..", so path-confinement tests go through a bare socket.
function rawRequest(server, requestTarget, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(server.port, '127.0.0.1');
    const chunks = [];
    const lines = [`${method} ${requestTarget} HTTP/1.1`, `Host: 127.0.0.1:${server.port}`, 'Connection: close'];
    for (const [name, value] of Object.entries(headers)) lines.push(`${name}: ${value}`);
    socket.setTimeout(DEFAULT_WAIT_MS, () => socket.destroy(new Error(`no answer to ${method} ${requestTarget}`)));
    socket.on('connect', () => socket.write(lines.join('\r\n') + '\r\n\r\n'));
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', reject);
    socket.on('close', () => {
      const raw = Buffer.concat(chunks);
      const head = raw.toString('latin1').split('\r\n\r\n', 1)[0];
      const status = Number((/^HTTP\/1\.[01] (\d{3})/.exec(head) || [])[1] || 0);
      resolve({ status, head, raw, text: raw.toString('latin1') });
    });
  });
}

// ---------------------------------------------------------------- WebSocket

// A socket that keeps every message it receives; `next(type)` hands them out
// in arrival order, waiting for one when none is there yet.
class GameSocket {
  constructor(ws) {
    this.ws = ws;
    this.received = [];   // every message, for the record
    this.unread = [];
    this.waiters = [];
    this.watchers = [];
    this.dropped = [];    // frames that were not JSON
    this.closeInfo = null;
    this.closed = new Promise((resolve) => {
      ws.on('close', (code, reason) => {
        this.closeInfo = { code, reason: reason.toString() };
        resolve(this.closeInfo);
        for (const waiter of this.waiters.splice(0)) waiter.fail(new Error('socket closed'));
      });
    });
    ws.on('message', (data, isBinary) => this.receive(data, isBinary));
    ws.on('error', () => {});
  }

  static open(server, { token, cookie, headers = {}, query = '' } = {}) {
    const params = [];
    if (token !== undefined) params.push(`token=${encodeURIComponent(token)}`);
    if (query) params.push(query);
    const url = `ws://127.0.0.1:${server.port}/ws${params.length ? `?${params.join('&')}` : ''}`;
    const sent = { ...headers };
    if (cookie) sent.cookie = cookie;
    const ws = new WsClient(url, { headers: sent, maxPayload: 64 * 1024 * 1024 });
    const socket = new GameSocket(ws);
    return new Promise((resolve, reject) => {
      ws.once('open', () => resolve(socket));
      ws.once('unexpected-response', (req, res) => reject(new Error(`WebSocket upgrade answered ${res.statusCode}`)));
      ws.once('error', reject);
    });
  }

  get isOpen() {
    return this.ws.readyState === WsClient.OPEN;
  }

  receive(data, isBinary) {
    let message;
    try { message = JSON.parse(data.toString()); } catch {}
    if (isBinary || !message || typeof message !== 'object') {
      this.dropped.push(data);
      return;
    }
    this.received.push(message);
    for (const watcher of this.watchers.filter((w) => w.type === message.type)) {
      this.watchers.splice(this.watchers.indexOf(watcher), 1);
      watcher.done();
    }
    const waiter = this.waiters.find((w) => w.matches(message));
    if (waiter) {
      this.waiters.splice(this.waiters.indexOf(waiter), 1);
      waiter.done(message);
    } else {
      this.unread.push(message);
    }
  }

  // Resolves once a message of `type` has arrived, leaving it unread;
  // resolves false when none came within `timeoutMs`.
  arrived(type, { timeoutMs = DEFAULT_WAIT_MS } = {}) {
    if (this.received.some((m) => m.type === type)) return Promise.resolve(true);
    return new Promise((resolve) => {
      const watcher = { type, done: () => { clearTimeout(timer); resolve(true); } };
      const timer = setTimeout(() => {
        this.watchers.splice(this.watchers.indexOf(watcher), 1);
        resolve(false);
      }, timeoutMs);
      this.watchers.push(watcher);
    });
  }

  send(message) {
    this.ws.send(JSON.stringify(message));
  }

  sendRaw(data, options) {
    this.ws.send(data, options);
  }

  // The next unread message of `type` (and satisfying `where`, if given).
  next(type, { where = () => true, timeoutMs = DEFAULT_WAIT_MS } = {}) {
    const matches = (m) => m.type === type && where(m);
    const i = this.unread.findIndex(matches);
    if (i >= 0) return Promise.resolve(this.unread.splice(i, 1)[0]);
    if (this.closeInfo) return Promise.reject(new Error(`socket closed (${this.closeInfo.code}) before "${type}" came`));
    return new Promise((resolve, reject) => {
      const waiter = {
        matches,
        done: (m) => { clearTimeout(timer); resolve(m); },
        fail: (err) => { clearTimeout(timer); reject(new Error(`${err.message} while waiting for "${type}"`)); },
      };
      const timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        const last = this.received.slice(-4).map((m) => JSON.stringify(m).slice(0, 160)).join(' ') || 'nothing';
        reject(new Error(`no "${type}" message within ${timeoutMs} ms (${this.received.length} received; the last: ${last})`));
      }, timeoutMs);
      this.waiters.push(waiter);
    });
  }

  // Resolves to the messages of `type` that arrive within `ms`, read or not.
  async collect(type, ms) {
    const before = this.received.length;
    await new Promise((resolve) => setTimeout(resolve, ms));
    this.unread = this.unread.filter((m) => m.type !== type);
    return this.received.slice(before).filter((m) => m.type === type);
  }

  // Forgets unread messages of `type` (e.g. earlier user-list pushes).
  discard(type) {
    this.unread = this.unread.filter((m) => m.type !== type);
  }

  async close() {
    if (this.ws.readyState === WsClient.CLOSED) return this.closeInfo;
    this.ws.close();
    return this.closed;
  }

  terminate() {
    this.ws.terminate();
    return this.closed;
  }
}

// ---------------------------------------------------------------- outbox

const LINKS = {
  verify: /\/api\/verify-email\?token=([A-Za-z0-9_-]+)/,
  reset: /\/reset-password\.html\?token=([A-Za-z0-9_-]+)/,
};

function splitEntity(raw) {
  const at = raw.search(/\r?\n\r?\n/);
  const head = at < 0 ? raw : raw.slice(0, at);
  const body = at < 0 ? '' : raw.slice(at).replace(/^\r?\n\r?\n/, '');
  const headers = {};
  for (const line of head.replace(/\r?\n[ \t]+/g, ' ').split(/\r?\n/)) {
    const colon = line.indexOf(':');
    if (colon > 0) headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
  }
  return { headers, body };
}

// The readable text of a mail: every text part, transfer encodings undone.
function mailText(raw) {
  const { headers, body } = splitEntity(raw);
  const type = headers['content-type'] || 'text/plain';
  const boundary = /boundary="?([^";]+)"?/i.exec(type);
  if (/^multipart\//i.test(type) && boundary) {
    return body.split(`--${boundary[1]}`).slice(1)
      .filter((part) => !part.startsWith('--'))
      .map((part) => mailText(part.replace(/^\r?\n/, '')))
      .join('\n');
  }
  const encoding = (headers['content-transfer-encoding'] || '').toLowerCase();
  if (encoding === 'base64') return Buffer.from(body.replace(/\s+/g, ''), 'base64').toString('utf8');
  if (encoding === 'quoted-printable') {
    const bytes = body.replace(/=\r?\n/g, '').replace(/=([0-9A-Fa-f]{2})/g, (m, hex) => String.fromCharCode(parseInt(hex, 16)));
    return Buffer.from(bytes, 'latin1').toString('utf8');
  }
  return body;
}

// The mails in DATA/outbox. `next({ to, kind })` waits for a mail not handed
// out before, addressed to `to`, holding a link of `kind` ('verify' or
// 'reset'), and returns its file, text and link token.
class Outbox {
  constructor(dataDir) {
    this.dir = path.join(dataDir, 'outbox');
    this.seen = new Set();
  }

  files() {
    let names = [];
    try { names = fs.readdirSync(this.dir).filter((n) => n.endsWith('.eml')); } catch {}
    return names.map((name) => {
      const file = path.join(this.dir, name);
      return { file, mtimeMs: fs.statSync(file).mtimeMs };
    }).sort((a, b) => a.mtimeMs - b.mtimeMs || a.file.localeCompare(b.file));
  }

  read(file) {
    const raw = fs.readFileSync(file, 'utf8');
    const { headers } = splitEntity(raw);
    const text = mailText(raw);
    const link = (kind) => (LINKS[kind].exec(text) || [])[1] || null;
    return { file, raw, to: headers.to || '', subject: headers.subject || '', text, verifyToken: link('verify'), resetToken: link('reset') };
  }

  // The newest mail of all, handed out or not.
  newest() {
    const files = this.files();
    return files.length ? this.read(files[files.length - 1].file) : null;
  }

  // Marks every mail present now as handed out.
  skipExisting() {
    for (const { file } of this.files()) this.seen.add(file);
  }

  async next({ to, kind, timeoutMs = DEFAULT_WAIT_MS } = {}) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const fresh = this.files().filter(({ file }) => !this.seen.has(file)).reverse();
      for (const { file } of fresh) {
        const mail = this.read(file);
        const token = kind === 'verify' ? mail.verifyToken : kind === 'reset' ? mail.resetToken : true;
        if ((!to || mail.to.toLowerCase().includes(to.toLowerCase())) && token) {
          this.seen.add(file);
          return { ...mail, token: typeof token === 'string' ? token : null };
        }
      }
      if (Date.now() > deadline) {
        throw new Error(`no new ${kind || ''} mail to ${to || 'anyone'} in ${this.dir} within ${timeoutMs} ms`);
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
}

module.exports = { HttpClient, GameSocket, Outbox, rawRequest, mailText, SESSION_COOKIE };
