'use strict';
// The tutorial's flow without a page: the narration's clicks and arrow, the
// text fit, and the module driving a game record through screens, moves,
// failed puzzles, game ends and the battle (a stand-in panel, mocked timers).
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('./support/rules.js');
const Narration = require('../zorvan_modules/tutorial-narration.js');

const { ZorvanState: S, ZorvanEvents: Events } = R;

test('a click completes the beat, types the next, waits for the puzzle or moves on', () => {
  const cases = [
    // typing, beatIndex, beatCount, hasPuzzle, solved -> click, arrow
    [true, 0, 2, false, false, 'complete', false],
    [true, 1, 2, true, true, 'complete', false],
    [false, 0, 2, false, false, 'nextBeat', true],
    [false, 0, 2, true, false, 'nextBeat', true],
    [false, 1, 2, false, false, 'nextScreen', true],
    [false, 1, 2, true, false, 'wait', false],
    [false, 0, 1, true, true, 'nextScreen', true],
  ];
  for (const [typing, beatIndex, beatCount, hasPuzzle, solved, click, arrow] of cases) {
    const n = { typing, beatIndex, beatCount, hasPuzzle, solved };
    assert.equal(Narration.clickAction(n), click, JSON.stringify(n));
    assert.equal(Narration.arrowShown(n), arrow, JSON.stringify(n));
  }
});

test('earlier beats stay above the one being typed, a blank line apart', () => {
  const beats = [{ text: 'One.' }, { text: 'Two.' }, { text: 'Three.' }];
  assert.equal(Narration.priorText(beats, 0), '');
  assert.equal(Narration.priorText(beats, 2), 'One.\n\nTwo.\n\n');
});

test('the text size is the largest factor that fits, found in nine halvings', () => {
  for (const limit of [1, 0.9, 0.5, 0.31, 0.25]) {
    const tried = [];
    const k = Narration.fitScale((f) => {
      tried.push(f);
      return f <= limit;
    });
    assert.ok(k <= limit, 'never larger than fits: ' + limit);
    assert.ok(limit - k <= 0.75 / 512 + 1e-12, 'within one step of the limit: ' + limit);
    assert.ok(tried.length === 1 || tried.length === 10, 'one try when it fits, else nine halvings');
  }
  assert.equal(Narration.fitScale(() => false), 0.25, 'never smaller than a quarter');
});

// ---- the module driving a game ----

function fakePanel() {
  const panel = { arrow: false, message: null, beats: [], typed: '' };
  globalThis.ZorvanTutorialPanel = {
    mount() {}, unmount() { panel.unmounted = true; }, setAvatar() {}, fit() {},
    showBeat(prior, text) { panel.beats.push(text); panel.typed = ''; panel.message = null; },
    setTyped(text, n) { panel.typed = text.slice(0, n); },
    showMessage(text) { panel.message = text; },
    setArrow(on) { panel.arrow = on; },
  };
  return panel;
}

const panel = fakePanel();
const started = [];
globalThis.ZorvanBot = { setBotDiff: (level) => started.push(['level', level]), leaveBotGame() {} };
globalThis.ZorvanMatchStart = {
  startMatch(setup) {
    started.push(['match', setup]);
    S.isBotGame = true;
    const s = S.newGameState();
    s.turn = setup.starter;
  },
  hideResultScreens() {},
};
const Tutorial = require('../zorvan_modules/tutorial.js');

const say = (text, extra) => ({ beats: [{ text }], board: null, puzzle: null, ...extra });
const LESSONS = {
  typeSpeedMs: 10,
  narrator: 'NOVA',
  screens: [
    say('Hello.'),
    say('Reach the hub.', { board: { pieces: [{ node: 'r4-s8', type: 'dragon' }] }, puzzle: { kind: 'reach', moveLimit: 2 } }),
    say('Destroy it.', { board: { pieces: [{ node: 'r4-s8', type: 'cruiser' }, { node: 'r3-s0', type: 'bear', player: 'player2' }] }, puzzle: { kind: 'captureAll', moveLimit: 2 } }),
    say('Fight me.', { puzzle: { kind: 'bot', difficulty: 'normal' } }),
    say('Bye.'),
  ],
};

const view = () => Tutorial.view();
// one character per tick: a timer set during a tick waits for the next one
const finishTyping = (t) => {
  for (let i = 0; i < 40; i++) t.mock.timers.tick(10);
};

