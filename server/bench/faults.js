#!/usr/bin/env node
'use strict';
// Fault figures for zorvan-server (a measuring script, not a test): live
// games on PostgreSQL keep being played while, one after the other,
//   - a login storm: wrong passwords at the production hashing cost from 20
//     addresses, each inside its own per-address limit;
//   - a local-game report flood: accounts posting 3,000-ply reports as fast
//     as they are answered;
//   - a database restart: PostgreSQL stopped and started again.
// For a quiet stretch and for each fault it prints the relayed-move latency
// (p50, p99, max) and what the fault's own requests were answered.
//
// Usage:
//   node server/bench/faults.js [--games 200] [--seconds 10] [--think-ms 500]
//        [--restart-ms 2000]
// The server binary is $ZORVAN_SERVER_BIN, else build/bin/zorvan-server.
// Players are signed up at the minimum hashing cost (that is not what is
// measured); the server then runs at the interactive cost.
const http = require('node:http');
const { benchOptions } = require('./bench-options.js');
const { ServerProcess } = require('../tests/support/server-process.js');
const { startCluster } = require('../tests/support/pg-cluster.js');
const { RELAXED_LIMITS } = require('../tests/support/servers.js');
const { BenchGame, connect, percentile, post } = require('./live-games.js');

const STORM_ADDRESSES = 20;
const STORM_LOGINS_PER_ADDRESS = 30;   // the default login-ip limit per minute
const FLOOD_ACCOUNTS = 8;
const FLOOD_PLIES = 3000;
const SIGNUP_BATCH = 20;

const options = () => benchOptions({ games: 200, seconds: 10, 'think-ms': 500, 'restart-ms': 2000 });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function tally(statuses) {
  const counts = {};
  for (const s of statuses) counts[s] = (counts[s] || 0) + 1;
  return Object.entries(counts).map(([s, n]) => `${n}x${s}`).join(' ') || 'none';
}

