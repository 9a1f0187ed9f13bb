'use strict';
// The menu's origin, back labels, back steps and the order in which Escape
// is answered.
const test = require('node:test');
const assert = require('node:assert/strict');
const Nav = require('../zorvan_modules/menu-nav.js');

test('an origin is main, chat or game; back labels follow it', () => {
  const cases = [
    [undefined, 'main', 'BACK TO MENU'],
    [null, 'main', 'BACK TO MENU'],
    ['main', 'main', 'BACK TO MENU'],
    ['chat', 'chat', 'BACK TO CHAT'],
    [true, 'chat', 'BACK TO CHAT'],
    ['game', 'game', 'BACK TO GAME'],
    ['lobby', 'main', 'BACK TO MENU'],
  ];
  for (const [origin, normal, label] of cases) {
    assert.equal(Nav.normaliseOrigin(origin), normal, String(origin));
    assert.equal(Nav.menuBackLabel(origin), label, String(origin));
  }
});

test('a first-level page keeps its origin\'s label only when opened straight from it', () => {
  const cases = [
    ['game', true, 'BACK TO GAME'],
    ['game', false, 'BACK TO MENU'],
    ['chat', true, 'BACK TO CHAT'],
    ['chat', false, 'BACK TO MENU'],
    ['main', false, 'BACK TO MENU'],
  ];
  for (const [origin, direct, label] of cases) assert.equal(Nav.firstLevelLabel(origin, direct), label, origin + ' ' + direct);
});

test('back and Escape lead one level up, to the origin, or to the quit question', () => {
  const cases = [
    // page, origin, opened straight from the origin, step
    ['quit', 'main', false, { step: 'quitNo' }],
    ['avatar-select', 'main', false, { page: 'account-manage' }],
    ['account-stats', 'chat', true, { page: 'account' }],
    ['account-manage', 'main', false, { page: 'account' }],
    ['searching-ranked', 'main', false, { step: 'cancelSearch' }],
    ['searching-unranked', 'chat', false, { step: 'cancelSearch' }],
    ['learn-history', 'game', true, { page: 'learn' }],
    ['learn-rules', 'main', false, { page: 'learn' }],
    ['learn-tutorial', 'main', false, { page: 'learn' }],
    ['bot-classic', 'main', false, { page: 'zorvan-types' }],
    ['bot-speed', 'main', false, { page: 'zorvan-types' }],
    ['zorvan-types', 'main', false, { page: 'practice' }],
    ['local-speed', 'main', false, { page: 'local-types' }],
    ['local-types', 'game', false, { page: 'practice' }],
    ['settings', 'main', false, { page: 'main' }],
    ['settings', 'game', true, { leave: true }],
    ['settings', 'game', false, { page: 'main' }],
    ['account', 'chat', true, { leave: true }],
    ['leaderboard-choice', 'chat', false, { page: 'main' }],
    ['player-stats', 'chat', true, { step: 'playerBack' }],
    ['main', 'game', false, { leave: true }],
    ['main', 'chat', false, { page: 'quit' }],
    ['main', 'main', false, { page: 'quit' }],
  ];
  for (const [page, origin, direct, step] of cases) {
    assert.deepEqual(Nav.backStep(page, origin, direct), step, `${page} from ${origin}${direct ? ' (direct)' : ''}`);
  }
});

test('Escape goes to the first that is showing, in a fixed order', () => {
  const everything = {
    resultScreen: true, escapePopup: () => {}, matchMenu: true, optionsPage: true, challengeOptions: true,
    incomingChallenge: true, menuShown: true, liveGame: true, lobbyShown: true,
  };
  const order = ['resultScreen', 'escapePopup', 'matchMenu', 'optionsPage', 'challengeOptions', 'incomingChallenge',
    'menuShown', 'liveGame', 'lobbyShown'];
  const targets = ['result', 'popup', 'matchMenu', 'options', 'challengeOptions', 'declineChallenge', 'menu',
    'quitOverGame', 'menuOverChat'];
  // drop the winners one by one: each time the next in line answers
  const ctx = { ...everything };
  order.forEach((key, i) => {
    assert.equal(Nav.escapeTarget(ctx), targets[i], 'with ' + key + ' first');
    ctx[key] = false;
  });
  assert.equal(Nav.escapeTarget(ctx), null, 'nothing showing');
  assert.equal(Nav.escapeTarget(undefined), null);
  // a live game under the open menu: the menu answers, not the quit question
  assert.equal(Nav.escapeTarget({ menuShown: true, liveGame: true }), 'menu');
  // a result screen over a live game wins over everything
  assert.equal(Nav.escapeTarget({ resultScreen: true, liveGame: true, escapePopup: () => {} }), 'result');
});

test('every page the menu knows is a page; others are not', () => {
  for (const page of [...Nav.PAGES, ...Nav.OPTION_PAGES]) assert.equal(Nav.isPage(page), true, page);
  for (const page of ['', 'highscores', 'start-screen', undefined]) assert.equal(Nav.isPage(page), false, String(page));
});

test('a pop-up names its way out by a global function, or one inside a namespace', () => {
  const Escape = require('../zorvan_modules/menu-escape.js');
  const calls = [];
  globalThis.__closeResume = () => calls.push('global');
  globalThis.__Tutorial = { askExit() { calls.push(this === globalThis.__Tutorial ? 'namespace' : 'unbound'); }, title: 'x' };
  try {
    for (const [name, works] of [['__closeResume', true], ['__Tutorial.askExit', true], ['__Tutorial.title', false],
      ['__Tutorial.missing', false], ['__Nowhere.askExit', false], ['', false], [undefined, false]]) {
      const fn = Escape.resolve(name);
      assert.equal(typeof fn === 'function', works, String(name));
      if (fn) fn();
    }
    assert.deepEqual(calls, ['global', 'namespace']);
  } finally {
    delete globalThis.__closeResume;
    delete globalThis.__Tutorial;
  }
});
