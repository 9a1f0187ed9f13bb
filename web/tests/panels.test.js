'use strict';
// The game screen's panels: result texts and timings, the move list's
// wording and colouring, the captured-ship trays, the node readout's size
// and the side panel's width.
const { test, mock } = require('node:test');
const assert = require('node:assert/strict');
const Texts = require('../zorvan_modules/panel-texts.js');
const Config = require('../zorvan_modules/menu-config.js');
const EndSeq = require('../zorvan_modules/end-sequence.js');

const names = { player1: 'Player 1', player2: 'ADA (EXPERT)' };
const nameOf = (side) => names[side];

test('reason sentences for the local winner, the local loser and everyone else', () => {
  const cases = [
    ['relicor', 'You destroyed the enemy relicor', 'Enemy destroyed your relicor', "Player 1 destroyed ADA's relicor"],
    ['fleet', 'You destroyed the enemy fleet', 'Enemy destroyed your fleet', "Player 1 destroyed ADA's fleet"],
    ['timeout', 'Enemy clock ran out', 'Your clock ran out', "ADA's clock ran out"],
    ['surrender', 'Your enemy surrendered', 'You surrendered', 'ADA surrendered'],
    ['disconnect', 'Your enemy disconnected', '', 'ADA disconnected'],
  ];
  for (const [reason, won, lost, neutral] of cases) {
    assert.equal(Texts.reasonSentence(reason, 'player1', 'player1', nameOf), won, reason + ' won');
    assert.equal(Texts.reasonSentence(reason, 'player1', 'player2', nameOf), lost, reason + ' lost');
    assert.equal(Texts.reasonSentence(reason, 'player1', null, nameOf), neutral, reason + ' hot-seat');
  }
  // an unknown reason reads as a Relicor win; the loser's side names the winner too
  assert.equal(Texts.reasonSentence('bogus', 'player2', null, nameOf), "ADA destroyed Player 1's relicor");
  assert.equal(Texts.headline('player2', null, nameOf), 'ADA WINS');
  assert.equal(Texts.headline('player2', 'player1', nameOf), 'YOU LOSE');
});

test('the first row of the move list: coin toss in a fresh match, the last game after', () => {
  assert.equal(Texts.starterSentence('Player 2', false), 'Player 2 won the coin toss. Player 2 goes first.');
  assert.equal(Texts.starterSentence('Player 1', true), 'Player 1 won the last game. Player 1 goes first.');
  assert.equal(Texts.starterSentence('You', false), 'You won the coin toss. You go first.');
});

test('log sentences are coloured label by label, cut on " at " not on spaces', () => {
  const runs = (text, side) => Texts.colourRuns(text, 'move', side).map((r) => [r.text, r.side]);
  assert.deepEqual(runs('Bear at 3a moves to 2a', 'player1'), [['Bear', 'player1'], [' at 3a moves to 2a', null]]);
  assert.deepEqual(runs('Judge (supernova) at 0 destroys Cruiser (superstar) at 1c', 'player2'), [
    ['Judge (supernova)', 'player2'], [' at 0 destroys ', null], ['Cruiser (superstar)', 'player1'], [' at 1c', null]]);
  assert.deepEqual(runs('Both Relicors on Judge (superstar) at 4a passed to Bear (supernova) at 0', 'player1'), [
    ['Both Relicors', 'player1'], [' on ', null], ['Judge (superstar)', 'player1'], [' at 4a passed to ', null],
    ['Bear (supernova)', 'player1'], [' at 0', null]]);
  // events take the colour of the side they are about, or none
  assert.deepEqual(Texts.colourRuns('Player 2 surrendered', 'event', 'player2'), [{ text: 'Player 2 surrendered', side: 'player2' }]);
  assert.deepEqual(Texts.colourRuns('Game ended with a draw', 'event', null), [{ text: 'Game ended with a draw', side: null }]);
});

