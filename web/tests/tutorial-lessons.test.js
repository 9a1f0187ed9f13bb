'use strict';
// ADA's lessons: the preset's checks and fallback, the puzzle verdicts, and
// the shipped screens themselves (every puzzle solvable within its limit,
// every power a puzzle teaches actually needed, every explanation true).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { solve } = require('./support/tutorial-solver.js');
require('../zorvan_modules/tutorial-config.js');

const { ZorvanTutorialConfig: Config, ZorvanTutorialScreens: Screens, ZorvanTutorialPuzzles: Puzzles,
  ZorvanState: S, ZorvanPieces: P } = globalThis;
const { render, OUT } = require('../../scripts/write-tutorial-config.js');

const screenById = (id) => Screens.builtIn().screens.find((s) => s.id === id);
const oneScreen = (extra) => ({ screens: [{ beats: [{ text: 'hello' }], board: null, puzzle: null, ...extra }] });
const withPieces = (pieces) => oneScreen({ board: { pieces } });

test('a malformed preset leaves the built-in tutorial', () => {
  const cases = [
    ['not an object', 'screens'],
    ['a list', []],
    ['no screens', { typeSpeedMs: 10 }],
    ['an empty screen list', { screens: [] }],
    ['a screen that is not an object', { screens: ['intro'] }],
    ['a screen without beats', { screens: [{ beats: [] }] }],
    ['a beat without text', { screens: [{ beats: [{ highlight: { rings: [1] } }] }] }],
    ['an unknown ship type', withPieces([{ node: 'r4-s8', type: 'frigate' }])],
    ['an unknown node', withPieces([{ node: 'r6-s8', type: 'bear' }])],
    ['a node in the wrong form', withPieces([{ node: 'R4-L8', type: 'bear' }])],
    ['two ships on one node', withPieces([{ node: 'center', type: 'bear' }, { node: 'center', type: 'judge' }])],
    ['an unknown player', withPieces([{ node: 'center', type: 'bear', player: 'player3' }])],
    ['a board without a piece list', oneScreen({ board: { ships: [] } })],
    ['an unknown puzzle kind', oneScreen({ puzzle: { kind: 'race' } })],
    ['a move limit of zero', oneScreen({ puzzle: { kind: 'captureAll', moveLimit: 0 } })],
    ['an unknown target', oneScreen({ puzzle: { kind: 'reach', target: 'hub' } })],
    ['an unknown bot level', oneScreen({ puzzle: { kind: 'bot', difficulty: 'expert' } })],
    ['a highlight of an unknown node', { screens: [{ beats: [{ text: 'x', highlight: { nodes: ['r1-s16'] } }] }] }],
    ['moves shown from an unknown node', { screens: [{ beats: [{ text: 'x', highlight: { moveFrom: 'centre' } }] }] }],
    ['a ring that does not exist', { screens: [{ beats: [{ text: 'x', highlight: { rings: [0, 6] } }] }] }],
  ];
  for (const [name, raw] of cases) {
    const chosen = Config.choose(raw);
    assert.equal(chosen.source, 'built-in', name);
    assert.ok(chosen.errors.length > 0, name + ' says why');
    assert.equal(chosen.config.screens.length, Screens.builtIn().screens.length, name);
  }
});

test('a sound preset is used, its bad top-level values defaulted one by one', () => {
  const raw = {
    ...withPieces([{ node: 'r4-s8', type: 'bear', hasMoved: false }]),
    typeSpeedMs: -5, narrator: '  NOVA ', avatar: '//evil.example/face.svg', arrowScale: 3,
    menuBtnHoverColor: 'red;background:url(javascript:alert(1))', avatarGapVmin: 'big',
  };
  const chosen = Config.choose(raw);
  assert.equal(chosen.source, 'preset');
  assert.equal(chosen.config.narrator, 'NOVA');
  assert.equal(chosen.config.arrowScale, 3);
  assert.equal(chosen.config.typeSpeedMs, Config.DEFAULTS.typeSpeedMs);
  assert.equal(chosen.config.avatar, Config.DEFAULTS.avatar);
  assert.equal(chosen.config.menuBtnHoverColor, Config.DEFAULTS.menuBtnHoverColor);
  assert.equal(chosen.config.avatarGapVmin, Config.DEFAULTS.avatarGapVmin);
  assert.equal(chosen.config.screens.length, 1);
});

