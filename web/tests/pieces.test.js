'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('./support/rules.js');

const { ZorvanPieces: P, ZorvanBoard: B } = R;
const ring = (r, except = []) => Array.from({ length: 16 }, (_, l) => B.nodeId(r, l))
  .filter((n) => !except.includes(n));

test('the standard setup has 18 numbered pieces, Judges carrying their Relicor', () => {
  const board = P.initialSetup();
  assert.equal(Object.keys(board).length, 18);
  assert.deepEqual(board['r4-s8'], { type: 'judge', player: 'player1', hasMoved: false,
    player1Relicor: true, player2Relicor: false, originIndex: 15 });
  assert.equal(board['r5-s14'].originIndex, 0);
  const carriers = Object.values(board).filter((p) => p.player1Relicor || p.player2Relicor);
  assert.equal(carriers.length, 2);
});

// [what, layout, node, expected {moves, captures} or a check function]
const MOVE_CASES = [
  ['an unmoved Bear reaches two nodes, around own pieces', null, 'r3-s8', {
    moves: ['r1-s8', 'r2-s7', 'r2-s8', 'r2-s9', 'r3-s10', 'r3-s6', 'r3-s7', 'r3-s9'], captures: [] }],
  ['a moved Bear steps one node', { 'r3-s8': 'B1m', 'r4-s8': 'J1' }, 'r3-s8', {
    moves: ['r2-s8', 'r3-s7', 'r3-s9'], captures: [] }],
  ['an unmoved Bear captures at distance two', { 'r3-s8': 'B1', 'r1-s8': 'B2' }, 'r3-s8', {
    moves: ['r2-s7', 'r2-s8', 'r2-s9', 'r3-s10', 'r3-s6', 'r3-s7', 'r3-s9', 'r4-s7', 'r4-s8',
      'r4-s9', 'r5-s8'], captures: ['r1-s8'] }],
  ['a Dragon on ring 1 reaches 19 nodes', { 'r1-s0': 'D1' }, 'r1-s0', {
    moves: R.sorted(ring(1, ['r1-s0']).concat(['center', 'r2-s1', 'r2-s15', 'r3-s0'])),
    captures: [] }],
  ['a Judge is stopped by its own piece before the hub', { 'r4-s0': 'J2', 'r1-s0': 'B2',
    'r3-s8': 'B1' }, 'r4-s0', {
    moves: ['r2-s0', 'r3-s0', 'r4-s1', 'r4-s15', 'r5-s0'], captures: [] }],
  ['a Judge slides through the hub onto the far diameter', { 'r4-s0': 'J2', 'r5-s8': 'B1' },
    'r4-s0', { moves: ['center', 'r1-s0', 'r1-s8', 'r2-s0', 'r2-s8', 'r3-s0', 'r3-s8', 'r4-s1',
      'r4-s15', 'r4-s8', 'r5-s0'], captures: ['r5-s8'] }],
  ['a Cannon jumps its platform onto the hub and never moves beyond it', { 'r5-s0': 'A1',
    'r3-s0': 'B1', center: 'B2' }, 'r5-s0', (r) => {
    assert.deepEqual(r.captures, ['center']);
    assert.ok(r.moves.includes('r4-s0'));
    assert.ok(!r.moves.includes('r2-s0') && !r.moves.includes('r1-s0'));
  }],
  ['a Cannon never captures by contact', { 'r3-s0': 'A1', 'r3-s1': 'B2' }, 'r3-s0',
    (r) => assert.ok(!r.captures.includes('r3-s1'))],
  ['a Cannon alone on its ring reaches the whole ring', { 'r2-s5': 'A1' }, 'r2-s5', (r) => {
    for (const n of ring(2, ['r2-s5'])) assert.ok(r.moves.includes(n), n);
    assert.deepEqual(r.captures, []);
  }],
  ['a Cannon with an own piece after the platform captures nothing', { 'r5-s0': 'A1',
    'r4-s0': 'B2', 'r3-s0': 'B1' }, 'r5-s0', (r) => assert.deepEqual(r.captures, [])],
  ['a Cruiser slides around its ring and steps radially', { 'r2-s0': 'C1', 'r2-s3': 'B2',
    'r2-s14': 'B1' }, 'r2-s0', { moves: ['r1-s0', 'r2-s1', 'r2-s15', 'r2-s2', 'r3-s0'],
    captures: ['r2-s3'] }],
  ['a Cruiser on the hub steps to every ring-1 node', { center: 'C1' }, 'center',
    { moves: R.sorted(ring(1)), captures: [] }],
  ['a supernova Cannon captures by contact and by jump', { center: 'A1o', 'r2-s0': 'B2',
    'r4-s0': 'B2' }, 'center', (r) => assert.deepEqual(r.captures, ['r2-s0', 'r4-s0'])],
  ['a supernova Dragon keeps its jump over a friendly piece', { center: 'D1o', 'r1-s4': 'B1' },
    'center', (r) => assert.ok(r.moves.includes('r2-s4'))],
  ['a Star Cannon captures by contact and loses its jump', { 'r3-s0': 'A1oe', 'r3-s1': 'B2',
    'r2-s0': 'B2', 'r1-s0': 'B2' }, 'r3-s0', (r) => {
    assert.ok(r.captures.includes('r3-s1') && r.captures.includes('r2-s0'));
    assert.ok(!r.captures.includes('r1-s0'));
  }],
  ['a Star Bear loses its two-node first move', { 'r3-s8': 'B1oe', 'r4-s8': 'B1' }, 'r3-s8',
    (r) => assert.ok(!r.moves.includes('r2-s7') && r.moves.includes('r1-s8'))],
  ['an unmoved Bear that received a Relicor keeps its first move', { 'r3-s8': 'B1o' }, 'r3-s8',
    (r) => assert.ok(r.moves.includes('r2-s7'))],
  ['an empty node has no moves', {}, 'r3-s3', { moves: [], captures: [] }],
  ['an unknown node has no moves', {}, 'r9-s3', { moves: [], captures: [] }],
];