test('trays stack captured ships in columns of 2, at least 8 px each', () => {
  const t = Texts.trayLayout(5, 20, undefined, undefined, 4);
  assert.equal(t.size, 24);
  assert.deepEqual(t.icons, [{ x: 0, y: 0 }, { x: 0, y: 28 }, { x: 28, y: 0 }, { x: 28, y: 28 }, { x: 56, y: 0 }]);
  assert.equal(t.width, 3 * 24 + 2 * 4);
  assert.equal(t.height, 2 * 24 + 4);
  assert.equal(Texts.trayLayout(1, 2, 0.5).size, 8, 'a tiny board keeps 8 px icons');
  assert.equal(Texts.trayLayout(3, 10, 2, 3).icons[2].y, 2 * (24 + 4), 'authored rows and multiplier');
  assert.deepEqual(Texts.trayLayout(0, 20), { size: 24, icons: [], width: 0, height: 0 });
});

test('the node readout fits the widest readout to the gutter, within its limits', () => {
  assert.equal(Texts.readoutScale(100, 200, 0.8, 0, 0), 1.6);
  assert.equal(Texts.readoutScale(100, 200, 3, 0, 0), 2, 'the fraction is at most 1');
  assert.equal(Texts.readoutScale(1, 1000, 1, 0, 0), 12);
  assert.equal(Texts.readoutScale(10000, 10, 1, 0, 0), 0.05);
  assert.equal(Texts.readoutScale(100, 400, 1, 2.5, 70), 1, 'board cap: 2.5 % of 70 px / 1.75');
  assert.equal(Texts.readoutScale(100, 400, 1, undefined, 140), 2, 'the cap defaults to 2.5 %');
  assert.equal(Texts.readoutScale(100, 400, 1, 0, 140), 4, 'a cap of 0 means none');
  const c = Texts.widestReadoutCandidates(['Bear', 'Dragon']);
  assert.equal(c.coords.length, 6 * 16);
  assert.deepEqual(c.names, ['Node', 'Bear', 'Dragon']);
});

test('the menu preset: shipped values, and defaults for absent or bad ones', () => {
  const shipped = JSON.parse(require('node:fs').readFileSync(require('node:path').join(__dirname, '../presets/menu-config.json'), 'utf8'));
  const cfg = Config.normalise(shipped);
  assert.deepEqual(cfg.resultCircle, { nextGameSec: 8, preMenuDelayMs: 1500, eloDelayMs: 0, eloHoldMs: 3000, eloRatingHoldMs: 3000, fadeMs: 280 });
  assert.equal(cfg.gameHud.panelWidthPct, 25);
  const bad = Config.normalise({ resultCircle: { nextGameSec: -1, preMenuDelayMs: 'soon', fadeMs: 0 }, gameHud: { panelMinPct: 0 }, lobbyPanelMaxPct: null });
  assert.equal(bad.resultCircle.nextGameSec, 10);
  assert.equal(bad.resultCircle.preMenuDelayMs, 2000);
  assert.equal(bad.resultCircle.fadeMs, 0, 'zero is a valid timing');
  assert.equal(bad.gameHud.panelMinPct, 14, 'a percentage must be above 0');
  assert.equal(bad.lobbyPanelMaxPct, 40);
  assert.deepEqual(Config.normalise('not json at all'), Config.normalise(null));
});

test('panel widths: percentages to pixels, floors and ceilings, never covering the board', () => {
  const shipped = Config.normalise({ gameHud: { panelWidthPct: 25, panelMinPct: 17, panelMaxPct: 50 }, lobbyPanelWidthPct: 22, lobbyPanelMinPct: 22, lobbyPanelMaxPct: 50 });
  const cases = [
    // window, board side -> default, min, max
    [1280, 800, { def: 320, min: 218, max: 464 }], // max: 1280 - 800 - 16
    [1920, 1080, { def: 480, min: 326, max: 824 }],
    [600, 600, { def: 120, min: 120, max: 120 }], // floors; no room left keeps the minimum
    [5000, 0, { def: 900, min: 850, max: 900 }], // ceilings
    [undefined, undefined, { def: 250, min: 170, max: 500 }], // unreadable window: 1000 px
  ];
  for (const [w, side, expected] of cases) assert.deepEqual(Config.gamePanelWidths(shipped, w, side), expected, `window ${w}`);
  assert.deepEqual(Config.lobbyPanelWidths(shipped, 1000), { def: 220, min: 220, max: 500 });
  assert.deepEqual(Config.lobbyPanelWidths(Config.normalise({ lobbyPanelMinPct: 60, lobbyPanelMaxPct: 30 }), 1000), { def: 600, min: 600, max: 600 }, 'the maximum is never below the minimum');
  // dragging left widens, held between the limits
  const limits = { min: 200, max: 400 };
  assert.equal(Config.dragWidth(300, -50, limits), 350);
  assert.equal(Config.dragWidth(300, -500, limits), 400);
  assert.equal(Config.dragWidth(300, 500, limits), 200);
});

