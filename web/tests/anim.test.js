'use strict';
// Move animations against a fake clock: landing times at any frame rate,
// the path each ship type follows, finishing at once, and the controller's
// queue waiting for the landing.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const R = require('./support/rules.js');
require('../zorvan_modules/presets.js');
const Art = require('../zorvan_modules/piece-art.js');
require('../zorvan_modules/renderer-pieces.js');
require('../zorvan_modules/renderer.js');
require('../zorvan_modules/series.js');
require('../zorvan_modules/switches.js');
const Motion = require('../zorvan_modules/anim-motion.js');
const Anim = require('../zorvan_modules/anim.js');
const C = require('../zorvan_modules/controller.js');

const { ZorvanBoard: B, ZorvanState: S } = R;
const SHIPPED = JSON.parse(fs.readFileSync(path.join(__dirname, '../presets/piece-config.json'), 'utf8'));
B.setBoardMetrics(400, 400, [0, 100, 150, 200, 250, 300]);

// Frames on demand: each frame advances the clock by its interval first.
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
    pending: () => frames.size,
  };
  Anim.useClock(clock);
  return clock;
}

function withPreset(movementAnim) {
  Art.setPieceConfig(movementAnim ? { movementAnim } : {});
}

const near = (a, b, eps = 0.5) => Math.hypot(a.x - b.x, a.y - b.y) <= eps;

test('durations: path-length timing, the single preset duration, movement off', () => {
  const cases = [
    // nodes, durationMs, movement on, expected
    [2, 0, true, 400],
    [7, 0, true, 1400],
    [30, undefined, true, 5000],
    [1, 0, true, 300],
    [2, 50, true, 120],
    [2, 1500, true, 1500],
    [2, 20000, true, 10000],
    [6, 1500, false, 1],
  ];
  for (const [nodes, ms, on, want] of cases) assert.equal(Motion.moveDuration(nodes, ms, on), want, `${nodes} nodes, ${ms} ms`);
});

test('a move lands at its time whatever the frame rate, and a dropped frame never delays it', () => {
  withPreset({ durationMs: 1500, cannon: { mode: 'classic' } });
  for (const [label, steps] of [
    ['60 fps', Array(200).fill(1000 / 60)],
    ['30 fps', Array(100).fill(1000 / 30)],
    ['7 fps', Array(20).fill(1000 / 7)],
    ['one huge dropped frame', [16, 16, 9000, 16]],
  ]) {
    R.setPosition({ 'r5-s0': 'A1' });
    const clock = fakeClock();
    const start = clock.now();
    let landedAt = null;
    let landings = 0;
    Anim.animateMove('r5-s0', 'r2-s0', () => {
      landings++;
      landedAt = clock.now();
    }, () => S.executeMove('r5-s0', 'r2-s0'));
    assert.equal(globalThis._animDurMs, 1500);
    assert.equal(globalThis._animEndsAt, start + 1500);
    let frames = 0;
    for (const ms of steps) {
      if (landedAt !== null) break;
      clock.advance(ms);
      frames++;
    }
    assert.equal(landings, 1, label);
    const interval = Math.max(...steps.slice(0, frames));
    assert.ok(landedAt - start >= 1500 && landedAt - start < 1500 + interval + 1e-9,
      `${label}: landed ${landedAt - start} ms after the start`);
    const samples = Anim.debugPositions();
    const last = samples[samples.length - 1];
    assert.equal(last.p, 1);
    assert.ok(near(last, B.nodePos('r2-s0')), `${label}: drawn on its destination when it lands`);
    // progress follows the clock: every sample is at elapsed / duration
    for (const s of samples) assert.ok(Math.abs(s.p - Math.min(1, s.elapsed / 1500)) < 1e-9);
    assert.equal(Anim.animating, false);
    assert.equal(globalThis._animating, false);
    assert.equal(clock.pending(), 0, 'no frame is left scheduled');
  }
});