test('move sets by piece type and power', async (t) => {
  for (const [what, layout, node, expected] of MOVE_CASES) {
    await t.test(what, () => {
      if (layout) R.setPosition(layout);
      else R.standardGame();
      const r = R.moveSet(node);
      if (typeof expected === 'function') expected(r);
      else assert.deepEqual(r, expected);
      assert.ok(!r.moves.some((n) => r.captures.includes(n)), 'a node is never both');
    });
  }
});

test('pass targets: adjacent own pieces, none under cooldown or for the other side', () => {
  const layout = { 'r4-s8': 'J1o', 'r3-s8': 'B1', 'r4-s9': 'D1', 'r5-s8': 'B2', 'r4-s7': 'B1' };
  R.setPosition(layout, 'player1');
  assert.deepEqual(R.sorted(P.getPassTargets('r4-s8')), ['r3-s8', 'r4-s7', 'r4-s9']);
  assert.deepEqual(P.getPassTargets('r3-s8'), [], 'not a carrier');
  R.setPosition(layout, 'player1', { player1: true });
  assert.deepEqual(P.getPassTargets('r4-s8'), []);
  R.setPosition(layout, 'player2');
  assert.deepEqual(P.getPassTargets('r4-s8'), []);
  R.setPosition({ 'r1-s0': 'B1e', center: 'D1' }, 'player1');
  assert.deepEqual(P.getPassTargets('r1-s0'), ['center']);
});

