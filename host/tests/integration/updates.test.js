'use strict';
// Updates end to end under Xvfb: a local zorvan-server publishes a signed
// release of a newer build; the installed program takes the screen, installs
// it and restarts into it. A tampered release is refused and the installed
// program stays as it was; a release found late is offered as a restart.
//   run through ctest (host.updates), which names the test-only builds.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { createHash } = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const INSTALLED = process.env.ZORVAN_UPDATER_TEST_INSTALLED;
const NEXT = process.env.ZORVAN_UPDATER_TEST_NEXT;
const NEXT_VERSION = process.env.ZORVAN_UPDATER_TEST_NEXT_VERSION;
const RELEASE = process.env.ZORVAN_RELEASE_BIN;
const KEY = process.env.ZORVAN_UPDATER_TEST_KEY;

// the program runs from a folder of its own, as an installed copy would
const appFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvan-updates-it-'));
const program = path.join(appFolder, 'zorvan');
// The test talks to the page through the program's standard input; the
// restarted program inherits it, but only while the test's child lives on,
// so a shell starts the program and stays.
const launcherFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvan-updates-launch-'));
const launcher = path.join(launcherFolder, 'launch');
fs.writeFileSync(launcher, '#!/bin/sh\n"' + program + '" "$@"\nexec sleep 600\n', { mode: 0o755 });
process.env.ZORVAN_HOST_BIN = launcher;
const { HostRun, freshHome, startWindowManager, stopWindowManager, until } = require('./harness');
const { ServerProcess } = require('../../../server/tests/support/server-process');

let server;
const homes = [];

const sha256 = (file) => createHash('sha256').update(fs.readFileSync(file)).digest('hex');

function install() {
  // the previous test's program may still be exiting: a new file rather than
  // a rewrite of the one it runs from
  fs.rmSync(program, { force: true });
  fs.copyFileSync(INSTALLED, program);
  fs.chmodSync(program, 0o755);
  return sha256(program);
}

// Publishes the newer build on the live channel; `tamper` changes one byte
// of the package after it was signed.
function publish(origin, { tamper = false } = {}) {
  const channel = path.join(server.dataDir, 'updates', 'live');
  fs.mkdirSync(channel, { recursive: true });
  const stage = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvan-release-'));
  fs.copyFileSync(NEXT, path.join(stage, 'zorvan'));
  const name = 'zorvan-' + NEXT_VERSION + '-linux-x86_64.tar.gz';
  const pkg = path.join(channel, name);
  execFileSync('tar', ['-czf', pkg, '-C', stage, 'zorvan']);
  fs.rmSync(stage, { recursive: true });
  const env = { ...process.env, ZORVAN_RELEASE_PASSPHRASE: '' };
  execFileSync(RELEASE, ['sign', KEY, pkg], { env });
  execFileSync(RELEASE, ['manifest', '--version', NEXT_VERSION, '--notes', 'v' + NEXT_VERSION + ' test release',
    '--url', origin + '/updates/live/' + name, '--package', pkg, '--out', path.join(channel, 'latest.json')], { env });
  if (tamper) {
    const bytes = fs.readFileSync(pkg);
    bytes[Math.floor(bytes.length / 2)] ^= 1;
    fs.writeFileSync(pkg, bytes);
  }
}

// Page scripts answered by whichever process now reads the commands: a
// restarted program keeps the first one's standard streams.
async function evaluate(run, body) {
  const id = run.request(body);
  const reply = await until('the page to answer ' + id, () => run.results.get(id));
  if (!reply.ok) throw new Error(reply.text);
  return JSON.parse(reply.text);
}

const versionLabel = `return [...document.querySelectorAll('[data-net="version"]')].map((e) => e.textContent).find(Boolean) || '';`;

// The processes running the installed program file (the restarted ones are
// not the test's children).
function programProcesses() {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const exe = fs.readlinkSync('/proc/' + pid + '/exe');
      if (exe === program || exe === program + ' (deleted)') found.push(Number(pid));
    } catch (err) {}
  }
  return found;
}

// Waits for the program to run as another process than the first one.
async function restarted(run) {
  const first = await until('the program', () => programProcesses()[0]);
  await until('the restarted program', () => {
    const now = programProcesses();
    return now.length === 1 && now[0] !== first;
  });
}

async function stopAll(run) {
  for (const pid of programProcesses()) {
    try {
      process.kill(pid, 'SIGTERM');
    } catch (err) {}
  }
  await until('the program to end', () => programProcesses().length === 0);
  await run.stop();
}

