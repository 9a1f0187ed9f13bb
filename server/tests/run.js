#!/usr/bin/env node
'use strict';
// Runs the server test suite on SQLite, then on PostgreSQL (one throwaway
// cluster for the whole run, a fresh database per server). Set
// ZORVAN_TEST_DB=sqlite or =postgres to run one of them only; further
// arguments go to `node --test` (e.g. a file name).
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { startCluster } = require('./support/pg-cluster.js');

const TESTS_DIR = __dirname;

async function main() {
  const only = process.env.ZORVAN_TEST_DB;
  const kinds = only ? [only] : ['sqlite', 'postgres'];
  const files = process.argv.slice(2).length
    ? process.argv.slice(2)
    : fs.readdirSync(TESTS_DIR).filter((n) => n.endsWith('.test.js')).sort().map((n) => path.join(TESTS_DIR, n));
  const failed = [];
  for (const kind of kinds) {
    const env = { ...process.env, ZORVAN_TEST_DB: kind };
    let cluster = null;
    if (kind === 'postgres') {
      cluster = await startCluster();   // throws, loudly, when PostgreSQL cannot start
      env.ZORVAN_TEST_PG_URL = cluster.url();
    }
    console.log(`\n=== zorvan-server tests on ${kind} ===`);
    const result = spawnSync(process.execPath, ['--test', '--test-concurrency=1', ...files], { env, stdio: 'inherit' });
    if (cluster) cluster.stop();
    if (result.status !== 0) failed.push(kind);
  }
  if (failed.length) {
    console.error(`\nzorvan-server tests failed on: ${failed.join(', ')}`);
    process.exit(1);
  }
}

main().catch((err) => {
  console.error(err.message);
  process.exit(1);
});