test('move paths for the preview and animation', async (t) => {
  const cases = [
    ['a Dragon jumps through a non-hub middle', { 'r3-s8': 'D1' }, 'r3-s8', 'r2-s9',
      ['r3-s8', 'r2-s8', 'r2-s9']],
    ['a Dragon from the hub takes the first common neighbour', { center: 'D1' }, 'center', 'r2-s3',
      ['center', 'r1-s3', 'r2-s3']],
    ['a Dragon around ring 1 passes the hub when that is the only way', { 'r1-s0': 'D1' }, 'r1-s0',
      'r1-s5', ['r1-s0', 'center', 'r1-s5']],
    ['a Judge slides inward to the hub', { 'r4-s0': 'J1' }, 'r4-s0', 'center',
      ['r4-s0', 'r3-s0', 'r2-s0', 'r1-s0', 'center']],
    ['a Judge crosses the hub to the opposite node', { 'r2-s0': 'J1' }, 'r2-s0', 'r2-s8',
      ['r2-s0', 'r1-s0', 'center', 'r1-s8', 'r2-s8']],
    ['from the hub along the destination line', { center: 'J1o' }, 'center', 'r3-s5',
      ['center', 'r1-s5', 'r2-s5', 'r3-s5']],
    ['a Cruiser goes the clear way round', { 'r2-s0': 'C1', 'r2-s1': 'B1' }, 'r2-s0', 'r2-s3',
      ['r2-s0', 'r2-s15', 'r2-s14', 'r2-s13', 'r2-s12', 'r2-s11', 'r2-s10', 'r2-s9', 'r2-s8',
        'r2-s7', 'r2-s6', 'r2-s5', 'r2-s4', 'r2-s3']],
    ['a Cannon capture goes the way with one platform', { 'r2-s0': 'A1', 'r2-s15': 'B1',
      'r2-s14': 'B2' }, 'r2-s0', 'r2-s14', ['r2-s0', 'r2-s15', 'r2-s14']],
    ['a Cannon on an empty ring takes the shorter way', { 'r3-s0': 'A1' }, 'r3-s0', 'r3-s12',
      ['r3-s0', 'r3-s15', 'r3-s14', 'r3-s13', 'r3-s12']],
    ['a Cannon to the opposite node over an empty diameter crosses the hub', { 'r3-s0': 'A1' },
      'r3-s0', 'r3-s8', ['r3-s0', 'r2-s0', 'r1-s0', 'center', 'r1-s8', 'r2-s8', 'r3-s8']],
    ['a Cannon crosses the hub over one platform', { 'r3-s0': 'A1', center: 'B1',
      'r3-s8': 'B2' }, 'r3-s0', 'r3-s8', ['r3-s0', 'r2-s0', 'r1-s0', 'center', 'r1-s8', 'r2-s8',
      'r3-s8']],
    ['opposite lines on different rings go through the hub', { 'r4-s0': 'J1' }, 'r4-s0', 'r2-s8',
      ['r4-s0', 'r3-s0', 'r2-s0', 'r1-s0', 'center', 'r1-s8', 'r2-s8']],
    ['anything else is direct', { 'r4-s0': 'C1' }, 'r4-s0', 'r3-s1', ['r4-s0', 'r3-s1']],
    ['an empty start is direct', {}, 'r4-s0', 'r3-s0', ['r4-s0', 'r3-s0']],
  ];
  for (const [what, layout, from, to, path] of cases) {
    await t.test(what, () => {
      R.setPosition(layout);
      assert.deepEqual(P.getMovePath(from, to), path);
    });
  }
});

test('piece helpers', () => {
  assert.equal(P.isEnemy(R.piece('B1'), 'player2'), true);
  assert.equal(P.isEnemy(R.piece('B1'), 'player1'), false);
  assert.equal(P.isEnemy(null, 'player1'), false);
  assert.equal(P.hasSuperMovement(R.piece('J1oe')), true);
  assert.equal(P.hasSupernovaPower('center', R.piece('B1e')), true);
  assert.equal(P.hasSupernovaPower('r1-s0', R.piece('B1e')), false);
  R.setPosition({ 'r1-s0': 'B1' });
  assert.equal(P.playerHasPieces('player1'), true);
  assert.equal(P.playerHasPieces('player2'), false);
  assert.equal(P.getPieceAt('r1-s1'), null);
});
