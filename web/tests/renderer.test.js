'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('./support/rules.js');
require('../zorvan_modules/presets.js');
require('../zorvan_modules/piece-art.js');
require('../zorvan_modules/renderer-pieces.js');
const PassMenu = require('../zorvan_modules/pass-menu.js');
const Bloom = require('../zorvan_modules/renderer-bloom.js');
const Renderer = require('../zorvan_modules/renderer.js');

const { ZorvanBoard: B } = R;
const approx = (actual, expected, eps = 0.01) =>
  assert.ok(Math.abs(actual - expected) <= eps, `${actual} is not within ${eps} of ${expected}`);

const SHIPPED = { innerRingRadius: 1.35, outerRingRadius: 1.05, pieceSizeMult: 0.95, relicorRingMult: 1.4, highlightMult: 1.2 };

test('metrics of a 900 x 700 desktop board', () => {
  const plain = Renderer.computeMetrics({ width: 900, height: 700, phone: false });
  assert.equal(plain.W, 700);
  assert.deepEqual([plain.CX, plain.CY], [350, 350]);
  approx(plain.maxRBeforeReserve, 308);
  assert.equal(plain.minR, 70);

  const m = Renderer.computeMetrics({ width: 900, height: 700, phone: false, ...SHIPPED });
  approx(m.minR, 94.5);
  approx(m.innerSpacing, 15.46);
  approx(m.maxRBeforeReserve, 323.4);
  approx(m.reserve, 36.87);
  approx(m.maxR, 313.13);
  assert.equal(m.RR[0], 0);
  approx(m.RR[1], 94.5);
  approx(m.RR[5], 313.13);
  approx(m.RR[3], (94.5 + 313.13) / 2, 0.02);
  approx(m.sz, Math.min(700 * 0.022, m.innerSpacing) * 0.95);
});

test('metrics edge cases: small, phone, empty', () => {
  assert.equal(Renderer.computeMetrics({ width: 300, height: 400 }).minR, 42);
  approx(Renderer.computeMetrics({ width: 1000, height: 1000, phone: true }).maxRBeforeReserve, 470);
  assert.equal(Renderer.computeMetrics({ width: 0, height: 500 }), null);
});

const carrier = (own, enemy) => ({ type: 'judge', player: 'player1', hasMoved: true, player1Relicor: own, player2Relicor: enemy });

test('the pass menu offers what the carrier holds', () => {
  const table = [
    [carrier(true, true), ['both', 'p1', 'p2'], ['PASS 2 RELICORS', 'PASS YOUR RELICOR', 'PASS ENEMY RELICOR']],
    [carrier(true, false), ['p1'], ['PASS YOUR RELICOR']],
    [carrier(false, true), ['p2'], ['PASS ENEMY RELICOR']],
    [carrier(false, false), [], []],
  ];
  for (const [piece, whiches, labels] of table) {
    const opts = PassMenu.optionsFor(piece);
    assert.deepEqual(opts.map((o) => o.which), whiches);
    assert.deepEqual(opts.map((o) => o.label), labels);
  }
});

test('the pass menu shows for a carrier with a target, the cooldown box on cooldown, else nothing', () => {
  const s = R.setPosition({ 'r4-s8': 'J1o', 'r5-s8': 'A1', 'r1-s3': 'B1e' }, 'player1');
  s.selectedPiece = 'r4-s8';
  assert.deepEqual(PassMenu.menuFor(s).options.map((o) => o.which), ['p1']);
  s.passCooldown.player1 = true;
  assert.deepEqual(PassMenu.menuFor(s), { cooldown: true, options: [] });
  s.passCooldown.player1 = false;
  s.selectedPiece = 'r1-s3';
  assert.equal(PassMenu.menuFor(s), null, 'a lone carrier has nobody to pass to');
  s.selectedPiece = 'r5-s8';
  assert.equal(PassMenu.menuFor(s), null, 'no Relicor, no menu');
});

test('pass-menu layout and hit rectangles on a 700 px board', () => {
  const measure = (text, fs) => text.length * fs * 0.6;
  const menu = { cooldown: false, options: PassMenu.optionsFor(carrier(true, true)) };
  const L = PassMenu.layout(700, menu, measure);
  assert.deepEqual([L.fs, L.rowH, L.padX, L.padY, L.margin], [12, 23, 11, 8, 13]);
  assert.equal(L.width, Math.round(18 * 12 * 0.6 + 22)); // the widest label, PASS ENEMY RELICOR
  assert.equal(L.height, 85);
  assert.deepEqual([L.x, L.y], [13, 700 - 13 - 85]);
  assert.deepEqual(L.rows.map((r) => [r.which, r.y, r.h, r.w]),
    [['both', 610, 23, L.width], ['p1', 633, 23, L.width], ['p2', 656, 23, L.width]]);

  const cool = PassMenu.layout(700, { cooldown: true, options: [] }, measure);
  assert.deepEqual(cool.rows, [], 'the cooldown box cannot be clicked');
  assert.equal(cool.width, Math.round(9 * 12 * 0.6 + 22) + 16);
});

