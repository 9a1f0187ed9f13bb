'use strict';
// The match controller: board input, the one-at-a-time action queue that
// applies each action when its animation starts, game starts and ends, the
// series flow and the start-up of the page. Later parts (animations,
// cinematics, panels, clocks, sound, effects, online client, bot driver) are
// looked up when called and skipped when absent: every game still plays to
// its end without them.
(function (root) {
  const Events = root.ZorvanEvents || require('./events.js');
  const B = root.ZorvanBoard || require('./board.js');
  const S = root.ZorvanState || require('./state.js');
  const Series = root.ZorvanSeries || require('./series.js');
  const Switches = root.ZorvanSwitches || require('./switches.js');
  const MatchStart = root.ZorvanMatchStart || require('./match-start.js');

  const BOT_AFTER_MOVE_MS = 100;
  const BOT_AFTER_START_MS = 250;
  const TIMER_CHOICES = [0, 180, 300, 600, 900, 1200];
  const LENGTH_CHOICES = [1, 3, 5];

  const queue = [];
  let busy = false;
  let localMovePending = false;
  let pendingWinReveal = null;
  let startGeneration = 0;
  let startTimer = null;
  let lastLocalOptions = { format: 'classic', timerSec: 0, matchLength: 1 };
  const reportedGames = new WeakSet();
  let started = false;

  const state = () => S.getState();
  const other = (root.ZorvanPieces || require('./pieces.js')).otherSide;

  const Later = root.ZorvanLater || require('./later.js');
  const call = Later.callerFor('[Controller]');
  const { has } = Later;
  // The bot driver may publish its own namespace or sit in the online client.
  const botCall = (fn, ...args) => (has('ZorvanBot', fn) ? call('ZorvanBot', fn, ...args) : call('ZorvanNet', fn, ...args));

  const animating = () => !!root._animating;

  // The panels' refresh after a change the bus does not announce (a game
  // start, a flourish ending); the Speed countdown is re-checked with each.
  function refresh() {
    call('ZorvanUI', 'updateUI');
    call('ZorvanClock', 'evaluateSpeedTimer');
  }

  function repaint() {
    call('ZorvanRenderer', 'draw');
  }

  function syncEndGameButton() {
    call('ZorvanMatchMenus', 'syncEndGameButton');
  }

  function myRole() {
    const net = root.ZorvanNet;
    if (!net) return 'player1';
    const r = typeof net.myRole === 'function' ? call('ZorvanNet', 'myRole') : net.myRole;
    return r === 'player2' ? 'player2' : 'player1';
  }

  // Whether a side is played at this device.
  function isLocalPlayerTurn(side) {
    const s = state();
    if (!s || s.isSpectator) return false;
    if (s.isBotGame) return side !== (s.botRole || 'player2');
    if (s.isMultiplayer) return side === myRole();
    return true;
  }

  // ---- board input lives in its own module ----

  const Input = root.ZorvanBoardInput || require('./board-input.js');

  // ---- committing actions ----

  function stopTurnTimers(freezeClassic) {
    if (has('ZorvanUI', 'stopSpeedTurnTimer')) call('ZorvanUI', 'stopSpeedTurnTimer');
    else call('ZorvanClock', 'stopSpeedTurnTimer');
    if (!freezeClassic) return;
    if (has('ZorvanNet', 'freezeClockForMove')) call('ZorvanNet', 'freezeClockForMove');
    else call('ZorvanClock', 'freezeClockForMove');
  }

  function noteHumanAction(hint) {
    const s = state();
    if (!s.isBotGame || s.gameOver || s.turn === (s.botRole || 'player2')) return;
    api.lastHumanMove = hint;
    botCall('recordHumanMove', hint);
    botCall('stopPondering');
  }

  function scheduleBotTurn(delay) {
    setTimeout(() => {
      const s = state();
      if (s && s.isBotGame && !s.gameOver) botCall('botPlay');
    }, delay);
  }

  function afterApplied() {
    refresh();
    syncEndGameButton();
    if (!animating()) repaint();
  }

  // Commits a move by the side to move. A second commit while this device's
  // first is still queued is ignored, and a finished game takes no more.
  function executeMove(from, to) {
    const s = state();
    if (!s || s.gameOver || localMovePending) return false;
    noteHumanAction({ type: 'move', from, to, capture: !!s.pieces[to] });
    Events.emit('actionCommitted', { kind: 'move', from, to });
    stopTurnTimers(true);
    call('ZorvanRenderer', 'clearPassMenu');
    if (isLocalPlayerTurn(s.turn)) localMovePending = true;
    enqueue({
      kind: 'move', fid: from, tid: to, local: true,
      apply: () => {
        localMovePending = false;
        if (state().gameOver) return;
        S.executeMove(from, to);
        afterApplied();
        S.fireOnTurnChange();
        if (state().isBotGame && !state().gameOver) scheduleBotTurn(BOT_AFTER_MOVE_MS);
      },
      after: flushWinReveal,
    });
    return true;
  }

  function executePass(from, to, which) {
    const s = state();
    if (!s || s.gameOver || localMovePending) return false;
    const w = which === 'p1' || which === 'p2' ? which : 'both';
    noteHumanAction({ type: 'pass', from, to, which: w });
    Events.emit('actionCommitted', { kind: 'pass', from, to, which: w });
    stopTurnTimers(false);
    if (isLocalPlayerTurn(s.turn)) localMovePending = true;
    enqueue({
      kind: 'pass', fid: from, tid: to, which: w, local: true,
      apply: () => {
        localMovePending = false;
        if (state().gameOver) return;
        S.executePass(from, to, w);
        afterApplied();
        if (state().isBotGame && !state().gameOver) scheduleBotTurn(BOT_AFTER_MOVE_MS);
      },
      after: flushWinReveal,
    });
    return true;
  }

  // The relayed mover's side, when the server names it, is the side to move
  // when the action applies (a watcher may have missed a skipped turn).
  function takeMover(player) {
    if (player === 'player1' || player === 'player2') state().turn = player;
  }

  // An opponent's action relayed by the online match.
  function receiveMove(from, to, player) {
    enqueue({
      kind: 'move', fid: from, tid: to,
      apply: () => {
        if (state().gameOver || !state().pieces[from]) return;
        takeMover(player);
        S.executeMove(from, to);
        afterApplied();
      },
      after: flushWinReveal,
    });
  }

  function receivePass(from, to, which, player) {
    const w = which === 'p1' || which === 'p2' ? which : 'both';
    enqueue({
      kind: 'pass', fid: from, tid: to, which: w,
      apply: () => {
        if (state().gameOver || !state().pieces[from]) return;
        takeMover(player);
        S.executePass(from, to, w);
        afterApplied();
      },
      after: flushWinReveal,
    });
  }

  // A relayed timeout skip travels through the queue, so it can never
  // overtake a move still waiting there; applied late it changes nothing.
  function receiveSkip(player) {
    enqueue({
      kind: 'skip',
      apply: () => {
        if (state().gameOver) return;
        if (!S.skipTurnDueToTimeout(player)) return;
        afterApplied();
        const s = state();
        if (s.isBotGame && !s.gameOver && s.turn === (s.botRole || 'player2')) scheduleBotTurn(BOT_AFTER_MOVE_MS);
      },
    });
  }

  // ---- the action queue ----

  function enqueue(job) {
    queue.push(job);
    pump();
  }

  function applyJob(job) {
    if (job.applied) return;
    job.applied = true;
    try {
      job.apply();
    } catch (err) {
      console.error('[Controller] applying a ' + job.kind + ' failed', err);
    }
  }

  function runAfter(job) {
    if (job.afterRan) return;
    job.afterRan = true;
    if (typeof job.after !== 'function') return;
    try {
      job.after();
    } catch (err) {
      console.error('[Controller] finishing a ' + job.kind + ' failed', err);
    }
  }

  // The next job starts on a fresh microtask: a finishing animation tears its
  // frame down after its callback returns.
  function finishJob(job) {
    if (job.finished) return;
    job.finished = true;
    applyJob(job);
    runAfter(job);
    busy = false;
    queueMicrotask(pump);
  }

  function playCue(kind, job) {
    const s = state();
    if (!s || !(s.isBotGame || s.isMultiplayer)) return;
    const sfx = root._zorvanSFX;
    if (!sfx) return;
    try {
      if (kind === 'move' && typeof sfx.playMove === 'function') sfx.playMove(job.fid, job.tid);
      else if (kind === 'pass' && typeof sfx.play === 'function') sfx.play('relicorPass');
    } catch (err) {
      console.error('[Controller] sound cue failed', err);
    }
  }

  // A capturing move, read before it is applied, for the moment it lands.
  function captureLanding(job) {
    const pieces = state() && state().pieces;
    const victim = pieces && pieces[job.tid];
    const mover = pieces && pieces[job.fid];
    if (!victim || !mover || victim.player === mover.player) return null;
    return { atNode: job.tid, capturedPiece: { ...victim }, byPiece: { ...mover } };
  }

  function pump() {
    if (busy || queue.length === 0) return;
    const job = queue.shift();
    busy = true;
    const anim = root.ZorvanAnim;
    if (job.kind === 'skip') {
      applyJob(job);
      busy = false;
      queueMicrotask(pump);
    } else if (job.kind === 'pass') {
      const carrier = state().pieces[job.fid];
      job.fromFlags = { player1Relicor: !!(carrier && carrier.player1Relicor), player2Relicor: !!(carrier && carrier.player2Relicor) };
      if (anim && typeof anim.animateRelicorPass === 'function') {
        try {
          anim.animateRelicorPass(job.fid, job.tid, job.which, job.fromFlags, () => finishJob(job), () => {
            playCue('pass', job);
            applyJob(job);
          });
        } catch (err) {
          console.error('[Controller] pass cinematic failed', err);
          finishJob(job);
        }
      } else {
        // without the cinematic the pass is instant
        playCue('pass', job);
        applyJob(job);
        runAfter(job);
        job.finished = true;
        busy = false;
        pump();
      }
    } else {
      playCue('move', job);
      const landing = captureLanding(job);
      const landed = () => {
        if (landing && !job.finished) Events.emit('captureLanded', landing);
        finishJob(job);
      };
      if (anim && typeof anim.animateMove === 'function') {
        try {
          anim.animateMove(job.fid, job.tid, landed, () => applyJob(job));
        } catch (err) {
          console.error('[Controller] move animation failed', err);
          finishJob(job);
        }
      } else {
        applyJob(job);
        landed();
      }
    }
  }

  function clearMoveQueue() {
    queue.length = 0;
    busy = false;
    localMovePending = false;
    pendingWinReveal = null;
    const suppress = root._passRingSuppress;
    if (suppress && typeof suppress === 'object') for (const k of Object.keys(suppress)) delete suppress[k];
  }

  function flushWinReveal() {
    if (!pendingWinReveal) return;
    const payload = pendingWinReveal;
    pendingWinReveal = null;
    showWin(payload.winner, { reason: payload.reason });
  }

  // ---- replay ----

  function replayApplyMove(record, done) {
    const finish = () => {
      refresh();
      repaint();
      if (typeof done === 'function') done();
    };
    const s = state();
    if (!s || !record) return finish();
    if (record.player === 'player1' || record.player === 'player2') s.turn = record.player;
    if (record.type === 'move') {
      const apply = () => S.executeMove(record.from, record.to);
      const anim = root.ZorvanAnim;
      if (anim && typeof anim.animateMove === 'function') {
        let ran = false;
        anim.animateMove(record.from, record.to, () => {
          if (ran) return;
          ran = true;
          apply();
          finish();
        }, () => {});
      } else {
        apply();
        finish();
      }
    } else if (record.type === 'pass') {
      S.executePass(record.from, record.to, record.which);
      finish();
    } else {
      s.turn = other(s.turn);
      finish();
    }
  }

  // ---- game start ----

  // Sets the first mover and plays the start flourish; the board takes
  // input once it has begun.
  function startGameNow(starter) {
    clearMoveQueue();
    const first = starter === 'player2' ? 'player2' : 'player1';
    const s = state();
    s.turn = first;
    s.gameStartAnimPlaying = true;
    s.starter = first;
    s.starterName = S.sideName(first);
    s.starterWonLast = Series.getSeriesInfo().gameNum > 1 && Series.lastWinner() === first;
    call('ZorvanRenderer', 'resetSuperstarState');
    refresh();
    Events.emit('starterAnnounced', { starter: first });

    const generation = ++startGeneration;
    if (startTimer) clearTimeout(startTimer);
    startTimer = null;
    const begin = () => {
      if (generation !== startGeneration) return;
      startTimer = null;
      root._gsRelicorSuppress = false;
      state().gameStartAnimPlaying = false;
      refresh();
      repaint();
      Events.emit('startFlourishEnded', { turn: state().turn });
      const now = state();
      if (now.isBotGame && now.turn === (now.botRole || 'player2') && !now.gameOver) scheduleBotTurn(BOT_AFTER_START_MS);
    };
    const after = (ms) => {
      startTimer = setTimeout(begin, ms);
    };

    const fx = root.SectorFX;
    const presets = Switches.isOn('startEnd') && fx && typeof fx.getPresets === 'function' ? call('SectorFX', 'getPresets') : null;
    const length = (name, dflt) => {
      const cd = presets[name] && presets[name].compDuration;
      return typeof cd === 'number' && cd > 0 ? cd : dflt;
    };
    if (presets && presets.game_start2) {
      root._gsRelicorSuppress = true;
      if (call('SectorFX', 'play', 'game_start2') === false) begin();
      else after(length('game_start2', 3000));
    } else if (presets && presets.game_start) {
      if (call('SectorFX', 'play', 'game_start') === false) begin();
      else after(length('game_start', 2000));
    } else {
      begin();
    }
    repaint();
  }

  // A game that waits for its first mover: a start flourish still running
  // from an earlier game must not unlock it.
  function cancelGameStart() {
    clearMoveQueue();
    startGeneration++;
    if (startTimer) clearTimeout(startTimer);
    startTimer = null;
  }

  // The coin toss that picks the first mover of a fresh match.
  function coinToss() {
    return Math.random() < 0.5 ? 'player1' : 'player2';
  }

  const isSideName = (v) => v === 'player1' || v === 'player2';

  function normaliseLocalOptions(o) {
    const opts = o && typeof o === 'object' ? o : {};
    const format = opts.format === 'speed' ? 'speed' : 'classic';
    const timerSec = TIMER_CHOICES.includes(Number(opts.timerSec)) ? Number(opts.timerSec) : 0;
    const matchLength = LENGTH_CHOICES.includes(Number(opts.matchLength)) ? Number(opts.matchLength) : 1;
    return { format, timerSec: format === 'speed' ? 0 : timerSec, matchLength };
  }

  // A hot-seat match from the menu's options {format, timerSec, matchLength}.
  function startLocalMatch(options) {
    const o = normaliseLocalOptions(options);
    lastLocalOptions = o;
    MatchStart.startMatch({
      kind: 'local',
      gameMode: o.format === 'speed' ? 'speed' : o.timerSec > 0 ? 'turnClock' : 'normal',
      length: o.matchLength,
      clockBudgetMs: o.timerSec * 1000,
      bars: { player1: { name: 'Player 1', rating: null }, player2: { name: 'Player 2', rating: null } },
      // a resumed game keeps its first mover; a new one tosses for it
      starter: isSideName(options && options.starter) ? options.starter : api.coinToss(),
    });
    return o;
  }

  const hideResultScreens = () => MatchStart.hideResultScreens();

  // ---- game end ----

  function reportResult(data) {
    const s = state();
    if (!s || reportedGames.has(s) || !data || (data.winner !== 'player1' && data.winner !== 'player2')) return;
    // the tutorial's puzzles and battle are lessons, never reported
    if (has('ZorvanTutorial3', 'isActive') && call('ZorvanTutorial3', 'isActive')) return;
    reportedGames.add(s);
    let zaan = '';
    try {
      zaan = root.ZorvanZAAN ? root.ZorvanZAAN.assemble(s.zaanMoves) : '';
    } catch (err) {
      zaan = '';
    }
    if (s.isMultiplayer && !s.isSpectator) {
      call('ZorvanNet', 'send', { type: 'game_over', winner: data.winner, gameNum: Series.getSeriesInfo().gameNum, zaan });
    } else if (s.isBotGame) {
      call('ZorvanNet', 'send', { type: 'bot_game_over', winner: data.winner, zaan });
    } else if (s.isLocalGame) {
      const first = s.moveLog[0];
      call('ZorvanNet', 'reportLocalGame', {
        zaan, winner: data.winner, gameMode: s.gameMode, endReason: 'normal',
        starter: first ? first.player : null, moves: s.moveLog.slice(),
      });
    }
  }

  function revealResult(data) {
    refresh();
    if (has('ZorvanTutorial3', 'isActive') && call('ZorvanTutorial3', 'isActive')) {
      call('ZorvanTutorial3', 'onGameOver', data);
      return;
    }
    if (root.ZorvanNet && call('ZorvanNet', 'isReplayActive')) return;
    if (busy || animating()) pendingWinReveal = data;
    else showWin(data.winner, { reason: data.reason });
  }

  function showWin(winner, options) {
    Events.emit('winShown', { winner, reason: options && options.reason });
    if (has('ZorvanUI', 'showWin')) call('ZorvanUI', 'showWin', winner, options);
    else call('ZorvanPlayScreens', 'showWin', winner, options);
  }

  // After a per-game result: the next game of an active series, else Match
  // Complete; online the server says what follows.
  function advanceAfterSeriesResult() {
    if (state().isMultiplayer && has('ZorvanNet', 'advanceAfterSeriesResult')) call('ZorvanNet', 'advanceAfterSeriesResult');
    else if (Series.isSeriesActive()) startNextGame();
    else call('ZorvanResultScreens', 'showMatchComplete');
  }

  // Next game of a hot-seat or bot series: the previous winner moves first.
  function startNextGame() {
    Series.nextGame();
    const starter = Series.lastWinner() || 'player2';
    S.newGameState();
    S.gameOver = false;
    state().turn = starter;
    hideResultScreens();
    if (state().isBotGame) call('ZorvanNet', 'send', { type: 'bot_game_retry', starter });
    refresh();
    state().gameStartAnimPlaying = true; // the clocks wait for the start flourish
    if (Series.getSeriesInfo().clockBudgetMs > 0 || S.gameMode === 'speed') MatchStart.armClocks();
    startGameNow(starter);
  }

  // ---- Match Complete and leaving ----

  function matchCompleteRematch() {
    const s = state();
    if (s.isMultiplayer) {
      call('ZorvanNet', 'requestRetry');
      return;
    }
    if (s.isBotGame) {
      hideResultScreens();
      botCall('continueBotMatch');
      return;
    }
    startLocalMatch(lastLocalOptions);
  }

  // Leaves the game room: an online or watched game through the online
  // client (which tells the server), any other here.
  function leaveGameRoom() {
    const s = state();
    if (s && s.isBotGame) {
      botCall('leaveBotGame');
      call('ZorvanNet', 'send', { type: 'leave_game' }); // closes the bot room for its watchers
    }
    if (s && (s.isMultiplayer || s.isSpectator) && has('ZorvanNet', 'backToLobby')) {
      call('ZorvanNet', 'backToLobby');
      return;
    }
    resetGameRoom();
  }

  // Every game-kind flag, the rotation, the series and the clocks reset.
  function resetGameRoom() {
    if (state() && state().isBotGame) botCall('leaveBotGame');
    clearMoveQueue();
    startGeneration++;
    if (startTimer) clearTimeout(startTimer);
    startTimer = null;
    for (const key of Object.keys(S.FLAG_DEFAULTS)) S[key] = S.FLAG_DEFAULTS[key];
    B.setBoardRotation(0);
    Series.clear();
    call('ZorvanClock', 'reset');
    S.newGameState();
    hideResultScreens();
    call('ZorvanMatchMenus', 'closeAll');
    refresh();
    repaint();
    Events.emit('gameRoomLeft', {});
  }

  function showMainMenu() {
    call('ZorvanSplash', 'showSplash');
  }

  // A watcher's way out is the lobby it came from.
  function matchCompleteToMenu() {
    const watching = !!(state() && state().isSpectator);
    leaveGameRoom();
    if (!watching) showMainMenu();
  }

  // ---- switches ----

  function onSwitchChanged(name) {
    if (name === 'glow') repaint();
    call('ZorvanSplash', 'refreshSettings');
  }

  // ---- start-up ----

  // Starts the online client once: when the start-up intro has finished or
  // has played for 600 ms, 4 s after start if it never begins, 13 s at most.
  function bootOnlineClientWhenReady() {
    const t0 = Date.now();
    let seenPlayingAt = null;
    let booted = false;
    let poll = null;
    const boot = () => {
      if (booted) return;
      booted = true;
      if (poll) clearInterval(poll);
      root.removeEventListener('boot-intro-done', boot);
      call('ZorvanNet', 'boot');
    };
    if (root.__bootIntroDone) return boot();
    root.addEventListener('boot-intro-done', boot);
    poll = setInterval(() => {
      const t = Date.now();
      if (root.__bootIntroDone) return boot();
      if (root.__bootIntroPlayed && seenPlayingAt === null) seenPlayingAt = t;
      if (seenPlayingAt !== null && t - seenPlayingAt >= 600) return boot();
      if (seenPlayingAt === null && t - t0 >= 4000) return boot();
      if (t - t0 >= 13000) boot();
    }, 50);
  }

  let subscribed = false;
  function subscribeToBus() {
    if (subscribed) return;
    subscribed = true;
    Events.on('gameOver', reportResult);
    Events.on('gameOver', revealResult);
    Events.on('gameOver', syncEndGameButton);
    // the panels refresh themselves on the bus; the controller keeps its button
    Events.on('turnChange', () => {
      call('ZorvanClock', 'evaluateSpeedTimer');
      syncEndGameButton();
    });
  }

  function start() {
    if (started) return;
    const canvas = root.document.getElementById('board');
    if (!canvas) return;
    started = true;
    call('ZorvanRenderer', 'init', canvas);
    call('ZorvanPresets', 'loadAppearance');
    root.addEventListener('focus', () => call('ZorvanPresets', 'reloadBoardAppearance'));
    S.newGameState();
    refresh();
    repaint();
    Input.attach(canvas);
    subscribeToBus();
    Switches.readAll();
    Switches.onChange(onSwitchChanged);
    call('ZorvanMatchMenus', 'attach');
    call('ZorvanPlayScreens', 'init');
    bootOnlineClientWhenReady();
  }

  const api = {
    CLICK_RADIUS: Input.CLICK_RADIUS, HOVER_RADIUS: Input.HOVER_RADIUS, READOUT_RADIUS: Input.READOUT_RADIUS, TIMER_CHOICES, LENGTH_CHOICES,
    executeMove, executePass, receiveMove, receivePass, receiveSkip, replayApplyMove,
    startGameNow, startLocalMatch, startNextGame, advanceAfterSeriesResult, coinToss,
    matchCompleteRematch, matchCompleteToMenu, leaveGameRoom, resetGameRoom, showMainMenu, showWin,
    handleBoardClick: Input.handleBoardClick, handleBoardHover: Input.handleBoardHover, handleBoardLeave: Input.handleBoardLeave, normaliseLocalOptions,
    toggleExplosions: () => Switches.toggle('explosions'),
    toggleMovement: () => Switches.toggle('movement'),
    toggleStartEnd: () => Switches.toggle('startEnd'),
    toggleGlow: () => Switches.toggle('glow'),
    toggleTooltip: () => Switches.toggle('tooltip'),
    _isLocalPlayerTurn: isLocalPlayerTurn,
    _clearMoveQueue: clearMoveQueue,
    _cancelGameStart: cancelGameStart,
    _localMoveIsPending: () => localMovePending,
    _winRevealPending: () => !!pendingWinReveal,
    _winMovePending: () => busy || queue.length > 0 || localMovePending || !!pendingWinReveal,
    _queueLength: () => queue.length,
    _isBusy: () => busy,
    lastLocalOptions: () => ({ ...lastLocalOptions }),
    lastHumanMove: null,
    start, subscribeToBus,
  };

  // The end-game menus live in their own module and are published here too.
  for (const name of ['showEndGamePopup', 'hideEndGamePopup', 'doEndGameDraw', 'doEndGameSurrenderGame',
    'doEndGameSurrenderMatch', 'showSurrenderConfirm', 'confirmSurrender', 'cancelSurrenderChoice',
    'showExitConfirm', 'confirmExitGame', 'cancelExitGame']) {
    api[name] = (...args) => call('ZorvanMatchMenus', name, ...args);
  }

  root.ZorvanController = api;
  if (typeof module === 'object' && module.exports) module.exports = api;

  // The controller is the last module: in the page it starts at once.
  if (root.document && typeof root.document.getElementById === 'function') {
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', start);
    else start();
  }
})(globalThis);
