'use strict';
// One real zorvan-server process: started on a free port with its own data
// folder, its stderr kept for the tests to read, stopped or killed on demand
// and restarted on the same data folder (and database).
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const REPO_ROOT = path.resolve(__dirname, '..', '..', '..');
const SERVER_BIN = process.env.ZORVAN_SERVER_BIN || path.join(REPO_ROOT, 'build', 'bin', 'zorvan-server');
const READY_LINE = /\[server\] listening on (http:\/\/127\.0\.0\.1:(\d+))/;
const READY_TIMEOUT_MS = Number(process.env.ZORVAN_SERVER_READY_MS || 20000);
const STOP_TIMEOUT_MS = 10000;

// Servers not disposed when the test process ends are killed, and their
// data folders removed, even when a test failed half way.
const undisposed = new Set();
process.on('exit', () => {
  for (const server of undisposed) server.disposeSync();
});

function makeDataDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'zorvan-srv-'));
}

class ServerProcess {
  constructor({ dataDir = makeDataDir(), args = [], env = {} } = {}) {
    this.dataDir = dataDir;
    this.args = args;
    this.env = env;
    this.child = null;
    this.origin = null;
    this.port = null;
    this.stderr = '';   // everything the server wrote on stderr, over all runs
    this.stdout = '';
    this.runs = 0;
    undisposed.add(this);
  }

  get commandLine() {
    return [SERVER_BIN, '--listen', '127.0.0.1:0', '--data', this.dataDir, ...this.args];
  }

  get pid() {
    return this.child ? this.child.pid : null;
  }

  get running() {
    return this.child !== null;
  }

  // The log written since `mark` (a length of `stderr` taken earlier).
  logSince(mark) {
    return this.stderr.slice(mark);
  }

  async start() {
    if (this.child) throw new Error('zorvan-server is already running');
    if (!fs.existsSync(SERVER_BIN)) {
      throw new Error(`zorvan-server not found at ${SERVER_BIN} (build it, or set ZORVAN_SERVER_BIN)`);
    }
    const [bin, ...argv] = this.commandLine;
    const child = spawn(bin, argv, {
      env: { ...process.env, ...this.env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.child = child;
    this.runs += 1;
    const runStart = this.stderr.length;
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stdout.on('data', (chunk) => { this.stdout += chunk; });
    child.stderr.on('data', (chunk) => { this.stderr += chunk; });
    this.stopping = false;
    this.exited = new Promise((resolve) => {
      child.on('exit', (code, signal) => {
        if (this.child === child) this.child = null;
        if (!this.stopping) this.crash = { code, signal };
        resolve({ code, signal });
      });
    });

    await new Promise((resolve, reject) => {
      const fail = (why) => {
        clearInterval(poll);
        clearTimeout(timer);
        reject(new Error(`zorvan-server ${why}\ncommand: ${this.commandLine.join(' ')}\n` +
          `stderr so far:\n${this.logSince(runStart) || '(nothing)'}`));
      };
      const timer = setTimeout(() => {
        fail(`did not report "[server] listening on ..." within ${READY_TIMEOUT_MS} ms`);
        child.kill('SIGKILL');
      }, READY_TIMEOUT_MS);
      const poll = setInterval(() => {
        const m = READY_LINE.exec(this.logSince(runStart));
        if (m) {
          clearInterval(poll);
          clearTimeout(timer);
          this.origin = m[1];
          this.port = Number(m[2]);
          resolve();
        }
      }, 20);
      child.on('error', (err) => fail(`could not be started: ${err.message}`));
      child.on('exit', (code, signal) => fail(`exited before it was ready (code ${code}, signal ${signal})`));
    });
    return this;
  }

  // Orderly stop; resolves with the exit { code, signal }.
  async stop(signal = 'SIGTERM') {
    if (!this.child) throw new Error('zorvan-server is not running');
    const child = this.child;
    this.stopping = true;
    child.kill(signal);
    const timer = setTimeout(() => child.kill('SIGKILL'), STOP_TIMEOUT_MS);
    const result = await this.exited;
    clearTimeout(timer);
    return result;
  }

  // Abrupt end: no chance to flush or close anything.
  async kill() {
    return this.stop('SIGKILL');
  }

  // Starts again on the same data folder and arguments (so the same database);
  // the port is a new free one.
  async restart(signal = 'SIGTERM') {
    let exit = null;
    if (this.child) exit = await this.stop(signal);
    await this.start();
    return exit;
  }

  // Kills the server and removes its data folder; throws when the server had
  // died by itself, so a crash never goes unnoticed.
  async dispose() {
    if (this.child) await this.kill();
    this.disposeSync();
    if (this.crash) {
      throw new Error(`zorvan-server died by itself (code ${this.crash.code}, signal ${this.crash.signal}); ` +
        `the end of its log:\n${this.stderr.slice(-3000)}`);
    }
  }

  disposeSync() {
    if (this.child) {
      try { this.child.kill('SIGKILL'); } catch {}
    }
    undisposed.delete(this);
    fs.rmSync(this.dataDir, { recursive: true, force: true });
  }
}

async function startServer(options) {
  const server = new ServerProcess(options);
  await server.start();
  return server;
}

module.exports = { ServerProcess, startServer, makeDataDir, SERVER_BIN, REPO_ROOT };
