'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const G = require('../zorvan_modules/elo-graph.js');

const DAY = 86400000;
const NOW = Date.UTC(2027, 2, 15, 12, 0, 0);
const at = (daysAgo, rating, isStart = false) => ({ playedAt: new Date(NOW - daysAgo * DAY).toISOString(), rating, isStart });

test('history points: parsed times, dropped when the time is not positive, sorted', () => {
  const points = G.historyPoints([
    at(2, 830), at(8, 800, true), { playedAt: 'yesterday', rating: 900 }, { playedAt: '1970-01-01T00:00:00Z', rating: 900 },
    { rating: 900 }, null, { playedAt: new Date(NOW).toISOString(), rating: 'lots' },
  ]);
  assert.deepEqual(points.map((p) => [Math.round((NOW - p.t) / DAY), p.rating, p.isStart]), [[8, 800, true], [2, 830, false]]);
  assert.deepEqual(G.historyPoints('nope'), []);
});

test('the week range starts at the cut-off with the rating current then', () => {
  const points = G.historyPoints([at(8, 800, true), at(2, 830)]);
  const week = G.filterRange(points, 'week', NOW);
  assert.deepEqual(week.map((p) => [p.t, p.rating]), [[NOW - 7 * DAY, 800], [NOW - 2 * DAY, 830]]);
  const rows = [
    // range, points (days ago, rating), expected (days ago, rating)
    { range: 'all', pts: [[8, 800], [2, 830]], want: [[8, 800], [2, 830]] },
    { range: 'day', pts: [[8, 800], [2, 830]], want: [[1, 830]] },
    { range: 'month', pts: [[8, 800], [2, 830]], want: [[8, 800], [2, 830]] },
    { range: 'week', pts: [[20, 780], [10, 800], [3, 820], [1, 840]], want: [[3, 820], [1, 840]] },
    { range: 'week', pts: [[3, 820]], want: [[3, 820]] }, // nothing before the cut-off
    { range: 'week', pts: [[30, 700], [9, 760]], want: [[7, 760]] },
    { range: 'year', pts: [], want: [] },
  ];
  for (const row of rows) {
    const got = G.filterRange(G.historyPoints(row.pts.map(([d, r]) => at(d, r))), row.range, NOW);
    assert.deepEqual(got.map((p) => [Math.round((NOW - p.t) / DAY), p.rating]), row.want, `${row.range} ${JSON.stringify(row.pts)}`);
  }
});

test('scales: a flat history sits in a band 10 above and below, widened by 5 more', () => {
  const flat = G.historyPoints([at(5, 1200), at(3, 1200), at(1, 1200)]);
  const sc = G.scales(flat, NOW);
  assert.deepEqual([sc.rMin, sc.rMax], [1185, 1215]);
  assert.deepEqual(G.gridRatings(sc), [1185, 1192.5, 1200, 1207.5, 1215]);
  const rows = [
    // ratings, expected bottom and top
    { ratings: [800, 900], want: [785, 915] }, // 15 % of 100 = 15
    { ratings: [800, 820], want: [795, 825] }, // 15 % of 20 is 3, so 5
    { ratings: [1000.4, 1033.6], want: [995, 1039] }, // 5 each way, then whole numbers outward
  ];
  for (const row of rows) {
    const s = G.scales(G.historyPoints(row.ratings.map((r, i) => at(9 - i, r))), NOW);
    assert.deepEqual([s.rMin, s.rMax], row.want, JSON.stringify(row.ratings));
  }
  const one = G.scales(G.historyPoints([at(2, 900)]), NOW);
  assert.equal(one.tMax - one.tMin, 2, 'equal times widen by 1 ms each way');
  const empty = G.scales([], NOW);
  assert.deepEqual([empty.tMin, empty.tMax, empty.rMin, empty.rMax], [NOW - DAY, NOW, 985, 1015]);
});

test('plot area margins and projection', () => {
  const area = G.plotArea(320, 130);
  assert.deepEqual(area, { x: 30, y: 10, w: 282, h: 102 });
  const sc = { tMin: 0, tMax: 100, rMin: 1000, rMax: 1100 };
  assert.deepEqual(G.project({ t: 0, rating: 1000 }, sc, area), { x: 30, y: 112 });
  assert.deepEqual(G.project({ t: 100, rating: 1100 }, sc, area), { x: 312, y: 10 });
});

test('dates under the plot read as a month and a day', () => {
  assert.equal(G.dateLabel(new Date(2027, 0, 5, 10).getTime()), 'Jan 5');
  assert.equal(G.dateLabel(new Date(2027, 11, 31, 10).getTime()), 'Dec 31');
});

test('the theme style overrides only sound values', () => {
  const s = G.graphStyle({ line: '#ff0', lineWidth: 3, pointSize: -1, areaFill: 'none', grid: 7 });
  assert.equal(s.line, '#ff0');
  assert.equal(s.lineWidth, 3);
  assert.equal(s.pointSize, 2.2);
  assert.equal(s.areaFill, 'none');
  assert.equal(s.grid, 'rgba(255,255,255,0.07)');
});

test('drawing: laid-out size times the pixel ratio, 320 x 130 when not laid out', () => {
  const calls = [];
  const ctx = new Proxy({}, {
    get: (t, k) => (k in t ? t[k] : (...a) => calls.push([k, ...a])),
    set: (t, k, v) => { t[k] = v; return true; },
  });
  const canvas = { clientWidth: 0, clientHeight: 0, getContext: () => ctx };
  globalThis.devicePixelRatio = 2;
  try {
    assert.equal(G.draw(canvas, [], { style: null, now: NOW }), false, 'nothing to plot');
    assert.deepEqual([canvas.width, canvas.height], [640, 260]);
    assert.equal(calls.filter((c) => c[0] === 'fillText').length, 5, 'the five rating labels');
    calls.length = 0;
    const pts = G.historyPoints([at(3, 800), at(1, 850)]);
    assert.equal(G.draw(canvas, pts, { style: null, now: NOW }), true);
    assert.equal(calls.filter((c) => c[0] === 'arc').length, 2, 'a dot at every point');
    assert.equal(calls.filter((c) => c[0] === 'fillText').length, 7, 'ratings plus two dates');
  } finally {
    delete globalThis.devicePixelRatio;
  }
});
