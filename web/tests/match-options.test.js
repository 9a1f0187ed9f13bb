'use strict';
// The option windows' choices: what is accepted, what Speed drops, and the
// bot's choice kept in storage between matches.
const test = require('node:test');
const assert = require('node:assert/strict');
const Options = require('../zorvan_modules/match-options.js');

function memoryStorage(initial = {}) {
  const data = { ...initial };
  return {
    data,
    getItem: (k) => (k in data ? data[k] : null),
    setItem: (k, v) => {
      data[k] = String(v);
    },
  };
}

const blockedStorage = {
  getItem() {
    throw new Error('blocked');
  },
  setItem() {
    throw new Error('blocked');
  },
};

test('choices outside the lists keep the defaults; Speed has no game timer', () => {
  const bot = Options.BOT_DEFAULTS;
  const cases = [
    [{}, bot],
    [null, bot],
    [{ format: 'speed', difficulty: 1, timerSec: 300, matchLength: 3 }, { format: 'speed', difficulty: 1, timerSec: 0, matchLength: 3 }],
    [{ format: 'classic', difficulty: '2', timerSec: '600', matchLength: '5' }, { format: 'classic', difficulty: 2, timerSec: 600, matchLength: 5 }],
    [{ format: 'blitz', difficulty: 4, timerSec: 42, matchLength: 2 }, bot],
    [{ difficulty: 0, timerSec: null, matchLength: null }, bot],
    [{ timerSec: '' }, bot],
  ];
  for (const [raw, want] of cases) assert.deepEqual(Options.normalise(raw, bot), want, JSON.stringify(raw));
  // the hot-seat choices have no skill
  assert.deepEqual(Options.normalise({ difficulty: 1, format: 'speed', matchLength: 3 }, Options.LOCAL_DEFAULTS),
    { format: 'speed', timerSec: 0, matchLength: 3 });
});

test('the bot options come back from storage; EXPERT Classic, untimed, one game the first time', () => {
  const storage = memoryStorage();
  assert.deepEqual(Options.readBotOptions(storage), { format: 'classic', difficulty: 3, timerSec: 0, matchLength: 1 });
  const saved = Options.saveBotOptions(storage, { format: 'speed', difficulty: 1, timerSec: 600, matchLength: 5 });
  assert.deepEqual(saved, { format: 'speed', difficulty: 1, timerSec: 0, matchLength: 5 });
  assert.deepEqual(Options.readBotOptions(storage), saved);
  assert.deepEqual(JSON.parse(storage.data[Options.STORAGE_KEY]), saved);
});

test('broken or blocked storage gives the defaults and loses nothing else', () => {
  const cases = [
    memoryStorage({ [Options.STORAGE_KEY]: '{"format": oops' }),
    memoryStorage({ [Options.STORAGE_KEY]: '"speed"' }),
    memoryStorage({ [Options.STORAGE_KEY]: '{"difficulty": 9, "matchLength": 3}' }),
    blockedStorage,
    null,
  ];
  const wants = [Options.BOT_DEFAULTS, Options.BOT_DEFAULTS, { ...Options.BOT_DEFAULTS, matchLength: 3 }, Options.BOT_DEFAULTS, Options.BOT_DEFAULTS];
  cases.forEach((storage, i) => assert.deepEqual(Options.readBotOptions(storage), wants[i], 'case ' + i));
  assert.deepEqual(Options.saveBotOptions(blockedStorage, { difficulty: 2 }), { ...Options.BOT_DEFAULTS, difficulty: 2 });
});

test('the bot driver is asked with Classic or Speed as its game mode', () => {
  assert.deepEqual(Options.botStartOptions({ format: 'speed', difficulty: 3, timerSec: 0, matchLength: 3 }),
    { difficulty: 3, gameMode: 'speed', timerSec: 0, matchLength: 3 });
  assert.deepEqual(Options.botStartOptions({ format: 'classic', difficulty: 1, timerSec: 300, matchLength: 1 }),
    { difficulty: 1, gameMode: 'classic', timerSec: 300, matchLength: 1 });
});

test('the hot-seat window starts afresh each time', () => {
  const a = Options.freshLocalOptions();
  a.matchLength = 5;
  assert.deepEqual(Options.freshLocalOptions(), { format: 'classic', timerSec: 0, matchLength: 1 });
});
