'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');

const PATH = require.resolve('../zorvan_modules/device-mode.js');

function classList() {
  const set = new Set();
  return {
    set,
    toggle(name, on) {
      if (on) set.add(name);
      else set.delete(name);
    },
    contains: (name) => set.has(name),
  };
}

function element(attrs = {}) {
  const a = { ...attrs };
  return { classList: classList(), setAttribute: (k, v) => (a[k] = String(v)), getAttribute: (k) => (k in a ? a[k] : null) };
}

// A page head with the given stored value (or a storage that throws), and
// the settings' three layout buttons.
function loadPage(stored, { storageThrows = false, width = 1280 } = {}) {
  const store = new Map(stored === undefined ? [] : [['zorvanDeviceMode', stored]]);
  const buttons = ['desktop', 'tablet', 'phone'].map((m) => element({ 'data-device-seg': m }));
  const events = [];
  globalThis.document = {
    documentElement: element(),
    querySelectorAll: (sel) => (sel === '[data-device-seg]' ? buttons : []),
    addEventListener() {},
  };
  const storage = {
    getItem(k) {
      if (storageThrows) throw new Error('denied');
      return store.has(k) ? store.get(k) : null;
    },
    setItem(k, v) {
      if (storageThrows) throw new Error('quota');
      store.set(k, v);
    },
  };
  Object.defineProperty(globalThis, 'localStorage', { value: storage, configurable: true, writable: true });
  globalThis.Event = class { constructor(type) { this.type = type; } };
  globalThis.dispatchEvent = (e) => events.push(e.type);
  globalThis.matchMedia = (q) => ({ matches: q === '(max-width: 800px)' && width <= 800 });
  delete require.cache[PATH];
  delete globalThis._syncDeviceSegUI;
  const M = require(PATH);
  const root = globalThis.document.documentElement;
  return { M, store, buttons, events, root, active: () => buttons.filter((b) => b.classList.contains('active')).map((b) => b.getAttribute('data-device-seg')) };
}

test('the stored mode is applied at load; anything else reads as desktop', () => {
  const cases = [
    [undefined, 'desktop', false],
    ['desktop', 'desktop', false],
    ['tablet', 'tablet', true],
    ['phone', 'phone', true],
    ['Phone', 'desktop', false],
    ['', 'desktop', false],
    ['{"mode":"phone"}', 'desktop', false],
  ];
  for (const [stored, mode, sim] of cases) {
    const page = loadPage(stored);
    assert.equal(globalThis.getDeviceMode(), mode, String(stored));
    assert.equal(page.root.getAttribute('data-device'), mode);
    assert.equal(page.root.classList.contains('device-sim'), sim, String(stored));
  }
  const broken = loadPage('phone', { storageThrows: true });
  assert.equal(broken.M.getDeviceMode(), 'desktop');
});

test('setting a mode stores it, applies it, lays the page out again and marks the layout buttons', () => {
  const page = loadPage(undefined);
  assert.equal(globalThis.setDeviceMode('phone'), 'phone');
  assert.equal(page.store.get('zorvanDeviceMode'), 'phone');
  assert.equal(page.root.getAttribute('data-device'), 'phone');
  assert.ok(page.root.classList.contains('device-sim'));
  assert.deepEqual(page.events, ['resize']);
  assert.deepEqual(page.active(), ['phone']);

  globalThis.setDeviceMode('desktop');
  assert.equal(page.root.classList.contains('device-sim'), false);
  assert.deepEqual(page.active(), ['desktop']);

  // other values change nothing at all
  for (const bad of ['watch', 'PHONE', '', null, undefined, 3]) globalThis.setDeviceMode(bad);
  assert.equal(globalThis.getDeviceMode(), 'desktop');
  assert.equal(page.store.get('zorvanDeviceMode'), 'desktop');
  assert.equal(page.events.length, 2);
});

test('a storage that refuses writes still switches the layout', () => {
  const page = loadPage(undefined, { storageThrows: true });
  assert.equal(globalThis.setDeviceMode('tablet'), 'tablet');
  assert.equal(page.root.getAttribute('data-device'), 'tablet');
  assert.deepEqual(page.active(), ['tablet']);
});

test('the narrow layout: always on a phone, by the window width otherwise', () => {
  const cases = [
    ['phone', 1920, true],
    ['desktop', 1920, false],
    ['desktop', 700, true],
    ['tablet', 1280, false],
    ['tablet', 700, true],
  ];
  for (const [mode, width, narrow] of cases) {
    const page = loadPage(mode, { width });
    assert.equal(page.M.isNarrow(), narrow, mode + ' at ' + width);
  }
});