test('the tutorial: screens, counted moves, a failed puzzle reset, game ends and the battle', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  t.after(() => Tutorial.exit());
  assert.equal(await Tutorial.start({ config: LESSONS }), true);
  assert.equal(view().screenIndex, 0);
  assert.equal(view().typing, true);
  Tutorial.advance(); // completes the beat at once
  assert.equal(panel.typed, 'Hello.');
  assert.equal(panel.arrow, true);
  Tutorial.advance();
  assert.equal(view().screenIndex, 1);

  // the puzzle waits until solved; the turn comes back to player 1 each move
  finishTyping(t);
  assert.equal(view().typing, false);
  assert.equal(panel.arrow, false);
  Tutorial.advance();
  assert.equal(view().screenIndex, 1, 'an unsolved puzzle holds the screen');
  S.executeMove('r4-s8', 'r4-s10');
  assert.equal(S.getState().turn, 'player1');
  assert.equal(view().movesCounted, 1, 'one move, though the turn flipped twice');
  S.executeMove('r4-s10', 'r4-s12');
  t.mock.timers.tick(899);
  assert.ok(S.getState().pieces['r4-s12'], 'the failed board stays a moment');
  t.mock.timers.tick(1);
  assert.ok(S.getState().pieces['r4-s8'], 'then the authored board is back');
  assert.equal(view().movesCounted, 0);
  S.executeMove('r4-s8', 'r2-s8');
  S.executeMove('r2-s8', 'center');
  assert.equal(view().solved, true);
  assert.equal(panel.arrow, true);
  Tutorial.advance();

  // the last enemy ship's capture ends the game: it solves the puzzle
  finishTyping(t);
  S.executeMove('r4-s8', 'r4-s0');
  const ended = [];
  const stop = Events.on('gameOver', (d) => ended.push(d));
  S.executeMove('r4-s0', 'r3-s0');
  stop();
  assert.equal(ended[0].reason, 'fleet');
  assert.equal(Tutorial.onGameOver(ended[0]), true, 'no result screen');
  assert.equal(view().solved, true);
  Tutorial.advance();

  // the battle starts when ADA has spoken, player 1 first, at the asked level
  assert.equal(view().screenId, null);
  assert.equal(started.length, 0);
  finishTyping(t);
  assert.equal(view().battle, true);
  assert.deepEqual(started[0], ['level', 2]);
  const match = started[1][1];
  assert.equal(match.kind, 'bot');
  assert.equal(match.starter, 'player1');
  assert.equal(match.bars.player2.name, 'NOVA');
  assert.equal(S.getState().turn, 'player1');
  const movesBefore = view().movesCounted;
  S.executeMove('r3-s8', 'r2-s8');
  assert.equal(S.getState().turn, 'player2', 'in the battle ADA gets her turn');
  assert.equal(view().movesCounted, movesBefore);

  // a loss starts a fresh battle; a win moves on
  Tutorial.onGameOver({ winner: 'player2', reason: 'relicor' });
  t.mock.timers.tick(1099);
  assert.equal(started.length, 2);
  t.mock.timers.tick(1);
  assert.equal(started.length, 4, 'a fresh battle after 1100 ms');
  Tutorial.onGameOver({ winner: 'player1', reason: 'fleet' });
  assert.equal(S.isBotGame, false);
  assert.equal(panel.arrow, true);
  Tutorial.advance();
  Tutorial.advance();
  Tutorial.advance(); // past the last screen: the tutorial ends
  t.mock.timers.tick(2000);
  assert.equal(Tutorial.isActive(), false);
  assert.equal(panel.unmounted, true);
});

test('the unavailable message shows only when no lessons can be used', async (t) => {
  t.after(() => Tutorial.exit());
  assert.equal(await Tutorial.start({ config: { screens: [] }, builtIn: { screens: [] } }), false);
  assert.equal(panel.message, Tutorial.UNAVAILABLE);
  Tutorial.advance();
  assert.equal(view().screenIndex, -1, 'and nothing else');
  Tutorial.exit();
  assert.equal(await Tutorial.start({ config: { screens: [] } }), true);
  assert.equal(view().screenCount, globalThis.ZorvanTutorialScreens.builtIn().screens.length);
});
