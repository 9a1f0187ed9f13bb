'use strict';
// Watching a live game through the server: asking to watch, building the
// watcher's room from `watch_start` (series, clocks, orientation, bars, the
// history applied silently), the watchers' bar, a player leaving the watched
// room and the end of the watched game. The moves, clocks, verdicts and next
// games that follow are the online match's handlers, shared with players.
(function (root) {
  const Net = root.ZorvanNet || require('./networking.js');
  const S = root.ZorvanState || require('./state.js');
  const Events = root.ZorvanEvents || require('./events.js');
  const Series = root.ZorvanSeries || require('./series.js');
  const MatchStart = root.ZorvanMatchStart || require('./match-start.js');
  const Staff = root.ZorvanStaff || require('./staff-roster.js');
  const call = (root.ZorvanLater || require('./later.js')).callerFor('[Watching]');

  const MODES = ['normal', 'clock', 'speed'];
  const SIDES = ['player1', 'player2'];
  const ENDED_FIRST_WAIT_MS = 3000;
  const ENDED_POLL_MS = 500;
  const ENDED_MAX_WAIT_MS = 60000;
  const TEXTS = {
    watching: (a, b) => 'Watching ' + a + ' vs ' + b,
    waiting: 'Waiting for the game to start\u2026',
    watchers: (n) => n + ' watching',
    stoppedWatching: (name) => name + ' stopped watching',
    leftGame: (name) => name + ' left the game',
    ended: 'Game ended',
  };

  let focusName = '';
  const watched = { gameId: null, names: ['', ''], ids: [null, null], avatarIds: [null, null] };
  let endedTimer = null;

  const state = () => S.getState();
  const num = (v) => typeof v === 'number' && Number.isFinite(v);
  const isSide = (v) => SIDES.includes(v);
  const str = (v) => (typeof v === 'string' ? v.trim() : '');
  const doc = () => (root.document && typeof root.document.getElementById === 'function' ? root.document : null);
  const $ = (id) => (doc() ? doc().getElementById(id) : null);
  const spectating = () => {
    const s = state();
    return !!s && !!s.isSpectator;
  };

  function ownName() {
    const user = Net.getCurrentUser();
    return Net.ownName() || (user && user.name) || '';
  }
  const isMe = (name) => !!str(name) && str(name).toLowerCase() === ownName().toLowerCase();

  function gameLine(text) {
    call('ZorvanChat', 'addGameSystemLine', text);
  }

  function setStatusLine(text) {
    const el = $('game-status-line');
    if (el) el.textContent = text;
  }

  function refresh() {
    call('ZorvanUI', 'updateUI');
    call('ZorvanPlayScreens', 'refreshHud');
    call('ZorvanMatchMenus', 'syncEndGameButton');
    if (!root._animating) call('ZorvanRenderer', 'draw');
  }

  // ---- asking to watch ----

  // The focus name decides from which side the board is seen.
  function watchGame(gameId, name) {
    focusName = str(name);
    if (gameId === undefined || gameId === null || !Net.ws) return false;
    return Net.send({ type: 'watch_game', gameId });
  }

  // Watching the second player: that player's pieces at the bottom.
  function rotationFor(names, focus) {
    const p2 = str(names && names[1]);
    return focus && p2 && focus.toLowerCase() === p2.toLowerCase() ? Math.PI : 0;
  }

  // ---- the history ----

  // Applies the entries straight into the game state with every event held
  // back (no animation, no sound, no result screen yet). Entries that do not
  // fit the board are skipped. Returns {over, winner, reason}.
  function applyHistory(entries, starter) {
    const s = state();
    if (isSide(starter)) s.turn = starter;
    const held = Events.silently(() => {
      for (const e of Array.isArray(entries) ? entries : []) {
        if (s.gameOver) break;
        try {
          S.applyHistoryEntry(e);
        } catch (err) {
          console.warn('[Watching] a history entry failed', err);
        }
      }
    });
    const end = held.find((h) => h.event === 'gameOver' && h.data && isSide(h.data.winner));
    return end ? { over: true, winner: end.data.winner, reason: end.data.reason || 'relicor' } : { over: false };
  }

  // ---- the watchers' bar ----

  // The names go in the bar's tooltip, as text.
  function showWatchers(count, names) {
    const bar = $('spectator-bar');
    if (!bar) return;
    const n = num(count) ? Math.max(0, Math.round(count)) : 0;
    bar.classList.toggle('hidden', n <= 0);
    bar.title = Array.isArray(names) ? names.filter((x) => typeof x === 'string').map(Staff.staffDisplayName).join(', ') : '';
    const label = $('spectator-count');
    if (label) label.textContent = TEXTS.watchers(n);
  }

  function hideWatchers() {
    showWatchers(0);
  }

  // ---- entering the watched room ----

  function setRankedTag(bot, ranked) {
    const tag = $('ranked-tag');
    if (!tag) return;
    tag.classList.toggle('hidden', bot);
    tag.textContent = ranked ? 'RANKED MATCH' : 'UNRANKED MATCH';
  }

  // The clock of a watched clock game: the side to move has been counting
  // since the server's turnStartedAt, so a late watcher sees the time used.
  function armWatchedClock(m, budget) {
    const pick = (v) => (num(v) && v > 0 ? v : budget);
    let elapsed = 0;
    if (num(m.turnStartedAt) && m.turnStartedAt > 0 && num(m.serverNow)) elapsed = Math.max(0, m.serverNow - m.turnStartedAt);
    const turn = isSide(m.currentTurn) ? m.currentTurn : state().turn;
    call('ZorvanClock', 'setOnlineBudget', budget, m.p1RemainingMs, m.p2RemainingMs);
    call('ZorvanClock', 'setServerClock', pick(m.p1RemainingMs), pick(m.p2RemainingMs), turn, elapsed);
    call('ZorvanClock', 'showClockDisplay', true);
    call('ZorvanClock', 'restartTicker');
  }

  function startSpectating(msg) {
    const m = msg && typeof msg === 'object' ? msg : {};
    stopEndedWatch();
    const names = Array.isArray(m.names) ? m.names : [];
    const p1 = str(names[0]);
    const p2 = str(names[1]);
    const bot = m.isBotGame === true;
    // a bot game keeps no server clock: only Speed's per-turn count shows
    const given = MODES.includes(m.gameMode) ? m.gameMode : 'normal';
    const mode = bot && given === 'clock' ? 'normal' : given;
    const length = num(m.matchLength) && m.matchLength > 0 ? Math.round(m.matchLength) : 1;
    const clockOn = mode === 'clock' && !bot;
    const budget = clockOn && num(m.clock) && m.clock > 0 ? m.clock * 1000 : 0;
    const ranked = m.isRanked !== false && !bot;
    Object.assign(watched, {
      gameId: m.gameId === undefined ? null : m.gameId, names: [p1, p2],
      ids: [m.player1Id ?? null, m.player2Id ?? null],
      avatarIds: [typeof m.player1AvatarId === 'string' ? m.player1AvatarId : null, typeof m.player2AvatarId === 'string' ? m.player2AvatarId : null],
    });

    call('ZorvanLobby', 'hideMainMenu');
    call('ZorvanMatchmaking', 'onGameStart');
    call('ZorvanOnlineMatch', 'resetMatchElo');
    MatchStart.startMatch({
      kind: 'online', gameMode: mode, length, clockBudgetMs: budget, ranked,
      rotation: rotationFor(names, focusName),
      seriesActive: mode === 'clock' || length > 1,
      bars: {
        player1: { name: p1 || 'Player 1', rating: null, avatarId: watched.avatarIds[0] || undefined },
        player2: { name: p2 || 'Player 2', rating: null, avatarId: watched.avatarIds[1] || undefined },
      },
    });
    S.isSpectator = true;
    S.isRanked = ranked;
    S.spectatedIsBotGame = bot;
    Series.setFromServer({ gameNum: num(m.gameNum) && m.gameNum > 0 ? m.gameNum : 1, winsP1: m.matchWinsP1 || 0, winsP2: m.matchWinsP2 || 0, draws: m.matchDraws || 0 });
    call('ZorvanOnlineOffers', 'resetForGame');
    call('ZorvanLobby', 'hide');
    setRankedTag(bot, ranked);
    call('ZorvanChat', 'clearGameChat');
    call('ZorvanSidePanel', 'switchTab', 'moves');
    showWatchers(m.spectators, m.spectatorNames);
    gameLine(TEXTS.watching(Staff.staffDisplayName(p1 || 'Player 1'), Staff.staffDisplayName(p2 || 'Player 2')));

    let end = { over: false };
    if (m.started === true) {
      end = applyHistory(m.moveHistory, m.starter);
      if (isSide(m.starter)) call('ZorvanOnlineMatch', 'announceStarter', m.starter);
      state().gameStartAnimPlaying = false;
      setStatusLine('');
    } else {
      setStatusLine(TEXTS.waiting);
    }
    if (clockOn && budget > 0 && !end.over) armWatchedClock(m, budget);
    else if (!clockOn) {
      call('ZorvanClock', 'stopTurnClocks');
      call('ZorvanClock', 'showClockDisplay', mode === 'speed');
    }
    Net.refreshPresence();
    refresh();
    if (end.over) {
      Series.setLastWinner(end.winner);
      call('ZorvanClock', 'stopTurnClocks');
      call('ZorvanController', 'showWin', end.winner, { reason: end.reason });
    }
  }

  // ---- the watched room's messages ----

  function onSpectatorCount(m) {
    const s = state();
    if (!s || !(s.isMultiplayer || s.isSpectator)) return;
    showWatchers(m.count, m.names);
    if (str(m.joined) && !isMe(m.joined) && !s.isSpectator) call('ZorvanSidePanel', 'switchTab', 'chat');
    if (str(m.left) && !isMe(m.left)) gameLine(TEXTS.stoppedWatching(Staff.staffDisplayName(str(m.left))));
  }

  // The server keeps the room for its watchers; the board and chat stay.
  function onPlayerLeft(m) {
    const s = state();
    if (!s || !(s.isMultiplayer || s.isSpectator)) return;
    const side = m.role === 'player1' ? 'player1' : 'player2';
    const name = str(m.name) ? Staff.staffDisplayName(str(m.name)) : S.sideName(side);
    const text = TEXTS.leftGame(name);
    S.addLogEvent(text, side);
    gameLine(text);
    if (!s.isSpectator) return;
    call('ZorvanClock', 'stopSpeedTurnTimer');
    call('ZorvanClock', 'stopTurnClocks');
    s.gameOver = true;
    setStatusLine(text);
    refresh();
  }

  function resultUp() {
    return !!call('ZorvanPlayScreens', 'isResultPending') || !!call('ZorvanController', '_winMovePending');
  }

  function stopEndedWatch() {
    if (endedTimer) clearTimeout(endedTimer);
    endedTimer = null;
  }

  // Back to the lobby once the end-of-game sequence is done: a first wait so
  // the line can be read, then checks; a rematch or next game carries the
  // watcher on, and a result screen holds the return for at most a minute.
  function onWatchedGameEnded() {
    const s = state();
    if (!s || !s.isSpectator) return;
    gameLine(TEXTS.ended);
    call('ZorvanClock', 'stopSpeedTurnTimer');
    // the relayed winning move may still be crossing the board: the game is
    // marked over once it has landed, or it would never be played
    const movesInFlight = () => !!call('ZorvanController', '_winMovePending');
    const endedGame = s; // a rematch or the next game brings a new record
    const markOver = () => {
      const now = state();
      if (now !== endedGame || !now.isSpectator || now.gameOver || movesInFlight()) return;
      now.gameOver = true;
      setStatusLine(TEXTS.ended);
      refresh();
    };
    markOver();
    refresh();
    stopEndedWatch();
    const startedAt = Date.now();
    const check = () => {
      endedTimer = null;
      const now = state();
      if (!now || !now.isSpectator) return;
      markOver();
      const waited = Date.now() - startedAt;
      if (!now.gameOver) {
        // still landing: wait for it; otherwise a rematch or the next game
        // has carried the watcher on
        if (movesInFlight() && waited < ENDED_MAX_WAIT_MS) endedTimer = setTimeout(check, ENDED_POLL_MS);
        return;
      }
      if (resultUp() && waited < ENDED_MAX_WAIT_MS) {
        endedTimer = setTimeout(check, ENDED_POLL_MS);
        return;
      }
      call('ZorvanNet', 'backToLobby');
    };
    endedTimer = setTimeout(check, ENDED_FIRST_WAIT_MS);
  }

  // The relayed first mover also ends the watcher's wait.
  const sharedStartTurn = Net.handlers.game_start_turn;
  Net.onMessage('game_start_turn', (m) => {
    if (typeof sharedStartTurn === 'function') sharedStartTurn(m);
    if (spectating()) setStatusLine('');
  });
  Net.onMessage('watch_start', startSpectating);
  Net.onMessage('spectator_count', onSpectatorCount);
  Net.onMessage('player_left', onPlayerLeft);
  Net.onMessage('watched_game_ended', onWatchedGameEnded);
  Net.onMessage('bot_game_registered', (m) => call('ZorvanBot', 'onBotGameRegistered', m));

  // The lobby's return hides what only a game room shows.
  function leaveRoom() {
    stopEndedWatch();
    hideWatchers();
    call('ZorvanChat', 'clearGameChat');
    call('ZorvanSidePanel', 'switchTab', 'moves');
  }

  const ZorvanSpectate = {
    TEXTS, ENDED_FIRST_WAIT_MS, ENDED_POLL_MS, ENDED_MAX_WAIT_MS,
    watchGame, startSpectating, applyHistory, rotationFor, showWatchers, hideWatchers, leaveRoom,
    focusName: () => focusName,
    watched: () => ({ ...watched, names: watched.names.slice(), ids: watched.ids.slice(), avatarIds: watched.avatarIds.slice() }),
  };
  Net.watchGame = watchGame;
  Net.startSpectating = startSpectating;
  root.ZorvanSpectate = ZorvanSpectate;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSpectate;
})(globalThis);
