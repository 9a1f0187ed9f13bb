#!/usr/bin/env node
'use strict';
// Load figures for zorvan-server (a measuring script, not a test):
//  (a) how many WebSocket connections one server process holds joined and
//      heart-beating, with the server's resident memory in total and per socket;
//  (b) /api/me latency (p50/p99) under concurrent clients, while (a) is held;
//  (c) the login rate, and the argon2id cost settings read from a stored hash.
//
// Usage:
//   ulimit -n 65536      # this process and the server it starts each need
//                        # one descriptor per socket (the server inherits it)
//   node server/bench/load.js [--sockets 10000] [--hold 30] [--me-clients 50]
//        [--me-seconds 10] [--login-clients 4] [--login-seconds 10]
// The server binary is $ZORVAN_SERVER_BIN, else build/bin/zorvan-server.
// Accounts and sessions for the sockets are seeded into SQLite directly
// (see seed-sqlite.js), so this runs on SQLite only.
const fs = require('node:fs');
const path = require('node:path');
const WsClient = require('ws');
const { benchOptions } = require('./bench-options.js');
const { ServerProcess } = require('../tests/support/server-process.js');
const { RELAXED_LIMITS } = require('../tests/support/servers.js');
const { seedAccounts } = require('./seed-sqlite.js');

const HEARTBEAT_MS = 5000;
const RAMP_BATCH = 200;   // handshakes in flight at once while ramping up
const DESCRIPTOR_MARGIN = 200;

const options = () => benchOptions({ sockets: 10000, hold: 30, 'me-clients': 50, 'me-seconds': 10, 'login-clients': 4, 'login-seconds': 10 });

function openFileLimit() {
  const line = fs.readFileSync('/proc/self/limits', 'utf8').split('\n').find((l) => l.startsWith('Max open files'));
  return Number(line.split(/\s+/)[3]);
}

function statusKiB(pid, field) {
  const line = fs.readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(`${field}:`));
  return line ? Number(line.split(/\s+/)[1]) : NaN;
}

// CPU seconds (user + system) the process has used so far.
function cpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;   // utime, stime at 100 ticks/s
}

const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function percentile(sorted, p) {
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] : NaN;
}

async function post(origin, urlPath, body, token) {
  const headers = { 'content-type': 'application/json' };
  if (token) headers.authorization = `Bearer ${token}`;
  const res = await fetch(origin + urlPath, { method: 'POST', headers, body: JSON.stringify(body) });
  return { status: res.status, body: await res.json().catch(() => null) };
}

// Starts a server, makes the template account through the API, stops it and
// seeds `count` copies with sessions; returns the server (stopped).
async function seededServer(count) {
  // every bench socket comes from 127.0.0.1
  const server = new ServerProcess({ args: [...RELAXED_LIMITS, '--max-sockets-per-address', '100000'] });
  await server.start();
  const template = { name: 'ldtemplate', email: 'ldtemplate@bench.test', password: 'bench-password-1' };
  const reg = await post(server.origin, '/api/register', template);
  if (reg.status !== 200) throw new Error(`register: ${reg.status} ${JSON.stringify(reg.body)}`);
  const login = await post(server.origin, '/api/login', { identifier: template.name, password: template.password });
  if (login.status !== 200) throw new Error(`login: ${login.status} ${JSON.stringify(login.body)}`);
  const exit = await server.stop();
  if (exit.code !== 0) console.warn(`warning: the server stopped with ${JSON.stringify(exit)}`);
  const started = Date.now();
  const seed = seedAccounts(path.join(server.dataDir, 'zorvan.db'), { template: { ...template, token: login.body.token }, count });
  console.log(`seeded ${count} accounts with sessions in ${Date.now() - started} ms ` +
    `(tables ${seed.layout.accounts}, ${seed.layout.sessions}.${seed.layout.tokenHashColumn})`);
  return { server, template, ...seed };
}