// A sequence under a hand-driven clock.
function fakeClock() {
  let now = 0;
  let timers = [];
  let seq = 0;
  const T = {
    now: () => now,
    setTimeout: (fn, ms) => {
      const h = ++seq;
      timers.push({ h, at: now + ms, fn });
      return h;
    },
    clearTimeout: (h) => {
      timers = timers.filter((t) => t.h !== h);
    },
  };
  const advance = (ms) => {
    const end = now + ms;
    for (;;) {
      timers.sort((a, b) => a.at - b.at);
      const next = timers[0];
      if (!next || next.at > end) break;
      timers.shift();
      now = next.at;
      next.fn();
    }
    now = end;
  };
  return { T, advance };
}

function sequence(opts = {}) {
  const { T, advance } = fakeClock();
  const events = [];
  let flying = !!opts.flying;
  const s = EndSeq.create({
    timers: T, holdMs: () => opts.hold ?? 1500, animating: () => flying,
    emit: (name, data) => {
      events.push(name);
      if (opts.onStart && name === 'endSequenceStart') opts.onStart(data);
    },
  });
  const shown = [];
  s.start({ winner: 'player1', reason: 'relicor', reveal: () => shown.push(T.now()), landAfterMs: opts.landAfterMs });
  return { s, advance, shown, events, land: () => { flying = false; } };
}

test('the result waits for the winning move to land, then holds for preMenuDelayMs', () => {
  const a = sequence({ hold: 1500 });
  a.advance(1499);
  assert.deepEqual(a.shown, []);
  a.advance(1);
  assert.deepEqual(a.shown, [1500]);
  assert.deepEqual(a.events, ['endSequenceStart', 'endSequenceLanded']);

  const b = sequence({ hold: 1500, flying: true });
  b.advance(1000);
  b.land();
  b.advance(3000);
  assert.deepEqual(b.shown, [1050 + 1500], 'held from the landing (seen at the next 50 ms poll)');

  const stuck = sequence({ hold: 100, flying: true });
  stuck.advance(20000);
  assert.deepEqual(stuck.shown, [EndSeq.LANDING_LIMIT_MS + 100], 'a move that never lands is waited for 8 s at most');

  const surrender = sequence({ hold: 100, landAfterMs: 350 });
  surrender.advance(1000);
  assert.deepEqual(surrender.shown, [450]);
});

test('end effects lengthen the hold through the endSequenceStart event', async () => {
  const a = sequence({ hold: 1500, onStart: (d) => d.extend(4000) });
  a.advance(3000);
  assert.deepEqual(a.shown, []);
  a.advance(1000);
  assert.deepEqual(a.shown, [4000]);

  let finish;
  const b = sequence({ hold: 1500, onStart: (d) => d.extend(new Promise((r) => { finish = r; })) });
  b.advance(5000);
  assert.deepEqual(b.shown, [], 'a promised effect is waited for');
  finish();
  await new Promise((r) => setImmediate(r));
  assert.equal(b.shown.length, 1);
});

test('bringing the result forward: from 350 ms by click or key, Escape at once, then a click guard', () => {
  const a = sequence({ hold: 1500 });
  a.advance(349);
  assert.equal(a.s.bringForward('click'), false, 'too early for a click');
  a.advance(1);
  assert.equal(a.s.bringForward('key'), true);
  assert.deepEqual(a.shown, [350]);
  assert.equal(a.s.clickGuarded(), true, 'the second click of a double click is swallowed');
  a.advance(349);
  assert.equal(a.s.clickGuarded(), true);
  a.advance(1);
  assert.equal(a.s.clickGuarded(), false);
  a.advance(5000);
  assert.deepEqual(a.shown, [350], 'the result comes once');

  const b = sequence({ hold: 1500 });
  b.advance(10);
  assert.equal(b.s.bringForward('escape'), true);
  assert.deepEqual(b.shown, [10]);
});

