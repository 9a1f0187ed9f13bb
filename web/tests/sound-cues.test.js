'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const B = require('../zorvan_modules/board.js');
const Cues = require('../zorvan_modules/sound-cues.js');
const { seededRandom: seeded } = require('./support/random.js');

const ship = (type, player, extra) => ({ type, player: player || 'player1', hasMoved: false, player1Relicor: false, player2Relicor: false, ...extra });

test('the movement cue follows the ship type and the move geometry', () => {
  const enemy = ship('bear', 'player2');
  const cases = [
    // [what, board, from, to, cue]
    ['Judge one node round its ring', { 'r2-s3': ship('judge') }, 'r2-s3', 'r2-s4', 'judgeRing'],
    ['Judge one node round, across line 0', { 'r1-s0': ship('judge') }, 'r1-s0', 'r1-s15', 'judgeRing'],
    ['Judge through the hub to its own ring', { 'r2-s3': ship('judge') }, 'r2-s3', 'r2-s11', 'judgeLine'],
    ['Judge inward along its line', { 'r4-s0': ship('judge') }, 'r4-s0', 'r2-s0', 'judgeLine'],
    ['Judge out of the hub without a Relicor', { center: ship('judge') }, 'center', 'r1-s3', 'judgeLine'],
    ['a carrying Judge off the hub-less line', { 'r4-s8': ship('judge', 'player1', { player1Relicor: true }) }, 'r4-s8', 'r3-s8', 'judgeLine'],
    ['Bear step', { 'r3-s8': ship('bear') }, 'r3-s8', 'r3-s9', 'bearMove'],
    ['Bear first move of two nodes round', { 'r3-s8': ship('bear') }, 'r3-s8', 'r3-s10', 'bearFly'],
    ['Bear first move of two nodes, turning', { 'r3-s8': ship('bear') }, 'r3-s8', 'r2-s7', 'bearFly'],
    ['Bear step onto an enemy', { 'r3-s8': ship('bear', 'player1', { hasMoved: true }), 'r2-s8': enemy }, 'r3-s8', 'r2-s8', 'bearMove'],
    ['Cannon quiet move', { 'r5-s0': ship('cannon') }, 'r5-s0', 'r4-s0', 'cannonMove'],
    ['Cannon capture over a platform', { 'r5-s0': ship('cannon'), 'r3-s0': ship('bear'), center: enemy }, 'r5-s0', 'center', 'cannonKill'],
    ['Cruiser round its ring', { 'r3-s2': ship('cruiser') }, 'r3-s2', 'r3-s9', 'cruiserRing'],
    ['Cruiser one ring out', { 'r3-s2': ship('cruiser') }, 'r3-s2', 'r4-s2', 'cruiserLine'],
    ['Cruiser out of the hub without a Relicor', { center: ship('cruiser') }, 'center', 'r1-s4', 'cruiserLine'],
    ['Dragon jump', { 'r1-s0': ship('dragon') }, 'r1-s0', 'r3-s0', 'dragonMove'],
    ['a carrying Cruiser leaves the hub', { center: ship('cruiser', 'player1', { player1Relicor: true }) }, 'center', 'r1-s4', 'supernova'],
    ['a Bear with the enemy Relicor leaves the hub', { center: ship('bear', 'player2', { player2Relicor: true }) }, 'center', 'r2-s4', 'supernova'],
    ['a carrying Cannon leaves the hub onto an enemy', { center: ship('cannon', 'player1', { player1Relicor: true }), 'r1-s4': enemy }, 'center', 'r1-s4', 'supernova'],
    ['no ship on the source', {}, 'r3-s8', 'r3-s9', 'move'],
    ['a ship of no known type', { 'r3-s8': ship('frigate') }, 'r3-s8', 'r3-s9', 'move'],
    ['a source that is no node', { nowhere: ship('judge') }, 'nowhere', 'r3-s9', 'move'],
  ];
  for (const [what, pieces, from, to, cue] of cases) assert.equal(Cues.movementCue(pieces, from, to, B), cue, what);
  assert.equal(Cues.movementCue(null, 'r3-s8', 'r3-s9', B), 'move', 'no board');
  assert.equal(Cues.movementCue({ 'r3-s8': ship('bear') }, 'r3-s8', 'r3-s9', null), 'move', 'no geometry');
});

test('the shuffle bag plays every variant once per round and never the same one twice running', () => {
  const rnd = seeded(7);
  const bag = Cues.createShuffleBag(rnd);
  const all = [0, 1, 2, 3, 4];
  let last = null;
  for (let round = 0; round < 200; round++) {
    const heard = [];
    for (let i = 0; i < all.length; i++) {
      const v = bag.next(all);
      assert.notEqual(v, last, `round ${round}: no immediate repeat`);
      last = v;
      heard.push(v);
    }
    assert.deepEqual(heard.slice().sort(), all, `round ${round} hears each variant once`);
  }
});

