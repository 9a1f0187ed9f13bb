'use strict';
// A test server's database seen from outside the server, as an operator's
// tool would see it: SQLite through Python's sqlite3 module, PostgreSQL
// through psql. Tests read what was stored, and make writes fail the way a
// full disk or a broken database would.
const { spawnSync } = require('node:child_process');
const path = require('node:path');

// The last --db wins, as on the server's own command line.
function dbUrlOf(server) {
  const at = server.args.lastIndexOf('--db');
  return at >= 0 ? server.args[at + 1] : null;
}

const SQLITE_RUNNER = `
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
if sys.argv[3] == 'script':
    db.executescript(sys.argv[2])
    rows = []
else:
    rows = db.execute(sys.argv[2]).fetchall()
db.commit()
print(json.dumps([[None if v is None else str(v) for v in row] for row in rows]))
`;

function run(server, text, mode) {
  const url = dbUrlOf(server);
  if (!url) {
    const file = path.join(server.dataDir, 'zorvan.db');
    const r = spawnSync('python3', ['-c', SQLITE_RUNNER, file, text, mode], { encoding: 'utf8' });
    if (r.status !== 0) throw new Error(`sqlite3 ${file}: ${text}\n${r.stderr}`);
    return JSON.parse(r.stdout);
  }
  const u = new URL(url);
  const r = spawnSync('psql', ['-X', '-q', '-v', 'ON_ERROR_STOP=1', '-h', u.hostname, '-p', u.port,
    '-U', decodeURIComponent(u.username) || 'postgres', '-d', u.pathname.slice(1), '-At', '-F', '\t', '-c', text],
  { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`psql: ${text}\n${r.stderr}`);
  return r.stdout.split('\n').filter((line) => line !== '').map((line) => line.split('\t'));
}

// Rows of a query, every value as text (or null).
function query(server, text) {
  return run(server, text, 'query');
}

// The one value of a one-row, one-column query.
function value(server, text) {
  const rows = query(server, text);
  return rows.length ? rows[0][0] : null;
}

// Makes each `op` (INSERT, UPDATE) on `table` fail, or only those that
// `when` picks (a condition on NEW), until healWrites.
function breakWrites(server, table, op = 'INSERT', when = null) {
  const name = `zt_fail_${table}_${op.toLowerCase()}`;
  if (!dbUrlOf(server)) {
    run(server, `CREATE TRIGGER ${name} BEFORE ${op} ON ${table}${when ? ` WHEN ${when}` : ''} ` +
      "BEGIN SELECT RAISE(ABORT, 'writes are failing'); END;", 'script');
    return;
  }
  run(server, "CREATE OR REPLACE FUNCTION zt_fail() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN " +
    "RAISE EXCEPTION 'writes are failing'; END $$; " +
    `CREATE TRIGGER ${name} BEFORE ${op} ON ${table} FOR EACH ROW${when ? ` WHEN (${when})` : ''} ` +
    'EXECUTE FUNCTION zt_fail();', 'script');
}

function healWrites(server, table, op = 'INSERT') {
  const name = `zt_fail_${table}_${op.toLowerCase()}`;
  run(server, dbUrlOf(server) ? `DROP TRIGGER ${name} ON ${table};` : `DROP TRIGGER ${name};`, 'script');
}

module.exports = { dbUrlOf, query, value, breakWrites, healWrites };