test('avatars are ids or pictures of this origin; colours cannot close their rule', () => {
  for (const [value, ok] of [['drone', true], ['/avatars/ada.svg', true], ['//evil.example/a.svg', false],
    ['https://evil.example/a.svg', false], ['/avatars/a.svg" onload="x', false], ['javascript:alert(1)', false]]) {
    assert.equal(Config.isAvatar(value), ok, value);
  }
  for (const [value, ok] of [['#39ff14', true], ['rgba(57, 255, 20, 0.8)', true], ['white', true],
    ['red;background:url(x)', false], ['#fff}body{', false], ['', false]]) {
    assert.equal(Config.isColour(value), ok, value);
  }
});

test('the unavailable message is for when neither the preset nor the built-in lessons work', () => {
  const chosen = Config.choose({ screens: [] }, { screens: [{ beats: [] }] });
  assert.equal(chosen.config, null);
  assert.equal(chosen.source, null);
  assert.equal(Config.choose(null).source, 'built-in');
});

test('loading: a missing, unreadable or malformed file falls back, a sound one is used', async (t) => {
  const good = JSON.stringify(withPieces([{ node: 'center', type: 'judge' }]));
  const cases = [
    ['a sound file', { ok: true, body: good }, 'preset'],
    ['not JSON', { ok: true, body: '{"screens": [' }, 'built-in'],
    ['a missing file', { ok: false, body: '' }, 'built-in'],
    ['no connection', null, 'built-in'],
  ];
  const saved = globalThis.fetch;
  const warn = t.mock.method(console, 'warn', () => {});
  t.after(() => {
    globalThis.fetch = saved;
  });
  for (const [name, reply, source] of cases) {
    const urls = [];
    globalThis.fetch = async (url) => {
      urls.push(url);
      if (!reply) throw new Error('offline');
      return { ok: reply.ok, status: reply.ok ? 200 : 404, text: async () => reply.body };
    };
    const chosen = await Config.load();
    assert.equal(chosen.source, source, name);
    assert.match(urls[0], /^\/presets\/tutorial-config\.json\?v=\d+$/, name + ' is fetched fresh');
  }
  assert.equal(warn.mock.callCount(), 3, 'each fallback is logged');
});

test('the shipped preset is written from the built-in lessons and passes its own checks', () => {
  assert.equal(fs.readFileSync(OUT, 'utf8'), render(), 'run node scripts/write-tutorial-config.js');
  const chosen = Config.choose(JSON.parse(fs.readFileSync(OUT, 'utf8')));
  assert.equal(chosen.source, 'preset');
  const screens = chosen.config.screens;
  assert.ok(screens.length >= 25 && screens.length <= 27, 'about 25 screens');
  const kinds = screens.filter((s) => s.puzzle).map((s) => s.puzzle.kind);
  for (const kind of ['free', 'reach', 'captureAll', 'win', 'pass', 'bot']) assert.ok(kinds.includes(kind), 'a ' + kind + ' puzzle');
  assert.equal(screens.filter((s) => s.puzzle && s.puzzle.kind === 'bot').length, 1, 'one battle');
  assert.equal(screens[screens.length - 1].puzzle, null, 'the last screen is a farewell');
  for (const s of screens) for (const b of s.beats) assert.ok(b.text.trim().length > 0 && b.text.length <= 220, s.id + ': short, non-empty beats');
});

