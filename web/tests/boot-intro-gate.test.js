'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const Intro = require('../zorvan_modules/boot-intro.js');
const Gate = require('../zorvan_modules/boot-intro-gate.js');

const settle = async () => {
  for (let i = 0; i < 6; i++) await new Promise((resolve) => setImmediate(resolve));
};

function classes() {
  const set = new Set();
  return { add: (c) => set.add(c), remove: (c) => set.delete(c), contains: (c) => set.has(c) };
}

// The overlay with its logo, in a document that records its listeners.
function fakePage({ overlay = true } = {}) {
  const listeners = {};
  const on = (where) => (type, fn) => (listeners[where + ':' + type] = fn);
  const img = { decode: () => new Promise(() => {}) }; // the logo never decodes: the wait decides
  const logo = { classList: classes(), style: {}, querySelector: () => img };
  const parent = { removed: 0, removeChild() { this.removed++; } };
  const el = overlay
    ? { parentNode: parent, classList: classes(), style: {}, querySelector: (s) => (s === '.boot-logo' ? logo : null), addEventListener: on('overlay') }
    : null;
  const document = {
    getElementById: (id) => (id === 'boot-intro' ? el : null),
    addEventListener: on('doc'),
    removeEventListener: (type) => delete listeners['doc:' + type],
  };
  return { document, overlay: el, logo, parent, listeners };
}

function fakeTimers() {
  const pending = new Map();
  let next = 1;
  return {
    set(fn, ms) {
      pending.set(next, { fn, ms });
      return next++;
    },
    clear: (id) => pending.delete(id),
    // runs every pending timer of exactly that delay
    fire(ms) {
      for (const [id, t] of [...pending]) {
        if (t.ms === ms) {
          pending.delete(id);
          t.fn();
        }
      }
    },
    delays: () => [...pending.values()].map((t) => t.ms).sort((a, b) => a - b),
  };
}

function fakePlayer() {
  const calls = [];
  let onEnd = null;
  return {
    calls,
    end: () => onEnd(),
    init: () => calls.push('init'),
    load: (cfg) => {
      calls.push('load');
      return !!Intro.normaliseConfig(cfg);
    },
    applySkipHintStyle: () => calls.push('skip'),
    renderFrame: () => calls.push('render'),
    play: (fn) => {
      calls.push('play');
      onEnd = fn;
    },
    stop: () => calls.push('stop'),
    duration: () => 3000,
    fadeOut: () => ({ ms: 300, easing: 'ease-out' }),
  };
}

const CONFIG = { blocks: [{ target: 'logo', steps: [{ at: 0, opacity: 0 }, { at: 3000, opacity: 1 }] }] };
const answer = (body, ok = true) => () => Promise.resolve({ ok, status: ok ? 200 : 404, json: () => Promise.resolve(body) });

// One start-up: fresh globals, the done signal counted.
function boot(overrides = {}) {
  const page = fakePage(overrides.page);
  const timers = fakeTimers();
  const player = overrides.player === undefined ? fakePlayer() : overrides.player;
  const session = new Map(Object.entries(overrides.session || {}));
  globalThis.sessionStorage = { getItem: (k) => (session.has(k) ? session.get(k) : null), setItem: (k, v) => session.set(k, v) };
  delete globalThis.__bootIntroDone;
  delete globalThis.__bootIntroPlayed;
  let doneEvents = 0;
  globalThis.Event = class { constructor(type) { this.type = type; } };
  globalThis.dispatchEvent = (e) => {
    if (e.type === 'boot-intro-done') doneEvents++;
  };
  const result = Gate.startIntro({
    document: page.document, player, timers, fetch: overrides.fetch || answer(CONFIG),
    desktop: overrides.desktop === undefined ? null : overrides.desktop, now: () => 42,
  });
  return { page, timers, player, session, result, done: () => doneEvents };
}

test('a missing overlay or player, or an intro already shown this launch, signals done at once', async () => {
  const cases = [
    ['no overlay', { page: { overlay: false } }, 0],
    ['no player', { player: null }, 1],
    ['already shown', { session: { zorvanBootIntroShown: '1' } }, 1],
  ];
  for (const [name, setup, removed] of cases) {
    const run = boot(setup);
    await settle();
    assert.equal(run.done(), 1, name);
    assert.equal(globalThis.__bootIntroDone, true, name);
    assert.equal(run.page.parent.removed, removed, name);
    if (run.player) assert.deepEqual(run.player.calls, [], name);
  }
});

test('a configuration that cannot be had dismisses the intro: done once, the overlay fades', async () => {
  const cases = [
    ['network failure', () => Promise.reject(new Error('offline'))],
    ['not found', answer(CONFIG, false)],
    ['unreadable JSON', () => Promise.resolve({ ok: true, json: () => Promise.reject(new SyntaxError('bad')) })],
    ['no blocks', answer({ blocks: [] })],
    ['blocks of unknown targets', answer({ blocks: [{ target: 'teapot', steps: [{ at: 0 }] }] })],
  ];
  for (const [name, fetch] of cases) {
    const run = boot({ fetch });
    await settle();
    assert.equal(run.done(), 1, name);
    assert.ok(run.page.overlay.classList.contains('fading'), name);
    assert.equal(run.player.calls.includes('play'), false, name);
    assert.equal(run.session.get('zorvanBootIntroShown'), '1', name);
    // the overlay goes when its fade ends
    run.page.listeners['overlay:transitionend']();
    assert.equal(run.page.parent.removed, 1, name);
  }
});

