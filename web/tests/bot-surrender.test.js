'use strict';
// Surrendering to the bot is a lost game in the series score: a game
// surrender lets the match go on, a match surrender ends it, and both count.
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('./support/rules.js');
const Series = require('../zorvan_modules/series.js');
require('../zorvan_modules/switches.js');
require('../zorvan_modules/controller.js');
const Menus = require('../zorvan_modules/match-menus.js');

const { ZorvanState: S, ZorvanEvents: E } = R;

test('a surrender to the bot counts as its win; a match surrender also ends the series', () => {
  const cases = [
    // [length, scope, wins before {p1, p2}, active after, wins after]
    [3, 'round', [0, 0], true, [0, 1]],
    [3, 'match', [1, 0], false, [1, 1]],
    [1, 'match', [0, 0], false, [0, 1]],
    [5, 'round', [0, 2], false, [0, 3]],
  ];
  for (const [length, scope, before, active, after] of cases) {
    const results = [];
    const off = E.on('gameOver', (d) => results.push(d));
    S.isLocalGame = false;
    S.isBotGame = true;
    S.botRole = 'player2';
    Series.startSeries(length, 0);
    for (let i = 0; i < before[0]; i++) Series.recordWin('player1');
    for (let i = 0; i < before[1]; i++) Series.recordWin('player2');
    R.standardGame('player1');
    assert.equal(Menus.surrenderLocally(scope), true);
    off();
    const info = Series.getSeriesInfo();
    const label = length + ' ' + scope;
    assert.deepEqual([info.wins.player1, info.wins.player2], after, label);
    assert.equal(info.active, active, label);
    assert.deepEqual(results, [{ winner: 'player2', reason: 'surrender' }], label);
    assert.equal(S.gameOver, true);
    assert.equal(Menus.surrenderLocally(scope), false, 'a finished game cannot be surrendered again');
  }
  S.isBotGame = false;
});