test('keys that bring the result forward', () => {
  const key = (k, extra = {}) => EndSeq.keyBringsForward({ key: k, target: { tagName: 'BODY' }, ...extra });
  assert.equal(key('a'), true);
  assert.equal(key(' '), true);
  assert.equal(key('Shift'), false);
  assert.equal(key('a', { ctrlKey: true }), false);
  assert.equal(key('a', { metaKey: true }), false);
  assert.equal(key('a', { target: { tagName: 'INPUT' } }), false, 'typing in the chat');
});

test('the countdown ticks every second and dismisses itself at 0', () => {
  mock.timers.enable({ apis: ['setInterval'] });
  try {
    const ticks = [];
    let done = 0;
    EndSeq.countdown(3, (left) => ticks.push(left), () => done++);
    mock.timers.tick(2000);
    assert.deepEqual(ticks, [2, 1]);
    assert.equal(done, 0);
    mock.timers.tick(1000);
    assert.equal(done, 1);
    mock.timers.tick(5000);
    assert.equal(done, 1);
  } finally {
    mock.timers.reset();
  }
});

test('result screens in a hot-seat series: texts, countdown or OK, then Match Complete', () => {
  const R = require('./support/rules.js');
  const Series = require('../zorvan_modules/series.js');
  const Results = require('../zorvan_modules/result-screens.js');
  const S = R.ZorvanState;
  const shown = [];
  const labels = {};
  globalThis.ZorvanCircle = {
    show: (o) => shown.push(o), close: () => {}, isOpen: () => shown.length > 0, currentId: () => null,
    setButtonLabel: (id, label) => { labels[id] = label; },
  };
  const advanced = [];
  globalThis.ZorvanController = { advanceAfterSeriesResult: () => advanced.push(true), _winMovePending: () => false };
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'] });
  try {
    for (const key of Object.keys(S.FLAG_DEFAULTS)) S[key] = S.FLAG_DEFAULTS[key];
    S.isLocalGame = true;
    R.standardGame('player1');
    Series.startSeries(3, 0);
    Series.recordWin('player2');
    Config._set({ resultCircle: { nextGameSec: 3, preMenuDelayMs: 1500 } });
    Results.showWin('player2', { reason: 'fleet' });
    assert.equal(Results.isResultPending(), true);
    mock.timers.tick(1499);
    assert.equal(shown.length, 0, 'the board holds first');
    mock.timers.tick(1);
    const card = shown.pop();
    assert.equal(card.id, 'result');
    assert.equal(card.title, 'GAME OVER');
    assert.equal(card.headline, 'PLAYER 2 WINS');
    assert.deepEqual(card.lines, ["Player 2 destroyed Player 1's fleet"]);
    assert.equal(card.players.score, '0 \u2014 0 \u2014 1');
    assert.equal(card.buttons[0].label, 'Next game in 3s');
    mock.timers.tick(1000);
    assert.equal(labels['result-next'], 'Next game in 2s');
    mock.timers.tick(2000);
    assert.equal(advanced.length, 1, 'the countdown dismisses itself at 0');

    // the last game of the series, with no countdown: OK, then Match Complete
    Results.hideWin();
    Config._set({ resultCircle: { nextGameSec: 0, preMenuDelayMs: 1500 } });
    Series.recordWin('player2');
    assert.equal(Series.isSeriesActive(), false);
    Results.showWin('player2', { reason: 'timeout' });
    mock.timers.tick(1500);
    const last = shown.pop();
    assert.equal(last.buttons[0].label, 'OK');
    assert.deepEqual(last.lines, ["Player 1's clock ran out"]);
    mock.timers.tick(60000);
    assert.equal(shown.length, 0, 'OK waits for the player');
    last.buttons[0].onClick();
    const match = shown.pop();
    assert.equal(match.id, 'match-complete');
    assert.equal(match.title, 'MATCH OVER');
    assert.equal(match.headline, 'PLAYER 2 WINS');
    assert.equal(match.players.score, '0 \u2014 0 \u2014 2');
    assert.deepEqual(match.buttons.map((b) => b.label), ['REMATCH', 'BACK TO MENU']);
    Results.hideWin();

    // a single game goes straight to Match Complete, 1 — 0 — 0 from its one result
    Series.clear();
    Series.startSeries(1, 0);
    Results.showWin('player1', { reason: 'relicor' });
    mock.timers.tick(1500);
    const single = shown.pop();
    assert.equal(single.id, 'match-complete');
    assert.equal(single.players.score, '1 \u2014 0 \u2014 0', 'a match without recorded wins shows its single result');
    assert.deepEqual(single.lines, ["Player 1 destroyed Player 2's relicor"], 'a single game says why it ended');
    assert.equal(match.lines.length, 0, 'after a per-game screen the reason is not repeated');
    Results.hideWin();
  } finally {
    mock.timers.reset();
    delete globalThis.ZorvanCircle;
    delete globalThis.ZorvanController;
  }
});