test('pass-menu hit-testing uses the rectangles of the last paint', () => {
  const s = R.setPosition({ 'r4-s8': 'J1oe', 'r5-s8': 'A1' }, 'player1');
  s.selectedPiece = 'r4-s8';
  B.setBoardMetrics(350, 350, [0, 94.5, 149.2, 203.8, 258.5, 313.1]);
  const ctx = fakeContext();
  const L = PassMenu.paint(ctx, 700, s, B.nodePos('r4-s8'), 14, null);
  const [both, p1, p2] = L.rows;
  const mid = (r) => [r.x + r.w / 2, r.y + r.h / 2];
  assert.deepEqual(PassMenu.hitTest(...mid(both)), { which: 'both' });
  assert.deepEqual(PassMenu.hitTest(...mid(p1)), { which: 'p1' });
  assert.deepEqual(PassMenu.hitTest(p2.x, p2.y), { which: 'p2' }, 'the top-left corner is inside');
  assert.equal(PassMenu.hitTest(p2.x + p2.w, p2.y), null, 'the right edge is outside');
  assert.equal(PassMenu.hitTest(350, 350), null);
  PassMenu.clearRows();
  assert.equal(PassMenu.hitTest(...mid(both)), null, 'cleared with the menu');
});

test('hit-testing with the view turned half round finds line 0 at the bottom', () => {
  R.standardGame('player1');
  const RR = [0, 94.5, 149.2, 203.8, 258.5, 313.1];
  B.setBoardMetrics(350, 350, RR);
  B.setBoardRotation(Math.PI);
  try {
    const bottom = Renderer.nearestNode(350, 350 + RR[5] + 4);
    assert.equal(bottom.node, 'r5-s0');
    approx(bottom.dist, 4);
    assert.equal(B.nodeCoord(bottom.node), '5i', 'coordinates do not turn with the view');
    assert.equal(Renderer.nearestNode(350, 350 - RR[5]).node, 'r5-s8');
    assert.equal(Renderer.nearestNode(350 + RR[3], 350).node, 'r3-s12', "3 o'clock shows line 12");
    assert.equal(Renderer.nearestNode(350, 350).node, 'center');
  } finally {
    B.setBoardRotation(0);
  }
  // equidistant from two nodes: the first in canonical order wins
  const mid = { x: 350, y: 350 - (RR[1] + RR[2]) / 2 };
  assert.equal(Renderer.nearestNode(mid.x, mid.y).node, 'r1-s0');
});

test('a ring step of the preview is an arc the short way round', () => {
  B.setBoardMetrics(350, 350, [0, 94.5, 149.2, 203.8, 258.5, 313.1]);
  const table = [
    [['r2-s15', 'r2-s0'], false],
    [['r2-s0', 'r2-s15'], true],
    [['r3-s4', 'r3-s5'], false],
  ];
  for (const [path, ccw] of table) {
    const [seg] = Renderer.pathSegments(path);
    assert.equal(seg.type, 'arc');
    assert.equal(seg.ccw, ccw);
    approx(Math.abs(seg.end - seg.start), (2 * Math.PI) / 16, 1e-9);
  }
  const [radial] = Renderer.pathSegments(['r3-s8', 'r2-s8']);
  assert.equal(radial.type, 'line');
  assert.equal(Renderer.pathSegments(['r1-s0', 'center', 'r1-s8']).every((s) => s.type === 'line'), true);
});

test('the glow mode follows the settings, the switch and blur support', () => {
  const set = (enabled, mode, strength) => {
    Bloom.setEnabled(enabled);
    Bloom.setMode(mode);
    Bloom.setStrength(strength);
  };
  const table = [
    [[true, 'canvas', 1], true, true, 'canvas'],
    [[true, 'canvas', 1], true, false, 'off'],
    [[true, 'auto', 1], true, false, 'css'],
    [[true, 'auto', 1], true, true, 'canvas'],
    [[true, 'css', 1], false, true, 'off'],
    [[true, 'css', 0], true, true, 'off'],
    [[false, 'css', 1], true, true, 'off'],
    [[true, 'off', 1], true, true, 'off'],
  ];
  for (const [settings, glowOn, filters, expected] of table) {
    set(...settings);
    assert.equal(Bloom.effectiveMode(glowOn, filters), expected, JSON.stringify(settings));
  }
  Bloom.setMode('sparkles');
  assert.equal(Bloom.settings.mode, 'off', 'an unknown mode is ignored');
  const passes = Bloom.canvasPasses(700, 3);
  assert.deepEqual(passes.map((p) => p.radius), [8, 25]);
  assert.deepEqual(passes[0].draws.map((a) => Math.round(a * 100)), [100, 95]);
  assert.equal(Bloom.canvasPasses(700, 100)[0].draws.length, 12, 'at most 12 draws a pass');
});

// A 2D context that accepts every call and measures text at 0.6 em.
function fakeContext() {
  const ctx = {
    font: '12px monospace',
    measureText(text) {
      return { width: text.length * (parseFloat(this.font.replace(/^bold /, '')) || 12) * 0.6 };
    },
  };
  return new Proxy(ctx, {
    get: (target, key) => (key in target ? target[key] : () => {}),
    set: (target, key, value) => {
      target[key] = value;
      return true;
    },
  });
}
