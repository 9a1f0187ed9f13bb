'use strict';
// Drives the desktop host under an X server for the integration tests and the
// figures script: starts a window manager, launches the host with a private
// data folder, reads its test lines, runs page scripts, looks at its windows.
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '../../..');
const HOST = process.env.ZORVAN_HOST_BIN || path.join(ROOT, 'build/bin/zorvan');
const IDENTIFIER = 'com.zorvan.desktop';
// generous: CI machines are slow and shared
const TIMEOUT_MS = Number(process.env.ZORVAN_TEST_TIMEOUT_MS || 60000);

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Thrown by a check when waiting longer cannot help.
class HopelessWait extends Error {}

// Polls until check() returns a truthy value, and returns it.
async function until(what, check, timeoutMs = TIMEOUT_MS) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (err) {
      if (err instanceof HopelessWait) throw err;
      last = err;
    }
    if (Date.now() > deadline) throw new Error('timed out waiting for ' + what + ' (last: ' + last + ')');
    await sleep(100);
  }
}

function x(tool, args) {
  try {
    return execFileSync(tool, args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
  } catch (err) {
    return '';
  }
}

let windowManager = null;

// A window manager makes full screen, focus and minimising real.
async function startWindowManager() {
  if (!process.env.DISPLAY) throw new Error('no DISPLAY: run under xvfb-run');
  let exited = true;
  await until('the window manager', () => {
    // a window manager that died while the X server was still settling is started again
    if (exited) {
      exited = false;
      windowManager = spawn('openbox', ['--sm-disable'], { stdio: 'ignore' });
      windowManager.on('exit', () => (exited = true));
    }
    return x('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK']).includes('window id');
  });
}

function stopWindowManager() {
  if (windowManager) windowManager.kill();
  windowManager = null;
}

// A home of its own: the host folder, the web view's data and the
// single-instance guard all follow XDG_DATA_HOME.
function freshHome() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvan-host-it-'));
  return {
    home,
    hostFolder: path.join(home, 'data', IDENTIFIER),
    env: { HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache') },
    remove() {
      // the web view's helpers may still be writing their caches for a moment;
      // a leftover folder in the temporary directory fails no test
      try {
        fs.rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
      } catch (err) {
        console.error('[harness] left ' + home + ': ' + err.code);
      }
    },
  };
}

function hostEnvironment(extra) {
  const env = { ...process.env };
  for (const name of Object.keys(env)) if (name.startsWith('ZORVAN_')) delete env[name];
  return { ...env, ...extra };
}

class HostRun {
  constructor(env, args = ['--test-control']) {
    this.startedAt = process.hrtime.bigint();
    this.child = spawn(HOST, args, { env: hostEnvironment(env), stdio: ['pipe', 'pipe', 'pipe'] });
    this.stdout = '';
    this.stderr = '';
    this.lines = [];
    this.lineTimes = [];
    this.results = new Map();
    this.nextId = 1;
    this.exit = new Promise((resolve) => {
      this.child.on('exit', (code, signal) => resolve({ code, signal }));
    });
    this.exited = null;
    this.exit.then((status) => (this.exited = status));
    this.child.stderr.on('data', (chunk) => (this.stderr += chunk));
    let partial = '';
    this.child.stdout.on('data', (chunk) => {
      this.stdout += chunk;
      partial += chunk;
      let end;
      while ((end = partial.indexOf('\n')) >= 0) {
        const line = partial.slice(0, end);
        partial = partial.slice(end + 1);
        this.lines.push(line);
        this.lineTimes.push(Number(process.hrtime.bigint() - this.startedAt) / 1e6);
        const m = /^\[test\] (result|error) (\S+) ?(.*)$/.exec(line);
        if (m) this.results.set(m[2], { ok: m[1] === 'result', text: m[3] });
      }
    });
    this.child.stdin.on('error', () => {});
  }

  get pid() {
    return this.child.pid;
  }