test('puzzle verdicts by kind', () => {
  const pieces = (...list) => Object.fromEntries(list.map(([node, player]) => [node, { type: 'bear', player }]));
  const p1Hub = pieces(['center', 'player1'], ['r3-s0', 'player2']);
  const p2Hub = pieces(['center', 'player2'], ['r3-s0', 'player1']);
  const p1Only = pieces(['r2-s3', 'player1']);
  const cases = [
    [{ kind: 'free', count: 3 }, { movesUsed: 2 }, 'open'],
    [{ kind: 'free', count: 3 }, { movesUsed: 3 }, 'solved'],
    [{ kind: 'free' }, { movesUsed: 1 }, 'solved'],
    [{ kind: 'free', count: 3 }, { movesUsed: 400 }, 'solved'],
    [{ kind: 'reach', moveLimit: 2 }, { movesUsed: 1, pieces: p1Only }, 'open'],
    [{ kind: 'reach', moveLimit: 2 }, { movesUsed: 2, pieces: p1Only }, 'failed'],
    [{ kind: 'reach', moveLimit: 2 }, { movesUsed: 2, pieces: p1Hub }, 'solved'],
    [{ kind: 'reach', moveLimit: 2 }, { movesUsed: 1, pieces: p2Hub }, 'open'],
    [{ kind: 'reach', target: 'r2-s3', moveLimit: 1 }, { movesUsed: 1, pieces: p1Only }, 'solved'],
    [{ kind: 'reach' }, { movesUsed: 98, pieces: p1Only }, 'open'],
    [{ kind: 'reach' }, { movesUsed: 99, pieces: p1Only }, 'failed'],
    [{ kind: 'captureAll', moveLimit: 2 }, { movesUsed: 1, pieces: p1Hub }, 'open'],
    [{ kind: 'captureAll', moveLimit: 2 }, { movesUsed: 2, pieces: p1Hub }, 'failed'],
    [{ kind: 'captureAll', moveLimit: 2 }, { movesUsed: 2, pieces: p1Only }, 'solved'],
    [{ kind: 'win', moveLimit: 2 }, { movesUsed: 1, won: false }, 'open'],
    [{ kind: 'win', moveLimit: 2 }, { movesUsed: 2, won: true }, 'solved'],
    [{ kind: 'win', moveLimit: 2 }, { movesUsed: 2, won: false }, 'failed'],
    [{ kind: 'pass' }, { movesUsed: 5, passCooldown: { player1: false, player2: true } }, 'open'],
    [{ kind: 'pass' }, { movesUsed: 1, passCooldown: { player1: true, player2: false } }, 'solved'],
    [{ kind: 'bot' }, { won: false }, 'open'],
    [{ kind: 'bot' }, { won: true }, 'solved'],
    [null, { movesUsed: 3 }, 'open'],
  ];
  for (const [puzzle, progress, verdict] of cases) {
    assert.equal(Puzzles.evaluate(puzzle, progress), verdict, JSON.stringify([puzzle, progress]));
  }
});

test('placing a screen: ships have moved unless it says not, Relicors as written, player 1 to move', () => {
  const record = S.newGameState();
  record.passCooldown.player1 = true;
  record.gameOver = true;
  Puzzles.placeBoard(record, [
    { node: 'r4-s8', type: 'bear', hasMoved: false },
    { node: 'r3-s8', type: 'cruiser', nativeRelicor: true, capturedRelicor: true },
    { node: 'r1-s0', type: 'judge', player: 'player2', nativeRelicor: true },
  ]);
  assert.deepEqual(Object.keys(record.pieces).sort(), ['r1-s0', 'r3-s8', 'r4-s8']);
  assert.deepEqual(record.pieces['r4-s8'], { type: 'bear', player: 'player1', hasMoved: false, player1Relicor: false, player2Relicor: false, originIndex: 0 });
  assert.equal(record.pieces['r3-s8'].hasMoved, true);
  assert.equal(P.hasSuperMovement(record.pieces['r3-s8']), true);
  assert.equal(record.pieces['r1-s0'].player, 'player2');
  assert.equal(record.pieces['r1-s0'].originIndex, 2);
  assert.equal(record.turn, 'player1');
  assert.deepEqual(record.passCooldown, { player1: false, player2: false });
  assert.equal(record.gameOver, false);
});

