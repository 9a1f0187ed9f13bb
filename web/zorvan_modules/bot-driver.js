'use strict';
// ADA's side of a game against the bot. Starts bot games, decides when ADA
// may think, asks the bot worker for a move within ADA's think time, checks
// the answer against the rules and commits it through the match
// controller's queue. Every turn ends in a legal move at the think time: a
// hard cap plays a fallback move chosen here when the engine is late. The
// human is player 1, ADA player 2.
(function (root) {
  const Events = root.ZorvanEvents || require('./events.js');
  const S = root.ZorvanState || require('./state.js');
  const Series = root.ZorvanSeries || require('./series.js');
  const Preset = root.ZorvanBotPreset || require('./bot-preset.js');
  const Moves = root.ZorvanBotMoves || require('./bot-moves.js');
  const MatchStart = root.ZorvanMatchStart || require('./match-start.js');

  const CLIENT_RESERVE_MS = 250; // the answer's trip back and the commit
  const MIN_ENGINE_MS = 150; // the smallest budget ever given to the engine
  const BOT_PREWAIT_MAX_MS = 12000; // longer than the game-start composition
  const HEARTBEAT_MS = 3000;
  const PREWAIT_POLL_MS = 200;
  const PAUSE_BASE_MS = 300;
  const PAUSE_SPREAD_MS = 400;
  const PAUSE_SHARE = 0.25;
  const MAX_FAILED_REPLIES = 3;
  const RETRY_MS = 500;
  const REBUILD_RETRY_MS = 1000;
  const NO_WORKER_RETRY_MS = 2000;
  const STUCK_RETRY_MS = 500;
  const NO_FALLBACK_RETRY_MS = 250;
  const COMMIT_RETRY_MS = 500;
  const WORKER_URL = 'bot/bot-worker.js';
  const BOT_ROLE = 'player2';
  const HUMAN_ROLE = 'player1';
  const TIMER_CHOICES = [0, 180, 300, 600, 900, 1200];
  const LENGTH_CHOICES = [1, 3, 5];
  const LEVELS = [
    { difficulty: 1, id: 'ada-easy', label: 'EASY' },
    { difficulty: 2, id: 'ada-standard', label: 'STANDARD' },
    { difficulty: 3, id: 'ada-expert', label: 'EXPERT' },
  ];
  const PREVIEW_OPTIONS = { difficulty: 3, gameMode: 'classic', timerSec: 300, matchLength: 1 };

  // The bot options popup's values; they keep their last values between matches.
  let popup = { difficulty: 3, format: 'classic', timerSec: 0, matchLength: 1 };
  let difficulty = 2;
  let worker = null;
  let workerUrl = WORKER_URL;
  let requestCounter = 0;
  const pending = new Map(); // request id -> answer handler
  let stuckTimer = null;
  let failedReplies = 0;
  let lastHumanMove = null;
  let heartbeat = null;
  let turnKey = '';
  let turnDeadline = 0;
  let hardCapTimer = null;
  let prewaitStartedAt = 0;
  let prewaitTimer = null;
  let committedKey = ''; // the turn whose move ADA has committed but the queue may not have applied yet
  let cannotActReported = null;
  let botGameId = null;
  let random = Math.random;
  // counts of the current match, for diagnostics and the timing figures
  const stats = { requests: 0, engineMoves: 0, fallbackMoves: 0, failedReplies: 0, workersBuilt: 0 };
  const gameSerials = new WeakMap();
  let nextSerial = 1;

  const now = () => Date.now();
  const state = () => S.getState();

  // ---- small helpers ----

  const call = (root.ZorvanLater || require('./later.js')).callerFor('[Bot]');

  const debugOn = () => !!(root.__zorvanGeneralConfig && root.__zorvanGeneralConfig.debugMode === true);
  function log(text) {
    if (debugOn()) console.log('[Bot] ' + text);
  }
  function warn(text) {
    if (debugOn()) console.warn('[Bot] ' + text);
  }

  function refresh() {
    call('ZorvanUI', 'updateUI');
    call('ZorvanPlayScreens', 'refreshHud');
  }

  function repaint() {
    if (!root._animating) call('ZorvanRenderer', 'draw');
  }

  function later(fn, ms) {
    return setTimeout(fn, Math.max(0, ms));
  }

  function serialOf(s) {
    if (!gameSerials.has(s)) gameSerials.set(s, nextSerial++);
    return gameSerials.get(s);
  }

  // The turn key: this game, the side to move and the move number.
  function currentKey() {
    const s = state();
    return serialOf(s) + ':' + s.turn + ':' + S.getMoveNumber();
  }

  function liveBotGame() {
    const s = state();
    return !!s && !!s.isBotGame && !s.gameOver;
  }

  const botSide = () => state().botRole || BOT_ROLE;
  const liveBotTurn = () => liveBotGame() && state().turn === botSide();
  const thinkMs = () => Preset.thinkMs(difficulty);

  function setThinking(on) {
    const s = state();
    if (!s || !!s.botThinking === on) return;
    s.botThinking = on;
    refresh();
  }

  function effectPlaying() {
    const fx = root.SectorFX;
    return !!fx && typeof fx.isPlaying === 'function' && !!call('SectorFX', 'isPlaying');
  }

  // ---- relays to the game server (only while connected) ----

  function connected() {
    const net = root.ZorvanNet;
    if (!net || typeof net.send !== 'function') return false;
    return typeof net.isConnected === 'function' ? !!call('ZorvanNet', 'isConnected') : true;
  }

  // The tutorial's battle is a lesson, not a game the server keeps.
  const inTutorial = () => !!(root.ZorvanTutorial3 && call('ZorvanTutorial3', 'isActive'));

  function relay(message) {
    if (connected() && !inTutorial()) call('ZorvanNet', 'send', message);
  }

  function sendBotMove(from, to, player) {
    relay({ type: 'bot_game_move', from, to, player });
  }

  function sendBotPass(from, to, which, player) {
    relay({ type: 'bot_game_pass', from, to, which: which || 'both', player });
  }

  function onBotGameRegistered(message) {
    if (message && message.gameId != null) botGameId = message.gameId;
  }

  // ---- the worker ----

  function ensureWorker() {
    if (worker) return worker;
    const WorkerClass = root.Worker;
    if (typeof WorkerClass !== 'function') return null;
    let w;
    try {
      w = new WorkerClass(workerUrl);
    } catch (err) {
      warn('the bot worker could not be created: ' + (err && err.message));
      return null;
    }
    w.onmessage = (e) => onWorkerMessage(w, e && e.data);
    w.onerror = (e) => onWorkerError(w, e);
    worker = w;
    stats.workersBuilt += 1;
    return worker;
  }

  function onWorkerMessage(w, message) {
    if (w !== worker || !message || message.type !== 'moveResult') return;
    const handler = pending.get(message.requestId);
    if (!handler) return;
    pending.delete(message.requestId);
    handler(message.move || null);
  }

  // A failed worker answers every pending request with no move and is dropped.
  function onWorkerError(w, e) {
    if (w !== worker) return;
    if (e && typeof e.preventDefault === 'function') e.preventDefault();
    warn('the bot worker failed: ' + ((e && e.message) || 'unknown error'));
    try {
      w.terminate();
    } catch (err) {}
    worker = null;
    const handlers = [...pending.values()];
    pending.clear();
    for (const handler of handlers) handler(null);
  }

  // Kills the worker; a late answer then finds no handler and changes nothing.
  function terminateWorker() {
    if (worker) {
      try {
        worker.terminate();
      } catch (err) {}
    }
    worker = null;
    pending.clear();
    cancelStuckTimer();
  }

  // A fresh worker is built at once, not at the next request: starting the
  // engine takes 100-600 ms, more than an EASY turn leaves it, so a worker
  // built on demand would miss that turn too and be killed in its turn.
  function rebuildWorker() {
    terminateWorker();
    ensureWorker();
  }

  function stopPondering() {
    if (!worker) return;
    try {
      worker.postMessage({ type: 'stopPonder' });
    } catch (err) {}
  }

  function recordHumanMove(hint) {
    lastHumanMove = hint && typeof hint === 'object' ? { ...hint } : null;
  }

  // ---- timers of a turn ----

  function cancelStuckTimer() {
    if (stuckTimer) clearTimeout(stuckTimer);
    stuckTimer = null;
  }

  function restartStuckTimer() {
    cancelStuckTimer();
    stuckTimer = later(() => {
      stuckTimer = null;
      warn('the bot worker has not answered; rebuilding it');
      setThinking(false);
      rebuildWorker();
      later(() => {
        if (liveBotTurn()) botPlay();
      }, STUCK_RETRY_MS);
    }, Preset.safetyTimeoutMs(difficulty));
  }

  // Every retry of one turn shares the window the player is watching.
  function armTurn() {
    const key = currentKey();
    if (key === turnKey && turnDeadline > 0) return turnDeadline;
    disarmTurn();
    const ms = thinkMs();
    turnKey = key;
    turnDeadline = now() + ms;
    hardCapTimer = later(onHardCap, ms);
    return turnDeadline;
  }

  function disarmTurn() {
    if (hardCapTimer) clearTimeout(hardCapTimer);
    hardCapTimer = null;
    turnKey = '';
    turnDeadline = 0;
  }

  // Retries spend at most a quarter of what is left of the turn.
  function retryDelay(want) {
    const left = turnDeadline > 0 ? turnDeadline - now() : want;
    return Math.max(0, Math.min(want, left / 4));
  }

  // ---- ADA's turn ----

  // Starts or continues ADA's turn; does nothing unless it is ADA's turn in
  // a live bot game and ADA is not already thinking.
  function botPlay() {
    if (!liveBotGame()) return;
    const s = state();
    if (s.gameStartAnimPlaying || effectPlaying()) {
      if (!prewaitStartedAt) prewaitStartedAt = now();
      if (now() - prewaitStartedAt < BOT_PREWAIT_MAX_MS) {
        if (!prewaitTimer) {
          prewaitTimer = later(() => {
            prewaitTimer = null;
            botPlay();
          }, PREWAIT_POLL_MS);
        }
        return;
      }
      // a stuck flag would also silence the heartbeat
      warn('the start animation has not finished after ' + BOT_PREWAIT_MAX_MS + ' ms; ADA goes on');
      s.gameStartAnimPlaying = false;
    }
    prewaitStartedAt = 0;

    if (!liveBotTurn() || s.botThinking) return;
    if (committedKey === currentKey()) return; // ADA's move is still waiting in the queue
    if (!Moves.canAct(botSide())) {
      reportCannotAct();
      return;
    }

    const deadline = armTurn();
    setThinking(true);
    restartStuckTimer();
    const room = deadline - now() - CLIENT_RESERVE_MS - MIN_ENGINE_MS;
    const pause = Math.max(0, Math.min(PAUSE_BASE_MS + random() * PAUSE_SPREAD_MS, room * PAUSE_SHARE));
    const game = s;
    later(() => askEngine(game, deadline), pause);
  }

  // The positions ADA moved from in this game, newest last: the engine
  // avoids moves that let the board go back to one of them. A retry for the
  // same position adds nothing.
  const RECENT_KEPT = 8;
  let recent = { game: null, texts: [] };
  function recentPositions(game, text) {
    if (recent.game !== game) recent = { game, texts: [] };
    const earlier = recent.texts.filter((t) => t !== text);
    if (recent.texts[recent.texts.length - 1] !== text) recent.texts = earlier.concat(text).slice(-RECENT_KEPT);
    return earlier.map((t) => JSON.parse(t));
  }

  function askEngine(game, deadline) {
    if (!liveBotTurn() || state() !== game) {
      cancelStuckTimer();
      disarmTurn();
      setThinking(false);
      return;
    }
    if (!ensureWorker()) {
      setThinking(false);
      later(botPlay, retryDelay(NO_WORKER_RETRY_MS));
      return;
    }
    requestCounter += 1;
    const requestId = requestCounter;
    const timeLimitMs = Math.max(MIN_ENGINE_MS, Math.round(deadline - now() - CLIENT_RESERVE_MS));
    const key = currentKey();
    pending.set(requestId, (move) => onAnswer(game, key, move));
    stats.requests += 1;
    log('asking for a move, request ' + requestId + ', budget ' + timeLimitMs + ' ms');
    try {
      const text = JSON.stringify(game);
      worker.postMessage({
        type: 'computeMove', gameState: JSON.parse(text), botRole: botSide(),
        difficulty, requestId, humanMove: lastHumanMove, timeLimitMs, recentPositions: recentPositions(game, text),
      });
    } catch (err) {
      warn('posting to the bot worker failed: ' + (err && err.message));
      const handler = pending.get(requestId);
      pending.delete(requestId);
      if (handler) handler(null);
    }
  }

  function onAnswer(game, key, move) {
    cancelStuckTimer();
    if (!liveBotTurn() || state() !== game) {
      disarmTurn();
      setThinking(false);
      return;
    }
    if (currentKey() !== key) {
      // ADA's turn was skipped while it thought and has come round again:
      // the answer belongs to an old position, so this turn starts afresh
      setThinking(false);
      later(botPlay, 0);
      return;
    }
    if (!move) {
      failedReply('no move in the answer');
    } else if (Moves.namesEmptyNode(move)) {
      failedReplies += 1;
      stats.failedReplies += 1;
      warn('the answer names an empty node: ' + JSON.stringify(move));
      setThinking(false);
      later(botPlay, retryDelay(RETRY_MS));
    } else if (!Moves.isLegalMove(move)) {
      failedReply('illegal move ' + JSON.stringify(move));
    } else {
      failedReplies = 0;
      stats.engineMoves += 1;
      disarmTurn(); // so the hard cap cannot move again during the animation
      commitMove(move);
    }
  }

  // Up to three failed replies in a row retry; the fourth rebuilds the worker.
  function failedReply(why) {
    failedReplies += 1;
    stats.failedReplies += 1;
    warn('failed reply ' + failedReplies + ': ' + why);
    setThinking(false);
    if (failedReplies > MAX_FAILED_REPLIES) {
      failedReplies = 0;
      rebuildWorker();
      later(botPlay, retryDelay(REBUILD_RETRY_MS));
    } else {
      later(botPlay, retryDelay(RETRY_MS));
    }
  }

  function onHardCap() {
    hardCapTimer = null;
    if (!liveBotTurn()) {
      disarmTurn();
      return;
    }
    warn('no answer within ' + thinkMs() + ' ms: ADA plays the fallback move');
    rebuildWorker();
    setThinking(false);
    failedReplies = 0;
    const move = Moves.chooseFallbackMove(botSide(), random);
    disarmTurn();
    if (move) {
      stats.fallbackMoves += 1;
      commitMove(move);
    } else {
      refresh();
      later(botPlay, NO_FALLBACK_RETRY_MS);
    }
  }

  // ADA has pieces but no move and no pass: nothing ends the game but the
  // clock or a surrender, so say it once and wait.
  function reportCannotAct() {
    const s = state();
    if (cannotActReported === s) return;
    cannotActReported = s;
    warn('ADA has no move and no pass; the game waits for the clock or a surrender');
    S.addLogEvent(Preset.displayName(difficulty) + ' has no move and no pass', botSide(), 'bot-cannot-act');
    refresh();
  }

  // The mover's side is read before anything changes.
  function commitMove(move) {
    const s = state();
    const C = root.ZorvanController;
    const mover = s.pieces[move.from];
    const side = mover ? mover.player : botSide();
    committedKey = currentKey();
    let ok = false;
    if (move.type === 'pass') {
      sendBotPass(move.from, move.to, 'both', side);
      ok = !!(C && C.executePass(move.from, move.to, 'both'));
      setThinking(false);
      refresh();
      repaint();
    } else {
      sendBotMove(move.from, move.to, side);
      S.onMoveComplete(() => setThinking(false));
      ok = !!(C && C.executeMove(move.from, move.to));
    }
    if (!ok) {
      committedKey = '';
      warn('the controller refused ' + move.type + ' ' + move.from + '-' + move.to);
      setThinking(false);
      later(botPlay, COMMIT_RETRY_MS);
    } else {
      log('played ' + move.type + ' ' + move.from + '-' + move.to);
    }
  }

  // ---- the heartbeat ----

  function startHeartbeat() {
    stopHeartbeat();
    heartbeat = setInterval(() => {
      const s = state();
      if (liveBotTurn() && !s.botThinking && !s.gameStartAnimPlaying) botPlay();
    }, HEARTBEAT_MS);
  }

  function stopHeartbeat() {
    if (heartbeat) clearInterval(heartbeat);
    heartbeat = null;
  }

  // ---- bot games ----

  function normaliseOptions(options) {
    const o = options && typeof options === 'object' ? options : {};
    const out = { ...popup };
    if ([1, 2, 3].includes(Number(o.difficulty))) out.difficulty = Number(o.difficulty);
    if (o.gameMode === 'speed') out.format = 'speed';
    else if (['classic', 'normal', 'turnClock'].includes(o.gameMode)) out.format = 'classic';
    if (TIMER_CHOICES.includes(Number(o.timerSec))) out.timerSec = Number(o.timerSec);
    if (LENGTH_CHOICES.includes(Number(o.matchLength))) out.matchLength = Number(o.matchLength);
    if (out.format === 'speed') out.timerSec = 0;
    return out;
  }

  // Turn state left over from an earlier game is dropped at every game start.
  function freshTurnState() {
    disarmTurn();
    cancelStuckTimer();
    pending.clear();
    failedReplies = 0;
    committedKey = '';
    lastHumanMove = null;
    prewaitStartedAt = 0;
    setThinking(false);
  }

  function accountRecord() {
    const net = root.ZorvanNet;
    const user = net && (typeof net.currentUser === 'function' ? call('ZorvanNet', 'currentUser') : net.currentUser);
    return user && typeof user === 'object' ? user : null;
  }

  function playerBars() {
    const user = accountRecord();
    return {
      player1: { name: (user && user.name) || 'You', rating: user && typeof user.rating === 'number' ? user.rating : null, avatarId: (user && user.avatarId) || undefined },
      player2: { name: Preset.displayName(difficulty) || 'ADA', rating: null, avatarId: 'bot' },
    };
  }

  // A bot match. `options` {difficulty, gameMode, timerSec, matchLength}
  // stands in for the popup's choices; without it the popup's values count.
  function startBotGame(options) {
    const C = root.ZorvanController;
    if (!C) return null;
    const o = normaliseOptions(options);
    popup = o;
    difficulty = o.difficulty;
    for (const key of Object.keys(stats)) stats[key] = 0;
    freshTurnState();
    ensureWorker();
    startHeartbeat();
    relay({ type: 'start_bot_game', gameMode: 'normal' });
    call('ZorvanChat', 'clearGameChat'); // a new room, a new chat
    MatchStart.startMatch({
      kind: 'bot',
      gameMode: o.format === 'speed' ? 'speed' : o.timerSec > 0 ? 'turnClock' : 'normal',
      length: o.matchLength,
      clockBudgetMs: o.format === 'classic' ? o.timerSec * 1000 : 0,
      bars: playerBars(),
      // a resumed game keeps its first mover; a new one tosses for it
      starter: options && (options.starter === 'player1' || options.starter === 'player2') ? options.starter : C.coinToss(),
      beforeStart: (starter) => relay({ type: 'bot_game_start_turn', starter }),
    });
    const starter = state().starter;
    log('bot game at difficulty ' + difficulty + ', ' + starter + ' first');
    return { ...o };
  }

  // After a finished match: more games, the score carried on.
  function continueBotMatch() {
    const C = root.ZorvanController;
    if (!C || !state().isBotGame) return false;
    Series.extend(popup.matchLength);
    freshTurnState();
    ensureWorker();
    startHeartbeat();
    C.startNextGame();
    return true;
  }

  function setBotDiff(level) {
    if (![1, 2, 3].includes(Number(level))) return false;
    difficulty = Number(level);
    return true;
  }

  // Leaving a bot game: the worker goes, the heartbeat stops, the turn is disarmed.
  function leaveBotGame() {
    terminateWorker();
    stopHeartbeat();
    freshTurnState();
    if (prewaitTimer) clearTimeout(prewaitTimer);
    prewaitTimer = null;
  }

  // A decided game ends the turn in progress; a late answer changes nothing.
  Events.on('gameOver', () => {
    const s = state();
    if (!s || !s.isBotGame) return;
    disarmTurn();
    cancelStuckTimer();
    pending.clear();
    setThinking(false);
  });

  // ---- the page: preset, preview room ----

  let presetLoaded = Promise.resolve([]);

  function attachToPage() {
    presetLoaded = Preset.load().then((refused) => {
      if (refused.length > 0) warn('preset values refused: ' + refused.join(', '));
      return refused;
    }, () => []);
    const query = root.location && typeof root.location.search === 'string' ? root.location.search : '';
    if (new URLSearchParams(query).get('previewRoom') === '1') {
      // the controller starts at DOMContentLoaded; the demo game follows it
      const startPreview = () => presetLoaded.then(() => later(() => startBotGame(PREVIEW_OPTIONS), 0));
      if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', startPreview);
      else startPreview();
    }
  }

  const ZorvanBot = {
    CLIENT_RESERVE_MS, MIN_ENGINE_MS, BOT_PREWAIT_MAX_MS, HEARTBEAT_MS, MAX_FAILED_REPLIES, LEVELS,
    PREVIEW_OPTIONS, HUMAN_ROLE, BOT_ROLE,
    startBotGame, botPlay, continueBotMatch, setBotDiff, leaveBotGame,
    recordHumanMove, stopPondering, sendBotMove, sendBotPass, onBotGameRegistered,
    normaliseOptions,
    difficulty: () => difficulty,
    thinkMs,
    botOptions: () => ({ ...popup }),
    botGameId: () => botGameId,
    stats: () => ({ ...stats }),
    presetLoaded: () => presetLoaded,
    // test hooks
    _setRandom: (fn) => {
      random = typeof fn === 'function' ? fn : Math.random;
    },
    _setWorkerUrl: (url) => {
      workerUrl = url || WORKER_URL;
    },
    _turnDeadline: () => turnDeadline,
    _failedReplies: () => failedReplies,
    _pendingCount: () => pending.size,
    _hasWorker: () => !!worker,
  };

  root.ZorvanBot = ZorvanBot;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanBot;
  if (root.document && typeof root.document.getElementById === 'function') attachToPage();
})(globalThis);
