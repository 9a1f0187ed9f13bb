'use strict';
// The move cinematics against a fake clock: which moves play one, the
// Cannon's platform, the launch's beats, the pass's rings and its waits, and
// the switches that turn them off.
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('./support/rules.js');
require('../zorvan_modules/presets.js');
const Art = require('../zorvan_modules/piece-art.js');
require('../zorvan_modules/renderer-pieces.js');
require('../zorvan_modules/renderer.js');
const Cine = require('../zorvan_modules/cinematics-move.js');
const Pass = require('../zorvan_modules/cinematics-pass.js');
const Anim = require('../zorvan_modules/anim.js');

const { ZorvanBoard: B, ZorvanState: S } = R;
B.setBoardMetrics(400, 400, [0, 100, 150, 200, 250, 300]);

function fakeClock() {
  let now = 1000;
  let frames = new Map();
  let next = 1;
  const clock = {
    now: () => now,
    requestFrame: (fn) => {
      frames.set(next, fn);
      return next++;
    },
    cancelFrame: (id) => frames.delete(id),
    advance(ms) {
      now += ms;
      const due = frames;
      frames = new Map();
      for (const fn of due.values()) fn(now);
    },
  };
  Anim.useClock(clock);
  return clock;
}

// The launch arrows count as loaded while a test runs.
function withArrows(fn) {
  const saved = Art.getArt;
  Art.getArt = (key) => (key === 'supernovaattack' || key === 'superstarattack' ? { key } : saved(key));
  try {
    return fn();
  } finally {
    Art.getArt = saved;
  }
}

const moveOf = (layout, from, to, cfg = {}) => {
  R.setPosition(layout);
  const pieces = S.getState().pieces;
  const victim = pieces[to] && pieces[to].player !== pieces[from].player ? pieces[to] : null;
  return { from, to, path: R.ZorvanPieces.getMovePath(from, to), mover: pieces[from], victim, cfg };
};

test('which moves play a cinematic', () => {
  const cases = [
    ['a Cannon capture in the bubble mode', { 'r1-s4': 'A1m', 'r3-s4': 'B2', 'r5-s4': 'D2' }, 'r1-s4', 'r5-s4', { mode: 'bublewarp' }, 'bubblewarp'],
    ['a Cannon capture in another mode', { 'r1-s4': 'A1m', 'r3-s4': 'B2', 'r5-s4': 'D2' }, 'r1-s4', 'r5-s4', { mode: 'classic' }, null],
    ['a capture from the hub by a carrier', { center: 'J1o', 'r3-s3': 'C2' }, 'center', 'r3-s3', {}, 'supernova'],
    ['a quiet move from the hub by a carrier', { center: 'J1o' }, 'center', 'r3-s3', {}, null],
    ['a capture from the hub by a plain ship', { center: 'J1', 'r3-s3': 'C2' }, 'center', 'r3-s3', {}, null],
    ['a Star\'s quiet move', { 'r4-s1': 'D2oe' }, 'r4-s1', 'r4-s3', {}, 'star'],
    ['an ordinary capture', { 'r4-s1': 'C1', 'r4-s2': 'B2' }, 'r4-s1', 'r4-s2', {}, null],
  ];
  withArrows(() => {
    for (const [label, layout, from, to, cfg, kind] of cases) assert.equal(Cine.kindFor(moveOf(layout, from, to, cfg)), kind, label);
  });
  // without its arrow drawing a launch is an ordinary move
  assert.equal(Cine.kindFor(moveOf({ center: 'J1o', 'r3-s3': 'C2' }, 'center', 'r3-s3')), null);
});

test('the Cannon\'s bubble stops on the first ship it jumps, else halfway', () => {
  const cases = [
    [{ 'r1-s4': 'A1m', 'r3-s4': 'B2', 'r5-s4': 'D2' }, 'r3-s4'],
    [{ 'r1-s4': 'A1m', 'r2-s4': 'B1', 'r3-s4': 'B2', 'r5-s4': 'D2' }, 'r2-s4'],
    [{ 'r1-s4': 'A1m', 'r5-s4': 'D2' }, 'r3-s4'],
  ];
  for (const [layout, platform] of cases) {
    const move = moveOf(layout, 'r1-s4', 'r5-s4', { mode: 'bublewarp' });
    assert.deepEqual(move.path, ['r1-s4', 'r2-s4', 'r3-s4', 'r4-s4', 'r5-s4']);
    const c = Cine.prepare('bubblewarp', move, S.getState().pieces, 700);
    assert.equal(c.platform, platform, JSON.stringify(layout));
    assert.equal(c.duration, Cine.BUBBLE_WARP_MS);
  }
});

