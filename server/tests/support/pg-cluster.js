'use strict';
// A throwaway PostgreSQL 15 cluster: initdb in a short temporary folder,
// listening on 127.0.0.1 on a free port with trust auth and fsync off.
// initdb refuses to run as root, so as root every cluster command runs as the
// postgres user and the folder belongs to it. Whatever happens, the cluster is
// stopped and its folder removed when the process that started it exits.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');

const PG_BIN = process.env.ZORVAN_PG_BIN || '/usr/lib/postgresql/15/bin';
const AS_ROOT = typeof process.getuid === 'function' && process.getuid() === 0;

function run(command, args, { asPostgres = false, cwd } = {}) {
  const [bin, argv] = asPostgres && AS_ROOT
    ? ['runuser', ['-u', 'postgres', '--', command, ...args]]
    : [command, args];
  const r = spawnSync(bin, argv, { cwd, encoding: 'utf8' });
  if (r.error || r.status !== 0) {
    const why = r.error ? r.error.message : `exit ${r.status}`;
    throw new Error(`${[bin, ...argv].join(' ')} failed (${why})\n${r.stdout || ''}${r.stderr || ''}`);
  }
  return r.stdout;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

let databasesMade = 0;   // names stay unique within this process

class PgCluster {
  constructor({ dir, port }) {
    this.dir = dir;
    this.port = port;
    this.stopped = false;
  }

  // libpq URL of a database of this cluster, in the form zorvan-server takes.
  url(database = 'postgres') {
    return `postgresql://postgres@127.0.0.1:${this.port}/${database}`;
  }

  psql(sql, database = 'postgres') {
    return run('psql', ['-X', '-q', '-v', 'ON_ERROR_STOP=1', '-h', '127.0.0.1', '-p', String(this.port),
      '-U', 'postgres', '-d', database, '-Atc', sql]);
  }

  createDatabase(prefix = 'zt') {
    databasesMade += 1;
    const name = `${prefix}_${process.pid}_${databasesMade}`;
    this.psql(`CREATE DATABASE ${name}`);
    return name;
  }

  // A cluster started by another process (its owner stops it).
  static attach(url) {
    return new PgCluster({ dir: null, port: Number(new URL(url).port) });
  }

  // Stops the cluster for a while, as a database restart does; resume()
  // starts it again on the same folder and port.
  halt() {
    run(`${PG_BIN}/pg_ctl`, ['-D', `${this.dir}/data`, '-m', 'fast', '-w', 'stop'], { asPostgres: true, cwd: this.dir });
  }

  resume() {
    run(`${PG_BIN}/pg_ctl`, ['-D', `${this.dir}/data`, '-l', `${this.dir}/server.log`, '-w', '-o', this.options, 'start'],
      { asPostgres: true, cwd: this.dir });
  }

  stop() {
    if (this.stopped || !this.dir) return;
    this.stopped = true;
    try {
      run(`${PG_BIN}/pg_ctl`, ['-D', `${this.dir}/data`, '-m', 'immediate', '-w', 'stop'],
        { asPostgres: true, cwd: this.dir });
    } catch {}
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

async function startCluster() {
  if (!fs.existsSync(`${PG_BIN}/initdb`)) {
    throw new Error(`PostgreSQL 15 is not installed (no ${PG_BIN}/initdb); run scripts/install-deps`);
  }
  // The socket path is limited to 107 bytes and every parent must be
  // traversable by postgres, hence a short folder right under /tmp.
  const dir = fs.mkdtempSync('/tmp/zpg-');
  fs.chmodSync(dir, 0o755);
  if (AS_ROOT) {
    const uid = Number(run('id', ['-u', 'postgres']).trim());
    const gid = Number(run('id', ['-g', 'postgres']).trim());
    fs.chownSync(dir, uid, gid);
  }
  const cluster = new PgCluster({ dir, port: await freePort() });
  const stopAtExit = () => cluster.stop();
  process.on('exit', stopAtExit);
  exitOnSignals();
  try {
    run(`${PG_BIN}/initdb`, ['-D', `${dir}/data`, '-U', 'postgres', '-A', 'trust', '-E', 'UTF8',
      '--locale=C.UTF-8', '--no-sync'], { asPostgres: true, cwd: dir });
    cluster.options = `-k ${dir} -p ${cluster.port} -c listen_addresses=127.0.0.1 -c fsync=off ` +
      '-c max_connections=1000';
    cluster.resume();
    cluster.psql('SELECT 1');
  } catch (err) {
    let log = '';
    try { log = fs.readFileSync(`${dir}/server.log`, 'utf8'); } catch {}
    cluster.stop();
    process.removeListener('exit', stopAtExit);
    throw new Error(`could not start a throwaway PostgreSQL cluster: ${err.message}\n${log}`);
  }
  return cluster;
}

// Signals end the process without running 'exit' handlers; turn them into an
// orderly exit so the cluster still goes away.
const SIGNAL_EXIT_CODES = { SIGHUP: 129, SIGINT: 130, SIGTERM: 143 };
let signalsHandled = false;
function exitOnSignals() {
  if (signalsHandled) return;
  signalsHandled = true;
  for (const [signal, code] of Object.entries(SIGNAL_EXIT_CODES)) {
    process.once(signal, () => process.exit(code));
  }
}

module.exports = { startCluster, PgCluster, PG_BIN };
