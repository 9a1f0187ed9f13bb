'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { ZorvanBoard: B } = require('./support/rules.js');

test('node ids wrap lines and name the hub', () => {
  const cases = [
    [3, -1, 'r3-s15'], [0, 7, 'center'], [2, 16, 'r2-s0'], [5, 14, 'r5-s14'], [1, -17, 'r1-s15'],
  ];
  for (const [ring, line, id] of cases) assert.equal(B.nodeId(ring, line), id);
});

test('parseNode reads only the two id forms', () => {
  assert.deepEqual(B.parseNode('center'), { ring: 0, line: -1 });
  assert.deepEqual(B.parseNode('r3-s8'), { ring: 3, line: 8 });
  for (const bad of ['r6-s0', 'r0-s3', 'r3-s16', 'r3-s08', 'R3-s8', 'r3s8', '', null, 42, 'hub']) {
    assert.equal(B.parseNode(bad), null, String(bad));
  }
});

test('player-facing coordinates run clockwise from line 8', () => {
  const cases = [['center', '0'], ['r3-s8', '3a'], ['r5-s0', '5i'], ['r4-s7', '4p'], ['r1-s15', '1h'],
    ['r2-s9', '2b']];
  for (const [id, coord] of cases) assert.equal(B.nodeCoord(id), coord);
  assert.equal(B.nodeName('center'), 'Center');
  assert.equal(B.nodeName('r3-s8'), 'R3-L8');
});

test('allNodes lists the 81 nodes in canonical order', () => {
  const all = B.allNodes();
  assert.equal(all.length, 81);
  assert.equal(all[0], 'center');
  assert.equal(all[1], 'r1-s0');
  assert.equal(all[17], 'r2-s0');
  assert.equal(all[80], 'r5-s15');
  assert.equal(new Set(all).size, 81);
});

test('neighbours come in the documented order and adjacency is symmetric', () => {
  assert.deepEqual(B.getRadialNeighbors('r1-s3'), ['center', 'r2-s3']);
  assert.deepEqual(B.getRadialNeighbors('r3-s3'), ['r2-s3', 'r4-s3']);
  assert.deepEqual(B.getRadialNeighbors('r5-s3'), ['r4-s3']);
  assert.deepEqual(B.getCircularNeighbors('r2-s0'), ['r2-s1', 'r2-s15']);
  assert.deepEqual(B.getCircularNeighbors('center'), []);
  const sizes = { 0: 16, 1: 4, 2: 4, 3: 4, 4: 4, 5: 3 };
  for (const n of B.allNodes()) {
    const adj = B.getAdjacentNodes(n);
    assert.equal(adj.length, sizes[B.parseNode(n).ring], n);
    for (const m of adj) assert.ok(B.getAdjacentNodes(m).includes(n), `${n} ~ ${m}`);
  }
});

test('rays: the inward ray runs through the hub to the far rim', () => {
  const [inward, outward] = B.getRadialDirections('r5-s3');
  assert.deepEqual(inward, ['r4-s3', 'r3-s3', 'r2-s3', 'r1-s3', 'center',
    'r1-s11', 'r2-s11', 'r3-s11', 'r4-s11', 'r5-s11']);
  assert.deepEqual(outward, []);
  assert.deepEqual(B.getRadialDirections('r2-s1')[1], ['r3-s1', 'r4-s1', 'r5-s1']);
  const hub = B.getRadialDirections('center');
  assert.equal(hub.length, 16);
  assert.deepEqual(hub[5], ['r1-s5', 'r2-s5', 'r3-s5', 'r4-s5', 'r5-s5']);
  const [cw, ccw] = B.getCircularDirections('r2-s15');
  assert.deepEqual([cw[0], cw[1], cw[14], cw[15]], ['r2-s0', 'r2-s1', 'r2-s14', 'r2-s15']);
  assert.deepEqual([ccw[0], ccw[15]], ['r2-s14', 'r2-s15']);
  assert.deepEqual(B.getCircularDirections('center'), []);
});

test('two-step sets have the documented sizes and are symmetric', () => {
  const sizes = { 0: 32, 1: 19, 2: 8, 3: 8, 4: 7, 5: 5 };
  for (const n of B.allNodes()) {
    const set = B.getTwoStepSet(n);
    assert.equal(set.length, sizes[B.parseNode(n).ring], n);
    assert.equal(new Set(set).size, set.length);
    assert.ok(!set.includes(n));
    for (const m of set) assert.ok(B.getTwoStepSet(m).includes(n), `${n} -> ${m}`);
  }
  const r1 = B.getTwoStepSet('r1-s0');
  for (const n of ['r1-s1', 'r1-s15', 'center', 'r2-s1', 'r2-s15', 'r3-s0']) assert.ok(r1.includes(n));
});

test('nodePos follows the metrics and the view rotation; coordinates do not', () => {
  B.setBoardMetrics(100, 100, [0, 10, 20, 30, 40, 50]);
  B.setBoardRotation(0);
  const near = (a, b) => assert.ok(Math.abs(a - b) < 1e-9, `${a} vs ${b}`);
  near(B.nodePos('r5-s0').y, 50); // line 0 at the top
  near(B.nodePos('r5-s4').x, 150); // line 4 at 3 o'clock
  assert.deepEqual(B.nodePos('center'), { x: 100, y: 100 });
  B.setBoardRotation(Math.PI);
  near(B.nodePos('r5-s0').y, 150); // now at the bottom
  assert.equal(B.nodeCoord('r5-s0'), '5i');
  B.setBoardRotation();
  assert.equal(B.getBoardRotation(), 0);
  assert.equal(B.nodePos('r9-s0'), null);
});

test('unknown ids give empty results, never throw', () => {
  for (const bad of ['x', 'r7-s1', undefined, {}]) {
    assert.deepEqual(B.getAdjacentNodes(bad), []);
    assert.deepEqual(B.getRadialDirections(bad), []);
    assert.deepEqual(B.getTwoStepSet(bad), []);
    assert.equal(B.nodeCoord(bad), '');
  }
});
