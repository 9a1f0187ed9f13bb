'use strict';
// The page's side of updates: which path start-up takes, what the takeover
// screen says, and that no download starts under a live game.
const { test, beforeEach, afterEach, mock } = require('node:test');
const assert = require('node:assert/strict');

const U = require('../zorvan_modules/updater.js');

// A host whose statuses the test pushes; records the commands it received.
function fakeHost() {
  const host = {
    calls: [],
    listeners: [],
    status: { state: 'checking' },
    statusFails: false,
    updateStatus() {
      host.calls.push('status');
      return host.statusFails ? Promise.reject(new Error('no host')) : Promise.resolve(host.status);
    },
    updateDownload() {
      host.calls.push('download');
      return Promise.resolve(null);
    },
    updateInstall() {
      host.calls.push('install');
      return Promise.resolve(null);
    },
    onUpdateStatus(cb) {
      host.listeners.push(cb);
    },
    push(status) {
      globalThis.__zorvanUpdateStatus = status;
      for (const cb of host.listeners) cb(status);
    },
  };
  return host;
}

// A view that records what the player would see.
function recordingView({ canShow = true } = {}) {
  const view = {
    takeover: null,
    detail: null,
    percent: undefined,
    restart: null,
    showTakeover(line) {
      if (!canShow) return false;
      view.takeover = line;
      view.detail = U.TEXTS.preparing;
      return true;
    },
    progress(percent, text) {
      view.percent = percent;
      view.detail = text;
    },
    showDetail(text) {
      view.detail = text;
    },
    hideTakeover() {
      view.takeover = null;
    },
    showRestart(title, onPress) {
      view.restart = { title, label: U.TEXTS.restart, press: onPress };
    },
    restartLabel(text) {
      view.restart.label = text;
    },
  };
  return view;
}

const flush = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

let host;
let view;
let updater;
let started;

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout'] });
  host = fakeHost();
  view = recordingView();
  globalThis.zorvanDesktop = host;
  globalThis.__ZORVAN_VERSION__ = '1.4.2';
  delete globalThis.__zorvanUpdateStatus;
  delete globalThis.__zorvanUpdaterError;
  delete globalThis.ZorvanState;
  updater = U.createUpdater(view);
  started = 0;
});

afterEach(() => {
  mock.timers.reset();
  delete globalThis.zorvanDesktop;
});

const boot = async () => {
  updater.decideAtBoot(() => started++);
  await flush();
};

const available = { state: 'available', version: '2.0.0', currentVersion: '1.0.0', notes: 'v1.5.0-live: new boards', downloaded: 0, total: 0 };

test('start-up continues at once without a desktop host, with no update, or when the status cannot be read', async () => {
  const cases = [
    ['a plain browser', () => delete globalThis.zorvanDesktop],
    ['no newer release', () => (host.status = { state: 'none' })],
    ['a failed check', () => (host.status = { state: 'failed', error: 'offline' })],
    ['a failed status read', () => (host.statusFails = true)],
  ];
  for (const [name, arrange] of cases) {
    host = fakeHost();
    globalThis.zorvanDesktop = host;
    arrange();
    updater = U.createUpdater(recordingView());
    started = 0;
    await boot();
    assert.equal(started, 1, name);
    assert.equal(updater._state().mode, 'done', name);
    mock.timers.tick(U.DECISION_MS);
    assert.equal(started, 1, name + ': the continuation runs once');
  }
});

test('an update found in time takes the screen, downloads, installs, and never starts the intro', async () => {
  host.status = available;
  await boot();
  assert.equal(updater._state().mode, 'takeover');
  assert.equal(view.takeover, 'v1.4.2  \u2192  v1.5.0');
  assert.equal(view.detail, 'PREPARING\u2026');
  assert.deepEqual(host.calls, ['status', 'download']);

  host.push({ ...available, state: 'downloading', downloaded: 3 * 1048576, total: 12 * 1048576 });
  assert.equal(view.detail, '3.0 / 12.0 MB  \u00b7  25%');
  assert.equal(view.percent, 25);
  host.push({ ...available, state: 'ready', downloaded: 12 * 1048576, total: 12 * 1048576 });
  await flush();
  assert.equal(view.detail, 'INSTALLING\u2026');
  assert.equal(view.percent, 100);
  host.push({ ...available, state: 'ready' });
  await flush();
  assert.deepEqual(host.calls, ['status', 'download', 'install'], 'installed once');
  mock.timers.tick(U.STALL_MS * 2);
  assert.equal(started, 0, 'the intro never plays');
});

test('a failed update shows its note and continues the start after 1200 ms', async () => {
  host.status = available;
  await boot();
  host.push({ ...available, state: 'failed', error: 'the package signature does not verify' });
  assert.equal(view.detail, 'UPDATE FAILED \u2014 CONTINUING\u2026');
  mock.timers.tick(U.FAILED_CONTINUE_MS - 1);
  assert.equal(started, 0);
  mock.timers.tick(1);
  assert.equal(started, 1);
  assert.equal(view.takeover, null);
  assert.equal(updater._state().mode, 'done');
});