test('move dots follow the explained ship and list each destination once', () => {
  const record = S.newGameState();
  Puzzles.placeBoard(record, [{ node: 'r1-s0', type: 'dragon' }]);
  const dots = Puzzles.moveDots(record.pieces, 'r1-s0');
  assert.equal(dots.length, 19);
  assert.equal(new Set(dots).size, dots.length);
  S.executeMove('r1-s0', 'center');
  assert.equal(Puzzles.moveDots(record.pieces, 'r1-s0').length, 32, 'from the hub after it moved');
  Puzzles.placeBoard(record, [{ node: 'r1-s0', type: 'dragon' }, { node: 'r5-s5', type: 'bear' }]);
  S.executeMove('r1-s0', 'center');
  assert.deepEqual(Puzzles.moveDots(record.pieces, 'r1-s0'), [], 'no guess between two ships');
});

// ---- the shipped lessons ----

const puzzleScreens = Screens.builtIn().screens.filter((s) => s.puzzle && s.puzzle.kind !== 'bot');

test('every puzzle can be solved within its move limit', () => {
  for (const screen of puzzleScreens) {
    const solution = solve(screen);
    assert.ok(solution, screen.id + ' has a solution');
    if (screen.puzzle.moveLimit) assert.ok(solution.length <= screen.puzzle.moveLimit, screen.id);
  }
});

test('a puzzle that teaches a power cannot be solved without it', () => {
  const without = (id, change) => {
    const screen = screenById(id);
    change(screen.board.pieces);
    return solve(screen);
  };
  assert.equal(without('flyingBearPuzzle', (p) => { p[0].hasMoved = true; }), null, 'the Bear\'s first leap');
  assert.equal(without('supernovaPuzzle', (p) => { p[0].nativeRelicor = false; }), null, 'the supernova');
  assert.equal(without('superstarPuzzle', (p) => { p[0].capturedRelicor = false; }), null, 'the Star');
  assert.equal(without('cannonPuzzle1', (p) => { p.splice(1, 1); }), null, 'the Cannon needs a ship to fire over');
  assert.equal(without('relicorPuzzle', (p) => { p[1].nativeRelicor = false; }), null, 'no Relicor, no win');
});

test('the explanations say what the rules do', () => {
  const dotsOf = (id, beat = 0) => {
    const screen = screenById(id);
    const record = S.newGameState();
    Puzzles.placeBoard(record, screen.board.pieces);
    return Puzzles.moveDots(record.pieces, screen.beats[beat].highlight.moveFrom).sort();
  };
  // a Bear that has moved steps one node: its four neighbours
  assert.deepEqual(dotsOf('bearExplain'), ['r3-s8', 'r4-s7', 'r4-s9', 'r5-s8']);
  // from the hub a Dragon reaches every node of rings 1 and 2
  assert.deepEqual(dotsOf('dragonNotice'), [...Array(16).keys()].flatMap((l) => ['r1-s' + l, 'r2-s' + l]).sort());
  // a Cruiser: its whole ring and one node in or out
  assert.equal(dotsOf('cruiserExplain').length, 17);
  // a Judge crosses the whole board through the hub: its line both ways, one node around
  assert.ok(dotsOf('judgeExplain').includes('r5-s0'));
  // the Cannon's target behind the Cruiser it fires over, and no move beyond it
  const cannon = dotsOf('cannonExplain2', 1);
  assert.ok(cannon.includes('r4-s0'));
  assert.ok(!cannon.includes('r1-s0') && !cannon.includes('center'));
  // a Star Cruiser slides along its line and destroys by touch on its ring
  const star = dotsOf('superstarPuzzle');
  assert.ok(star.includes('r4-s4') && star.includes('r4-s0') && star.includes('r1-s8'));
  // the pass puzzle's Cannon is right next to the Cruiser
  const pass = screenById('relicorPassPuzzle');
  const record = S.newGameState();
  Puzzles.placeBoard(record, pass.board.pieces);
  assert.deepEqual(P.getPassTargets('r4-s8'), ['r4-s7']);
  S.executePass('r4-s8', 'r4-s7', 'both');
  record.turn = 'player1';
  assert.deepEqual(P.getPassTargets('r4-s7'), [], 'no pass on the next turn');
});
