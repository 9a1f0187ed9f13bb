'use strict';
// The real game server for browser tests: started on a free port with a
// fresh data folder and this repository's pages, verification required (so
// the outbox holds the mails), the sign-up and login limits raised and password
// hashes at the minimum cost; stopped with SIGTERM when the test ends.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const REPO = path.join(__dirname, '..', '..');
const SERVER_BIN = process.env.ZORVAN_SERVER_BIN || path.join(REPO, 'build', 'bin', 'zorvan-server');
const START_TIMEOUT_MS = 15000;
const STOP_TIMEOUT_MS = 10000;
const LISTENING = /\[server\] listening on (http:\/\/\S+)/;

const serverBuilt = () => fs.existsSync(SERVER_BIN);

// Starts the server; resolves with {base, dataDir, log, stop}.
function startGameServer({ web = path.join(REPO, 'web') } = {}) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvan-e2e-'));
  const child = spawn(SERVER_BIN, [
    '--listen', '127.0.0.1:0', '--data', dataDir, '--web', web, '--require-verification', 'on',
    '--limit', 'register-ip=1000/60', '--limit', 'login-ip=1000/60', '--limit', 'login-block=1000/60', '--password-cost', 'minimum',
    '--hash-queue', '1000', '--hashes-per-address', '1000',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  const log = [];
  let exited = null;
  const exit = new Promise((resolve) => child.on('exit', (code, signal) => {
    exited = { code, signal };
    resolve(exited);
  }));

  async function stop() {
    if (!exited) {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), STOP_TIMEOUT_MS);
      await exit;
      clearTimeout(timer);
    }
    fs.rmSync(dataDir, { recursive: true, force: true });
    return exited;
  }

  return new Promise((resolve, reject) => {
    let pending = '';
    const timer = setTimeout(() => {
      stop();
      reject(new Error('the game server did not start:\n' + log.join('\n')));
    }, START_TIMEOUT_MS);
    child.on('error', (err) => {
      clearTimeout(timer);
      reject(err);
    });
    exit.then(() => {
      clearTimeout(timer);
      reject(new Error('the game server stopped:\n' + log.join('\n')));
    });
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => {
      pending += chunk;
      const lines = pending.split('\n');
      pending = lines.pop();
      for (const line of lines) {
        log.push(line);
        const m = LISTENING.exec(line);
        if (m) {
          clearTimeout(timer);
          resolve({ base: m[1], dataDir, log, stop });
        }
      }
    });
  });
}

// The mails written to the outbox for one address, oldest first.
function mailsTo(dataDir, address) {
  const outbox = path.join(dataDir, 'outbox');
  if (!fs.existsSync(outbox)) return [];
  return fs.readdirSync(outbox).filter((f) => f.endsWith('.eml')).sort()
    .map((f) => fs.readFileSync(path.join(outbox, f), 'utf8'))
    .filter((text) => new RegExp('^To: .*' + address.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), 'mi').test(text));
}

// The newest link of a kind ("verify" or "reset") mailed to an address.
async function mailedLink(dataDir, address, kind, { timeoutMs = 5000 } = {}) {
  const pattern = kind === 'reset' ? /https?:\/\/\S+\/reset-password\.html\?token=[A-Za-z0-9_-]+/g : /https?:\/\/\S+\/api\/verify-email\?token=[A-Za-z0-9_-]+/g;
  const until = Date.now() + timeoutMs;
  for (;;) {
    const links = mailsTo(dataDir, address).flatMap((text) => text.match(pattern) || []);
    if (links.length) return links[links.length - 1];
    if (Date.now() > until) throw new Error(`no ${kind} mail to ${address}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

module.exports = { SERVER_BIN, serverBuilt, startGameServer, mailsTo, mailedLink };
