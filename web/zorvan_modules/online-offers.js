'use strict';
// The negotiations that end or restart a game by the players' choice:
// surrendering a game or the whole match (also against the bot), draw offers
// with their cooldown, and rematch requests. Each offer is answered on a
// pop-up with a 20-second window that runs out on both sides together.
(function (root) {
  const Net = root.ZorvanNet || require('./networking.js');
  const Events = root.ZorvanEvents || require('./events.js');
  const S = root.ZorvanState || require('./state.js');
  const Series = root.ZorvanSeries || require('./series.js');
  const Popups = root.ZorvanPopups || require('./popups.js');
  const call = (root.ZorvanLater || require('./later.js')).callerFor('[OnlineOffers]');

  const ANSWER_WINDOW_SEC = { rematch: 20, draw: 20 };
  const DEFAULT_DRAW_COOLDOWN_SEC = 60;
  const TEXTS = {
    thinking: 'Opponent is thinking...',
    drawOffered: 'OPPONENT OFFERS A DRAW',
    rematchOffered: 'OPPONENT OFFERS A REMATCH',
    drawWait: (sec) => 'You can offer another draw in ' + sec + 's',
    drawDeclined: 'Opponent declined the draw',
    rematchDeclined: 'Opponent declined rematch',
    surrenderedRound: 'You surrendered this game.',
    surrenders: (name, scope) => name + ' surrenders the ' + (scope === 'round' ? 'game' : 'match'),
    botConfirm: 'Surrender to the bot?',
    confirm: 'Are you sure you want to surrender?',
  };

  let ownRetry = false; // this player asked for a rematch and waits
  let bufferedRetryAt = null; // an opponent's request held back by the result sequence
  let lastDrawOfferAt = 0;

  const state = () => S.getState();
  const other = (side) => (side === 'player1' ? 'player2' : 'player1');
  const myRole = () => (typeof Net.myRole === 'function' ? Net.myRole() : 'player1');
  const playingOnline = () => {
    const s = state();
    return !!s && !!s.isMultiplayer && !s.isSpectator;
  };

  function drawCooldownMs() {
    const theme = root.__zorvanThemeConfig;
    const v = theme && theme.drawCooldownSec;
    return (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : DEFAULT_DRAW_COOLDOWN_SEC) * 1000;
  }

  function zaan() {
    try {
      return root.ZorvanZAAN ? root.ZorvanZAAN.assemble(state().zaanMoves) : '';
    } catch (err) {
      return '';
    }
  }

  function refresh() {
    call('ZorvanUI', 'updateUI');
    call('ZorvanPlayScreens', 'refreshHud');
    call('ZorvanMatchMenus', 'syncEndGameButton');
  }

  function resultPending() {
    const C = root.ZorvanController;
    return !!(C && C._winMovePending()) || !!call('ZorvanPlayScreens', 'resultSequenceRunning');
  }

  // ---- surrender ----

  function surrenderGameConfirmed(scope) {
    const sc = scope === 'round' ? 'round' : 'match';
    const s = state();
    if (!s || s.isSpectator || s.gameOver || !(s.isMultiplayer || s.isBotGame)) return false;
    if (s.isBotGame) return !!call('ZorvanMatchMenus', 'surrenderLocally', sc);
    const me = myRole();
    const winner = other(me);
    closeDrawPopups();
    S.addLogEvent(TEXTS.surrenders(S.sideName(me), sc), me);
    s.gameOver = true;
    call('ZorvanClock', 'stopSpeedTurnTimer');
    const info = Series.getSeriesInfo();
    const inSeries = info.active && info.length > 1;
    if (sc === 'round' && inSeries) {
      Net.send({ type: 'surrender', scope: 'round', winner, zaan: zaan() });
      gameLine(TEXTS.surrenderedRound);
      Series.setLastWinner(winner);
      call('ZorvanController', 'showWin', winner, { reason: 'surrender' });
    } else if (inSeries) {
      // the server records the conceded game and completes the match
      Series.endSeries();
      Net.send({ type: 'surrender', scope: 'match', winner, zaan: zaan() });
      call('ZorvanNet', 'backToLobby');
    } else {
      Series.endSeries();
      Net.send({ type: 'surrender', scope: 'match', winner, zaan: zaan() });
      Series.setLastWinner(winner);
      call('ZorvanController', 'showWin', winner, { reason: 'surrender' });
    }
    refresh();
    return true;
  }

  // Older callers: a blocking question first.
  function surrenderGame(scope) {
    const s = state();
    if (!s) return false;
    const ask = s.isBotGame ? TEXTS.botConfirm : TEXTS.confirm;
    if (typeof root.confirm === 'function' && !root.confirm(ask)) return false;
    return surrenderGameConfirmed(scope);
  }

  function gameLine(text) {
    if (root.ZorvanChat && typeof root.ZorvanChat.addGameSystemLine === 'function') call('ZorvanChat', 'addGameSystemLine', text);
    else S.addLogEvent(text, null);
  }

  function onOpponentSurrendered(m) {
    const s = state();
    if (!s || !s.isMultiplayer) return;
    closeDrawPopups();
    if (s.gameOver) return; // the server's verdict came first
    s.gameOver = true;
    call('ZorvanClock', 'stopSpeedTurnTimer');
    call('ZorvanClock', 'stopTurnClocks');
    let winner = myRole();
    if (s.isSpectator) {
      const p1 = call('ZorvanPlayScreens', 'barName', 'player1') || '';
      winner = typeof m.surrenderer === 'string' && m.surrenderer.trim() === p1 ? 'player2' : 'player1';
    }
    const loser = other(winner);
    S.addLogEvent(TEXTS.surrenders(S.sideName(loser), m.scope === 'round' ? 'round' : 'match'), loser);
    Series.setLastWinner(winner);
    call('ZorvanController', 'showWin', winner, { reason: 'surrender' });
    refresh();
  }

  // ---- draw offers ----

  function drawCooldownRemainingMs() {
    if (!lastDrawOfferAt) return 0;
    return Math.max(0, lastDrawOfferAt + drawCooldownMs() - Date.now());
  }

  function closeDrawPopups() {
    Popups.stopCountdown('draw');
    Popups.close('draw-wait');
    Popups.close('draw-offer');
  }

  function proposeDraw() {
    const s = state();
    if (!playingOnline() || s.gameOver) return false;
    const left = drawCooldownRemainingMs();
    if (left > 0) {
      call('ZorvanLobby', 'addSystemLine', TEXTS.drawWait(Math.ceil(left / 1000)));
      return false;
    }
    lastDrawOfferAt = Date.now();
    Net.send({ type: 'propose_draw' });
    S.addLogEvent(S.sideName(myRole()) + ' proposes a draw', myRole());
    Popups.show({ id: 'draw-wait', title: TEXTS.thinking, timer: ANSWER_WINDOW_SEC.draw });
    Popups.startCountdown('draw', ANSWER_WINDOW_SEC.draw, (sec) => Popups.update('draw-wait', { timer: sec }), () => Popups.close('draw-wait'));
    return true;
  }

  function onDrawOffered() {
    const s = state();
    if (!playingOnline() || s.gameOver) return;
    const them = other(myRole());
    S.addLogEvent(S.sideName(them) + ' proposes a draw', them);
    Popups.show({
      id: 'draw-offer', title: TEXTS.drawOffered, timer: ANSWER_WINDOW_SEC.draw,
      buttons: [
        { id: 'draw-accept', label: 'Accept', onClick: () => respondDraw(true) },
        { id: 'draw-reject', label: 'Reject', onClick: () => respondDraw(false) },
      ],
    });
    Popups.startCountdown('draw', ANSWER_WINDOW_SEC.draw, (sec) => Popups.update('draw-offer', { timer: sec }), () => respondDraw(false));
  }

  function respondDraw(accept) {
    Popups.stopCountdown('draw');
    Popups.close('draw-offer');
    if (!playingOnline() || !Net.isConnected()) return false;
    S.addLogEvent(S.sideName(myRole()) + (accept ? ' accepts the draw' : ' rejects the draw'), myRole());
    Net.send({ type: accept ? 'accept_draw' : 'decline_draw' });
    return true;
  }

  function onDrawDeclined() {
    Popups.stopCountdown('draw');
    Popups.close('draw-wait');
    if (!playingOnline()) return;
    const them = other(myRole());
    S.addLogEvent(S.sideName(them) + ' rejects the draw', them);
    call('ZorvanLobby', 'addSystemLine', TEXTS.drawDeclined);
  }

  // ---- rematches ----

  function requestRetry() {
    const s = state();
    if (!s || !s.isMultiplayer || s.isSpectator) return false;
    if (!Net.isConnected()) return false;
    ownRetry = true;
    Net.send({ type: 'retry' });
    call('ZorvanPlayScreens', 'hideResult');
    Popups.show({ id: 'retry-wait', title: TEXTS.thinking, timer: ANSWER_WINDOW_SEC.rematch });
    Popups.startCountdown('rematch', ANSWER_WINDOW_SEC.rematch, (sec) => Popups.update('retry-wait', { timer: sec }), () => {
      Popups.close('retry-wait');
      ownRetry = false;
      call('ZorvanNet', 'backToLobby');
    });
    return true;
  }

  function onRetryRequest() {
    const s = state();
    if (!s || !s.isMultiplayer || s.isSpectator) return;
    if (ownRetry) {
      respondRetry(true); // the two requests crossed
      return;
    }
    if (resultPending()) {
      bufferedRetryAt = Date.now(); // shown over Match Complete, never before it
      return;
    }
    showRetryOffer(0);
  }

  function showRetryOffer(waitedMs) {
    const left = ANSWER_WINDOW_SEC.rematch - Math.floor(Math.max(0, waitedMs) / 1000);
    if (left <= 0) {
      respondRetry(false); // the asking player has stopped waiting
      return;
    }
    call('ZorvanPlayScreens', 'hideResult');
    Popups.show({
      id: 'retry-offer', title: TEXTS.rematchOffered, timer: left,
      buttons: [
        { id: 'retry-accept', label: 'Accept', onClick: () => respondRetry(true) },
        { id: 'retry-reject', label: 'Reject', onClick: () => respondRetry(false) },
      ],
    });
    Popups.startCountdown('rematch', left, (sec) => Popups.update('retry-offer', { timer: sec }), () => respondRetry(false));
  }

  function resumePendingRetryRequest() {
    if (bufferedRetryAt === null) return false;
    const at = bufferedRetryAt;
    bufferedRetryAt = null;
    if (ownRetry) respondRetry(true);
    else showRetryOffer(Date.now() - at);
    return true;
  }

  function respondRetry(accept) {
    ownRetry = false;
    Popups.stopCountdown('rematch');
    Popups.close('retry-offer');
    if (!Net.isConnected()) return false;
    if (accept) {
      Net.send({ type: 'retry_accept' });
    } else {
      Net.send({ type: 'retry_decline' });
      call('ZorvanNet', 'backToLobby'); // a refused rematch sends both players back
    }
    return true;
  }

  function onRetryDeclined() {
    bufferedRetryAt = null;
    Popups.stopCountdown('rematch');
    Popups.close('retry-wait');
    ownRetry = false;
    call('ZorvanLobby', 'addSystemLine', TEXTS.rematchDeclined);
    call('ZorvanNet', 'backToLobby');
  }

  // A rematch is a fresh match of the same kind, started by the last winner.
  function onRetryStart(m) {
    const s = state();
    if (!s || !s.isMultiplayer) return;
    ownRetry = false;
    bufferedRetryAt = null;
    Popups.stopCountdown('rematch');
    Popups.close('retry-offer');
    Popups.close('retry-wait');
    call('ZorvanPlayScreens', 'hideResult');
    const starter = ['player1', 'player2'].includes(m.lastWinner) ? m.lastWinner : Series.lastWinner() || 'player1';
    const info = Series.getSeriesInfo();
    const length = typeof m.matchLength === 'number' && m.matchLength > 0 ? m.matchLength : info.length;
    const budget = typeof m.clock === 'number' && m.clock > 0 ? m.clock * 1000 : info.clockBudgetMs;
    Series.startSeries(length, budget);
    if (!(s.gameMode === 'clock' || length > 1)) Series.endSeries();
    call('ZorvanOnlineMatch', 'resetMatchElo');
    S.newGameState();
    const fresh = state();
    fresh.turn = starter;
    fresh.gameStartAnimPlaying = true;
    resetForGame();
    if (fresh.gameMode === 'clock') {
      call('ZorvanClock', 'setOnlineBudget', budget, m.p1RemainingMs, m.p2RemainingMs);
      call('ZorvanClock', 'showClockDisplay', true);
      call('ZorvanClock', 'restartTicker');
    }
    refresh();
    call('ZorvanController', 'startGameNow', starter);
    call('ZorvanOnlineMatch', 'announceStarter', starter);
  }

  // ---- hooks for the online match ----

  function resetForGame() {
    lastDrawOfferAt = 0;
    closeDrawPopups();
  }

  function resetForLobby() {
    ownRetry = false;
    bufferedRetryAt = null;
    closeDrawPopups();
    Popups.stopCountdown('rematch');
    Popups.close('retry-offer');
    Popups.close('retry-wait');
  }

  // Only a rematch became impossible; a player waiting for one gets Match
  // Complete back.
  function onOpponentLeft() {
    bufferedRetryAt = null;
    Popups.stopCountdown('rematch');
    Popups.close('retry-offer');
    if (ownRetry) {
      ownRetry = false;
      Popups.close('retry-wait');
      call('ZorvanPlayScreens', 'showMatchComplete');
    }
  }

  // Every game over closes the draw pop-ups, whoever decided it.
  Events.on('gameOver', closeDrawPopups);
  Net.onMessage('opponent_surrendered', onOpponentSurrendered);
  Net.onMessage('draw_offered', onDrawOffered);
  Net.onMessage('draw_declined', onDrawDeclined);
  Net.onMessage('retry_request', onRetryRequest);
  Net.onMessage('retry_declined', onRetryDeclined);
  Net.onMessage('retry_start', onRetryStart);

  const ZorvanOnlineOffers = {
    TEXTS, ANSWER_WINDOW_SEC,
    surrenderGame, surrenderGameConfirmed, proposeDraw, respondDraw, drawCooldownRemainingMs,
    requestRetry, respondRetry, resumePendingRetryRequest,
    resetForGame, resetForLobby, closeDrawPopups, onOpponentLeft,
    dropBufferedRetry: () => {
      bufferedRetryAt = null;
    },
    ownRetryPending: () => ownRetry,
    bufferedRetry: () => bufferedRetryAt,
  };
  for (const name of ['surrenderGame', 'surrenderGameConfirmed', 'proposeDraw', 'respondDraw', 'drawCooldownRemainingMs',
    'requestRetry', 'respondRetry', 'resumePendingRetryRequest']) {
    Net[name] = ZorvanOnlineOffers[name];
  }
  root.ZorvanOnlineOffers = ZorvanOnlineOffers;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanOnlineOffers;
})(globalThis);