test('a launch\'s aim, flight and impact follow the preset\'s shares', () => {
  const cases = [
    // pieces preset, kind, flight starts, impact
    [{}, 'supernova', 0.2, 0.8],
    [{}, 'star', 0.33, 0.83],
    [{ supernovaattack: { aimFrac: -1, flyFrac: 0, impactFrac: 0 } }, 'supernova', 0, 1],
    [{ supernovaattack: { aimFrac: 1, flyFrac: 2, impactFrac: 1 } }, 'supernova', 0.25, 0.75],
  ];
  for (const [pieces, kind, flyAt, impactAt] of cases) {
    Art.setPieceConfig({ pieces });
    const move = kind === 'star' ? moveOf({ 'r4-s1': 'D2oe' }, 'r4-s1', 'r4-s3') : moveOf({ center: 'J1o', 'r3-s3': 'C2' }, 'center', 'r3-s3');
    const c = Cine.prepare(kind, move, S.getState().pieces, 1500);
    assert.ok(Math.abs(c.flyAt - flyAt) < 1e-9 && Math.abs(c.impactAt - impactAt) < 1e-9, JSON.stringify(pieces) + ' ' + kind);
    Cine.end({ cine: c, move }, false);
  }
  assert.equal(globalThis._snAtkHoldHub, false);
  assert.equal(globalThis._ssAtkHold, false);
  Art.setPieceConfig({});
});

test('the rings that travel in a pass', () => {
  const both = { player1Relicor: true, player2Relicor: true };
  const own = { player1Relicor: true, player2Relicor: false };
  const cases = [
    [undefined, both, [false, true]],
    ['both', both, [false, true]],
    ['p1', both, [false]],
    ['p2', both, [true]],
    ['p2', own, [false]], // nothing of that kind: one own ring
    ['both', own, [false]],
  ];
  for (const [which, flags, captured] of cases) {
    assert.deepEqual(Pass.travellingRings(which, flags).map((r) => r.captured), captured, `${which} ${JSON.stringify(flags)}`);
  }
});

test('a pass applies at its start, hides the rings while it plays and ends after its length', () => {
  Art.setPieceConfig({ movementAnim: { relicorPass: { durationMs: 900 } } });
  R.setPosition({ 'r3-s10': 'J1oe', 'r4-s13': 'C1' });
  const clock = fakeClock();
  const log = [];
  Anim.animateRelicorPass('r3-s10', 'r4-s13', 'both', null, () => log.push('end'), () => {
    log.push('start');
    S.executePass('r3-s10', 'r4-s13', 'both');
  });
  assert.deepEqual(log, ['start']);
  assert.equal(S.getState().pieces['r4-s13'].player2Relicor, true, 'the state changes at once');
  assert.equal(Anim.animating, true);
  assert.deepEqual(Object.keys(globalThis._passRingSuppress).sort(), ['r3-s10', 'r4-s13']);
  for (let t = 0; t < 880; t += 20) clock.advance(20);
  assert.deepEqual(log, ['start']);
  clock.advance(40);
  assert.deepEqual(log, ['start', 'end']);
  assert.deepEqual(Object.keys(globalThis._passRingSuppress), []);
  assert.equal(Anim.animating, false);
  assert.equal(globalThis._animating, false);

  // with movement off the pass is instant
  globalThis._zorvanMovementEnabled = false;
  log.length = 0;
  R.setPosition({ 'r3-s10': 'J1o', 'r4-s13': 'C1' });
  Anim.animateRelicorPass('r3-s10', 'r4-s13', 'p1', null, () => log.push('end'), () => log.push('start'));
  assert.deepEqual(log, ['start', 'end']);
  globalThis._zorvanMovementEnabled = true;
  Art.setPieceConfig({});
});

test('a Cannon\'s capture plays its fixed length and lands once; with movement off it is instant', () => {
  Art.setPieceConfig({ movementAnim: { durationMs: 600, cannon: { mode: 'classic', dist: { kill: { mode: 'bublewarp' } } } } });
  for (const [movement, landsAfter] of [[true, 2000], [false, 1]]) {
    globalThis._zorvanMovementEnabled = movement;
    R.setPosition({ 'r1-s4': 'A1m', 'r3-s4': 'B2', 'r5-s4': 'D2' });
    const clock = fakeClock();
    const start = clock.now();
    let landings = 0;
    let landedAt = null;
    let struckAt = null;
    const off = R.ZorvanEvents.on('captureStruck', (d) => {
      if (d.atNode === 'r5-s4' && d.capturedPiece.type === 'dragon') struckAt = clock.now();
    });
    Anim.animateMove('r1-s4', 'r5-s4', () => {
      landings++;
      landedAt = clock.now();
    }, () => S.executeMove('r1-s4', 'r5-s4'));
    for (let i = 0; i < 200 && landedAt === null; i++) clock.advance(16);
    assert.equal(landings, 1);
    assert.ok(landedAt - start >= landsAfter && landedAt - start < landsAfter + 17, `movement ${movement}: ${landedAt - start} ms`);
    off();
    // the hit is announced as the Cannon arrives, before the landing; an instant move has no hit of its own
    if (movement) assert.ok(struckAt - start >= 0.82 * 2000 && struckAt - start < 0.82 * 2000 + 17, `struck at ${struckAt - start} ms`);
    else assert.equal(struckAt, null);
    assert.equal(globalThis._animating, false);
  }
  globalThis._zorvanMovementEnabled = true;
  Art.setPieceConfig({});
});