  // The first test line matching the pattern, waiting for it.
  async line(pattern, timeoutMs) {
    return until('a line matching ' + pattern, () => {
      if (this.exited && !this.lines.some((l) => pattern.test(l))) {
        throw new HopelessWait('the host ended early: ' + JSON.stringify(this.exited) + '\n' + this.stderr);
      }
      return this.lines.find((l) => pattern.test(l));
    }, timeoutMs);
  }

  // Milliseconds from launch to the first line matching the pattern.
  async msUntil(pattern) {
    await this.line(pattern);
    return this.lineTimes[this.lines.findIndex((l) => pattern.test(l))];
  }

  async pageLoaded(urlPattern = /zorvan:\/\/app\/zorvan\.html/) {
    return this.line(new RegExp('^\\[test\\] page-loaded \\d+ ' + urlPattern.source));
  }

  // Starts an async function body in the page; returns the request's id.
  request(body) {
    const id = String(this.nextId++);
    this.child.stdin.write('eval ' + id + ' ' + body.replace(/\n/g, ' ') + '\n');
    return id;
  }

  // Runs an async function body in the page and returns its result.
  async evaluate(body) {
    const id = this.request(body);
    const reply = await until('the page to answer ' + id, () => {
      const answered = this.results.get(id);
      if (!answered && this.exited) throw new HopelessWait('the host ended: ' + JSON.stringify(this.exited));
      return answered;
    });
    if (!reply.ok) throw new Error(reply.text);
    return JSON.parse(reply.text);
  }

  // The host's visible top-level window (X window id).
  async window() {
    return until('the window of ' + this.pid, () =>
      x('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(this.pid), '--name', '.*'])
        .split('\n')
        .filter(Boolean)[0],
    );
  }

  async stop() {
    if (!this.exited) this.child.kill('SIGTERM');
    let timer;
    const late = new Promise((resolve) => (timer = setTimeout(resolve, TIMEOUT_MS, null)));
    const status = await Promise.race([this.exit, late]);
    clearTimeout(timer);
    if (!status) this.child.kill('SIGKILL');
    return this.exit;
  }
}

function windowTitle(id) {
  const m = /= "(.*)"$/.exec(x('xprop', ['-id', id, '_NET_WM_NAME']));
  return m ? m[1] : null;
}

function windowGeometry(id) {
  const out = x('xdotool', ['getwindowgeometry', id]);
  const m = /Geometry: (\d+)x(\d+)/.exec(out);
  const p = /Position: (-?\d+),(-?\d+)/.exec(out);
  return m ? { width: +m[1], height: +m[2], x: p ? +p[1] : 0, y: p ? +p[2] : 0 } : null;
}

function windowStates(id) {
  return x('xprop', ['-id', id, '_NET_WM_STATE']);
}

function activeWindow() {
  return x('xdotool', ['getactivewindow']);
}

// One memory figure of a process from /proc, in KiB (0 when it is gone).
function procKiB(pid, file, field) {
  try {
    const m = new RegExp(field + ':\\s+(\\d+) kB').exec(fs.readFileSync('/proc/' + pid + '/' + file, 'utf8'));
    return m ? Number(m[1]) : 0;
  } catch (err) {
    return 0;
  }
}

// Resident memory, and proportional memory (shared pages split among their users).
const residentKiB = (pid) => procKiB(pid, 'status', 'VmRSS');
const proportionalKiB = (pid) => procKiB(pid, 'smaps_rollup', 'Pss');

// The processes the host started (WebKit's web and network processes).
function childrenOf(pid) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + entry + '/stat', 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === pid) {
        const command = fs.readFileSync('/proc/' + entry + '/cmdline', 'utf8').split('\0')[0];
        found.push({ pid: Number(entry), name: path.basename(command) });
      }
    } catch (err) {}
  }
  return found;
}

module.exports = {
  HostRun,
  HOST,
  TIMEOUT_MS,
  activeWindow,
  childrenOf,
  freshHome,
  proportionalKiB,
  residentKiB,
  sleep,
  startWindowManager,
  stopWindowManager,
  until,
  windowGeometry,
  windowStates,
  windowTitle,
  x,
};
