'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('./support/rules.js');
const M = require('../zorvan_modules/bot-moves.js');
const { seededRandom } = require('./support/random.js');

const { ZorvanBoard: B } = R;
const ADA = 'player2';
const RANDOMS = [() => 0, () => 0.999999, seededRandom(7), seededRandom(99)];

// Every node of the board held by a moved ADA Bear, one of them carrying
// ADA's own Relicor: nobody can move, only the carrier can pass.
function fullBoard(cooldown) {
  const layout = {};
  for (const node of B.allNodes()) layout[node] = 'B2m';
  layout['r3-s0'] = 'B2mo';
  return R.setPosition(layout, ADA, { player2: cooldown });
}

test('the fallback move takes a win or a seizure at once, whatever scores higher', () => {
  const cases = [
    { name: 'carrying the enemy Relicor onto the hub wins',
      layout: { 'r3-s4': 'J2', 'r3-s5': 'J1', 'r1-s0': 'B2me' }, want: { from: 'r1-s0', to: 'center' } },
    { name: 'capturing the enemy carrier seizes its Relicor',
      layout: { 'r3-s4': 'B2m', 'r3-s5': 'J1', 'r2-s10': 'B2m', 'r2-s11': 'B1o' }, want: { from: 'r2-s10', to: 'r2-s11' } },
  ];
  for (const c of cases) {
    for (const random of RANDOMS) {
      R.setPosition(c.layout, ADA);
      const move = M.chooseFallbackMove(ADA, random);
      assert.equal(move.type, 'move', c.name);
      assert.deepEqual({ from: move.from, to: move.to }, c.want, c.name);
    }
  }
});

test('the fallback move prefers captures, the most valuable victim first', () => {
  const ladder = ['judge', 'cannon', 'cruiser', 'dragon', 'bear'];
  const letter = { judge: 'J', cannon: 'A', cruiser: 'C', dragon: 'D', bear: 'B' };
  for (let i = 0; i + 1 < ladder.length; i++) {
    const [better, worse] = [ladder[i], ladder[i + 1]];
    for (const [betterAt, worseAt] of [['r3-s1', 'r3-s15'], ['r3-s15', 'r3-s1']]) {
      for (const random of RANDOMS) {
        R.setPosition({ 'r3-s0': 'B2m', [betterAt]: letter[better] + '1', [worseAt]: letter[worse] + '1' }, ADA);
        const move = M.chooseFallbackMove(ADA, random);
        assert.deepEqual([move.from, move.to, move.capture], ['r3-s0', betterAt, true], `${better} before ${worse}`);
      }
    }
  }
});

test('a move of ADA\'s own carrier counts 500 less', () => {
  const cases = [
    // the carrier's Judge capture (1900 - 500) still beats another's Bear capture (1200)
    { layout: { 'r3-s0': 'B2mo', 'r3-s1': 'J1', 'r3-s8': 'B2m', 'r3-s9': 'B1' }, want: ['r3-s0', 'r3-s1'] },
    // the carrier's Cannon capture (1500 - 500) loses to another's Bear capture
    { layout: { 'r3-s0': 'B2mo', 'r3-s1': 'A1', 'r3-s8': 'B2m', 'r3-s9': 'B1' }, want: ['r3-s8', 'r3-s9'] },
  ];
  for (const c of cases) {
    for (const random of RANDOMS) {
      R.setPosition(c.layout, ADA);
      const move = M.chooseFallbackMove(ADA, random);
      assert.deepEqual([move.from, move.to], c.want);
    }
  }
  // quiet moves: the carrier moves only when no other piece can
  for (const random of RANDOMS) {
    R.setPosition({ 'r5-s0': 'J2o', 'r3-s8': 'B2m' }, ADA);
    assert.equal(M.chooseFallbackMove(ADA, random).from, 'r3-s8');
    R.setPosition({ 'r5-s0': 'J2o' }, ADA);
    assert.equal(M.chooseFallbackMove(ADA, random).from, 'r5-s0');
  }
});

test('with no destination the fallback passes; with no pass there is none', () => {
  fullBoard(false);
  assert.deepEqual(M.chooseFallbackMove(ADA, () => 0.5), { type: 'pass', from: 'r3-s0', to: B.getAdjacentNodes('r3-s0')[0] });
  assert.equal(M.canAct(ADA), true);
  fullBoard(true);
  assert.equal(M.chooseFallbackMove(ADA, () => 0.5), null);
  assert.equal(M.canAct(ADA), false);
  R.standardGame(ADA);
  assert.equal(M.canAct(ADA), true);
});

test('an answer is played only when the rules allow it for the side to move', () => {
  const cases = [
    ['a quiet move', { type: 'move', from: 'r3-s0', to: 'r2-s0' }, true],
    ['a two-step first move', { type: 'move', from: 'r3-s0', to: 'r1-s0' }, true],
    ['a Relicor pass', { type: 'pass', from: 'r4-s0', to: 'r5-s0' }, true],
    ['a destination outside the move set', { type: 'move', from: 'r3-s0', to: 'r1-s5' }, false],
    ['a move from an empty node', { type: 'move', from: 'r2-s5', to: 'r2-s6' }, false],
    ['a move of the enemy', { type: 'move', from: 'r3-s8', to: 'r2-s8' }, false],
    ['a pass by a ship without a Relicor', { type: 'pass', from: 'r3-s0', to: 'r4-s0' }, false],
    ['a pass to an empty node', { type: 'pass', from: 'r4-s0', to: 'r3-s1' }, false],
    ['an unknown node', { type: 'move', from: 'r9-s0', to: 'r2-s0' }, false],
    ['no destination', { type: 'move', from: 'r3-s0' }, false],
    ['not a move at all', null, false],
    ['text', 'r3-s0 r2-s0', false],
  ];
  for (const [name, move, legal] of cases) {
    R.standardGame(ADA);
    assert.equal(M.isLegalMove(move), legal, name);
  }
  R.standardGame(ADA).passCooldown.player2 = true;
  assert.equal(M.isLegalMove({ type: 'pass', from: 'r4-s0', to: 'r5-s0' }), false, 'a pass on cooldown');
});

test('an answer naming an empty node is told apart', () => {
  R.standardGame(ADA);
  assert.equal(M.namesEmptyNode({ type: 'move', from: 'r2-s5', to: 'r2-s6' }), true);
  assert.equal(M.namesEmptyNode({ type: 'pass', from: 'r4-s0', to: 'r3-s1' }), true);
  assert.equal(M.namesEmptyNode({ type: 'move', from: 'r3-s0', to: 'r1-s5' }), false, 'an occupied from node is enough for a move');
});
