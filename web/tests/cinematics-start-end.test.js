'use strict';
// The start delivery's beats and the end's gathering of the Relicors: who
// flies in, what the Star on the hub holds, and how long the gather runs.
const test = require('node:test');
const assert = require('node:assert/strict');
require('./support/rules.js');
const Delivery = require('../zorvan_modules/cinematics-start.js');
const Gather = require('../zorvan_modules/cinematics-gather.js');
const End = require('../zorvan_modules/end-cinematic.js');

const ship = (player, type, own, enemy) => ({ type, player, hasMoved: true, player1Relicor: !!own, player2Relicor: !!enemy });

test('the delivery flies, blooms, then retracts; its tail is held to 0..4000 ms', () => {
  const line = Delivery.timeline(1000, 1200);
  const cases = [[0, 'fly'], [679, 'fly'], [680, 'bloom'], [999, 'bloom'], [1000, 'tail'], [2199, 'tail'], [2200, 'done']];
  for (const [t, phase] of cases) assert.equal(line.at(t).phase, phase, `at ${t}`);
  assert.equal(Delivery.timeline(100, 99999).total, 200 + 4000, 'a delivery lasts 200 ms at least; its tail 4000 at most');
  assert.equal(Delivery.timeline(900, -5).total, 900);
});

test('the delivery goes to every ship off the hub that carries a Relicor', () => {
  const pieces = {
    center: ship('player1', 'bear', true, false),
    'r4-s0': ship('player2', 'judge', true, false),
    'r4-s8': ship('player1', 'judge', true, false),
    'r3-s3': ship('player1', 'cruiser', false, true),
    'r5-s1': ship('player2', 'bear', false, false),
  };
  assert.deepEqual(Delivery.targetsOf(pieces).map((t) => [t.node, t.side, t.enemy]).sort(), [
    ['r3-s3', 'player1', true], ['r4-s0', 'player2', false], ['r4-s8', 'player1', false],
  ]);
});

test('the gathering: who flies in and what the Star on the hub holds', () => {
  const cases = [
    {
      what: 'a Relicor win: the winner\'s carriers fly to its ship on the hub',
      pieces: { center: ship('player1', 'judge', false, true), 'r2-s3': ship('player1', 'bear', true, false), 'r4-s0': ship('player2', 'bear', true, false) },
      winner: 'player1', surrender: false, movers: ['r2-s3'], star: ['judge', 'player1', true, true],
    },
    {
      what: 'a surrender where only the loser holds Relicors: the Star is still the winner\'s',
      pieces: { 'r4-s0': ship('player2', 'judge', true, true), 'r3-s8': ship('player1', 'bear', false, false) },
      winner: 'player1', surrender: true, movers: ['r4-s0'], star: ['judge', 'player1', true, true],
    },
    {
      what: 'a surrender: a later ship of the winner replaces a loser\'s first choice',
      pieces: { 'r1-s0': ship('player2', 'bear', true, false), 'r4-s8': ship('player1', 'judge', true, false) },
      winner: 'player1', surrender: true, movers: ['r1-s0', 'r4-s8'], star: ['judge', 'player1', true, true],
    },
  ];
  for (const c of cases) {
    const movers = Gather.moversOf(c.pieces, c.winner, c.surrender);
    assert.deepEqual(movers.sort(), c.movers.sort(), c.what);
    const star = Gather.settleOf(c.pieces, c.winner, movers);
    assert.deepEqual([star.type, star.player, star.player1Relicor, star.player2Relicor], c.star, c.what);
  }
});

test('the gather\'s length and the end effect come from the compositions', () => {
  const withGather = { destroy_fleet: { tracks: [{ blocks: [{ pattern: 'eg_gather', start: 0, duration: 900 }] }] } };
  const cases = [
    [withGather, 'destroy_fleet', 900],
    [{ destroy_relicor: { tracks: [] } }, 'destroy_relicor', 1200],
    [{}, 'destroy_fleet', 1200],
  ];
  for (const [presets, name, ms] of cases) {
    assert.equal(End.endEffectName(presets), name);
    assert.equal(End.gatherMs(presets), ms);
  }
});

test('the ring detonations take every ship of their ring but never the hub\'s', () => {
  const S = globalThis.ZorvanState;
  S.newGameState();
  const s = S.getState();
  s.pieces.center = ship('player1', 'judge', true, true);
  globalThis._egDetonated = new Set();
  End.explodeRing(4);
  End.explodeRing(0);
  assert.deepEqual([...globalThis._egDetonated].sort(), ['r4-s0', 'r4-s1', 'r4-s15', 'r4-s7', 'r4-s8', 'r4-s9']);
  assert.ok(s.pieces['r4-s0'], 'the game state keeps its ships');
  delete globalThis._egDetonated;
});
