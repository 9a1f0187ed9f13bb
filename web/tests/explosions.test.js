'use strict';
// Capture explosions: the blast of each victim, presets with holes in them,
// motion that depends on elapsed time alone, and the effects one capture
// starts (the shatter of the victim's drawing, the sector burst, the cues).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
require('../zorvan_modules/presets.js');
const B = require('../zorvan_modules/board.js');
const Art = require('../zorvan_modules/piece-art.js');
require('../zorvan_modules/renderer-pieces.js');
const VS = require('../zorvan_modules/vector-shatter.js');
const Blast = require('../zorvan_modules/explosion-blast.js');
const FX = require('../zorvan_modules/explosions.js');
const Anim = require('../zorvan_modules/anim.js');

const piece = (type, player = 'player2', own = false, enemy = false) => ({ type, player, player1Relicor: own, player2Relicor: enemy });
const SHIPPED = JSON.parse(fs.readFileSync(path.join(__dirname, '../presets/fx-config.json'), 'utf8'));
B.setBoardMetrics(400, 400, [0, 100, 150, 200, 250, 300]);

test('the blast grows with the victim, and any Relicor carrier is the gold tier', () => {
  const cases = [
    [piece('bear'), 1], [piece('dragon'), 2], [piece('cruiser'), 2], [piece('cannon'), 3], [piece('judge'), 4],
    [piece('bear', 'player1', true), 5], [piece('cruiser', 'player2', false, true), 5], [piece('mystery'), 1],
  ];
  for (const [victim, tier] of cases) {
    assert.equal(Blast.tierOf(victim), tier, JSON.stringify(victim));
    assert.equal(Blast.blastParams(victim, null).duration, Blast.TIERS[tier].duration);
  }
});

test('a preset entry with holes takes the tier\'s values and never gives NaN', () => {
  const presets = {
    judge: { particleMult: 0, glowScale: 0 },
    bear: { duration: 'long', speedMult: null, sizeMult: -3, fireballs: NaN },
    relicor: { duration: 900 },
  };
  const judge = Blast.blastParams(piece('judge'), presets);
  assert.equal(judge.particleMult, 0);
  assert.equal(judge.glowScale, Blast.TIERS[4].glowScale, 'a glow of 0 falls back to the tier');
  assert.equal(judge.duration, Blast.TIERS[4].duration);
  const bear = Blast.blastParams(piece('bear'), presets);
  for (const key of ['duration', 'speedMult', 'sizeMult', 'fireballs']) assert.equal(bear[key], Blast.TIERS[1][key], key);
  assert.equal(Blast.blastParams(piece('bear', 'player1', true), presets).duration, 900, 'a carrier reads `relicor`');
  for (const p of [judge, bear, Blast.blastParams(piece('cannon'), SHIPPED)]) {
    for (const [key, v] of Object.entries(p)) assert.ok(Number.isFinite(v), key);
  }
  // no particles, yet the glow of its tier
  const blast = Blast.createBlast({ x: 0, y: 0, W: 700, now: 0 }, judge, { victim: '#f0f', tint: '#fff' }, () => 0.5);
  assert.equal(blast.particles.filter((q) => ['core', 'debris', 'sparks'].includes(q.wave)).length, 0);
  assert.ok(judge.glowScale > 0);
});

test('the waves of a blast: counts, rounding, even ring angles, the gold ejecta', () => {
  const count = (blast, wave) => blast.particles.filter((q) => q.wave === wave).length;
  const bear = Blast.createBlast({ x: 0, y: 0, W: 700, now: 0 }, Blast.blastParams(piece('bear'), null), { victim: '#f0f', tint: '#fff' });
  assert.deepEqual(['core', 'debris', 'sparks', 'fireballs', 'ring', 'gold', 'ejecta'].map((w) => count(bear, w)), [60, 70, 100, 4, 0, 0, 0]);
  const gold = Blast.createBlast({ x: 0, y: 0, W: 700, now: 0 }, Blast.blastParams(piece('bear', 'player1', true), null), { victim: '#0ff', tint: '#fff' });
  assert.deepEqual(['ring', 'gold', 'ejecta'].map((w) => count(gold, w)), [120, 200, 100]);
  assert.equal(gold.beams.length, 24);
  const ring = gold.particles.filter((q) => q.wave === 'ring').map((q) => Math.atan2(q.vy, q.vx));
  const step = (2 * Math.PI) / ring.length;
  ring.forEach((a, i) => assert.ok(Math.abs(Math.cos(a - i * step) - 1) < 1e-9, 'ring particle ' + i));
});

// Frames at a rate, placing the particles each frame; gives their last places.
function placesAfter(fps, ms) {
  const blast = Blast.createBlast({ x: 200, y: 200, W: 700, now: 0 }, Blast.blastParams(piece('cannon'), null),
    { victim: '#f0f', tint: '#fff' }, () => 0.37);
  const step = 1000 / fps;
  for (let i = 1; i * step < ms; i++) Blast.placeParticles(blast, i * step);
  Blast.placeParticles(blast, ms);
  return blast.particles.map((q) => [q.x, q.y]);
}

