'use strict';
// Seeds many accounts, each with one session, straight into the server's
// SQLite database: making them through /api/register would cost one argon2id
// hash (~150 ms) each. The server must be stopped while this runs.
//
// Rather than hard-coding the table layout, the seeder copies a template:
// an account registered and logged in through the API. The account table is
// the one holding the template's name; the session table the one holding
// SHA-256 hex of the template's token. In each copied row, the columns that
// held the template's name, address, token hash or account id get the new
// values; every other column (password hash, dates, rating...) is copied.
const { spawnSync } = require('node:child_process');
const { createHash, randomBytes } = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function sqlite(dbFile, sql) {
  const r = spawnSync('sqlite3', ['-batch', '-bail', '-json', dbFile], { input: sql, encoding: 'utf8', maxBuffer: 1 << 28 });
  if (r.error || r.status !== 0) throw new Error(`sqlite3 ${dbFile} failed: ${r.error?.message || r.stderr}`);
  const out = r.stdout.trim();
  return out ? JSON.parse(out) : [];
}

const quote = (value) => (value === null ? 'NULL' : typeof value === 'number' ? String(value) : `'${String(value).replace(/'/g, "''")}'`);
const ident = (name) => `"${name.replace(/"/g, '""')}"`;
const sha256hex = (text) => createHash('sha256').update(text).digest('hex');

function tables(dbFile) {
  return sqlite(dbFile, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%';").map((t) => t.name);
}

function columns(dbFile, table) {
  return sqlite(dbFile, `PRAGMA table_info(${ident(table)});`);
}

// The one row where some column equals `value` (and which also holds every
// value of `alsoHolding`), with its table and that column's name.
function findRow(dbFile, value, alsoHolding = []) {
  for (const table of tables(dbFile)) {
    for (const column of columns(dbFile, table)) {
      const rows = sqlite(dbFile, `SELECT rowid AS _rowid_, * FROM ${ident(table)} WHERE ${ident(column.name)} = ${quote(value)};`);
      const holds = (row) => alsoHolding.every((v) => Object.values(row).some((x) => String(x).toLowerCase() === v.toLowerCase()));
      if (rows.length === 1 && holds(rows[0])) return { table, column: column.name, row: rows[0], columns: columns(dbFile, table) };
    }
  }
  return null;
}

// A primary key SQLite does not number itself gets a fresh random value.
const numbered = (column) => column.pk === 1 && /^integer$/i.test(column.type);
const freshKey = () => quote(randomBytes(16).toString('hex'));

function describeSchema(dbFile) {
  return sqlite(dbFile, "SELECT sql FROM sqlite_master WHERE type = 'table';").map((t) => t.sql).join('\n');
}

// Copies the template account `count` times with names `${prefix}${i}`, and
// gives each copy a session. Returns [{ name, token }], plus the account
// table's argon2id hash of the template password.
function seedAccounts(dbFile, { template, count, prefix = 'ld' }) {
  const account = findRow(dbFile, template.name, [template.email]);
  const session = findRow(dbFile, sha256hex(template.token));
  if (!account || !session) {
    throw new Error(`could not find the template ${account ? 'session (token stored as SHA-256 hex?)' : 'account'} ` +
      `in ${dbFile}; its tables:\n${describeSchema(dbFile)}`);
  }
  const accountKey = account.columns.find((c) => c.pk === 1);
  const accountId = account.row[accountKey ? accountKey.name : '_rowid_'];
  const passwordColumn = Object.keys(account.row).find((k) => String(account.row[k]).startsWith('$argon2'));
  const accountCols = account.columns.filter((c) => !numbered(c));
  const sessionCols = session.columns.filter((c) => !numbered(c));

  const seeded = [];
  const statements = ['BEGIN;'];
  for (let i = 1; i <= count; i += 1) {
    const name = `${prefix}${i}`;
    const email = `${name}@bench.test`;
    const token = randomBytes(32).toString('base64url');
    seeded.push({ name, token });
    const accountValues = accountCols.map((c) => {
      const old = account.row[c.name];
      if (c.pk === 1) return freshKey();
      if (typeof old === 'string' && old.toLowerCase() === template.name.toLowerCase()) return quote(name);
      if (typeof old === 'string' && old.toLowerCase() === template.email.toLowerCase()) return quote(email);
      return ident(c.name);
    });
    statements.push(`INSERT INTO ${ident(account.table)} (${accountCols.map((c) => ident(c.name)).join(', ')}) ` +
      `SELECT ${accountValues.join(', ')} FROM ${ident(account.table)} WHERE rowid = ${account.row._rowid_};`);
    const newAccountId = `(SELECT ${ident(accountKey ? accountKey.name : 'rowid')} FROM ${ident(account.table)} ` +
      `WHERE ${ident(account.column)} = ${quote(name)})`;
    const sessionValues = sessionCols.map((c) => {
      const old = session.row[c.name];
      if (c.name === session.column) return quote(sha256hex(token));
      if (old === accountId) return newAccountId;
      if (c.pk === 1) return freshKey();
      return ident(c.name);
    });
    statements.push(`INSERT INTO ${ident(session.table)} (${sessionCols.map((c) => ident(c.name)).join(', ')}) ` +
      `SELECT ${sessionValues.join(', ')} FROM ${ident(session.table)} WHERE rowid = ${session.row._rowid_};`);
  }
  statements.push('COMMIT;');
  const script = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'zorvan-seed-')), 'seed.sql');
  fs.writeFileSync(script, statements.join('\n'));
  try {
    sqlite(dbFile, `.read ${script}`);
  } finally {
    fs.rmSync(path.dirname(script), { recursive: true, force: true });
  }
  return { seeded, passwordHash: passwordColumn ? account.row[passwordColumn] : null, layout: {
    accounts: account.table, sessions: session.table, tokenHashColumn: session.column } };
}

module.exports = { seedAccounts, sqlite, sha256hex };