test('each ship type follows its path in its own way (shipped preset)', () => {
  withPreset(SHIPPED.movementAnim);
  const sz = 10;
  const mk = (layout, from, to, capture = false) => {
    R.setPosition(layout);
    const p = R.ZorvanPieces.getMovePath(from, to);
    const mover = S.getState().pieces[from];
    const cfg = Motion.resolveMoveCfg(SHIPPED.movementAnim, mover.type, p.length - 1, Motion.isRadial(p, B.parseNode), capture);
    const move = {
      path: p, points: p.map((n) => B.nodePos(n)), cfg, sz, angles: [0, 0], fromHub: from === 'center', toHub: to === 'center',
      hubIndex: p.indexOf('center') > 0 && p.indexOf('center') < p.length - 1 ? p.indexOf('center') : -1,
      cfgDurationMs: 1500,
    };
    return move;
  };
  // a Cruiser's long radial slide: the spin first, then a spline through every node centre
  const cruiser = mk({ 'r5-s4': 'C1' }, 'r5-s4', 'r1-s4');
  assert.equal(Motion.effectiveMode(cruiser), 'livelyvector');
  assert.ok(near(Motion.poseAt(cruiser, 0.2), B.nodePos('r5-s4')), 'spinning on its node');
  const s = 0.35;
  for (let i = 0; i < cruiser.path.length; i++) {
    const t = s + (1 - s) * (i / (cruiser.path.length - 1));
    assert.ok(near(Motion.poseAt(cruiser, t), B.nodePos(cruiser.path[i])), `passes ${cruiser.path[i]}`);
  }
  // the Cruiser's 1-node radial move and the Bear's 1-node move use the thruster
  assert.equal(Motion.effectiveMode(mk({ 'r5-s4': 'C1' }, 'r5-s4', 'r4-s4')), 'propulsion');
  assert.equal(Motion.effectiveMode(mk({ 'r5-s4': 'B1' }, 'r5-s4', 'r4-s4')), 'propulsion');
  // the Bear's two-step blinks: out at its node, back in at the destination
  const bear = mk({ 'r5-s4': 'B1' }, 'r5-s4', 'r3-s4');
  assert.equal(Motion.effectiveMode(bear), 'warping');
  const out = Motion.poseAt(bear, 0.25);
  const back = Motion.poseAt(bear, 0.75);
  assert.ok(near(out, B.nodePos('r5-s4')) && out.alpha > 0 && out.alpha < 1);
  assert.ok(near(back, B.nodePos('r3-s4')) && back.alpha > 0 && back.alpha < 1);
  assert.equal(Motion.poseAt(bear, 0.5).alpha, 0, 'invisible half-way');
  // the Dragon blinks too, with rays
  const dragon = mk({ 'r3-s4': 'D1' }, 'r3-s4', 'r3-s6');
  assert.equal(Motion.effectiveMode(dragon), 'warping');
  assert.equal(dragon.cfg.wpRays, true);
  // the Judge's 1-node step along its ring uses the thruster, its longer moves the charge
  assert.equal(Motion.effectiveMode(mk({ 'r3-s4': 'J1' }, 'r3-s4', 'r3-s5')), 'propulsion');
  const judge = mk({ 'r3-s4': 'J1' }, 'r3-s4', 'r3-s12');
  assert.equal(Motion.effectiveMode(judge), 'terminal');
  assert.ok(near(Motion.poseAt(judge, 0.5), B.nodePos('r3-s4')), 'still charging on its node');
  // a Cannon slides straight, node to node
  const cannon = mk({ 'r5-s0': 'A1' }, 'r5-s0', 'r3-s0');
  assert.equal(Motion.effectiveMode(cannon), 'classic');
  const mid = Motion.poseAt(cannon, 0.5);
  assert.ok(near(mid, B.nodePos('r4-s0')));
  // a Cannon capture without its cinematic slides straight too
  assert.equal(Motion.effectiveMode(mk({ 'r5-s0': 'A1', 'r3-s0': 'B2' }, 'r5-s0', 'r3-s0', true)), 'classic');
});