function newRun(origin) {
  const where = freshHome();
  homes.push(where);
  fs.mkdirSync(where.hostFolder, { recursive: true });
  fs.writeFileSync(path.join(where.hostFolder, 'display-mode.json'), '{"mode":"windowed"}');
  return new HostRun({ ...where.env, ZORVAN_SERVER_URL: origin });
}

before(async () => {
  for (const [name, value] of Object.entries({ INSTALLED, NEXT, NEXT_VERSION, RELEASE, KEY })) {
    assert.ok(value, name + ' is not set: run this test through ctest');
  }
  await startWindowManager();
  server = new ServerProcess();
  await server.start();
});

after(async () => {
  stopWindowManager();
  if (server) await server.dispose();
  for (const where of homes) where.remove();
  fs.rmSync(appFolder, { recursive: true, force: true });
  fs.rmSync(launcherFolder, { recursive: true, force: true });
});

test('an update found at start-up takes the screen, installs, and the program restarts into it', async () => {
  install();
  publish(server.origin);
  const run = newRun(server.origin);
  try {
    const taken = until('the takeover', () => /\[updater\] updating: v\S+ {2}\u2192 {2}v/.test(run.stderr));
    await restarted(run);
    await taken;
    assert.equal(sha256(program), sha256(NEXT), 'the new build is installed');
    await until('the new version on the label', async () =>
      (await evaluate(run, versionLabel)) === 'running ZORVAN ' + NEXT_VERSION);
    assert.equal(fs.readdirSync(appFolder).length, 1, 'nothing left beside the program');
  } finally {
    await stopAll(run);
  }
});

test('a tampered package is refused: the program starts normally and stays unchanged', async () => {
  const before = install();
  publish(server.origin, { tamper: true });
  const run = newRun(server.origin);
  try {
    await run.pageLoaded();
    await until('the failure on the label', async () => /auto-update failed$/.test(await evaluate(run, versionLabel)));
    assert.match(run.stderr, /\[updater\] download: the package signature does not verify/);
    assert.equal(await evaluate(run, 'return (await zorvanDesktop.updateStatus()).state;'), 'failed');
    await until('the normal start', () => evaluate(run, 'return !!window.__bootIntroDone;'));
    assert.equal(await evaluate(run, `return !!document.getElementById('zorvan-updating');`), false);
    assert.equal(programProcesses().length, 1, 'no restart');
    assert.equal(sha256(program), before, 'the installed program is unchanged');
    assert.deepEqual(fs.readdirSync(appFolder), ['zorvan']);
  } finally {
    await stopAll(run);
  }
});

test('a release found after start-up downloads in the background and offers the restart', async () => {
  install();
  publish(server.origin);
  // the manifest answers late: only once the page's decision window has
  // closed, however long a busy machine takes to get there
  const held = [];
  let holding = true;
  const slow = http.createServer((req, res) => {
    const forward = () => {
      const upstream = http.get(server.origin + req.url, (answer) => {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
      });
      upstream.on('error', () => res.destroy());
    };
    if (holding && req.url.endsWith('/latest.json')) held.push(forward);
    else forward();
  });
  await new Promise((resolve) => slow.listen(0, '127.0.0.1', resolve));
  const origin = 'http://127.0.0.1:' + slow.address().port;
  publish(origin);
  const run = newRun(origin);
  try {
    await run.pageLoaded();
    await until('the start-up decision to pass', () =>
      evaluate(run, `return ZorvanUpdater._state().mode === 'background';`), 30000);
    holding = false;
    held.splice(0).forEach((forward) => forward());
    await until('the restart button', () =>
      evaluate(run, `const b = document.getElementById('zorvan-update-restart'); return b ? b.textContent : '';`), 30000);
    assert.equal(await evaluate(run, `return document.getElementById('zorvan-update-restart').textContent;`),
      'UPDATE READY \u2014 RESTART');
    // the start goes on while the update waits: the intro plays out and ends
    await until('the start-up intro to end', () => evaluate(run, 'return !!window.__bootIntroDone;'), 15000);
    assert.equal(await evaluate(run, 'return ZorvanUpdater._state().mode;'), 'background');
    const restarting = restarted(run);
    await evaluate(run, `document.getElementById('zorvan-update-restart').click(); return true;`);
    await restarting;
    await until('the new version on the label', async () =>
      (await evaluate(run, versionLabel)) === 'running ZORVAN ' + NEXT_VERSION);
  } finally {
    await stopAll(run);
    slow.close();
  }
});
