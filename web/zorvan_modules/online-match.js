'use strict';
// A live game against another person over the game server: entering the
// game room, the first mover drawn by the server, the player's own moves sent
// before they are queued, the opponent's moves and skips through the
// controller's queue, the server's clock, verdict and next game, ratings on
// the bars, the opponent's disconnection, resuming after the player's own,
// and the way back to the lobby.
(function (root) {
  const Net = root.ZorvanNet || require('./networking.js');
  const S = root.ZorvanState || require('./state.js');
  const Series = root.ZorvanSeries || require('./series.js');
  const MatchStart = root.ZorvanMatchStart || require('./match-start.js');
  const Popups = root.ZorvanPopups || require('./popups.js');
  const Events = root.ZorvanEvents || require('./events.js');
  const call = (root.ZorvanLater || require('./later.js')).callerFor('[OnlineMatch]');

  const MODES = ['normal', 'clock', 'speed'];
  const SIDES = ['player1', 'player2'];
  const DEFAULT_GRACE_MS = 60000;
  const RECONNECT_TICK_MS = 250;
  const SERVER_END_REASONS = { opponent_disconnected: 'disconnect', timeout: 'timeout', surrender: 'surrender' };
  const TEXTS = {
    resumed: 'Reconnected \u2014 resuming game',
    opponentReconnected: 'Opponent reconnected',
    opponentLeft: 'Opponent left the game',
    opponentLeftStatus: 'Opponent left',
    paused: 'The server cannot save this game just now. It is paused and goes on by itself as soon as it can.',
    pausedStatus: 'Game paused: waiting for the server',
    pausedLines: ['the server cannot save', 'the game just now;', 'it goes on by itself'],
    goesOn: 'The server saved the game: it goes on.',
    drawLogged: 'Game ended with a draw',
    disconnected: (name, sec) => name + ' disconnected \u2014 ' + sec + 's to reconnect',
    rating: (oldR, newR, delta) => 'Rating: ' + oldR + ' \u2192 ' + newR + ' (' + (delta >= 0 ? '+' : '') + delta + ')',
  };

  const game = {
    role: 'player1', opponent: '', opponentAvatarId: null, gameId: null,
    matchElo: null, pendingRatings: null, bufferedNext: null,
    reconnect: { deadline: 0, timer: null, name: '' },
  };

  const state = () => S.getState();
  const other = (side) => (side === 'player1' ? 'player2' : 'player1');
  const isSide = (v) => SIDES.includes(v);
  const num = (v) => typeof v === 'number' && Number.isFinite(v);
  const controller = () => root.ZorvanController;
  const online = () => {
    const s = state();
    return !!s && !!s.isMultiplayer;
  };
  const playing = () => online() && !state().isSpectator;

  function myRole() {
    return game.role;
  }

  function getOpponentName() {
    return game.opponent;
  }

  function ownName() {
    const user = Net.getCurrentUser();
    return Net.ownName() || (user && user.name) || '';
  }

  function refresh() {
    call('ZorvanUI', 'updateUI');
    call('ZorvanPlayScreens', 'refreshHud');
    call('ZorvanMatchMenus', 'syncEndGameButton');
    if (!root._animating) call('ZorvanRenderer', 'draw');
  }

  function gameLine(text) {
    if (has('ZorvanChat', 'addGameSystemLine')) call('ZorvanChat', 'addGameSystemLine', text);
    else S.addLogEvent(text, null);
  }

  function has(ns, fn) {
    return !!root[ns] && typeof root[ns][fn] === 'function';
  }

  // The local result sequence (winning move still queued or animating, the
  // win cinematic, the per-game card) holds back the server's next steps.
  function resultPending() {
    const C = controller();
    if (C && C._winMovePending()) return true;
    return !!call('ZorvanPlayScreens', 'resultSequenceRunning');
  }

  // ---- entering the game room ----

  function bars(role, opponent, opponentRating) {
    const user = Net.getCurrentUser();
    const own = { name: ownName() || (role === 'player1' ? 'Player 1' : 'Player 2'), rating: user && num(user.rating) ? user.rating : null, avatarId: (user && user.avatarId) || undefined };
    const opp = { name: opponent || (role === 'player1' ? 'Player 2' : 'Player 1'), rating: num(opponentRating) ? opponentRating : null, avatarId: game.opponentAvatarId || undefined };
    return role === 'player1' ? { player1: own, player2: opp } : { player1: opp, player2: own };
  }

  function startMultiplayerGame(role, opponent, gameId, mode, isRanked, opponentRating, msg) {
    const m = msg && typeof msg === 'object' ? msg : {};
    call('ZorvanLobby', 'hideMainMenu');
    call('ZorvanMatchmaking', 'onGameStart');
    game.role = role === 'player2' ? 'player2' : 'player1';
    game.opponent = typeof opponent === 'string' ? opponent : '';
    game.opponentAvatarId = typeof m.opponentAvatarId === 'string' ? m.opponentAvatarId : null;
    game.gameId = gameId === undefined ? null : gameId;
    const user = Net.getCurrentUser();
    if (user && 'myAvatarId' in m) user.avatarId = m.myAvatarId;
    game.matchElo = null;
    game.pendingRatings = null;
    game.bufferedNext = null;
    closeReconnect();
    const gameMode = MODES.includes(mode) ? mode : 'normal';
    const length = num(m.matchLength) && m.matchLength > 0 ? Math.round(m.matchLength) : 1;
    const budget = gameMode === 'clock' && num(m.clock) && m.clock > 0 ? m.clock * 1000 : 0;
    MatchStart.startMatch({
      kind: 'online', gameMode, length, clockBudgetMs: budget, ranked: isRanked !== false,
      rotation: game.role === 'player2' ? Math.PI : 0,
      seriesActive: gameMode === 'clock' || length > 1,
      bars: bars(game.role, game.opponent, opponentRating),
      clockFigures: { p1RemainingMs: m.p1RemainingMs, p2RemainingMs: m.p2RemainingMs },
    });
    // a resumed game in the middle of a match keeps the server's score
    Series.setFromServer({ gameNum: num(m.gameNum) ? m.gameNum : 1, winsP1: m.matchWinsP1, winsP2: m.matchWinsP2, draws: m.matchDraws });
    call('ZorvanOnlineOffers', 'resetForGame');
    call('ZorvanChat', 'clearGameChat');
    call('ZorvanLobby', 'hide');
    const tag = root.document && root.document.getElementById('ranked-tag');
    if (tag) {
      tag.textContent = isRanked !== false ? 'RANKED MATCH' : 'UNRANKED MATCH';
      tag.classList.remove('hidden');
    }
    Net.refreshPresence();
    refresh();
  }

  function fromMessage(m, resume) {
    startMultiplayerGame(
      isSide(m.role) ? m.role : 'player1',
      typeof m.opponent === 'string' ? m.opponent : '',
      m.gameId, typeof m.gameMode === 'string' ? m.gameMode : 'normal',
      m.isRanked !== false, m.opponentRating, m,
    );
    if (resume) resumeFrom(m);
  }

  // The history is replayed straight into the game state, not through the
  // queue: queued replays would flip the side to move after the restore.
  function resumeFrom(m) {
    const s = state();
    for (const entry of Array.isArray(m.moveHistory) ? m.moveHistory : []) {
      if (!entry || typeof entry !== 'object') continue;
      try {
        if (isSide(entry.player)) s.turn = entry.player;
        if (entry.type === 'move' && s.pieces[entry.from]) S.executeMove(entry.from, entry.to);
        else if (entry.type === 'pass' && s.pieces[entry.from]) S.executePass(entry.from, entry.to, entry.which || 'both');
        else if (entry.type === 'skip') S.skipTurnDueToTimeout();
      } catch (err) {
        console.warn('[OnlineMatch] a resumed entry failed', err);
      }
    }
    if (isSide(m.currentTurn)) s.turn = m.currentTurn;
    if (isSide(m.starter)) announceStarter(m.starter);
    s.gameStartAnimPlaying = false;
    if (s.gameMode === 'clock') {
      call('ZorvanClock', 'setServerClock', m.p1RemainingMs, m.p2RemainingMs, s.turn);
      call('ZorvanClock', 'restartTicker');
    }
    refresh();
    gameLine(TEXTS.resumed);
  }

  function announceStarter(side) {
    const s = state();
    if (!s || !isSide(side)) return;
    s.starter = side;
    s.starterName = S.sideName(side).replace(/\s*\([^)]*\)\s*$/, '');
    s.starterWonLast = !!Series.lastWinner();
    call('ZorvanUI', 'announceStarter', side);
  }

  // ---- the player's own actions ----

  function canSend() {
    return Net.isConnected() && playing();
  }

  function sendMove(from, to) {
    return canSend() && Net.send({ type: 'game_move', from, to });
  }

  function sendPass(from, to, which) {
    return canSend() && Net.send({ type: 'game_pass', from, to, which: which === 'p1' || which === 'p2' ? which : 'both' });
  }

  function sendSkipTurn() {
    return canSend() && Net.send({ type: 'game_skip_turn' });
  }

  // ---- the server's verdict and the next game ----

  function takeRatings(m) {
    if (!('p1EloDelta' in m) && !('p2EloDelta' in m)) return;
    const side = (rating, delta) => ({ rating: num(rating) ? rating : null, delta: num(delta) ? delta : null });
    game.matchElo = { player1: side(m.p1Rating, m.p1EloDelta), player2: side(m.p2Rating, m.p2EloDelta) };
    game.pendingRatings = { player1: { ...game.matchElo.player1 }, player2: { ...game.matchElo.player2 } };
  }

  // Paints the pending ratings into the bars once a result screen is up.
  function flushBarRatings() {
    const pending = game.pendingRatings;
    if (!pending) return;
    game.pendingRatings = null;
    for (const side of SIDES) {
      const r = pending[side] && pending[side].rating;
      if (!num(r)) continue; // a side without a rating keeps its figure
      call('ZorvanPlayScreens', 'setBarRating', side, r);
      if (side === game.role) {
        const user = Net.getCurrentUser();
        if (user) user.rating = r;
      }
    }
    Net.refreshAccountBar();
  }

  function onServerGameOver(m) {
    const s = state();
    if (!s || !online() || s.isBotGame) return;
    call('ZorvanOnlineOffers', 'closeDrawPopups');
    Series.setFromServer({ winsP1: m.matchWinsP1, winsP2: m.matchWinsP2, draws: m.matchDraws });
    takeRatings(m);
    if (m.winner === 'draw') {
      S.addLogEvent(TEXTS.drawLogged, null, 'draw-' + Series.getSeriesInfo().gameNum);
      s.gameOver = true;
      call('ZorvanClock', 'stopSpeedTurnTimer');
      if (m.matchComplete === true) {
        Series.endSeries();
        call('ZorvanClock', 'stopTurnClocks');
      }
      refresh();
      call('ZorvanPlayScreens', 'showDraw', m.matchComplete === true);
      return;
    }
    let matchWinner = null;
    if (m.matchComplete === true) {
      Series.endSeries();
      call('ZorvanClock', 'stopTurnClocks');
      const w = Series.getSeriesInfo().wins;
      matchWinner = isSide(m.winner) ? m.winner : w.player1 > w.player2 ? 'player1' : 'player2';
    }
    refresh();
    const endReason = SERVER_END_REASONS[m.reason];
    if (endReason) {
      closeReconnect();
      call('ZorvanClock', 'stopTurnClocks');
      if (!s.gameOver && isSide(m.winner)) {
        s.gameOver = true;
        Series.setLastWinner(m.winner);
        call('ZorvanClock', 'stopSpeedTurnTimer');
        if (m.winner === game.role || s.isSpectator) call('ZorvanController', 'showWin', m.winner, { reason: endReason });
        refresh();
      }
    }
    // the loser of a single game learns it from Match Complete
    if (matchWinner && !resultPending()) {
      Series.setLastWinner(matchWinner);
      call('ZorvanPlayScreens', 'showMatchComplete');
    }
  }

  function onMatchNextGame(m) {
    if (!online() || state().isBotGame) return;
    if (resultPending()) {
      game.bufferedNext = m; // a later one replaces it
      return;
    }
    applyNextGame(m);
  }

  function applyNextGame(m) {
    game.bufferedNext = null;
    call('ZorvanOnlineOffers', 'dropBufferedRetry');
    const info = Series.getSeriesInfo();
    Series.setFromServer({
      active: true, gameNum: num(m.gameNum) ? m.gameNum : info.gameNum + 1,
      length: num(m.matchLength) ? m.matchLength : info.length,
      winsP1: num(m.matchWinsP1) ? m.matchWinsP1 : 0, winsP2: num(m.matchWinsP2) ? m.matchWinsP2 : 0,
      draws: num(m.matchDraws) ? m.matchDraws : 0,
    });
    const starter = isSide(m.starter) ? m.starter : 'player1';
    S.newGameState();
    const s = state();
    s.turn = starter;
    s.gameOver = false;
    s.gameStartAnimPlaying = true;
    call('ZorvanOnlineOffers', 'resetForGame');
    call('ZorvanMatchMenus', 'closeAll');
    closeReconnect();
    MatchStart.hideResultScreens();
    if (s.gameMode === 'clock') {
      const budget = num(m.p1RemainingMs) && m.p1RemainingMs > 0 ? m.p1RemainingMs : info.clockBudgetMs;
      call('ZorvanClock', 'setOnlineBudget', budget, m.p1RemainingMs, m.p2RemainingMs);
      call('ZorvanClock', 'showClockDisplay', true);
      call('ZorvanClock', 'restartTicker');
    }
    call('ZorvanController', 'startGameNow', starter);
    announceStarter(starter);
    refresh();
  }

  // The per-game card was dismissed.
  function advanceAfterSeriesResult() {
    if (game.bufferedNext) applyNextGame(game.bufferedNext);
    else if (!Series.isSeriesActive()) call('ZorvanPlayScreens', 'showMatchComplete');
  }

  // ---- the opponent's connection ----

  function closeReconnect() {
    if (game.reconnect.timer) clearInterval(game.reconnect.timer);
    game.reconnect.timer = null;
    Popups.close('reconnect');
    setStatusLine('');
  }

  function setStatusLine(text) {
    const el = root.document && root.document.getElementById('game-status-line');
    if (el) el.textContent = text;
  }

  function reconnectTick() {
    const left = Math.max(0, game.reconnect.deadline - Date.now());
    const sec = Math.ceil(left / 1000);
    Popups.update('reconnect', { timer: sec });
    setStatusLine(TEXTS.disconnected(game.reconnect.name, sec));
    if (left <= 0) closeReconnect();
  }

  function onOpponentDisconnected(m) {
    if (!playing()) return;
    call('ZorvanOnlineOffers', 'closeDrawPopups');
    const name = typeof m.name === 'string' && m.name ? m.name : 'Opponent';
    const grace = num(m.graceMs) && m.graceMs >= 0 ? m.graceMs : DEFAULT_GRACE_MS;
    S.addLogEvent(name + ' disconnected', other(game.role));
    gameLine(TEXTS.disconnected(name, Math.round(grace / 1000)));
    closeReconnect();
    game.reconnect.deadline = Date.now() + grace;
    game.reconnect.name = name;
    Popups.show({ id: 'reconnect', title: (name + ' disconnected').toUpperCase(), lines: ['to reconnect'], timer: Math.ceil(grace / 1000) });
    game.reconnect.timer = setInterval(reconnectTick, RECONNECT_TICK_MS);
    reconnectTick();
    call('ZorvanClock', 'pauseCount'); // the server's clock is paused too
  }

  function onOpponentReconnected() {
    if (!playing()) return;
    closeReconnect();
    S.addLogEvent(S.sideName(other(game.role)) + ' reconnected', other(game.role));
    gameLine(TEXTS.opponentReconnected);
    const s = state();
    if (s.gameMode === 'clock' && !s.gameOver) call('ZorvanClock', 'restartTicker');
    refresh();
  }

  function onOpponentLeft() {
    const s = state();
    if (!playing()) return;
    call('ZorvanOnlineOffers', 'closeDrawPopups');
    call('ZorvanClock', 'stopSpeedTurnTimer');
    call('ZorvanClock', 'stopTurnClocks');
    call('ZorvanLobby', 'addSystemLine', TEXTS.opponentLeft);
    Net.setStatus(TEXTS.opponentLeftStatus);
    if (s.gameOver) {
      call('ZorvanOnlineOffers', 'onOpponentLeft');
      return;
    }
    s.gameOver = true;
    Series.endSeries();
    Series.setLastWinner(game.role);
    S.addLogEvent(S.sideName(other(game.role)) + ' left the game', other(game.role));
    call('ZorvanController', 'showWin', game.role, { reason: 'disconnect' });
    refresh();
  }

  // ---- back to the lobby ----

  function backToLobby() {
    call('ZorvanOnlineOffers', 'resetForLobby');
    const s = state();
    const wasSpectating = !!(s && s.isSpectator);
    const wasOnline = !!(s && s.isMultiplayer);
    closeReconnect();
    game.bufferedNext = null;
    game.role = 'player1';
    call('ZorvanController', 'resetGameRoom');
    if (Net.isConnected() && (wasOnline || wasSpectating)) Net.send({ type: wasSpectating ? 'leave_watch' : 'leave_game' });
    Popups.closeAll();
    const tag = root.document && root.document.getElementById('ranked-tag');
    if (tag) tag.classList.add('hidden');
    call('ZorvanSpectate', 'leaveRoom');
    call('ZorvanLobby', 'show');
    Net.refreshPresence();
  }

  // ---- messages ----

  Net.onMessage('game_start', (m) => fromMessage(m, false));
  Net.onMessage('game_resume', (m) => {
    closeReconnect();
    // straight back into the running game: the board, not the intro
    if (typeof root._dismissBootIntro === 'function') root._dismissBootIntro();
    root.__bootIntroDone = true;
    call('ZorvanLoginScreen', 'hide');
    fromMessage(m, true);
  });
  // the server draws the first mover and tells both players
  Net.onMessage('game_start_turn', (m) => {
    if (!online() || state().isBotGame) return;
    const starter = isSide(m.starter) ? m.starter : 'player1';
    call('ZorvanController', 'startGameNow', starter);
    announceStarter(starter);
  });
  const validNode = (v) => typeof v === 'string' && v.length > 0 && v.length < 16;
  Net.onMessage('game_move', (m) => {
    if (online() && validNode(m.from) && validNode(m.to)) call('ZorvanController', 'receiveMove', m.from, m.to, m.player);
  });
  Net.onMessage('game_pass', (m) => {
    if (online() && validNode(m.from) && validNode(m.to)) call('ZorvanController', 'receivePass', m.from, m.to, m.which, m.player);
  });
  Net.onMessage('game_skip_turn', (m) => {
    if (online() && !state().gameOver && isSide(m.player)) call('ZorvanController', 'receiveSkip', m.player);
  });
  Net.onMessage('clock_update', (m) => {
    const s = state();
    if (!online() || s.isBotGame || s.gameMode !== 'clock') return;
    call('ZorvanClock', 'setServerClock', m.p1RemainingMs, m.p2RemainingMs, m.currentTurn);
    if (!s.gameOver && !call('ZorvanClock', 'tickerRunning')) call('ZorvanClock', 'restartTicker');
  });
  Net.onMessage('game_over', onServerGameOver);
  Net.onMessage('match_next_game', onMatchNextGame);
  Net.onMessage('opponent_disconnected', onOpponentDisconnected);
  Net.onMessage('opponent_reconnected', onOpponentReconnected);
  Net.onMessage('opponent_left', onOpponentLeft);
  // The server cannot save the game just now: everyone waits, clocks held,
  // until it says the game goes on.
  Net.onMessage('game_paused', (m) => {
    if (!online()) return;
    gameLine(typeof m.text === 'string' && m.text ? m.text : TEXTS.paused);
    setStatusLine(TEXTS.pausedStatus);
    Popups.show({ id: 'server-pause', title: 'GAME PAUSED', lines: TEXTS.pausedLines });
    Events.emit('serverHold', { held: true });
  });
  Net.onMessage('game_resumed', () => {
    if (!online()) return;
    gameLine(TEXTS.goesOn);
    Popups.close('server-pause');
    setStatusLine('');
    Events.emit('serverHold', { held: false });
  });
  Net.onMessage('rating_change', (m) => {
    const user = Net.getCurrentUser();
    if (!user || !num(m.newRating)) return;
    const oldR = num(m.oldRating) ? m.oldRating : user.rating;
    const delta = num(m.delta) ? m.delta : m.newRating - oldR;
    user.rating = m.newRating;
    call('ZorvanLobby', 'addSystemLine', TEXTS.rating(oldR, m.newRating, delta));
    Net.refreshAccountBar();
  });

  const ZorvanOnlineMatch = {
    TEXTS, DEFAULT_GRACE_MS,
    myRole, getOpponentName, startMultiplayerGame, sendMove, sendPass, sendSkipTurn, backToLobby,
    announceStarter, flushBarRatings, advanceAfterSeriesResult,
    getMatchElo: () => (game.matchElo ? JSON.parse(JSON.stringify(game.matchElo)) : null),
    resetMatchElo: () => {
      game.matchElo = null;
      game.pendingRatings = null;
    },
    bufferedNextGame: () => game.bufferedNext,
    opponentAvatarId: () => game.opponentAvatarId,
  };
  // The online client's operations are published on its namespace too.
  for (const name of ['myRole', 'getOpponentName', 'startMultiplayerGame', 'sendMove', 'sendPass', 'sendSkipTurn',
    'backToLobby', 'announceStarter', 'getMatchElo', 'flushBarRatings', 'advanceAfterSeriesResult']) {
    Net[name] = ZorvanOnlineMatch[name];
  }
  // The series and clock queries the panels read through the online client.
  Net.isSeriesActive = () => Series.isSeriesActive();
  Net.getSeriesInfo = () => Series.getSeriesInfo();
  Net.freezeClockForMove = () => call('ZorvanClock', 'freezeClockForMove');
  root.ZorvanOnlineMatch = ZorvanOnlineMatch;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanOnlineMatch;
})(globalThis);