// (a) open, join and keep heart-beating `players.length` sockets.
async function holdSockets(server, players, holdSeconds) {
  const url = `ws://127.0.0.1:${server.port}/ws`;
  const held = [];
  const failures = new Map();
  const fail = (why) => failures.set(why, (failures.get(why) || 0) + 1);
  let closedLater = 0;
  let kicked = 0;

  const connect = ({ token }) => new Promise((resolve) => {
    const ws = new WsClient(`${url}?token=${encodeURIComponent(token)}`, { perMessageDeflate: false });
    let joined = false;
    const timer = setTimeout(() => { fail('no joined within 30 s'); ws.terminate(); resolve(); }, 30000);
    ws.on('open', () => ws.send('{"type":"join"}'));
    ws.on('message', (data) => {
      const text = data.toString();
      if (!joined && text.includes('"joined"')) {
        joined = true;
        clearTimeout(timer);
        held.push(ws);
        resolve();
      } else if (text.includes('"kicked"')) kicked += 1;
      else if (text.includes('"auth_required"')) fail('auth_required');
    });
    ws.on('error', (err) => fail(err.code || err.message));
    ws.on('close', () => {
      if (joined) closedLater += 1;
      else { clearTimeout(timer); resolve(); }
    });
  });

  const rssBefore = statusKiB(server.pid, 'VmRSS');
  const started = Date.now();
  for (let i = 0; i < players.length; i += RAMP_BATCH) {
    await Promise.all(players.slice(i, i + RAMP_BATCH).map(connect));
    if ((i + RAMP_BATCH) % 2000 === 0) process.stdout.write(`  ${held.length} joined after ${((Date.now() - started) / 1000).toFixed(1)} s\n`);
  }
  const rampSeconds = (Date.now() - started) / 1000;
  const rssJoined = statusKiB(server.pid, 'VmRSS');

  // every socket beats every 5 s, spread evenly over the period
  const beats = held.map((ws, i) => {
    let timer = null;
    const first = setTimeout(() => {
      timer = setInterval(() => { if (ws.readyState === WsClient.OPEN) ws.send('{"type":"hb"}'); }, HEARTBEAT_MS);
    }, (i / held.length) * HEARTBEAT_MS);
    return () => { clearTimeout(first); clearInterval(timer); };
  });
  const cpuStart = cpuSeconds(server.pid);
  return {
    held, beats, rssBefore, rssJoined, rampSeconds, failures, cpuStart,
    closedLater: () => closedLater,
    kicked: () => kicked,
    holdSeconds,
  };
}

// (b) `clients` loops of GET /api/me for `seconds`; returns latencies in ms.
async function meLatency(origin, tokens, clients, seconds) {
  const latencies = [];
  let errors = 0;
  const deadline = Date.now() + seconds * 1000;
  await Promise.all(Array.from({ length: clients }, async (_, i) => {
    const headers = { authorization: `Bearer ${tokens[i % tokens.length]}` };
    while (Date.now() < deadline) {
      const t0 = process.hrtime.bigint();
      try {
        const res = await fetch(`${origin}/api/me`, { headers });
        const body = await res.json();
        if (res.status !== 200 || !body.user) errors += 1;
      } catch { errors += 1; }
      latencies.push(Number(process.hrtime.bigint() - t0) / 1e6);
    }
  }));
  latencies.sort((a, b) => a - b);
  return { latencies, errors };
}

// (c) `clients` loops of POST /api/login for `seconds`.
async function loginRate(origin, names, password, clients, seconds) {
  let ok = 0;
  let refused = 0;
  const started = Date.now();
  const deadline = started + seconds * 1000;
  await Promise.all(Array.from({ length: clients }, async (_, i) => {
    for (let n = i; Date.now() < deadline; n += clients) {
      const reply = await post(origin, '/api/login', { identifier: names[n % names.length], password });
      if (reply.status === 200) ok += 1; else refused += 1;
    }
  }));
  return { ok, refused, seconds: (Date.now() - started) / 1000 };
}

function argon2Settings(hash) {
  const m = /^\$argon2id\$v=(\d+)\$m=(\d+),t=(\d+),p=(\d+)\$/.exec(hash || '');
  return m ? { version: Number(m[1]), memoryKiB: Number(m[2]), iterations: Number(m[3]), parallelism: Number(m[4]) } : null;
}

