'use strict';
// The tutorial: ADA narrates a sequence of screens beside the board, sets
// small movement puzzles that must be solved before the player goes on, and
// ends with a real game against her at an easy level. It holds no rules of
// its own: it places ships straight into the live game state, lets the
// player move through the ordinary board input and the controller's queue,
// and watches the results on the event bus.
(function (root) {
  const Events = root.ZorvanEvents || require('./events.js');
  const B = root.ZorvanBoard || require('./board.js');
  const S = root.ZorvanState || require('./state.js');
  const Config = root.ZorvanTutorialConfig || require('./tutorial-config.js');
  const Puzzles = root.ZorvanTutorialPuzzles || require('./tutorial-puzzles.js');
  const Narration = root.ZorvanTutorialNarration || require('./tutorial-narration.js');
  const Panel = root.ZorvanTutorialPanel || require('./tutorial-panel.js');
  const Later = root.ZorvanLater || require('./later.js');
  const call = Later.callerFor('[Tutorial]');
  const { has } = Later;

  const UNAVAILABLE = 'TUTORIAL UNAVAILABLE \u2014 tutorial-config.json failed to load.';
  const FAILED_RESET_MS = 900;
  const BATTLE_RESTART_MS = 1100;
  const ANIM_POLL_MS = 100;
  const COVER_WAIT_MS = 1500;

  let active = false;
  let config = null;
  let screenIndex = -1;
  let beatIndex = 0;
  let typedCount = 0;
  let typing = false;
  let solved = false;
  let won = false;
  let movesCounted = 0;
  let battle = false;
  let highlight = null; // the current beat's highlight; its move dots follow the board
  let typeTimer = null;
  let resetTimer = null;
  let battleTimer = null;
  let generation = 0; // a newer start or screen makes older timers harmless

  const state = () => S.getState();
  const screen = () => (config && config.screens[screenIndex]) || null;
  const beats = () => (screen() ? screen().beats : []);
  const puzzle = () => (screen() && screen().puzzle) || null;
  const body = () => (root.document && root.document.body) || null;
  const repaint = () => call('ZorvanRenderer', 'draw');
  const setOverlay = (o) => call('ZorvanRenderer', 'setTutorialOverlay', o);

  function clearTimers() {
    for (const t of [typeTimer, resetTimer, battleTimer]) if (t) clearTimeout(t);
    typeTimer = null;
    resetTimer = null;
    battleTimer = null;
  }

  function narrationState() {
    return { typing, beatIndex, beatCount: beats().length, hasPuzzle: !!puzzle(), solved };
  }

  function refreshArrow() {
    Panel.setArrow(!!config && Narration.arrowShown(narrationState()));
  }

  // ---- the board and its marks ----

  // The renderer's overlay for a beat's highlight: rings, lines, nodes
  // (all of them when asked) and the move dots of the explained ship.
  function overlayFor(h) {
    if (!h) return null;
    const o = {};
    if (Array.isArray(h.rings)) o.rings = h.rings.slice();
    if (Array.isArray(h.lines)) o.lines = h.lines.slice();
    if (h.allNodes === true) o.nodes = B.allNodes();
    else if (Array.isArray(h.nodes)) o.nodes = h.nodes.slice();
    if (h.moveFrom) o.moveDots = Puzzles.moveDots(state().pieces, h.moveFrom);
    return o;
  }

  function applyHighlight() {
    setOverlay(solved || battle ? null : overlayFor(highlight));
  }

  // The authored board of the screen, player 1 to move, nothing pending:
  // a move still flying lands first, so nothing of it is drawn on the new board.
  function placeBoard() {
    call('ZorvanAnim', 'finishAll');
    call('ZorvanController', '_cancelGameStart');
    S.newGameState();
    const sc = screen();
    Puzzles.placeBoard(state(), sc && sc.board ? sc.board.pieces : []);
    S.gameStartAnimPlaying = false;
    movesCounted = 0;
    won = false;
    call('ZorvanUI', 'updateUI');
  }

  // ---- narration ----

  function typeBeat() {
    const list = beats();
    const beat = list[beatIndex];
    highlight = beat.highlight || null;
    applyHighlight();
    repaint();
    Panel.showBeat(Narration.priorText(list, beatIndex), beat.text);
    typedCount = 0;
    typing = true;
    refreshArrow();
    const gen = generation;
    const speed = config.typeSpeedMs;
    const tick = () => {
      typeTimer = null;
      if (gen !== generation || !typing) return;
      typedCount += 1;
      Panel.setTyped(beat.text, typedCount);
      if (typedCount >= beat.text.length) finishBeat();
      else typeTimer = setTimeout(tick, speed);
    };
    if (beat.text.length === 0 || speed <= 0) finishBeat();
    else typeTimer = setTimeout(tick, speed);
  }

  function finishBeat() {
    if (typeTimer) clearTimeout(typeTimer);
    typeTimer = null;
    const text = beats()[beatIndex].text;
    typedCount = text.length;
    Panel.setTyped(text, typedCount);
    typing = false;
    refreshArrow();
    // the bot screen's game starts once its words are out
    if (beatIndex === beats().length - 1 && puzzle() && puzzle().kind === 'bot' && !battle && !solved) startBattle();
  }

  // A click on the panel outside its buttons.
  function advance() {
    if (!active || !config || screenIndex < 0) return;
    const next = Narration.clickAction(narrationState());
    if (next === 'complete') finishBeat();
    else if (next === 'nextBeat') {
      beatIndex += 1;
      typeBeat();
    } else if (next === 'nextScreen') enterScreen(screenIndex + 1);
  }

  // ---- screens ----

  function enterScreen(i) {
    generation += 1;
    clearTimers();
    if (!config || i >= config.screens.length) {
      leave();
      return;
    }
    screenIndex = i;
    beatIndex = 0;
    typedCount = 0;
    typing = false;
    solved = false;
    battle = false;
    highlight = null;
    setBattleLook(false);
    Panel.setAvatar(config.avatar, config.narrator);
    const pz = puzzle();
    if (pz && pz.kind === 'bot') {
      leaveBattleGame();
      placeBoard(); // an empty board while ADA speaks
      setOverlay(null);
    } else {
      placeBoard();
    }
    typeBeat();
  }

  // ---- puzzles ----

  function markSolved() {
    if (solved) return;
    solved = true;
    setOverlay(null);
    refreshArrow();
    Events.emit('tutorialPuzzleSolved', { screen: screen() && screen().id, index: screenIndex });
  }

  // A failed puzzle starts over from its board once the last move has landed.
  function scheduleReset() {
    if (resetTimer) return;
    const gen = generation;
    const reset = () => {
      resetTimer = null;
      if (gen !== generation || !active) return;
      if (root._animating) {
        resetTimer = setTimeout(reset, ANIM_POLL_MS);
        return;
      }
      placeBoard();
      applyHighlight();
      repaint();
    };
    resetTimer = setTimeout(reset, FAILED_RESET_MS);
  }

  // Each move or pass of player 1 counts once (the no-pieces rule may flip
  // the turn twice for one move); the turn comes straight back to player 1.
  function onTurnChange() {
    if (!active || battle || screenIndex < 0) return;
    const s = state();
    const used = s.moveLog.length;
    if (used <= movesCounted) return;
    movesCounted = used;
    if (!s.gameOver) s.turn = 'player1';
    const pz = puzzle();
    if (pz && !solved) {
      const verdict = Puzzles.evaluate(pz, { movesUsed: used, pieces: s.pieces, passCooldown: s.passCooldown, won });
      if (verdict === 'solved') return markSolved();
      if (verdict === 'failed') return scheduleReset();
    }
    applyHighlight();
  }

  // Every game end while the tutorial runs comes here instead of a result
  // screen: in a puzzle it solves it; in the battle a win moves on and a
  // loss starts a fresh game.
  function onGameOver(payload) {
    if (!active) return false;
    const winner = payload && payload.winner;
    if (battle) {
      if (winner === 'player1') {
        call('ZorvanBot', 'leaveBotGame');
        S.isBotGame = false;
        markSolved();
      } else {
        const gen = generation;
        battleTimer = setTimeout(() => {
          battleTimer = null;
          if (gen === generation && active) startBattle();
        }, BATTLE_RESTART_MS);
      }
      return true;
    }
    if (winner === 'player1') won = true;
    markSolved();
    return true;
  }

  // ---- the battle against ADA ----

  function setBattleLook(on) {
    if (body()) body().classList.toggle('tutorial-battle', !!on);
  }

  function playerName() {
    const net = root.ZorvanNet;
    const user = net && (typeof net.currentUser === 'function' ? call('ZorvanNet', 'currentUser') : net.currentUser);
    return (user && user.name) || 'You';
  }

  function startBattle() {
    battle = true;
    highlight = null;
    setOverlay(null);
    call('ZorvanRenderer', 'setTutorialHighlights', []);
    setBattleLook(true);
    const pz = puzzle() || {};
    call('ZorvanBot', 'setBotDiff', Config.BOT_LEVELS[pz.difficulty] || 1);
    call('ZorvanMatchStart', 'startMatch', {
      kind: 'bot', gameMode: 'normal', length: 1, clockBudgetMs: 0,
      bars: { player1: { name: playerName(), rating: null }, player2: { name: config.narrator, rating: null, avatarId: 'bot' } },
      starter: 'player1',
    });
    refreshArrow();
  }

  function leaveBattleGame() {
    if (state() && state().isBotGame) call('ZorvanBot', 'leaveBotGame');
    S.isBotGame = false;
    setBattleLook(false);
  }

  // ---- entering and leaving ----

  // The menus publish their navigation as page globals.
  function callMenu(name, ...args) {
    if (typeof root[name] !== 'function') return false;
    try {
      root[name](...args);
    } catch (err) {
      console.error('[Tutorial] ' + name + ' failed', err);
    }
    return true;
  }

  // The menus fade out over the board the tutorial has taken.
  function hideMenus() {
    callMenu('hideSplash');
    call('ZorvanPlayScreens', 'hideStartScreen');
  }

  function showMainMenu() {
    if (!callMenu('showSplash')) call('ZorvanController', 'showMainMenu');
  }

  // Settings open over the tutorial, and their back button returns to it.
  function openSettings() {
    callMenu('showSplash', 'settings', 'game');
  }

  function askToLeave() {
    if (!active) return;
    if (has('ZorvanController', 'showExitConfirm')) {
      call('ZorvanController', 'showExitConfirm', { title: 'EXIT TUTORIAL?', okLabel: 'EXIT', onConfirm: leave, alt: true });
    } else leave();
  }

  // Every game-kind flag back to its default: no bot, online or hot-seat
  // game, no start flourish, mode "normal".
  function clearGameKind() {
    if (has('ZorvanController', 'resetGameRoom')) call('ZorvanController', 'resetGameRoom');
    for (const key of Object.keys(S.FLAG_DEFAULTS)) S[key] = S.FLAG_DEFAULTS[key];
    B.setBoardRotation(0);
  }

  // options: {config} hands over a tutorial instead of the preset (the
  // editor's preview, tests). Resolves once the first screen is entered.
  async function start(options) {
    if (active) return true;
    const o = options || {};
    active = true;
    generation += 1;
    const gen = generation;
    if (body()) body().classList.add('tutorial-on');
    Panel.mount({ onAdvance: advance, onMenu: askToLeave, onSettings: openSettings },
      { narrator: 'ADA', settings: typeof root.showSplash === 'function' });
    hideMenus();
    const chosen = o.config !== undefined ? Config.choose(o.config, o.builtIn) : await Config.load(o.builtIn);
    if (gen !== generation || !active) return false;
    clearGameKind();
    S.newGameState();
    call('ZorvanMatchStart', 'hideResultScreens');
    if (!chosen.config) {
      config = null;
      S.getState().pieces = {};
      repaint();
      Panel.showMessage(UNAVAILABLE);
      return false;
    }
    config = chosen.config;
    Panel.mount({ onAdvance: advance, onMenu: askToLeave, onSettings: openSettings }, {
      narrator: config.narrator, settings: typeof root.showSplash === 'function', avatarGapVmin: config.avatarGapVmin,
      arrowScale: config.arrowScale, arrowGapVmin: config.arrowGapVmin, menuBtnHoverColor: config.menuBtnHoverColor,
    });
    enterScreen(0);
    return true;
  }

  // The main menu rises over the tutorial at once; once it covers the board
  // the tutorial is torn down behind it.
  function leave() {
    if (!active) return;
    active = false;
    generation += 1;
    clearTimers();
    typing = false;
    showMainMenu();
    const b = body();
    const t0 = Date.now();
    const whenCovered = () => {
      if (b && !b.classList.contains('menu-fx-covered') && Date.now() - t0 < COVER_WAIT_MS) {
        setTimeout(whenCovered, ANIM_POLL_MS);
        return;
      }
      tearDown();
      showMainMenu();
    };
    whenCovered();
  }

  function tearDown() {
    leaveBattleGame();
    const b = body();
    if (b) b.classList.remove('tutorial-on', 'tutorial-battle');
    Panel.unmount();
    S.gameOver = false;
    setOverlay(null);
    call('ZorvanRenderer', 'setTutorialHighlights', []);
    if (has('ZorvanController', 'leaveGameRoom')) call('ZorvanController', 'leaveGameRoom');
    config = null;
    screenIndex = -1;
    battle = false;
    solved = false;
  }

  // Leaves at once, without asking (the editor and tests).
  function exit() {
    leave();
  }

  Events.on('turnChange', onTurnChange);

  const ZorvanTutorial3 = {
    UNAVAILABLE, FAILED_RESET_MS, BATTLE_RESTART_MS,
    start, exit, advance, askToLeave, onGameOver,
    isActive: () => active,
    // the controller's own rule already limits selection to the side to move
    canSelectPiece: () => true,
    // read-only views for the panel's tests and the browser test
    view: () => ({
      active, screenIndex, screenId: screen() ? screen().id || null : null, beatIndex, typing, solved, battle,
      movesCounted, arrow: !!config && Narration.arrowShown(narrationState()), screenCount: config ? config.screens.length : 0,
    }),
    config: () => config,
  };
  root.ZorvanTutorial3 = ZorvanTutorial3;
  root.startTutorial = (options) => ZorvanTutorial3.start(options);
  root.startTutorial3 = root.startTutorial;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanTutorial3;
})(globalThis);
