'use strict';
// The one way a match starts, whatever its kind (hot-seat, against the bot,
// online): the game-kind flags, the game mode, the series, a fresh board,
// the player bars, the first mover and the clocks.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const S = root.ZorvanState || require('./state.js');
  const Series = root.ZorvanSeries || require('./series.js');
  const call = (root.ZorvanLater || require('./later.js')).callerFor('[MatchStart]');

  const KINDS = ['local', 'bot', 'online'];

  function setGameKind(kind, ranked) {
    S.isLocalGame = kind === 'local';
    S.isBotGame = kind === 'bot';
    S.isMultiplayer = kind === 'online';
    S.isSpectator = false;
    S.isRanked = kind === 'online' && ranked !== false; // only online games move ratings
  }

  function setPlayerBars(bars) {
    if (root.ZorvanUI && typeof root.ZorvanUI.setPlayerBars === 'function') call('ZorvanUI', 'setPlayerBars', bars);
    else call('ZorvanPlayScreens', 'setPlayerBars', bars);
  }

  function hideResultScreens() {
    call('ZorvanUI', 'hideWin');
    call('ZorvanPlayScreens', 'hideResult');
  }

  // Clocks for the game about to start: a hot-seat or bot Classic budget
  // counts here; an online one shows the server's figures; Speed shows the
  // panel for its per-turn countdown; an untimed game hides it.
  function armClocks(online) {
    const mode = S.gameMode;
    const budget = Series.getSeriesInfo().clockBudgetMs;
    if (mode === 'turnClock' && budget > 0) {
      call('ZorvanClock', 'startTurnClocks', budget);
    } else if (mode === 'clock' && budget > 0) {
      const o = online || {};
      call('ZorvanClock', 'setOnlineBudget', budget, o.p1RemainingMs, o.p2RemainingMs);
      call('ZorvanClock', 'showClockDisplay', true);
      call('ZorvanClock', 'restartTicker');
    } else {
      call('ZorvanClock', 'stopTurnClocks');
      call('ZorvanClock', 'showClockDisplay', mode === 'speed');
    }
  }

  // setup: {kind, gameMode, length, clockBudgetMs, bars, starter, rotation,
  // ranked, seriesActive, clockFigures {p1RemainingMs, p2RemainingMs},
  // beforeStart(starter)}. Without a starter the board waits locked for
  // the first mover (an online player 2 waits for the server's draw).
  function startMatch(setup) {
    const o = setup && typeof setup === 'object' ? setup : {};
    const kind = KINDS.includes(o.kind) ? o.kind : 'local';
    call('ZorvanReplay', 'endForNewGame');
    setGameKind(kind, o.ranked);
    S.botRole = 'player2';
    Series.setLastWinner(null); // a fresh match: nobody won the last game
    B.setBoardRotation(Number(o.rotation) || 0);
    S.gameMode = typeof o.gameMode === 'string' ? o.gameMode : 'normal';
    Series.startSeries(o.length, o.clockBudgetMs);
    if (o.seriesActive === false) Series.endSeries();
    call('ZorvanClock', 'stopSpeedTurnTimer');
    call('ZorvanSplash', 'hideSplash');
    S.newGameState();
    S.gameStartAnimPlaying = true; // nothing acts before the first mover is known
    hideResultScreens();
    setPlayerBars(o.bars);
    const C = root.ZorvanController;
    if (o.starter === 'player1' || o.starter === 'player2') {
      if (typeof o.beforeStart === 'function') o.beforeStart(o.starter);
      if (C) C.startGameNow(o.starter);
    } else if (C) {
      C._cancelGameStart();
    }
    call('ZorvanUI', 'updateUI');
    call('ZorvanPlayScreens', 'refreshHud');
    call('ZorvanRenderer', 'draw');
    call('ZorvanMatchMenus', 'syncEndGameButton');
    armClocks(o.clockFigures);
    return { kind, gameMode: S.gameMode, starter: o.starter || null };
  }

  const ZorvanMatchStart = { startMatch, armClocks, setPlayerBars, hideResultScreens };
  root.ZorvanMatchStart = ZorvanMatchStart;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanMatchStart;
})(globalThis);