test('facing: a slide through the hub flips at the hub, a flight onto the hub keeps its source facing', () => {
  const move = { path: ['r1-s0', 'center', 'r1-s8'], angles: [0, Math.PI], fromHub: false, toHub: false, hubIndex: 1 };
  assert.equal(Motion.facingTurn(move, 0.4), -Math.PI, 'source facing before the hub');
  assert.equal(Math.abs(Motion.facingTurn(move, 0.6)), 0, 'destination facing after it');
  const onto = { path: ['r1-s4', 'center'], angles: [1, 0], toHub: true, fromHub: false, hubIndex: -1 };
  for (const t of [0, 0.5, 1]) assert.equal(Motion.facingTurn(onto, t), -(0 - 1));
  const leaving = { path: ['center', 'r1-s4'], angles: [0, 1], toHub: false, fromHub: true, hubIndex: -1 };
  assert.equal(Math.abs(Motion.facingTurn(leaving, 0)), 0);
});

test('a blink capture bursts the victim half-way; every capture lands once', () => {
  withPreset(SHIPPED.movementAnim);
  R.setPosition({ 'r3-s4': 'D1', 'r3-s6': 'B2' });
  const clock = fakeClock();
  let landings = 0;
  Anim.animateMove('r3-s4', 'r3-s6', () => landings++, () => S.executeMove('r3-s4', 'r3-s6'));
  while (Anim.anim && Motion.ease((clock.now() - Anim.anim.startAt) / 1500) < 0.45) clock.advance(16);
  assert.equal(Anim.anim.explosion, null);
  clock.advance(100);
  assert.ok(Anim.anim.explosion, 'the burst starts when the Dragon reappears');
  assert.equal(landings, 0);
  for (let i = 0; i < 200 && Anim.anim; i++) clock.advance(16);
  assert.equal(landings, 1);
  assert.equal(Anim.animating, false);
});

test('finishAll lands the move at once, runs the completion callbacks, and later frames do nothing', () => {
  withPreset(SHIPPED.movementAnim);
  R.setPosition({ 'r5-s0': 'A1' });
  const clock = fakeClock();
  const order = [];
  Anim.animateMove('r5-s0', 'r2-s0', () => order.push('landed'), () => S.executeMove('r5-s0', 'r2-s0'));
  Anim.onMoveComplete(() => order.push('complete'));
  clock.advance(16);
  assert.equal(Anim.animating, true);
  Anim.finishAll();
  assert.deepEqual(order, ['landed', 'complete']);
  assert.equal(globalThis._animating, false);
  clock.advance(5000);
  assert.deepEqual(order, ['landed', 'complete'], 'no second landing');
  let now = false;
  Anim.onMoveComplete(() => (now = true));
  assert.equal(now, true, 'with nothing animating the callback runs at once');
  // a source without a piece completes at once
  const seen = [];
  Anim.animateMove('r4-s9', 'r3-s9', () => seen.push('landed'), () => seen.push('start'));
  assert.deepEqual(seen, ['start', 'landed']);
});

test('the queue waits for the animation: the reply starts only after the first move lands', async () => {
  withPreset({ durationMs: 1500 });
  C._clearMoveQueue();
  S.isLocalGame = false;
  S.isBotGame = false;
  S.isMultiplayer = true;
  S.isSpectator = false;
  const s = R.standardGame('player2');
  s.gameStartAnimPlaying = false;
  const clock = fakeClock();
  C.receiveMove('r3-s0', 'r2-s0');
  C.receiveMove('r3-s8', 'r2-s8');
  assert.equal(Anim.animating, true);
  assert.equal(C._queueLength(), 1, 'the reply waits');
  clock.advance(1000);
  await new Promise((resolve) => queueMicrotask(resolve));
  assert.equal(C._queueLength(), 1, 'still waiting in mid-flight');
  clock.advance(600);
  await new Promise((resolve) => queueMicrotask(resolve));
  assert.equal(C._queueLength(), 0, 'the reply started once the first move landed');
  assert.equal(Anim.anim.move.from, 'r3-s8');
  Anim.finishAll();
  await new Promise((resolve) => queueMicrotask(resolve));
  assert.equal(C._isBusy(), false);
});