test('in a browser the intro plays at once, marks itself played, and its end dismisses it once', async () => {
  const run = boot();
  await settle();
  assert.equal(run.done(), 0);
  run.timers.fire(1500); // the logo never decoded: the wait ends it
  await settle();
  assert.deepEqual(run.player.calls, ['init', 'load', 'skip', 'render', 'play']);
  assert.equal(globalThis.__bootIntroPlayed, true);
  assert.equal(run.page.logo.classList.contains('hidden-logo'), false);
  assert.ok(run.timers.delays().includes(6000), 'safety re-armed to the duration + 3 s');
  run.player.end();
  run.page.listeners['overlay:click']();
  globalThis._dismissBootIntro();
  assert.equal(run.done(), 1);
  assert.equal(run.page.overlay.style.transitionDuration, '300ms');
  assert.equal(run.page.listeners['doc:keydown'], undefined, 'keys are no longer caught');
});

test('a click, a key or the host asking dismisses before the intro even begins', async () => {
  for (const how of ['click', 'key', 'dismiss']) {
    const run = boot();
    await settle();
    if (how === 'click') run.page.listeners['overlay:click']();
    else if (how === 'key') run.page.listeners['doc:keydown']({ key: 'Escape' });
    else globalThis._dismissBootIntro();
    run.timers.fire(1500);
    await settle();
    assert.equal(run.done(), 1, how);
    assert.equal(run.player.calls.includes('play'), false, how);
  }
  const stuck = boot({ fetch: () => new Promise(() => {}) });
  stuck.timers.fire(12000);
  assert.equal(stuck.done(), 1, 'the safety timer');
});

// A desktop bridge whose saved mode and live state the case chooses.
function fakeDesktop(mode, fullNow) {
  const callbacks = [];
  return {
    callbacks,
    bootDisplayMode: () => (mode instanceof Error ? Promise.reject(mode) : Promise.resolve(mode)),
    isFullScreen: () => Promise.resolve(fullNow),
    onFullScreenChanged: (fn) => callbacks.push(fn),
  };
}

test('on the desktop the intro waits for full screen when that is the saved mode', async () => {
  const cases = [
    ['windowed: at once', fakeDesktop('windowed', false), null, true],
    ['mode unknown: at once', fakeDesktop(new Error('bridge down'), false), null, true],
    ['already full screen', fakeDesktop('fullscreen', true), null, true],
    ['waiting, then full screen', fakeDesktop('fullscreen', false), (d) => d.callbacks.forEach((fn) => fn(true)), true],
    ['still windowed: waits', fakeDesktop('fullscreen', false), (d) => d.callbacks.forEach((fn) => fn(false)), false],
    ['never full screen: the guard', fakeDesktop('fullscreen', false), (d, timers) => timers.fire(4000), true],
  ];
  for (const [name, desktop, then, plays] of cases) {
    const run = boot({ desktop });
    await settle();
    run.timers.fire(1500);
    await settle();
    if (then) then(desktop, run.timers);
    await settle();
    assert.equal(run.player.calls.includes('play'), plays, name);
  }
});

test('the player: steps ease between values, hold outside them, and unsafe style values are refused', () => {
  const config = Intro.normaliseConfig({
    fadeOut: { ms: 600, easing: 'cubic-bezier(0,0,1,1); background:url(x)' },
    skipHint: { color: 'red;background:url(javascript:alert(1))', text: 'SKIP' },
    blocks: [
      { target: 'logo', steps: [{ at: 1000, opacity: 1, glow: 20 }, { at: 0, opacity: 0, scale: 0.5 }, { at: 'soon', opacity: 7 }] },
      { target: 'body', steps: [{ at: 0, opacity: 0 }] },
    ],
  });
  assert.deepEqual(config.blocks.map((b) => b.target), ['logo']);
  assert.equal(config.durationMs, 1000);
  assert.deepEqual(config.fadeOut, { ms: 600, easing: 'ease-out' });
  assert.equal(config.skipHint.color, '#8fa3c9');
  assert.equal(config.skipHint.text, 'SKIP');
  const rows = [
    [-50, { opacity: 0, scale: 0.5, glow: 20 }],
    [500, { opacity: 0.5, scale: 0.5, glow: 20 }],
    [1000, { opacity: 1, scale: 0.5, glow: 20 }],
    [9000, { opacity: 1, scale: 0.5, glow: 20 }],
  ];
  for (const [t, want] of rows) assert.deepEqual(Intro.frameAt(config, t).logo, want, 't=' + t);
  assert.equal(Intro.normaliseConfig({ blocks: 'all' }), null);
  assert.equal(Intro.normaliseConfig(null), null);
});

test('the shipped intro is short and plays', () => {
  const config = Intro.normaliseConfig(require('../presets/boot-intro-config.json'));
  assert.ok(config);
  assert.ok(config.durationMs >= 2000 && config.durationMs <= 4000, 'about three seconds: ' + config.durationMs);
  assert.deepEqual(config.blocks.map((b) => b.target).sort(), ['logo', 'skip', 'stars', 'tagline']);
});
