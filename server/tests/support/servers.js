'use strict';
// The server a test file runs against, on the database chosen by
// ZORVAN_TEST_DB (sqlite, the default, or postgres). On PostgreSQL every
// server gets a database of its own, in the cluster named by ZORVAN_TEST_PG_URL
// (started by server/tests/run.js) or else in a cluster this process starts.
const fs = require('node:fs');
const path = require('node:path');
const { ServerProcess, makeDataDir } = require('./server-process.js');
const { startCluster, PgCluster } = require('./pg-cluster.js');

const DB_KIND = process.env.ZORVAN_TEST_DB || 'sqlite';
if (!['sqlite', 'postgres'].includes(DB_KIND)) {
  throw new Error(`ZORVAN_TEST_DB must be sqlite or postgres, not "${DB_KIND}"`);
}

// Limits high enough that tests not about throttling never meet a 429.
const RELAXED_LIMITS = ['login-ip', 'login-account', 'register-ip', 'resend-ip', 'resend-account',
  'forgot-ip', 'forgot-account', 'login-block', 'report-ip', 'report-account'].flatMap((name) => ['--limit', `${name}=100000/60`]);

const RELAXED_HASHING = ['--hash-queue', '1000', '--hashes-per-address', '1000'];

// Avatar ids the tests choose from, installed as the operator's preset copy.
const AVATAR_PRESET = {
  avatars: {
    gustave: { name: 'Gustave', svgFile: 'avatars/gustave.svg' },
    comet: { name: 'Comet', svgFile: 'avatars/comet.svg' },
    nova: { name: 'Nova', svgFile: 'avatars/nova.svg' },
  },
  defaultAvatarId: 'gustave',
  botAvatarId: 'gustave',
  version: 1,
};

let clusterPromise = null;

async function freshDatabaseUrl() {
  const shared = process.env.ZORVAN_TEST_PG_URL;
  if (shared) {
    const cluster = PgCluster.attach(shared);
    return cluster.url(cluster.createDatabase());
  }
  clusterPromise = clusterPromise || startCluster();
  const cluster = await clusterPromise;
  return cluster.url(cluster.createDatabase());
}

// A fresh database for one server: an empty PostgreSQL database, or nothing
// (SQLite lives in the server's own data folder).
async function databaseArgs() {
  if (DB_KIND === 'sqlite') return [];
  return ['--db', await freshDatabaseUrl()];
}

// Starts a server with a fresh data folder and database. `limits: 'default'`
// keeps the server's own rate limits and hashing queue; otherwise they are
// relaxed (every test client comes from 127.0.0.1). Password
// hashes are made at the minimum cost unless `passwordCost` names another:
// the suite signs up hundreds of players.
async function startTestServer({ args = [], limits = 'relaxed', passwordCost = 'minimum', env } = {}) {
  const dataDir = makeDataDir();
  fs.mkdirSync(path.join(dataDir, 'presets'), { recursive: true });
  fs.writeFileSync(path.join(dataDir, 'presets', 'avatar-config.json'), JSON.stringify(AVATAR_PRESET, null, 2));
  const serverArgs = [...await databaseArgs(), ...(limits === 'default' ? [] : [...RELAXED_LIMITS, ...RELAXED_HASHING]),
    '--password-cost', passwordCost, ...args];
  // every test socket comes from 127.0.0.1: relaxed limits do not cap the
  // sockets per address either (a test's own `args` still may)
  if (limits !== 'default') serverArgs.unshift('--max-sockets-per-address', '100000');
  const server = new ServerProcess({ dataDir, args: serverArgs, env });
  await server.start();
  return server;
}

// For node:test files: one server for the whole file, disposed at its end.
function serverForFile(hooks, options) {
  const holder = { server: null };
  hooks.before(async () => { holder.server = await startTestServer(options); });
  hooks.after(async () => { if (holder.server) await holder.server.dispose(); });
  return holder;
}

module.exports = { DB_KIND, startTestServer, serverForFile, AVATAR_PRESET, RELAXED_LIMITS };