// A POST from one of our loopback addresses (127.0.0.0/8 is all ours).
function postFrom(port, address, urlPath, body, token) {
  return new Promise((resolve) => {
    const text = JSON.stringify(body);
    const headers = { 'content-type': 'application/json', 'content-length': Buffer.byteLength(text) };
    if (token) headers.authorization = `Bearer ${token}`;
    const req = http.request({ host: '127.0.0.1', port, path: urlPath, method: 'POST', localAddress: address, headers }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', () => resolve('error'));
    req.end(text);
  });
}

async function signUpMany(origin, count, prefix) {
  const players = [];
  for (let i = 0; i < count; i += SIGNUP_BATCH) {
    const batch = [];
    for (let j = i; j < Math.min(count, i + SIGNUP_BATCH); j += 1) {
      const account = { name: `${prefix}${j}`, email: `${prefix}${j}@bench.test`, password: `bench-password-${j}` };
      batch.push((async () => {
        const registered = await post(origin, '/api/register', account);
        if (registered.status !== 200) throw new Error(`register ${account.name}: ${registered.status}`);
        const login = await post(origin, '/api/login', { identifier: account.name, password: account.password });
        if (login.status !== 200) throw new Error(`login ${account.name}: ${login.status}`);
        return { name: account.name, token: login.body.token };
      })());
    }
    players.push(...await Promise.all(batch));
  }
  return players;
}

const faults = {
  async quiet(o) {
    await sleep(o.seconds * 1000);
    return '';
  },

  async 'login storm'(o, { server, target }) {
    const statuses = [];
    const until = Date.now() + o.seconds * 1000;
    await Promise.all(Array.from({ length: STORM_ADDRESSES }, async (_, k) => {
      // one address per /24, so the block limit is not what stops them
      const address = `127.0.${k + 1}.2`;
      for (let i = 0; i < STORM_LOGINS_PER_ADDRESS && Date.now() < until; i += 1) {
        // a name of its own each time, so the per-account limit stops none
        const identifier = i === 0 ? target : `nobody${k}x${i}`;
        statuses.push(await postFrom(server.port, address, '/api/login', { identifier, password: 'not-the-password' }));
      }
    }));
    await sleep(Math.max(0, until - Date.now()));
    return `logins answered ${tally(statuses)}`;
  },

  async 'report flood'(o, { server, flooders }) {
    const report = { winner: 'player1', gameMode: 'normal', starter: 'player1', zaan: '',
      moves: Array.from({ length: FLOOD_PLIES }, () => ({ type: 'skip' })) };
    const statuses = [];
    const until = Date.now() + o.seconds * 1000;
    await Promise.all(flooders.map(async (player, k) => {
      while (Date.now() < until) {
        statuses.push(await postFrom(server.port, `127.0.${100 + (k % 4)}.2`, '/api/report-local-game', report, player.token));
      }
    }));
    return `reports answered ${tally(statuses)}`;
  },

  async 'database restart'(o, { cluster }) {
    const started = Date.now();
    cluster.halt();
    await sleep(o['restart-ms']);
    cluster.resume();
    const down = Date.now() - started;
    await sleep(Math.max(0, o.seconds * 1000 - down));
    return `database down ${(down / 1000).toFixed(1)} s`;
  },
};

async function main() {
  const o = options();
  const cluster = await startCluster();
  const db = cluster.url(cluster.createDatabase('zbench'));
  const common = ['--db', db, '--limit', 'register-ip=100000/60', '--max-sockets-per-address', '100000'];
  // sign-ups all come from 127.0.0.1: the limits wait for the measuring
  let server = new ServerProcess({ args: [...common, ...RELAXED_LIMITS, '--password-cost', 'minimum',
    '--hash-queue', '1000', '--hashes-per-address', '1000'] });
  try {
    await server.start();
    const players = await signUpMany(server.origin, o.games * 2, 'fb');
    const flooders = await signUpMany(server.origin, FLOOD_ACCOUNTS, 'ff');
    await server.stop();
    server = new ServerProcess({ dataDir: server.dataDir, args: [...common, '--password-cost', 'interactive'] });
    await server.start();
    const target = 'stormtarget';
    await post(server.origin, '/api/register', { name: target, email: `${target}@bench.test`, password: 'the-real-password' });
    console.log(`server pid ${server.pid} on PostgreSQL; ${o.games} games, think time ~${o['think-ms']} ms, ` +
      `${o.seconds} s per stretch`);

    const stats = { latencies: [], errors: new Map(), sent: 0, gamesStarted: 0, gamesEnded: 0 };
    const games = [];
    for (let g = 0; g < o.games; g += 1) {
      const game = new BenchGame(stats, o['think-ms']);
      games.push(game);
      const [a, b] = [players[2 * g], players[2 * g + 1]];
      game.sockets[a.name] = await connect(server.port, a, (m) => game.onMessage(a.name, m));
      game.sockets[b.name] = await connect(server.port, b, (m) => game.onMessage(b.name, m));
      game.sockets[a.name].send(JSON.stringify({ type: 'challenge', target: b.name, gameMode: 'normal', clock: 0, matchLength: 1 }));
    }
    await sleep(3000);
    console.log(`  ${stats.gamesStarted} games playing\n`);
    console.log('  stretch            relayed   p50 ms   p99 ms   max ms   the fault');
    for (const [name, run] of Object.entries(faults)) {
      stats.latencies.length = 0;
      stats.errors.clear();
      const note = await run(o, { server, target, flooders, cluster });
      const latencies = stats.latencies.slice().sort((x, y) => x - y);
      const cell = (v) => (Number.isFinite(v) ? v.toFixed(1) : '-').padStart(8);
      console.log(`  ${name.padEnd(18)} ${String(latencies.length).padStart(7)} ${cell(percentile(latencies, 50))} ` +
        `${cell(percentile(latencies, 99))} ${cell(latencies[latencies.length - 1])}   ${note}`);
      if (stats.errors.size) console.log(`    refusals to the players: ${JSON.stringify(Object.fromEntries(stats.errors))}`);
      await sleep(1000);   // the next stretch starts from a settled server
    }
    for (const game of games) {
      game.running = false;
      for (const ws of Object.values(game.sockets)) ws.terminate();
    }
  } finally {
    await server.dispose().catch((err) => console.error(err.message));
    cluster.stop();
  }
}

main().catch((err) => {
  console.error(err.stack || err.message);
  process.exit(1);
});
