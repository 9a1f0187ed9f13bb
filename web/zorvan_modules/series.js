'use strict';
// The match series of hot-seat and bot play: a single game or best of 3 or
// 5, the score, the game number, the Classic clock budget and the last
// winner (who moves first in the next game). It counts each decided game
// before the controller reveals the result.
(function (root) {
  const Events = root.ZorvanEvents || require('./events.js');

  const series = {
    active: false, length: 1, gameNum: 1, wins: { player1: 0, player2: 0 }, draws: 0,
    ratingChange: null, lastWinner: null, clockBudgetMs: 0,
  };

  const winsNeeded = (length) => Math.floor(length / 2) + 1;

  // A new match: active, the chosen length, game 1, no wins, no draws.
  function startSeries(length, clockBudgetMs) {
    const n = Number(length);
    series.length = Number.isFinite(n) && n >= 1 ? Math.round(n) : 1;
    series.active = true;
    series.gameNum = 1;
    series.wins = { player1: 0, player2: 0 };
    series.draws = 0;
    series.ratingChange = null;
    series.clockBudgetMs = Number(clockBudgetMs) > 0 ? Number(clockBudgetMs) : 0;
  }

  // Counts a decided game of a local match; a side with enough wins, or the
  // last game played, ends the series.
  function recordWin(winner) {
    if (!series.active || (winner !== 'player1' && winner !== 'player2')) return;
    series.wins[winner] += 1;
    if (series.wins[winner] >= winsNeeded(series.length) || series.gameNum >= series.length) series.active = false;
  }

  // The online server keeps the score; its figures are taken as they come.
  // Fields: gameNum, length, winsP1, winsP2, draws, active (each optional).
  function setFromServer(f) {
    const o = f && typeof f === 'object' ? f : {};
    const count = (v) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? Math.round(v) : null);
    if (count(o.gameNum) >= 1) series.gameNum = count(o.gameNum);
    if (count(o.length) >= 1) series.length = count(o.length);
    if (count(o.winsP1) !== null) series.wins.player1 = count(o.winsP1);
    if (count(o.winsP2) !== null) series.wins.player2 = count(o.winsP2);
    if (count(o.draws) !== null) series.draws = count(o.draws);
    if (typeof o.active === 'boolean') series.active = o.active;
  }

  function nextGame() {
    series.gameNum += 1;
  }

  // A bot match continued after Match Complete: more games, wins carried over.
  function extend(extraGames) {
    series.length = series.gameNum + (Number(extraGames) >= 1 ? Math.round(extraGames) : 1);
    series.active = true;
  }

  function endSeries() {
    series.active = false;
  }

  function clear() {
    series.active = false;
    series.length = 1;
    series.gameNum = 1;
    series.wins = { player1: 0, player2: 0 };
    series.draws = 0;
    series.ratingChange = null;
    series.lastWinner = null;
    series.clockBudgetMs = 0;
  }

  function setLastWinner(side) {
    series.lastWinner = side === 'player1' || side === 'player2' ? side : null;
  }

  // "GAME 2 OF 3  ·  P1 1 — 0 P2"; empty for a single game.
  function seriesLabel(leftLabel, rightLabel) {
    if (!(series.length > 1)) return '';
    const w = series.wins;
    const score = series.draws > 0
      ? w.player1 + ' \u2014 ' + series.draws + ' \u2014 ' + w.player2
      : w.player1 + ' \u2014 ' + w.player2;
    return 'GAME ' + series.gameNum + ' OF ' + series.length + '  \u00b7  ' + leftLabel + ' ' + score + ' ' + rightLabel;
  }

  const getSeriesInfo = () => ({
    active: series.active, length: series.length, gameNum: series.gameNum,
    wins: { ...series.wins }, draws: series.draws, lastWinner: series.lastWinner,
    clockBudgetMs: series.clockBudgetMs,
  });

  // Bookkeeping runs before the controller's result reveal: this module
  // subscribes at load, the controller at its start-up.
  Events.on('gameOver', (data) => {
    if (!data || (data.winner !== 'player1' && data.winner !== 'player2')) return;
    setLastWinner(data.winner);
    const s = root.ZorvanState && root.ZorvanState.getState();
    if (s && s.isMultiplayer) return; // the server keeps an online score
    recordWin(data.winner);
  });

  const ZorvanSeries = {
    winsNeeded, startSeries, recordWin, setFromServer, nextGame, extend, endSeries, clear, setLastWinner,
    seriesLabel, getSeriesInfo,
    isSeriesActive: () => series.active,
    lastWinner: () => series.lastWinner,
  };
  root.ZorvanSeries = ZorvanSeries;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSeries;
})(globalThis);
