'use strict';
// The choices of the bot and hot-seat option windows: the game type, ADA's
// skill, the Classic game timer and the match length. The bot's last choice
// is kept in local storage between matches; the hot-seat window starts from
// Classic, no timer, one game every time it opens.
(function (root) {
  const STORAGE_KEY = 'zorvan-bot-options';
  const TIMERS = [[0, 'INFINITE'], [180, '3 MIN'], [300, '5 MIN'], [600, '10 MIN'], [900, '15 MIN'], [1200, '20 MIN']];
  const LENGTHS = [[1, '1 GAME'], [3, 'BEST OF 3'], [5, 'BEST OF 5']];
  const SKILLS = [[1, 'EASY'], [2, 'STANDARD'], [3, 'EXPERT']];
  const FORMATS = ['classic', 'speed'];
  const BOT_DEFAULTS = { format: 'classic', difficulty: 3, timerSec: 0, matchLength: 1 };
  const LOCAL_DEFAULTS = { format: 'classic', timerSec: 0, matchLength: 1 };

  const listed = (choices, v) => choices.some(([x]) => x === v);

  // Any value that is not one of the choices keeps the default; Speed has
  // its own per-turn limit and never a game timer.
  function normalise(raw, defaults) {
    const src = raw && typeof raw === 'object' ? raw : {};
    const out = { ...defaults };
    if (FORMATS.includes(src.format)) out.format = src.format;
    if ('difficulty' in defaults && listed(SKILLS, Number(src.difficulty))) out.difficulty = Number(src.difficulty);
    if (listed(TIMERS, Number(src.timerSec)) && src.timerSec !== null && src.timerSec !== '') out.timerSec = Number(src.timerSec);
    if (listed(LENGTHS, Number(src.matchLength))) out.matchLength = Number(src.matchLength);
    if (out.format === 'speed') out.timerSec = 0;
    return out;
  }

  function readBotOptions(storage) {
    let raw = null;
    try {
      const text = storage ? storage.getItem(STORAGE_KEY) : null;
      raw = text ? JSON.parse(text) : null;
    } catch (err) {
      raw = null; // unreadable storage or a broken value: the defaults
    }
    return normalise(raw, BOT_DEFAULTS);
  }

  function saveBotOptions(storage, options) {
    const o = normalise(options, BOT_DEFAULTS);
    try {
      if (storage) storage.setItem(STORAGE_KEY, JSON.stringify(o));
    } catch (err) {
      // blocked storage: the choice lasts for this page's life only
    }
    return o;
  }

  // The bot driver names Classic by its game mode.
  const botStartOptions = (o) => ({
    difficulty: o.difficulty, gameMode: o.format === 'speed' ? 'speed' : 'classic', timerSec: o.timerSec, matchLength: o.matchLength,
  });

  const ZorvanMatchOptions = {
    STORAGE_KEY, TIMERS, LENGTHS, SKILLS, BOT_DEFAULTS, LOCAL_DEFAULTS,
    normalise, readBotOptions, saveBotOptions, botStartOptions,
    freshLocalOptions: () => ({ ...LOCAL_DEFAULTS }),
  };
  root.ZorvanMatchOptions = ZorvanMatchOptions;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanMatchOptions;
})(globalThis);
