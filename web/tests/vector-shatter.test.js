'use strict';
// The line-art shatter: a drawing cut into its own segments, fragments made
// from them, motion that follows elapsed time, fades and the painted box.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const Segments = require('../zorvan_modules/drawing-segments.js');
const VS = require('../zorvan_modules/vector-shatter.js');

const svg = (body, viewBox = '0 0 100 100') => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${viewBox}">${body}</svg>`;
const BEAR = fs.readFileSync(path.join(__dirname, '../images/bear/bear.svg'), 'utf8');

// A context that records the strokes it is given.
function recordingContext() {
  const strokes = [];
  let current = [];
  const ctx = {
    strokes, globalAlpha: 1, lineWidth: 1, strokeStyle: '',
    save() {}, restore() {},
    beginPath() { current = []; },
    moveTo(x, y) { current.push(['M', x, y]); },
    lineTo(x, y) { current.push(['L', x, y]); },
    stroke() { strokes.push({ alpha: ctx.globalAlpha, colour: ctx.strokeStyle, width: ctx.lineWidth, path: current }); },
  };
  return ctx;
}

// Random numbers from a fixed sequence, so two runs build the same explosion.
function seeded(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

test('a straight stroke is one segment however it is written or sampled', () => {
  const cases = [
    ['path', '<path d="M10 10 L90 90"/>'],
    ['collinear points', '<path d="M10 10 L30 30 L50 50 L90 90"/>'],
    ['relative steps', '<path d="m10 10 l20 20 l60 60"/>'],
    ['polyline', '<polyline points="10,10 20,20 40,40 90,90"/>'],
    ['line', '<line x1="10" y1="10" x2="90" y2="90"/>'],
    ['huge view box, fine sampling', '<path d="M0 0 L9000 9000"/>', '0 0 10000 10000'],
  ];
  for (const [name, body, vb] of cases) {
    const { segments } = Segments.segmentsOf(svg(body, vb));
    assert.equal(segments.length, 1, name);
  }
});

test('shapes and transforms land in view-box units', () => {
  const square = Segments.segmentsOf(svg('<rect x="10" y="10" width="80" height="80"/>'));
  assert.equal(square.segments.length, 4);
  const moved = Segments.segmentsOf(svg('<g transform="translate(5,0) scale(2)"><line x1="0" y1="0" x2="10" y2="0"/></g>'));
  assert.deepEqual(moved.segments.map((s) => s.map((v) => Math.round(v))), [[5, 0, 25, 0]]);
  const circle = Segments.segmentsOf(svg('<circle cx="50" cy="50" r="40"/>'));
  assert.ok(circle.segments.length >= 12, 'a circle keeps its roundness: ' + circle.segments.length);
  for (const [x0, y0] of circle.segments) assert.ok(Math.abs(Math.hypot(x0 - 50, y0 - 50) - 40) < 0.5);
  const curve = Segments.segmentsOf(svg('<path d="M10 50 C10 10 90 10 90 50 A40 40 0 0 1 10 50 Z"/>'));
  assert.ok(curve.segments.length > 6);
  assert.deepEqual(square.centre, { x: 50, y: 50 });
  assert.equal(Segments.segmentsOf(svg('', '0 0 300 120')).span, 300);
});

test('a text without a drawing gives no segments', () => {
  for (const text of ['', 'not xml', '<html></html>', svg('<text>hi</text>')]) {
    assert.equal(Segments.segmentsOf(text).segments.length, 0, JSON.stringify(text));
  }
});

test('splitting to a count halves the longest segments first', () => {
  const three = [[0, 0, 40, 0], [0, 10, 10, 10], [0, 20, 20, 20]];
  const eight = Segments.splitToCount(three, 8);
  assert.equal(eight.length, 8);
  const total = (list) => list.reduce((a, s) => a + Math.hypot(s[2] - s[0], s[3] - s[1]), 0);
  assert.equal(total(eight), total(three));
  // the 40 unit segment is cut into quarters before the 10 unit one is touched
  assert.ok(eight.some((s) => s[1] === 10 && s[2] - s[0] === 10), 'the short segment survives whole');
  assert.deepEqual(Segments.splitToCount([], 5), []);
});

test('fragments are the ship\'s own segments, turned and scaled onto the board', () => {
  VS.reset();
  VS.setPresets({});
  VS.setRandom(seeded(7));
  const entry = VS.buildSegments(BEAR);
  assert.ok(entry.segments.length >= 8);
  const o = { x: 300, y: 200, sz: 10, drawnSpan: 24, rotation: Math.PI / 2, svgText: BEAR, color: '#00ffff', now: 0,
    preset: { starburst: { enabled: false }, shatter: { enabled: true, sizeMin: 1, sizeMax: 1 } } };
  assert.equal(VS.explode(o), true);
  const frags = VS.live()[0].shatter.frags;
  assert.equal(frags.length, entry.segments.length);
  const S = 24 / entry.span;
  entry.segments.forEach(([x0, y0, x1, y1], i) => {
    const mx = (x0 + x1) / 2 - entry.centre.x;
    const my = (y0 + y1) / 2 - entry.centre.y;
    // a quarter turn: (x, y) -> (-y, x)
    assert.ok(Math.abs(frags[i].x - (300 - my * S)) < 1e-9 && Math.abs(frags[i].y - (200 + mx * S)) < 1e-9, 'fragment ' + i);
    assert.ok(Math.abs(frags[i].half - (Math.hypot(x1 - x0, y1 - y0) / 2) * S) < 1e-9);
  });
  VS.setRandom(null);
  VS.reset();
});

test('without a drawing the shatter is skipped and the starburst still plays', () => {
  VS.reset();
  VS.setPresets({ bear: { shatter: { enabled: true } } });
  assert.equal(VS.explode({ x: 0, y: 0, sz: 10, pieceType: 'bear', now: 0 }), true);
  assert.equal(VS.live()[0].shatter, null);
  assert.equal(VS.live()[0].burst.strokes.length, 12);
  assert.equal(VS.explode({ x: 0, y: 0, preset: { starburst: { enabled: false } }, now: 0 }), false, 'nothing to play');
  VS.reset();
});

test('a preset with bare or spoiled fields overrides the shatter without NaN', () => {
  VS.reset();
  VS.setPresets({ judge: { shatter: { enabled: true, speed: 'fast', duration: null }, starburst: { lineCount: NaN } } });
  assert.deepEqual(VS.getPreset('judge').shatter.duration, VS.SHATTER_DEFAULTS.duration);
  assert.equal(VS.getPreset('judge').starburst.lineCount, 12);
  VS.explode({ x: 0, y: 0, sz: 10, svgText: BEAR, pieceType: 'dragon', now: 0, preset: { spin: 3 } });
  const rec = VS.live()[0];
  assert.ok(rec.shatter, 'bare fields turn the shatter on');
  assert.equal(rec.shatter.cfg.spin, 3);
  VS.tick(recordingContext(), 100);
  for (const f of rec.shatter.frags) assert.ok([f.x, f.y, f.angle, f.half].every(Number.isFinite));
  VS.reset();
});

// Ticks one explosion at `fps` until `ms` and gives its fragment places.
function placesAt(fps, ms) {
  VS.reset();
  VS.setRandom(seeded(11));
  VS.explode({ x: 100, y: 100, sz: 10, svgText: BEAR, now: 0,
    preset: { shatter: { enabled: true, drag: 0.95, gravity: 0.2, duration: 5000 }, starburst: { drag: 0.9, duration: 5000 } } });
  const step = 1000 / fps;
  for (let i = 1; i * step < ms - 0.5; i++) VS.tick(null, i * step);
  VS.tick(null, ms);
  const rec = VS.live()[0];
  VS.setRandom(null);
  return { frags: rec.shatter.frags.map((f) => [f.x, f.y]), strokes: rec.burst.strokes.map((s) => s.outer) };
}

test('30, 60 and 144 frames a second put every fragment in the same place', () => {
  const ref = placesAt(60, 750);
  for (const fps of [30, 144]) {
    const other = placesAt(fps, 750);
    other.frags.forEach(([x, y], i) => assert.ok(Math.hypot(x - ref.frags[i][0], y - ref.frags[i][1]) < 1e-6, fps + ' fps, fragment ' + i));
    other.strokes.forEach((r, i) => assert.ok(Math.abs(r - ref.strokes[i]) < 1e-6, fps + ' fps, stroke ' + i));
  }
  const moved = ref.frags.some(([x, y]) => Math.hypot(x - 100, y - 100) > 20);
  assert.ok(moved, 'the pieces fly apart');
});

test('a frame held up for half a second moves the pieces by 64 ms at most', () => {
  const run = (late) => {
    VS.reset();
    VS.setRandom(seeded(3));
    VS.explode({ x: 0, y: 0, sz: 10, svgText: BEAR, now: 0, preset: { shatter: { enabled: true, duration: 5000 } } });
    VS.tick(null, late);
    VS.setRandom(null);
    return VS.live()[0].shatter.frags.map((f) => f.x);
  };
  assert.deepEqual(run(500), run(64));
});

test('fade curves and the fade speed', () => {
  const cfg = (fadeCurve, fadeSpeed) => ({ duration: 1000, fadeSpeed, fadeCurve });
  const cases = [
    // curve, speed, elapsed, alpha
    ['linear', 1, 500, 0.5],
    ['easeIn', 1.2, 1000 / 1.2, 0],
    ['easeIn', 1, 500, 0.75],
    ['easeOut', 1, 500, 0.25],
    ['exponential', 1, 0, 1],
    ['logarithmic', 1, 1000, 0],
    ['sine', 1, 500, 0.5],
    ['cubic', 1, 500, 1 - 0.0625],
    ['no such curve', 1, 250, 0.75],
  ];
  for (const [curve, speed, elapsed, alpha] of cases) {
    assert.ok(Math.abs(VS.fadeAlpha(cfg(curve, speed), elapsed) - alpha) < 1e-9, curve + ' at ' + elapsed);
  }
  assert.ok(VS.getFadeCurves().includes('sineOut'));
});

test('the painted box follows the strokes and is gone with the last explosion', () => {
  VS.reset();
  VS.setRandom(seeded(5));
  VS.explode({ x: 50, y: 60, sz: 10, svgText: BEAR, color: '#ff00ff', now: 0,
    preset: { shatter: { enabled: true, duration: 800 }, starburst: { duration: 400 } } });
  const ctx = recordingContext();
  VS.tick(ctx, 16);
  const box = VS.getBounds();
  assert.ok(box && box.w > 0 && box.h > 0);
  for (const s of ctx.strokes) {
    assert.equal(s.colour, '#ff00ff');
    for (const [, x, y] of s.path) assert.ok(x >= box.x && x <= box.x + box.w && y >= box.y && y <= box.y + box.h);
  }
  assert.equal(VS.isActive(), true);
  VS.tick(ctx, 900);
  VS.tick(ctx, 920);
  assert.equal(VS.getBounds(), null);
  assert.equal(VS.isActive(), false);
  VS.setRandom(null);
});