test('shared flags: one documented writer each, published under their page-global names', () => {
  const Flags = require('../zorvan_modules/flags.js');
  for (const [name, f] of Object.entries(Flags.FLAGS)) {
    assert.ok(f.writer && f.what, name + ' names its writer and its meaning');
  }
  globalThis._hoverTrajectory = { from: 'r3-s0', to: 'r2-s0', isKill: false };
  assert.deepEqual(Flags.get('_hoverTrajectory'), { from: 'r3-s0', to: 'r2-s0', isKill: false });
  Flags.set('_hoverTrajectory', null);
  assert.equal(globalThis._hoverTrajectory, null);
  assert.throws(() => Flags.set('_madeUp', 1), /unknown flag/);
});

test('the rating line of a ranked match: the change, then the new rating, alternating', () => {
  const R = require('./support/rules.js');
  const Series = require('../zorvan_modules/series.js');
  const Results = require('../zorvan_modules/result-screens.js');
  const { createDocument } = require('./support/mini-dom.js');
  const S = R.ZorvanState;
  globalThis.document = createDocument({ 'rating-player1': 'div', 'rating-player2': 'div' });
  const text = (side) => document.getElementById('rating-' + side).textContent;
  let elo = { player1: { rating: 1512, delta: 12 }, player2: { rating: 1488, delta: -12 } };
  globalThis.ZorvanNet = { myRole: () => 'player1', getMatchElo: () => elo };
  globalThis.ZorvanCircle = { show: () => {}, close: () => {}, isOpen: () => false, currentId: () => null, setButtonLabel: () => {} };
  globalThis.ZorvanController = { _winMovePending: () => false };
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'] });
  try {
    for (const key of Object.keys(S.FLAG_DEFAULTS)) S[key] = S.FLAG_DEFAULTS[key];
    S.isMultiplayer = true;
    S.isRanked = true;
    R.standardGame('player1');
    Series.clear();
    Config._set({ resultCircle: { eloDelayMs: 500, eloHoldMs: 3000, eloRatingHoldMs: 2000, fadeMs: 280 } });
    assert.equal(Results.completeMatchIfNeeded('player1'), true);
    // the mocked clock runs a timer set by a timer only on a later tick
    const wait = (...steps) => steps.forEach((ms) => mock.timers.tick(ms));
    wait(499);
    assert.equal(text('player1'), '', 'faded in after eloDelayMs');
    wait(1, 280);
    assert.deepEqual([text('player1'), text('player2')], ['+12', '\u221212']);
    wait(3000, 280);
    assert.deepEqual([text('player1'), text('player2')], ['1512 \u2191', '1488 \u2193']);
    wait(2000, 280);
    assert.equal(text('player1'), '+12', 'with a rating hold the two alternate');
    Results.hideWin();

    // no rating hold: the final form at once; no server data: the bar's rating
    Config._set({ resultCircle: { eloHoldMs: 0 } });
    Results.completeMatchIfNeeded('player2');
    assert.deepEqual([text('player1'), text('player2')], ['1512 \u2191', '1488 \u2193']);
    Results.hideWin();
    elo = null;
    globalThis.ZorvanUI = { barInfo: (side) => ({ name: side, rating: side === 'player1' ? 1500 : 1400 }), sideName: (side) => side };
    Results.completeMatchIfNeeded('player2');
    assert.deepEqual([text('player1'), text('player2')], ['1500 \u2193', '1400 \u2191']);
    Results.hideWin();
  } finally {
    mock.timers.reset();
    for (const k of ['document', 'ZorvanNet', 'ZorvanCircle', 'ZorvanController', 'ZorvanUI']) delete globalThis[k];
    S.isMultiplayer = false;
    S.isRanked = false;
  }
});