async function main() {
  const o = options();
  const limit = openFileLimit();
  if (o.sockets + DESCRIPTOR_MARGIN > limit) {
    console.warn(`warning: the open-file limit is ${limit}; holding ${limit - DESCRIPTOR_MARGIN} sockets instead of ` +
      `${o.sockets}. Raise it first, e.g. \`ulimit -n ${o.sockets + 1000}\`.`);
    o.sockets = Math.max(0, limit - DESCRIPTOR_MARGIN);
  }
  const seeded = await seededServer(o.sockets);
  const { server } = seeded;
  try {
    await server.start();
    console.log(`server pid ${server.pid} at ${server.origin}\n`);

    console.log(`(a) ramping up to ${o.sockets} joined sockets, ${RAMP_BATCH} handshakes at a time`);
    const hold = await holdSockets(server, seeded.seeded, o.hold);
    console.log(`  joined: ${hold.held.length} of ${o.sockets} in ${hold.rampSeconds.toFixed(1)} s ` +
      `(${(hold.held.length / hold.rampSeconds).toFixed(0)} joins/s)`);
    if (hold.failures.size) console.log(`  failures: ${JSON.stringify(Object.fromEntries(hold.failures))}`);

    console.log(`\n(b) GET /api/me with ${o['me-clients']} concurrent clients for ${o['me-seconds']} s, while the sockets beat`);
    const tokens = seeded.seeded.slice(0, o['me-clients']).map((s) => s.token);
    const me = await meLatency(server.origin, tokens, o['me-clients'], o['me-seconds']);
    console.log(`  requests: ${me.latencies.length} (${(me.latencies.length / o['me-seconds']).toFixed(0)}/s), errors: ${me.errors}`);
    console.log(`  latency p50 ${percentile(me.latencies, 50).toFixed(2)} ms, p99 ${percentile(me.latencies, 99).toFixed(2)} ms, ` +
      `max ${me.latencies[me.latencies.length - 1]?.toFixed(2)} ms`);

    const remaining = Math.max(0, o.hold - o['me-seconds']);
    console.log(`\n(a) holding the sockets ${remaining} s more, each sending hb every ${HEARTBEAT_MS / 1000} s`);
    await sleep(remaining * 1000);
    const rssHeld = statusKiB(server.pid, 'VmRSS');
    const cpu = cpuSeconds(server.pid) - hold.cpuStart;
    const open = hold.held.filter((ws) => ws.readyState === WsClient.OPEN).length;
    console.log(`  still open after ${o.hold} s: ${open} (closed by the server: ${hold.closedLater()}, kicked: ${hold.kicked()})`);
    console.log(`  server VmRSS: ${mib(hold.rssBefore)} before, ${mib(hold.rssJoined)} joined, ${mib(rssHeld)} after holding ` +
      `(peak ${mib(statusKiB(server.pid, 'VmHWM'))})`);
    if (hold.held.length) {
      console.log(`  per socket: ${((rssHeld - hold.rssBefore) / hold.held.length).toFixed(1)} KiB`);
    }
    console.log(`  server CPU while holding (incl. (b)): ${cpu.toFixed(1)} s over ${o.hold} s`);
    hold.beats.forEach((stop) => stop());
    for (const ws of hold.held) ws.terminate();

    console.log(`\n(c) POST /api/login with ${o['login-clients']} concurrent clients for ${o['login-seconds']} s`);
    const names = seeded.seeded.map((s) => s.name);
    const logins = await loginRate(server.origin, names, seeded.template.password, o['login-clients'], o['login-seconds']);
    console.log(`  logins: ${logins.ok} ok, ${logins.refused} refused, ${(logins.ok / logins.seconds).toFixed(1)} logins/s`);
    const stored = seeded.passwordHash;
    const settings = argon2Settings(stored);
    console.log(settings
      ? `  argon2id settings: m=${settings.memoryKiB} KiB (${settings.memoryKiB / 1024} MiB), t=${settings.iterations}, p=${settings.parallelism}`
      : `  argon2id settings: no $argon2id$ hash found in the account table (got ${String(stored).slice(0, 30)})`);
    console.log(`  machine: ${require('node:os').cpus().length} cores`);
  } finally {
    await server.dispose();
  }
  // the lingering keep-alive connections and timers would hold the process
  process.exit(0);
}

main().catch((err) => {
  console.error(err.stack || err.message);
  process.exit(1);
});
