'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('./support/rules.js');

const { ZorvanZAAN: Z } = R;

// board fixture: {node: [code, originIndex]}
function board(layout) {
  const out = {};
  for (const [node, [code, slot]] of Object.entries(layout)) out[node] = R.piece(code, slot);
  return out;
}

test('piece ids follow the setup slot and the owner', () => {
  const cases = [[17, 'B1', 'B1'], [8, 'B2', 'b1'], [12, 'C1', 'C1'], [1, 'C2', 'c1'],
    [11, 'A1', 'A'], [6, 'J2', 'j'], [14, 'D1', 'D2'], [undefined, 'B1', '?']];
  for (const [slot, code, id] of cases) assert.equal(Z.pieceId(R.piece(code, slot)), id);
});

test('Relicor suffixes are named by the Relicor owner', () => {
  const cases = [['J1o', 'X'], ['J2o', 'Y'], ['B1e', 'Y'], ['B2e', 'X'], ['J1oe', 'Z'], ['B1', '']];
  for (const [code, suffix] of cases) assert.equal(Z.relicorSuffix(R.piece(code)), suffix);
});

test('move tokens', () => {
  const cases = [
    ['a quiet step', { 'r3-s8': ['B1', 17] }, 'r3-s8', 'r2-s8', undefined, 'B1:2a'],
    ['a capture', { 'r4-s1': ['D2', 7], 'r3-s8': ['B1', 17] }, 'r4-s1', 'r3-s8', undefined, 'd2:!3a'],
    ['a supernova leaving the hub', { center: ['B2o', 0] }, 'center', 'r1-s10', undefined, 'b2Y*1c'],
    ['a carrier reaching the hub', { 'r1-s0': ['J1e', 15] }, 'r1-s0', 'center', undefined, 'JY:0'],
    ['a Cannon jump capture', { 'r5-s8': ['A1', 11], 'r4-s0': ['J2', 6] }, 'r5-s8', 'r4-s0',
      undefined, 'A:!4i'],
    ['a supernova capture', { center: ['J1o', 15], 'r2-s12': ['B2', 8] }, 'center', 'r2-s12',
      undefined, 'JX*!2e'],
    ['capture stated by the caller', { 'r3-s8': ['B1', 17] }, 'r3-s8', 'r2-s8', { capture: true },
      'B1:!2a'],
    ['a piece without a slot', { 'r3-s0': ['B1'] }, 'r3-s0', 'r3-s10', undefined, '?:3c'],
    ['an empty start', {}, 'r3-s0', 'r3-s10', undefined, ''],
  ];
  for (const [what, layout, from, to, opts, token] of cases) {
    assert.equal(Z.encodeMove(board(layout), from, to, opts), token, what);
  }
});

test('pass tokens write the indicator only for a Star', () => {
  const cases = [
    [{ 'r4-s8': ['J1o', 15] }, 'r4-s8', 'r3-s9', 'both', 'JX>3b'],
    [{ 'r4-s0': ['J2oe', 6] }, 'r4-s0', 'r4-s15', 'p1', 'jZ>Y4h'],
    [{ 'r4-s0': ['J2oe', 6] }, 'r4-s0', 'r4-s15', undefined, 'jZ>Z4h'],
    [{ 'r4-s0': ['J2oe', 6] }, 'r4-s0', 'r4-s15', 'p2', 'jZ>X4h'],
    [{ 'r3-s0': ['B2e', 8] }, 'r3-s0', 'r2-s0', 'p2', 'b1X>2i'],
    [{}, 'r3-s0', 'r2-s0', 'both', ''],
  ];
  for (const [layout, from, to, which, token] of cases) {
    assert.equal(Z.encodePass(board(layout), from, to, which), token);
  }
});

test('game strings number plies and put annotations first', () => {
  assert.equal(Z.assemble(['B1:2a', 'b1:2i']), '1. B1:2a 2. b1:2i');
  assert.equal(Z.assemble([]), '');
  assert.equal(Z.assemble([], [['Mode', 'Classic']]), '[ Mode "Classic" ]');
  assert.equal(Z.assemble(['B1:2a'], [['White', 'Ann "A"'], { category: 'Mode', value: 'Speed' }]),
    '[ White "Ann A" ] [ Mode "Speed" ]\n1. B1:2a');
});