test('30, 60 and 144 frames a second give the same blast at the same moment', () => {
  const ref = placesAfter(60, 900);
  for (const fps of [30, 144]) {
    placesAfter(fps, 900).forEach(([x, y], i) => assert.ok(Math.hypot(x - ref[i][0], y - ref[i][1]) < 1e-9, fps + ' fps, particle ' + i));
  }
});

test('elapsed time in 60 Hz frames: the motion matches the per-frame rule it is written in', () => {
  // one particle stepped frame by frame: move, then gravity and drag
  const cases = [
    // v0, drag, gravity per frame
    [10, 0.985, 0.12], [6, 0.96, 0], [3, 1, 0.05], [2, 0.965, -0.03],
  ];
  for (const [v0, drag, g] of cases) {
    let x = 0;
    let v = v0;
    for (let f = 0; f < 60; f++) {
      x += v;
      v = (v + g) * drag;
    }
    const smooth = Blast.travel(v0, drag, g, 60);
    // the smooth form differs from whole steps by a few percent; a unit slip
    // (milliseconds for frames) would be off sixteen times over
    assert.ok(Math.abs(smooth - x) / Math.abs(x) < 0.1, `${v0}, ${drag}, ${g}: ${smooth} vs ${x}`);
  }
});

test('flash pulses and the shake die out on time', () => {
  const cases = [
    // progress, pulses, flash
    [0, 1, 1], [0.1, 1, 0.5], [0.25, 1, 0], [0.13, 3, 0.95], [0.05, 0, 0],
  ];
  for (const [p, pulses, f] of cases) assert.ok(Math.abs(Blast.flashOf(p, pulses) - f) < 1e-9, `${p} x ${pulses}`);
  const blast = Blast.createBlast({ x: 0, y: 0, W: 700, now: 0 }, Blast.blastParams(piece('judge'), null), { victim: '#f0f', tint: '#fff' });
  assert.deepEqual(Blast.shakeOf(blast, 0.5, 1234), { x: 0, y: 0, turn: 0 });
  assert.ok(Math.abs(Blast.shakeOf(blast, 0.1, 1234).x) > 0);
});

test('one capture starts the shatter of the victim\'s own drawing, the sector burst and the cues', () => {
  const calls = { explode: [], play: [], cues: [] };
  const delayed = [];
  const saved = { explode: VS.explode, svgTextOf: Art.svgTextOf };
  VS.explode = (o) => calls.explode.push(o);
  Art.svgTextOf = (type) => '<svg data-ship="' + type + '"/>';
  globalThis.SectorFX = { play: (name, focus, options) => (calls.play.push([name, focus, options]), name !== 'judge_death') };
  globalThis._zorvanSFX = { play: (cue) => calls.cues.push(cue) };
  FX.useTimers({ setTimeout: (fn) => delayed.push(fn) });
  FX.setPresets(SHIPPED);
  FX.setRandom(() => 0.5);
  try {
    FX.startCaptureEffects({ victim: piece('judge', 'player2', false, true), node: 'r3-s4' });
    assert.deepEqual(calls.cues, ['explosion']);
    assert.equal(calls.explode.length, 1);
    const o = calls.explode[0];
    assert.equal(o.svgText, '<svg data-ship="judge"/>');
    assert.equal(o.color, Art.playerColour('player2'), 'the side\'s colour of the board palette');
    assert.deepEqual([o.x, o.y], [B.nodePos('r3-s4').x, B.nodePos('r3-s4').y]);
    assert.equal(o.drawnSpan, o.sz * 2.4);
    assert.deepEqual(calls.play.map((c) => c[0]), ['relicor_carrier_death']);
    assert.deepEqual(calls.play[0][1], Anim.fxSectorOf('r3-s4'));
    assert.equal(calls.play[0][2].relicorPlayer, 'player2');
    for (const fn of delayed) fn();
    assert.deepEqual(calls.cues, ['explosion', 'relicorPickup']);
    assert.deepEqual(calls.play.map((c) => c[0]), ['relicor_carrier_death', 'user_steals_relicor']);

    // a preset without the type's own burst falls back to the common one
    calls.play.length = 0;
    FX.startCaptureEffects({ victim: piece('judge'), node: 'r2-s1', silent: true });
    assert.deepEqual(calls.play.map((c) => c[0]), ['judge_death', 'capture']);
    assert.deepEqual(calls.cues, ['explosion', 'relicorPickup'], 'silent: no cue');

    // the end's ring detonations: silent, the ring variant, no sector burst of their own
    calls.play.length = 0;
    FX.detonatePieceAt('r5-s0', piece('bear'));
    assert.equal(calls.explode[2].pieceType, 'bear_redring');
    assert.deepEqual(calls.play, []);
    assert.deepEqual(calls.cues, ['explosion', 'relicorPickup']);
    assert.equal(FX.startCaptureEffects({ victim: piece('bear'), node: 'nowhere' }), false);
  } finally {
    VS.explode = saved.explode;
    Art.svgTextOf = saved.svgTextOf;
    delete globalThis.SectorFX;
    delete globalThis._zorvanSFX;
    FX.useTimers(null);
    FX.setRandom(null);
    FX.reset();
  }
});
