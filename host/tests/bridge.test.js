'use strict';
// The desktop bridge as a page sees it, with a fake host channel.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const source = fs.readFileSync(path.join(__dirname, '../app/bridge.js'), 'utf8');

// A page with (or without) the host's channel; `answer` decides each reply.
function page({ channel = true, answer = () => 'null' } = {}) {
  const sent = [];
  const logged = [];
  const root = {
    console: { error: (text) => logged.push(text) },
    JSON,
    Promise,
    Object,
    Array,
    String,
    close() {
      root.closedTheOldWay = true;
    },
  };
  if (channel) {
    root.webkit = {
      messageHandlers: {
        zorvanHost: {
          postMessage(text) {
            const message = JSON.parse(text);
            sent.push(message);
            return Promise.resolve().then(() => answer(message));
          },
        },
      },
    };
  }
  vm.createContext(root);
  vm.runInContext(source + '(globalThis, "zorvanHost", "key-1");', root);
  return { root, sent, logged };
}

test('without the host channel the bridge defines nothing', () => {
  const { root } = page({ channel: false });
  assert.equal(root.zorvanDesktop, undefined);
  assert.equal(root.__zorvanHostEvent, undefined);
  root.close();
  assert.equal(root.closedTheOldWay, true);
});

test('each member invokes its command with the key and the mode argument', async () => {
  const { root, sent } = page({ answer: (m) => JSON.stringify(m.command) });
  const calls = [
    ['getDisplayMode', [], 'get_display_mode', {}],
    ['setDisplayMode', ['windowed'], 'set_display_mode', { mode: 'windowed' }],
    ['applyDisplayMode', ['fullscreen'], 'apply_display_mode', { mode: 'fullscreen' }],
    ['bootDisplayMode', [], 'boot_display_mode', {}],
    ['isFullScreen', [], 'is_fullscreen', {}],
    ['updateStatus', [], 'update_status', {}],
    ['updateDownload', [], 'update_download', {}],
    ['updateInstall', [], 'update_install', {}],
  ];
  for (const [member, args, command, expected] of calls) {
    assert.equal(await root.zorvanDesktop[member](...args), command, member);
    assert.deepEqual(JSON.parse(JSON.stringify(sent.at(-1))), { key: 'key-1', command, args: expected });
  }
});

test('a refused command rejects; quit swallows failures and returns nothing', async () => {
  const { root, sent } = page({
    answer: () => {
      throw new Error('command refused');
    },
  });
  await assert.rejects(root.zorvanDesktop.getDisplayMode(), /command refused/);
  assert.equal(root.zorvanDesktop.quit(), undefined);
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(sent.at(-1).command, 'quit_app');
});

test('closing the window quits the program', () => {
  const { root, sent } = page();
  root.close();
  assert.equal(sent.at(-1).command, 'quit_app');
  assert.equal(root.closedTheOldWay, undefined);
});

test('full-screen changes reach every callback in order, past a throwing one', () => {
  const { root } = page();
  const seen = [];
  root.zorvanDesktop.onFullScreenChanged((v) => seen.push(['a', v]));
  root.zorvanDesktop.onFullScreenChanged(() => {
    throw new Error('broken listener');
  });
  root.zorvanDesktop.onFullScreenChanged((v) => seen.push(['c', v]));
  root.__zorvanHostEvent('fullscreen-changed', false);
  assert.deepEqual(seen, [
    ['a', false],
    ['c', false],
  ]);
});

test('update status is kept for late listeners and passed to the registered ones', () => {
  const { root } = page();
  const seen = [];
  root.zorvanDesktop.onUpdateStatus((s) => seen.push(s.state));
  root.__zorvanUpdateCbs.push(() => {
    throw new Error('broken listener');
  });
  root.zorvanDesktop.onUpdateStatus((s) => seen.push('late ' + s.state));
  root.__zorvanHostEvent('update-status', { state: 'checking' });
  assert.equal(root.__zorvanUpdateStatus.state, 'checking');
  assert.deepEqual(seen, ['checking', 'late checking']);
});

test('an updater failure is kept, logged and repaints the version label', () => {
  const cases = [
    ['signature mismatch', 'signature mismatch'],
    ['', 'unknown error'],
    [null, 'unknown error'],
  ];
  for (const [payload, message] of cases) {
    const { root, logged } = page();
    let repainted = 0;
    root._applyVersionTags = () => repainted++;
    root.__zorvanHostEvent('updater-failed', payload);
    assert.equal(root.__zorvanUpdaterError, message);
    assert.deepEqual(logged, ['[updater] ' + message]);
    assert.equal(repainted, 1);
  }
});

test('unknown events are ignored and the event receiver cannot be replaced', () => {
  const { root } = page();
  root.__zorvanHostEvent('toString', 1);
  root.__zorvanHostEvent('no-such-event', 1);
  const receiver = root.__zorvanHostEvent;
  assert.throws(() => {
    root.__zorvanHostEvent = () => {};
  }, TypeError);
  assert.equal(root.__zorvanHostEvent, receiver);
});