test('the shuffle bag: one variant, none, and variants that arrive later', () => {
  const bag = Cues.createShuffleBag(seeded(3));
  assert.equal(bag.next([]), null);
  assert.equal(bag.next(null), null);
  assert.deepEqual([bag.next([2]), bag.next([2]), bag.next([2])], [2, 2, 2]);
  // a variant decoded late joins at the next refill
  const late = Cues.createShuffleBag(seeded(4));
  const first = [late.next([0, 1]), late.next([0, 1])];
  assert.deepEqual(first.slice().sort(), [0, 1]);
  const next = [late.next([0, 1, 2]), late.next([0, 1, 2]), late.next([0, 1, 2])];
  assert.deepEqual(next.slice().sort(), [0, 1, 2]);
});

test('volume percentages are whole numbers clamped to 0..100; anything unparsable is 0', () => {
  const cases = [['abc', 0], [150, 100], ['150', 100], [-5, 0], ['42', 42], ['42.9', 42], [42.9, 42], [' 77 ', 77], ['', 0],
    [null, 0], [undefined, 0], [NaN, 0], [0, 0], [100, 100], ['60%', 60]];
  for (const [input, want] of cases) assert.equal(Cues.parsePercent(input), want, `parsePercent(${JSON.stringify(input)})`);
});

test('stored settings: absent keys give on and 50 %, stored values are parsed and clamped', () => {
  const store = (items) => ({ getItem: (k) => (k in items ? items[k] : null) });
  const cases = [
    [{}, { enabled: true, percent: 50 }],
    [{ 'relicor-sfx-enabled': '0' }, { enabled: false, percent: 50 }],
    [{ 'relicor-sfx-enabled': '1', 'relicor-sfx-volume': '30' }, { enabled: true, percent: 30 }],
    [{ 'relicor-sfx-volume': '250' }, { enabled: true, percent: 100 }],
    [{ 'relicor-sfx-volume': 'loud' }, { enabled: true, percent: 0 }],
  ];
  for (const [items, want] of cases) assert.deepEqual(Cues.readSettings(store(items)), want, JSON.stringify(items));
  const blocked = { getItem: () => {
    throw new Error('denied');
  } };
  assert.deepEqual(Cues.readSettings(blocked), { enabled: true, percent: 50 });
  assert.deepEqual(Cues.readSettings(null), { enabled: true, percent: 50 });
});

test('the sound preset gives a cue its files; without one the files are guessed', () => {
  const preset = {
    categories: [
      { id: 'judge-ring', name: 'Judge ring', files: [
        { id: 'a', name: 'a.wav', volume: 150 },
        { id: 'b', name: 'b.wav', path: '/elsewhere/b.wav', volume: 300 },
        { id: 'c', name: 'c.wav' },
        { id: 'no-name' },
        'junk',
      ] },
      { id: 'x', name: 'select', files: [{ name: 's.wav', volume: 'loud' }] },
      { id: 'bear-move', name: 'bear-move', files: [] },
      null,
    ],
  };
  assert.deepEqual(Cues.filesForCue(preset, 'judgeRing'), [
    { path: '/sfx/judge-ring/a.wav', mult: 1.5 },
    { path: '/elsewhere/b.wav', mult: 2 },
    { path: '/sfx/judge-ring/c.wav', mult: 1 },
  ]);
  assert.deepEqual(Cues.filesForCue(preset, 'select'), [{ path: '/sfx/select/s.wav', mult: 1 }], 'matched by name');
  const guessedJudge = Cues.filesForCue(null, 'judgeLine');
  assert.equal(guessedJudge.length, 10);
  assert.deepEqual(guessedJudge[0], { path: '/sfx/judge-line/judge-line1.wav', mult: 1 });
  assert.deepEqual(guessedJudge[9], { path: '/sfx/judge-line/judge-line10.wav', mult: 1 });
  const cases = [
    [null, 'explosion', 4, '/sfx/explosion/explosion4.wav'],
    [null, 'move', 1, '/sfx/move/move1.wav'],
    [null, 'myTurn', 10, '/sfx/myturn/myturn10.wav'],
    [{}, 'supernova', 10, '/sfx/supernova/supernova10.wav'],
    [{ categories: 'none' }, 'countdown', 10, '/sfx/countdown/countdown10.wav'],
    [preset, 'bearMove', 10, '/sfx/bear-move/bear-move10.wav'], // a category without files
    [preset, 'relicorPass', 10, '/sfx/relicor-pass/relicor-pass10.wav'], // no category at all
  ];
  for (const [config, cue, count, lastPath] of cases) {
    const files = Cues.filesForCue(config, cue);
    assert.equal(files.length, count, cue);
    assert.equal(files[files.length - 1].path, lastPath, cue);
  }
  assert.deepEqual(Cues.filesForCue(preset, 'noSuchCue'), []);
});