test('a stalled download moves to the background and still offers the restart', async () => {
  host.status = available;
  await boot();
  host.push({ ...available, state: 'downloading', downloaded: 100, total: 0 });
  assert.equal(view.detail, 'DOWNLOADING 0.0 MB\u2026');
  assert.equal(view.percent, null, 'no length: the bar sweeps');
  mock.timers.tick(U.STALL_MS - 1000);
  host.push({ ...available, state: 'downloading', downloaded: 100, total: 0 });
  mock.timers.tick(1000);
  assert.equal(started, 1, 'the same count again is no progress');
  assert.equal(updater._state().mode, 'background');
  assert.equal(view.takeover, null);
  host.push({ ...available, state: 'ready', downloaded: 200, total: 200 });
  assert.equal(view.restart.title, 'ZORVAN v1.5.0 is ready to install');
  view.restart.press();
  await flush();
  assert.equal(view.restart.label, 'INSTALLING\u2026');
  assert.equal(host.calls.filter((c) => c === 'install').length, 1);
});

test('real progress keeps the takeover up past the stall limit', async () => {
  host.status = available;
  await boot();
  for (let i = 1; i <= 3; i++) {
    mock.timers.tick(U.STALL_MS - 1);
    host.push({ ...available, state: 'downloading', downloaded: i * 1000, total: 10000 });
  }
  assert.equal(updater._state().mode, 'takeover');
  assert.equal(started, 0);
});

test('an update found after the decision window downloads in the background, never under a live game', async () => {
  await boot();
  mock.timers.tick(U.DECISION_MS);
  assert.equal(started, 1, 'the intro starts when the check is slow');
  assert.equal(updater._state().mode, 'background');

  const game = { isBotGame: true, gameOver: false };
  globalThis.ZorvanState = { getState: () => game };
  host.push(available);
  await flush();
  assert.deepEqual(host.calls, ['status'], 'no download during the game');
  mock.timers.tick(U.IDLE_POLL_MS);
  await flush();
  assert.deepEqual(host.calls, ['status']);
  game.gameOver = true;
  mock.timers.tick(U.IDLE_POLL_MS);
  await flush();
  assert.deepEqual(host.calls, ['status', 'download']);
  host.push(available);
  await flush();
  assert.deepEqual(host.calls, ['status', 'download'], 'asked once per page run');
  assert.equal(view.restart, null);
  host.push({ ...available, state: 'ready' });
  assert.ok(view.restart, 'the restart is offered when ready');
});

test('a takeover that cannot be shown continues the start and downloads in the background', async () => {
  view = recordingView({ canShow: false });
  updater = U.createUpdater(view);
  host.status = available;
  await boot();
  assert.equal(started, 1);
  assert.equal(updater._state().mode, 'background');
  assert.deepEqual(host.calls, ['status', 'download']);
});

test('live games are the ones being played or watched and not over', () => {
  const cases = [
    [null, false],
    [{ isMultiplayer: true, gameOver: false }, true],
    [{ isBotGame: true, gameOver: false }, true],
    [{ isLocalGame: true, gameOver: false }, true],
    [{ isSpectator: true, gameOver: false }, true],
    [{ isMultiplayer: true, gameOver: true }, false],
    [{ gameOver: false }, false],
  ];
  for (const [game, live] of cases) {
    globalThis.ZorvanState = game && { getState: () => game };
    assert.equal(U.liveGame(), live, JSON.stringify(game));
  }
});

test('versions are shown as the player knows them', () => {
  const cases = [
    // [baked, currentVersion, notes, version, line]
    ['1.4.2-live', '1.0.0', 'v1.5.0-live: boards', '2.0.0', 'v1.4.2  \u2192  v1.5.0'],
    ['', '1.0.0', 'Fixes and 1.5.1-dev polish', '2.0.0', 'v1.0.0  \u2192  v1.5.1'],
    ['', '', 'no version in here', '2.0.0-local', 'v2.0.0'],
    ['', '', '', '', '?'],
    ['v3.0.0', '', 'see 3.1.0rc2 notes', '9.0.0', 'v3.0.0  \u2192  v3.1.0rc2'],
  ];
  for (const [baked, currentVersion, notes, version, line] of cases) {
    globalThis.__ZORVAN_VERSION__ = baked;
    assert.equal(U.versionLine({ currentVersion, notes, version }), line, JSON.stringify({ baked, notes }));
  }
});

test('the progress detail counts megabytes and whole percent, capped at 100', () => {
  const cases = [
    [{ downloaded: 0, total: 1048576 }, 0, '0.0 / 1.0 MB  \u00b7  0%'],
    [{ downloaded: 1572864, total: 10485760 }, 15, '1.5 / 10.0 MB  \u00b7  15%'],
    [{ downloaded: 2097152, total: 1048576 }, 100, '2.0 / 1.0 MB  \u00b7  100%'],
    [{ downloaded: 5347738, total: 0 }, null, 'DOWNLOADING 5.1 MB\u2026'],
  ];
  for (const [status, percent, detail] of cases) {
    assert.deepEqual(U.progressOf(status), { percent, detail });
  }
});

test('the version label gains the failure note once the updater failed', () => {
  assert.equal(U.versionSuffix(), '');
  globalThis.__zorvanUpdaterError = 'the package signature does not verify';
  assert.equal(U.versionSuffix(), ' \u2014 auto-update failed');
});
