'use strict';
// The local game in progress (hot-seat or against ADA), kept in local storage
// as its move log after every move, so a reload or a crash loses nothing.
// Resuming replays the log through the rules, each action checked as legal
// for the side to move, and the replayed notation must match the saved one.
(function (root) {
  const S = root.ZorvanState || require('./state.js');
  const P = root.ZorvanPieces || require('./pieces.js');
  const B = root.ZorvanBoard || require('./board.js');

  const KEY = 'zorvanSavedGame';
  const VERSION = 1;
  const KINDS = ['local', 'bot'];
  const MODES = ['normal', 'speed', 'turnClock'];
  const SIDES = ['player1', 'player2'];
  const WHICH = ['both', 'p1', 'p2'];
  const MAX_MOVES = 5000; // far beyond any real game; a bigger log is not ours

  function storage() {
    try {
      return root.localStorage || null;
    } catch (err) {
      return null;
    }
  }

  const isSide = (v) => SIDES.includes(v);
  const count = (v, lo, hi) => typeof v === 'number' && Number.isInteger(v) && v >= lo && v <= hi;

  // The game worth keeping now: a live hot-seat or bot game with a move made.
  function liveLocalGame() {
    const s = S.getState();
    if (!s || S.gameOver || S.isMultiplayer || S.isSpectator || (!S.isLocalGame && !S.isBotGame)) return null;
    const tutorial = root.ZorvanTutorial3;
    if (tutorial && typeof tutorial.isActive === 'function' && tutorial.isActive()) return null;
    return s;
  }

  // The record of the live game, or null. `extra` carries what other
  // modules know: {options, series, clocks}.
  function capture(extra) {
    const s = liveLocalGame();
    if (!s || !Array.isArray(s.moveLog) || s.moveLog.length === 0) return null;
    const e = extra || {};
    return {
      v: VERSION,
      kind: S.isBotGame ? 'bot' : 'local',
      gameMode: MODES.includes(S.gameMode) ? S.gameMode : 'normal',
      starter: isSide(s.starter) ? s.starter : s.moveLog[0].player,
      moves: s.moveLog.map((m) => ({ type: m.type, from: m.from, to: m.to, player: m.player, which: m.type === 'pass' ? m.which || 'both' : null })),
      zaan: root.ZorvanZAAN ? root.ZorvanZAAN.assemble(s.zaanMoves) : '',
      options: e.options || {},
      series: e.series || null,
      clocks: e.clocks || null,
      savedAt: Date.now(),
    };
  }

  // Checks a record read back from storage; throws with the reason when it
  // is not one of ours. Moves are checked again, against the rules, on replay.
  function validate(record) {
    const fail = (why) => {
      throw new Error(why);
    };
    if (!record || typeof record !== 'object' || Array.isArray(record)) fail('not an object');
    if (record.v !== VERSION) fail('unknown version ' + JSON.stringify(record.v));
    if (!KINDS.includes(record.kind)) fail('unknown kind');
    if (!MODES.includes(record.gameMode)) fail('unknown game mode');
    if (!isSide(record.starter)) fail('no first mover');
    if (!Array.isArray(record.moves) || record.moves.length === 0 || record.moves.length > MAX_MOVES) fail('no move log');
    for (const [i, m] of record.moves.entries()) {
      const ok = m && typeof m === 'object' && (m.type === 'move' || m.type === 'pass') && B.isNode(m.from) && B.isNode(m.to) &&
        isSide(m.player) && (m.type === 'move' || WHICH.includes(m.which));
      if (!ok) fail('move ' + (i + 1) + ' is unreadable');
    }
    if (typeof record.zaan !== 'string') fail('no game string');
    const o = record.options;
    if (!o || typeof o !== 'object') fail('no options');
    if (record.series !== null && record.series !== undefined) {
      const sr = record.series;
      if (!sr || !count(sr.length, 1, 99) || !count(sr.gameNum, 1, 99) || !count(sr.winsP1, 0, 99) || !count(sr.winsP2, 0, 99)) fail('unreadable match score');
    }
    if (record.clocks !== null && record.clocks !== undefined) {
      const c = record.clocks;
      if (!c || !SIDES.every((side) => typeof c[side] === 'number' && Number.isFinite(c[side]) && c[side] >= 0)) fail('unreadable clocks');
    }
    return record;
  }

  function parse(text) {
    if (typeof text !== 'string' || text === '') return null;
    return validate(JSON.parse(text));
  }

  // The saved game, or null. A record that cannot be read is dropped with a
  // warning, never a crash.
  function read() {
    const st = storage();
    let text = null;
    try {
      text = st ? st.getItem(KEY) : null;
      return parse(text);
    } catch (err) {
      console.warn('[SavedGame] the saved game could not be read and is discarded: ' + err.message);
      remove();
      return null;
    }
  }

  function write(record) {
    const st = storage();
    if (!st || !record) return false;
    try {
      st.setItem(KEY, JSON.stringify(record));
      return true;
    } catch (err) {
      console.warn('[SavedGame] the game could not be kept: ' + err.message);
      return false;
    }
  }

  function remove() {
    const st = storage();
    try {
      if (st) st.removeItem(KEY);
    } catch (err) {
      // nothing to lose
    }
  }

  // Applies one saved action to the live state, refusing anything the rules
  // would not allow the side to move. A Speed game may have skipped turns
  // (they leave no move record): the side that acted is given the turn.
  function applySaved(m, gameMode) {
    const s = S.getState();
    if (m.player !== s.turn) {
      if (gameMode !== 'speed') throw new Error('out of turn');
      s.turn = m.player;
    }
    const piece = s.pieces[m.from];
    if (!piece || piece.player !== m.player) throw new Error('no piece of the side to move at ' + m.from);
    if (m.type === 'pass') {
      if (!P.getPassTargets(m.from).includes(m.to)) throw new Error('illegal pass ' + m.from + '>' + m.to);
      S.executePass(m.from, m.to, m.which || 'both');
    } else {
      const r = P.getValidMoves(m.from);
      if (!r.moves.includes(m.to) && !r.captures.includes(m.to)) throw new Error('illegal move ' + m.from + '-' + m.to);
      S.executeMove(m.from, m.to);
    }
    if (S.gameOver) throw new Error('the saved game had already ended');
  }

  // Replays the saved moves onto the fresh game just started; throws when
  // the log does not fit the rules or its notation.
  function replayMoves(record) {
    const s = S.getState();
    s.turn = record.starter;
    for (const [i, m] of record.moves.entries()) {
      try {
        applySaved(m, record.gameMode);
      } catch (err) {
        throw new Error('move ' + (i + 1) + ': ' + err.message);
      }
    }
    const replayed = root.ZorvanZAAN ? root.ZorvanZAAN.assemble(S.getState().zaanMoves) : record.zaan;
    if (replayed !== record.zaan) throw new Error('the replayed game string differs from the saved one');
    return S.getState();
  }

  // A one-line description for the resume question.
  function describe(record) {
    const n = record.moves.length;
    const moves = n + (n === 1 ? ' move' : ' moves');
    const o = record.options || {};
    const format = record.gameMode === 'speed' ? 'Speed' : 'Classic';
    const levels = { 1: 'EASY', 2: 'STANDARD', 3: 'EXPERT' };
    const what = record.kind === 'bot' ? 'Against ADA' + (levels[o.difficulty] ? ' (' + levels[o.difficulty] + ')' : '') : 'Hot-seat';
    let text = what + ' \u00b7 ' + format + ' \u00b7 ' + moves;
    const sr = record.series;
    if (sr && sr.length > 1) text += ' \u00b7 game ' + sr.gameNum + ' of ' + sr.length + ' (' + sr.winsP1 + '\u2013' + sr.winsP2 + ')';
    return text;
  }

  const ZorvanSavedGame = { KEY, VERSION, capture, validate, parse, read, write, remove, replayMoves, describe, liveLocalGame };
  root.ZorvanSavedGame = ZorvanSavedGame;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSavedGame;
})(globalThis);
