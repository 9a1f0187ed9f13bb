'use strict';
// Turn clocks: the Classic whole-game budgets (each side's time runs only on
// its own turns) and the Speed per-turn limit (running out skips the turn).
// Hot-seat and bot games are timed here; an online game only shows the
// server's figures and waits for the server's verdict. The clock panel shows
// both sides' times.
(function (root) {
  const Events = root.ZorvanEvents || require('./events.js');
  const Later = root.ZorvanLater || require('./later.js');
  const call = Later.callerFor('[Clock]');

  const CLASSIC_TICK_MS = 200;
  const SPEED_TICK_MS = 100;
  const SPEED_EVAL_MS = 200;
  const DEFAULT_SPEED_TURN_MS = 5000;
  const CLASSIC_URGENT_MS = 10000;
  const SPEED_URGENT_MS = 3000;
  // material counted only to report the scores of a timeout
  const MATERIAL = { bear: 1, cruiser: 2, dragon: 3, cannon: 4, judge: 4 };

  const classic = {
    budgetMs: 0, remaining: { player1: 0, player2: 0 }, anchor: 0, frozenAt: 0,
    lastSide: null, timedOut: null, ticker: null,
  };
  const speed = { side: null, endsAt: 0, ticker: null, evaluator: null, shownSec: null };
  // the server paused the game until it can save it: nothing counts
  let heldByServer = false;
  let panelShown = false;

  const now = () => Date.now();
  const other = (side) => (side === 'player1' ? 'player2' : 'player1');
  const state = () => (root.ZorvanState ? root.ZorvanState.getState() : null);
  const series = () => root.ZorvanSeries;
  const seriesActive = () => !!series() && series().isSeriesActive();
  const isOnline = (s) => !!s && !!s.isMultiplayer;

  function speedTurnMs() {
    const cfg = root.__zorvanGeneralConfig;
    const v = cfg && cfg.speedTurnMs;
    return typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : DEFAULT_SPEED_TURN_MS;
  }

  // ---- Classic ----

  function clockMayRun() {
    const s = state();
    if (!s || s.gameOver || s.gameStartAnimPlaying || !seriesActive()) return false;
    if (s.isBotGame || s.isLocalGame) return s.gameMode === 'turnClock';
    return isOnline(s) && s.gameMode === 'clock';
  }

  function elapsed() {
    if (!classic.anchor) return 0;
    const until = classic.frozenAt || now();
    return Math.max(0, until - classic.anchor);
  }

  function liveTime(side) {
    const base = classic.remaining[side] || 0;
    return side === classic.lastSide ? Math.max(0, base - elapsed()) : base;
  }

  function stopTicker() {
    if (classic.ticker) clearInterval(classic.ticker);
    classic.ticker = null;
  }

  function startTicker() {
    stopTicker();
    if (!(classic.budgetMs > 0) || heldByServer) return; // a zero budget would expire at once
    classic.ticker = setInterval(classicTick, CLASSIC_TICK_MS);
  }

  // Both sides get the full budget; the side to move counts from its first tick.
  function startTurnClocks(budgetMs) {
    const b = Number(budgetMs);
    classic.budgetMs = Number.isFinite(b) && b > 0 ? b : 0;
    classic.remaining = { player1: classic.budgetMs, player2: classic.budgetMs };
    classic.anchor = 0;
    classic.frozenAt = 0;
    classic.timedOut = null;
    const s = state();
    classic.lastSide = s ? s.turn : 'player1';
    showClockDisplay(true);
    startTicker();
    render();
  }

  function classicTick() {
    if (!clockMayRun()) {
      render();
      return;
    }
    const s = state();
    if (classic.lastSide !== s.turn) {
      classic.lastSide = s.turn;
      classic.anchor = 0;
      classic.frozenAt = 0;
    }
    if (!classic.anchor) classic.anchor = now();
    const side = s.turn;
    if (liveTime(side) <= 0) {
      classic.remaining[side] = 0;
      classic.anchor = 0;
      classic.frozenAt = 0;
      if (!isOnline(s)) {
        // an online client only shows 0 and waits for the server's verdict
        stopTicker();
        classic.timedOut = side;
        decideTimeout(side);
      }
    }
    render();
  }

  // The side that was on turn pays for its time, up to the freeze if the
  // move animation is still playing.
  function chargeLastSide() {
    const side = classic.lastSide;
    if (!(classic.budgetMs > 0) || !classic.anchor || !side) return;
    classic.remaining[side] = Math.max(0, (classic.remaining[side] || 0) - elapsed());
  }

  function onTurnChange(data) {
    if (!seriesActive()) return;
    chargeLastSide();
    classic.lastSide = data && data.newPlayer ? data.newPlayer : (state() && state().turn) || classic.lastSide;
    classic.anchor = 0;
    classic.frozenAt = 0;
    render();
    evaluateSpeedTimer();
  }

  // A committed move stops the count so its animation is not charged.
  function freezeClockForMove() {
    if (classic.anchor && !classic.frozenAt) classic.frozenAt = now();
  }

  function materialScores(s) {
    const scores = { player1: 0, player2: 0 };
    for (const p of Object.values((s && s.pieces) || {})) {
      if (p && scores[p.player] !== undefined) scores[p.player] += MATERIAL[p.type] || 0;
    }
    return scores;
  }

  // The side whose clock ran out loses outright, whatever the material.
  function decideTimeout(side) {
    const s = state();
    if (!s || s.gameOver) return false;
    s.gameOver = true;
    stopSpeedTurnTimer();
    Events.emit('gameOver', { winner: other(side), reason: 'timeout', scores: materialScores(s) });
    return true;
  }

  // The server's figures: both remaining times, the count re-anchored now,
  // or `sinceMs` ago when the side to move has already been counting (a
  // watcher joining in the middle of a turn).
  function setServerClock(p1Ms, p2Ms, currentTurn, sinceMs) {
    const take = (v, side) => {
      if (typeof v === 'number' && Number.isFinite(v)) classic.remaining[side] = Math.max(0, v);
    };
    take(p1Ms, 'player1');
    take(p2Ms, 'player2');
    if (currentTurn === 'player1' || currentTurn === 'player2') classic.lastSide = currentTurn;
    classic.anchor = now() - (typeof sinceMs === 'number' && sinceMs > 0 ? sinceMs : 0);
    classic.frozenAt = 0;
    render();
  }

  // An online game's budget and starting figures, without counting yet.
  function setOnlineBudget(budgetMs, p1Ms, p2Ms) {
    const b = Number(budgetMs);
    classic.budgetMs = Number.isFinite(b) && b > 0 ? b : 0;
    const pick = (v) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : classic.budgetMs);
    classic.remaining = { player1: pick(p1Ms), player2: pick(p2Ms) };
    classic.anchor = 0;
    classic.frozenAt = 0;
    classic.timedOut = null;
    const s = state();
    classic.lastSide = s ? s.turn : 'player1';
    render();
  }

  function pauseCount() {
    chargeLastSide();
    classic.anchor = 0;
    classic.frozenAt = 0;
    stopTicker();
    render();
  }

  // ---- Speed ----

  function stopSpeedTurnTimer() {
    if (speed.ticker) clearInterval(speed.ticker);
    speed.ticker = null;
    speed.side = null;
    speed.endsAt = 0;
    render();
  }

  function animationPlaying() {
    const C = root.ZorvanController;
    return !!root._animating || !!(C && typeof C._isBusy === 'function' && C._isBusy());
  }

  // Called on every turn change, every 200 ms in Speed and at every refresh.
  function evaluateSpeedTimer() {
    const s = state();
    if (!s || s.gameMode !== 'speed' || s.gameOver || s.gameStartAnimPlaying || heldByServer) {
      if (speed.ticker || speed.side) stopSpeedTurnTimer();
      return;
    }
    ensureSpeedEvaluator();
    if (speed.side && speed.side === s.turn) return; // counting, or the bot's clock sitting at 0
    if (speed.ticker || speed.side) stopSpeedTurnTimer();
    if (animationPlaying()) return; // the next evaluation retries
    speed.side = s.turn;
    speed.endsAt = now() + speedTurnMs();
    showClockDisplay(true);
    speed.ticker = setInterval(speedTick, SPEED_TICK_MS);
    render();
  }

  function speedLeftMs() {
    return speed.side ? Math.max(0, speed.endsAt - now()) : 0;
  }

  function speedTick() {
    const s = state();
    if (!speed.side || !s) return;
    if (speedLeftMs() > 0) {
      render();
      return;
    }
    // The clock sits at 0 until the turn changes: the bot's turn is never
    // timed out, and a client waiting for the relayed skip shows no new count.
    const side = speed.side;
    if (speed.ticker) clearInterval(speed.ticker);
    speed.ticker = null;
    render();
    if (s.isBotGame && side === (s.botRole || 'player2')) return;
    handleSpeedTimeout(side);
  }

  function handleSpeedTimeout(side) {
    const s = state();
    const C = root.ZorvanController;
    if (!s || s.gameOver || s.turn !== side) return false;
    if (C && typeof C._localMoveIsPending === 'function' && C._localMoveIsPending()) return false;
    if (s.isSpectator) return false; // the relayed skip will come
    if (isOnline(s)) {
      if (!(C && C._isLocalPlayerTurn(side))) return false; // the player on turn acts
      call('ZorvanNet', 'sendSkipTurn');
    }
    if (C && typeof C.receiveSkip === 'function') C.receiveSkip(side);
    else if (root.ZorvanState) root.ZorvanState.skipTurnDueToTimeout(side);
    return true;
  }

  // Runs while a Speed game is on; a Node test process may still exit.
  function ensureSpeedEvaluator() {
    if (speed.evaluator) return;
    speed.evaluator = setInterval(() => {
      const s = state();
      if (s && s.gameMode === 'speed') evaluateSpeedTimer();
    }, SPEED_EVAL_MS);
    if (typeof speed.evaluator.unref === 'function') speed.evaluator.unref();
  }

  // ---- display ----

  function formatClassic(ms) {
    const total = Math.ceil(Math.max(0, ms) / 1000);
    const sec = total % 60;
    return Math.floor(total / 60) + ':' + (sec < 10 ? '0' : '') + sec;
  }

  function clockLabels(s) {
    if (s && s.isSpectator) return { player1: 'P1', player2: 'P2' };
    const net = root.ZorvanNet;
    const role = net && typeof net.myRole === 'function' ? net.myRole() : null;
    if (isOnline(s) && role === 'player2') return { player1: 'OP', player2: 'YOU' };
    return { player1: 'YOU', player2: 'OP' };
  }

  // What each clock shows: {player1: {text, active, urgent}, player2: ...}.
  function clockFaces() {
    const s = state();
    const faces = {};
    if (s && s.gameMode === 'speed') {
      const left = speedLeftMs();
      for (const side of ['player1', 'player2']) {
        const counting = speed.side === side;
        const sec = Math.ceil(left / 1000);
        faces[side] = { text: counting ? String(sec) : '-', active: counting, urgent: counting && left > 0 && left <= SPEED_URGENT_MS };
      }
      return faces;
    }
    const running = clockMayRun();
    for (const side of ['player1', 'player2']) {
      const ms = liveTime(side);
      faces[side] = { text: formatClassic(ms), active: running && !!s && s.turn === side, urgent: ms > 0 && ms <= CLASSIC_URGENT_MS };
    }
    return faces;
  }

  function render() {
    const d = root.document;
    if (!d || typeof d.getElementById !== 'function') return;
    const panel = d.getElementById('clock-panel');
    if (!panel) return;
    panel.classList.toggle('hidden', !panelShown);
    if (!panelShown) return;
    const faces = clockFaces();
    const labels = clockLabels(state());
    for (const side of ['player1', 'player2']) {
      const el = panel.querySelector('[data-clock="' + side + '"]');
      if (!el) continue;
      el.querySelector('.clock-label').textContent = labels[side];
      el.querySelector('.clock-time').textContent = faces[side].text;
      el.classList.toggle('active', faces[side].active);
      el.classList.toggle('urgent', faces[side].urgent);
    }
  }

  function showClockDisplay(on) {
    panelShown = !!on;
    render();
  }

  // While the server cannot save the game it stops the clocks, and so do
  // we; when it goes on, a Speed turn starts afresh as it does there.
  function holdForServer(on) {
    heldByServer = !!on;
    if (heldByServer) {
      pauseCount();
      stopSpeedTurnTimer();
      return;
    }
    const s = state();
    if (s && !s.gameOver && s.gameMode === 'clock') startTicker();
    evaluateSpeedTimer();
  }

  // Leaving the game room: nothing counts and the panel goes.
  function reset() {
    heldByServer = false;
    stopTicker();
    if (speed.evaluator) clearInterval(speed.evaluator);
    speed.evaluator = null;
    stopSpeedTurnTimer();
    classic.budgetMs = 0;
    classic.remaining = { player1: 0, player2: 0 };
    classic.anchor = 0;
    classic.frozenAt = 0;
    classic.lastSide = null;
    classic.timedOut = null;
    showClockDisplay(false);
  }

  // A finished game: the side on turn is charged and nothing counts any more;
  // the panel keeps the last figures.
  Events.on('gameOver', () => {
    if (seriesActive() || classic.ticker) chargeLastSide();
    classic.anchor = 0;
    classic.frozenAt = 0;
    stopTicker();
    stopSpeedTurnTimer();
  });
  Events.on('turnChange', onTurnChange);
  // the online match hears the server pause and resume a game
  Events.on('serverHold', (data) => holdForServer(!!(data && data.held)));

  const ZorvanClock = {
    CLASSIC_TICK_MS, SPEED_TICK_MS, DEFAULT_SPEED_TURN_MS, MATERIAL,
    startTurnClocks, stopTurnClocks: stopTicker, restartTicker: startTicker, freezeClockForMove,
    stopSpeedTurnTimer, evaluateSpeedTimer, handleSpeedTimeout, showClockDisplay, setServerClock,
    setOnlineBudget, pauseCount, reset, materialScores, formatClassic, clockFaces, clockLabels,
    speedTurnMs, render,
    remainingMs: (side) => liveTime(side),
    timedOut: () => classic.timedOut,
    tickerRunning: () => !!classic.ticker,
    speedSide: () => speed.side,
    _stopEvaluator: () => {
      if (speed.evaluator) clearInterval(speed.evaluator);
      speed.evaluator = null;
    },
  };
  root.ZorvanClock = ZorvanClock;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanClock;
})(globalThis);
