#!/usr/bin/env node
'use strict';
// Load figures for the game rooms (a measuring script, not a test): N games
// at once on loopback, 2N joined sockets, each game started by a challenge
// and played with random legal moves (the page's own move sets); a decided
// game is followed by a rematch, so every game keeps playing. Prints the
// relayed-move latency (a move sent by one player until the other receives
// it), the server's CPU and memory, and any refusals.
//
// Usage:
//   ulimit -n 65536
//   node server/bench/games.js [--games 1000] [--seconds 30] [--think-ms 500]
// Each player waits about --think-ms (uniformly 0.5x to 1.5x) before moving.
// The server binary is $ZORVAN_SERVER_BIN, else build/bin/zorvan-server; it
// runs on SQLite (accounts are seeded straight into it, see seed-sqlite.js).
const path = require('node:path');
const { monitorEventLoopDelay } = require('node:perf_hooks');
const { benchOptions } = require('./bench-options.js');
const { ServerProcess } = require('../tests/support/server-process.js');
const { RELAXED_LIMITS } = require('../tests/support/servers.js');
const { BenchGame, connect, percentile, post } = require('./live-games.js');
const { seedAccounts } = require('./seed-sqlite.js');

const RAMP_BATCH = 200;

const options = () => benchOptions({ games: 1000, seconds: 30, 'think-ms': 500 });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

function statusKiB(pid, field) {
  const line = require('node:fs').readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(`${field}:`));
  return line ? Number(line.split(/\s+/)[1]) : NaN;
}

function cpuSeconds(pid) {
  const fields = require('node:fs').readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

// CPU seconds per server thread, the lobby thread (the process's first) apart
// from the workers that write to the database.
function threadSeconds(pid) {
  const fs = require('node:fs');
  const out = { lobby: 0, workers: 0 };
  for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
    let fields;
    try { fields = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8').split(') ')[1].split(' '); } catch { continue; }
    const seconds = (Number(fields[11]) + Number(fields[12])) / 100;
    if (Number(tid) === pid) out.lobby += seconds;
    else out.workers += seconds;
  }
  return out;
}

async function seededServer(count) {
  // every bench socket comes from 127.0.0.1
  const server = new ServerProcess({ args: [...RELAXED_LIMITS, '--max-sockets-per-address', '100000'] });
  await server.start();
  const template = { name: 'gbtemplate', email: 'gbtemplate@bench.test', password: 'bench-password-1' };
  await post(server.origin, '/api/register', template);
  const login = await post(server.origin, '/api/login', { identifier: template.name, password: template.password });
  if (login.status !== 200) throw new Error(`login: ${login.status}`);
  await server.stop();
  const seed = seedAccounts(path.join(server.dataDir, 'zorvan.db'), { template: { ...template, token: login.body.token }, count });
  return { server, players: seed.seeded };
}

async function main() {
  const o = options();
  const { server, players } = await seededServer(o.games * 2);
  try {
    await server.start();
    console.log(`server pid ${server.pid}; ${o.games} games, think time ~${o['think-ms']} ms, ${o.seconds} s`);
    const stats = { latencies: [], errors: new Map(), sent: 0, gamesStarted: 0, gamesEnded: 0 };
    const games = [];
    const rssBefore = statusKiB(server.pid, 'VmRSS');
    for (let i = 0; i < o.games; i += RAMP_BATCH / 2) {
      const batch = [];
      for (let g = i; g < Math.min(o.games, i + RAMP_BATCH / 2); g += 1) {
        const game = new BenchGame(stats, o['think-ms']);
        games.push(game);
        const [a, b] = [players[2 * g], players[2 * g + 1]];
        batch.push((async () => {
          game.sockets[a.name] = await connect(server.port, a, (m) => game.onMessage(a.name, m));
          game.sockets[b.name] = await connect(server.port, b, (m) => game.onMessage(b.name, m));
          game.sockets[a.name].send(JSON.stringify({ type: 'challenge', target: b.name, gameMode: 'normal', clock: 0, matchLength: 1 }));
        })());
      }
      await Promise.all(batch);
    }
    await sleep(2000);
    console.log(`  ${stats.gamesStarted} games started; measuring`);
    stats.latencies.length = 0;
    const cpuStart = cpuSeconds(server.pid);
    const threadsStart = threadSeconds(server.pid);
    const benchStart = process.cpuUsage();
    // this script's own stalls show up in the latencies too
    const loopDelay = monitorEventLoopDelay({ resolution: 10 });
    loopDelay.enable();
    const sentStart = stats.sent;
    const started = Date.now();
    await sleep(o.seconds * 1000);
    const wall = (Date.now() - started) / 1000;
    const cpu = cpuSeconds(server.pid) - cpuStart;
    const threads = threadSeconds(server.pid);
    const bench = process.cpuUsage(benchStart);
    loopDelay.disable();
    const latencies = stats.latencies.slice().sort((x, y) => x - y);
    for (const game of games) game.running = false;

    console.log(`  relayed moves: ${latencies.length} (${(latencies.length / wall).toFixed(0)}/s), sent ${stats.sent - sentStart}`);
    console.log(`  relay latency p50 ${percentile(latencies, 50).toFixed(2)} ms, p99 ${percentile(latencies, 99).toFixed(2)} ms, ` +
      `max ${latencies[latencies.length - 1]?.toFixed(2)} ms`);
    console.log(`  server CPU ${cpu.toFixed(1)} s over ${wall.toFixed(1)} s (${((100 * cpu) / wall).toFixed(0)}% of one core)`);
    console.log(`    lobby thread ${(threads.lobby - threadsStart.lobby).toFixed(1)} s, ` +
      `database workers ${(threads.workers - threadsStart.workers).toFixed(1)} s; ` +
      `this script ${((bench.user + bench.system) / 1e6).toFixed(1)} s`);
    console.log(`  this script's event-loop delay p50 ${(loopDelay.percentile(50) / 1e6).toFixed(1)} ms, ` +
      `p99 ${(loopDelay.percentile(99) / 1e6).toFixed(1)} ms; machine load ${require('node:os').loadavg()[0].toFixed(2)}`);
    console.log(`  server VmRSS ${mib(rssBefore)} before the sockets, ${mib(statusKiB(server.pid, 'VmRSS'))} now ` +
      `(peak ${mib(statusKiB(server.pid, 'VmHWM'))})`);
    console.log(`  games decided and rematched: ${stats.gamesEnded}`);
    if (stats.errors.size) console.log(`  refusals: ${JSON.stringify(Object.fromEntries(stats.errors))}`);
    for (const game of games) for (const ws of Object.values(game.sockets)) ws.terminate();
  } finally {
    await server.dispose().catch((err) => console.error(err.message));
  }
}

main().catch((err) => {
  console.error(err.stack || err.message);
  process.exit(1);
});
