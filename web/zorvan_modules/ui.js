'use strict';
// The game screen's panels around the board (`ZorvanUI`): the refresh run
// after every state change, the board-corner avatars, the captured-ship
// trays, the node readout in the left gutter, and the published operations
// of the result screens. The bars and banner live in the play screens, the
// move list and tabs in the side panel, the result texts and timings in the
// result screens; this module ties them to one refresh.
(function (root) {
  const Texts = root.ZorvanPanelTexts || require('./panel-texts.js');
  const Config = root.ZorvanMenuConfig || require('./menu-config.js');
  const Events = root.ZorvanEvents || require('./events.js');
  const Later = root.ZorvanLater || require('./later.js');
  const call = Later.callerFor('[UI]');
  const { has } = Later;

  const TRAY_GAP_PX = 4;
  const READOUT_FRACTION = 0.8;
  const READOUT_CAP_PCT = 2.5;

  const doc = () => (root.document && typeof root.document.getElementById === 'function' ? root.document : null);
  const $ = (id) => (doc() ? doc().getElementById(id) : null);
  const state = () => (root.ZorvanState ? root.ZorvanState.getState() : null);
  const results = (fn) => (...args) => (root.ZorvanResultScreens ? root.ZorvanResultScreens[fn](...args) : undefined);
  const gameOn = (s) => !!s && !!(s.isMultiplayer || s.isBotGame || s.isLocalGame || s.isSpectator);

  // ---- names ----

  function sideName(side) {
    const name = has('ZorvanPlayScreens', 'barName') ? call('ZorvanPlayScreens', 'barName', side) : null;
    return name || (side === 'player1' ? 'Player 1' : 'Player 2');
  }

  function barInfo(side) {
    return has('ZorvanPlayScreens', 'barInfo') ? call('ZorvanPlayScreens', 'barInfo', side) : { name: sideName(side), rating: null, avatarId: undefined };
  }

  // The side played here: the own role online, otherwise player 1.
  function localSide() {
    const s = state();
    if (s && s.isMultiplayer && !s.isSpectator && root.ZorvanNet) {
      const net = root.ZorvanNet;
      const r = typeof net.myRole === 'function' ? net.myRole() : net.myRole;
      if (r === 'player2') return 'player2';
    }
    return 'player1';
  }

  // ---- board-corner avatars ----

  // Without an avatar a side shows its initial; "Player 1" and "Player 2"
  // show their numbers, not the same P twice.
  function avatarOptions(side, info) {
    const plain = /^Player [12]$/.test(info.name || '');
    return { name: info.name, color: 'var(--' + side + '-color)', noAvatar: info.avatarId === undefined, fallback: plain ? info.name.slice(-1) : undefined };
  }

  // The local side at the bottom corner, its opponent at the top; the side
  // to move pulses, the other is dimmed, neither while starting or over.
  function renderBoardAvatars(s) {
    const box = $('board-avatars');
    if (!box) return;
    box.classList.toggle('hidden', !gameOn(s));
    if (!gameOn(s)) return;
    const me = localSide();
    const places = { bottom: me, top: me === 'player1' ? 'player2' : 'player1' };
    const calm = s.gameStartAnimPlaying || s.gameOver;
    const sec = root.ZorvanNet && typeof root.ZorvanNet.generalSetting === 'function' ? Number(root.ZorvanNet.generalSetting('avatarFlashSec')) : 1.6;
    for (const [place, side] of Object.entries(places)) {
      const el = box.querySelector('[data-corner="' + place + '"]');
      if (!el) continue;
      const info = barInfo(side);
      const key = side + ':' + info.avatarId + ':' + info.name;
      if (el.dataset.painted !== key && root.ZorvanAvatars) {
        el.dataset.painted = key;
        el.dataset.side = side;
        root.ZorvanAvatars.render(el, info.avatarId === undefined ? null : info.avatarId, avatarOptions(side, info));
      }
      el.classList.toggle('pulsing', !calm && s.turn === side);
      el.classList.toggle('dimmed', !calm && s.turn !== side);
      if (!el.classList.contains('pulsing')) el.style.boxShadow = '';
    }
    pulsePeriodMs = (sec > 0 ? sec : 1.6) * 1000;
    pulseAvatars(nowMs());
    if (!pulseTimer && root.setInterval) pulseTimer = root.setInterval(pulseIfBoardStill, PULSE_FALLBACK_MS);
  }

  // The pulse steps with the board's own paints, so that a web view without
  // a GPU repaints once for both; a still board (no spin) gets its own
  // slow steps.
  const PULSE_FALLBACK_MS = 120;
  let pulsePeriodMs = 1600;
  let pulseTimer = null;
  let lastPulseAt = -Infinity;
  const nowMs = () => (root.performance ? root.performance.now() : Date.now());

  function pulseAvatars(t) {
    const box = $('board-avatars');
    if (!box) return;
    lastPulseAt = t;
    const k = (1 - Math.cos((2 * Math.PI * t) / pulsePeriodMs)) / 2;
    const shadow = '0 0 ' + (4 + 14 * k).toFixed(1) + 'px ' + (2 * k).toFixed(1) + 'px currentColor';
    for (const el of box.querySelectorAll('.board-avatar.pulsing')) el.style.boxShadow = shadow;
  }

  function pulseIfBoardStill() {
    if (nowMs() - lastPulseAt >= 2 * PULSE_FALLBACK_MS) pulseAvatars(nowMs());
  }

  // ---- captured-ship trays ----

  // Top left: the ships the local side has lost, in its colour; bottom
  // left: the ships it has destroyed, in the opponent's colour.
  function renderTrays(s) {
    const d = doc();
    if (!d) return;
    const m = root.ZorvanRenderer && typeof root.ZorvanRenderer.metrics === 'function' ? root.ZorvanRenderer.metrics() : null;
    const canvas = $('board');
    const k = m && canvas && canvas.clientWidth > 0 ? canvas.clientWidth / m.W : 1;
    const diameter = m ? 2 * m.sz * k : 16;
    const me = localSide();
    const foe = me === 'player1' ? 'player2' : 'player1';
    const on = gameOn(s);
    const trays = [['tray-lost', on ? s.destroyedPieces[foe] : [], me], ['tray-destroyed', on ? s.destroyedPieces[me] : [], foe]];
    // the HUD shares the top-left corner on narrow gutters: the top tray sits below it
    const hud = $('game-hud');
    const square = $('board-square');
    if (hud && square && $('tray-lost')) {
      const below = hud.getBoundingClientRect().bottom - square.getBoundingClientRect().top + 8;
      const overlaps = hud.getBoundingClientRect().right > square.getBoundingClientRect().left;
      $('tray-lost').style.top = overlaps && below > 6 ? below + 'px' : '';
    }
    for (const [id, types, colourSide] of trays) {
      const tray = $(id);
      if (!tray) continue;
      const layout = Texts.trayLayout(types.length, diameter, 1, 2, TRAY_GAP_PX);
      tray.style.width = layout.width + 'px';
      tray.style.height = layout.height + 'px';
      tray.replaceChildren(...types.map((type, i) => {
        const icon = d.createElement('span');
        icon.className = 'tray-icon';
        icon.dataset.type = type;
        icon.title = root.ZorvanPieces ? root.ZorvanPieces.PIECE_NAMES[type] || type : type;
        icon.style.cssText = 'left:' + layout.icons[i].x + 'px;top:' + layout.icons[i].y + 'px;width:' + layout.size + 'px;height:' + layout.size + 'px;' +
          'background-color:var(--' + colourSide + '-color);--piece-url:url("images/' + type + '/' + type + '.svg")';
        return icon;
      }));
    }
  }

  // ---- node readout ----

  const readout = { node: null, showTimer: null, hideTimer: null, scale: null };

  function readoutText(node) {
    const s = state();
    const piece = s && s.pieces[node];
    const name = piece && root.ZorvanPieces ? root.ZorvanPieces.PIECE_NAMES[piece.type] : 'Node';
    const coord = root.ZorvanBoard ? root.ZorvanBoard.nodeCoord(node) : String(node);
    return { name: (name || 'Node').toUpperCase(), coord: coord.toUpperCase() };
  }

  // The text size is fitted once to the widest readout possible, so it never
  // changes from node to node; re-fitted when the gutter changes.
  function fitReadout() {
    const el = $('node-readout');
    if (!el) return;
    const names = root.ZorvanPieces ? Object.values(root.ZorvanPieces.PIECE_NAMES) : [];
    const cand = Texts.widestReadoutCandidates(names);
    const measure = () => {
      const save = el.innerHTML;
      el.style.fontSize = '16px';
      el.classList.add('measuring');
      let widest = 0;
      for (const line of [cand.coords, cand.names.map((n) => n.toUpperCase())]) {
        for (const text of line) {
          el.firstElementChild.textContent = text;
          widest = Math.max(widest, el.firstElementChild.getBoundingClientRect().width);
        }
      }
      el.innerHTML = save;
      el.classList.remove('measuring');
      return widest;
    };
    if (!el.firstElementChild) el.innerHTML = '<div class="readout-name"></div><div class="readout-coord"></div>';
    const gutter = parseFloat(getComputedStyle(doc().documentElement).getPropertyValue('--board-gutter')) || 0;
    const canvas = $('board');
    const board = canvas ? canvas.clientWidth : 0;
    // measured twice: the second pass corrects for sizes that do not scale linearly
    let scale = Texts.readoutScale(measure(), gutter, READOUT_FRACTION, READOUT_CAP_PCT, board);
    el.style.fontSize = 16 * scale + 'px';
    const again = measure() * scale;
    if (again > 0 && gutter > 0) scale = Texts.readoutScale(again / scale, gutter, READOUT_FRACTION, READOUT_CAP_PCT, board);
    readout.scale = scale;
    el.style.fontSize = 16 * scale + 'px';
    el.style.width = gutter > 0 ? gutter * READOUT_FRACTION + 'px' : '';
  }

  function setNodeReadout(node) {
    const el = $('node-readout');
    if (!el) return;
    const hud = Config.gameHud();
    clearTimeout(readout.showTimer);
    if (node) {
      clearTimeout(readout.hideTimer);
      if (readout.scale === null) fitReadout();
      const paint = () => {
        const t = readoutText(node);
        el.innerHTML = '';
        const a = doc().createElement('div');
        a.className = 'readout-name';
        a.textContent = t.name;
        const b = doc().createElement('div');
        b.className = 'readout-coord';
        b.textContent = t.coord;
        el.append(a, b);
        el.classList.add('shown');
        el.dataset.node = node;
      };
      // moving to another node changes the text in place
      if (el.classList.contains('shown') || !(hud.tooltipDelayMs > 0)) paint();
      else readout.showTimer = setTimeout(paint, hud.tooltipDelayMs);
    } else {
      const off = root.ZorvanSwitches && !root.ZorvanSwitches.isOn('tooltip');
      const hide = () => {
        el.classList.remove('shown');
        delete el.dataset.node;
      };
      clearTimeout(readout.hideTimer);
      if (off || !(hud.tooltipHoldMs > 0)) hide();
      else readout.hideTimer = setTimeout(hide, hud.tooltipHoldMs);
    }
    readout.node = node;
  }

  // ---- refresh ----

  function updateUI() {
    const s = state();
    call('ZorvanPlayScreens', 'refreshHud');
    if (root.ZorvanSidePanel) root.ZorvanSidePanel.refreshPanel();
    if (!doc() || !s) return;
    renderBoardAvatars(s);
    renderTrays(s);
  }

  function formatChatTime(ts) {
    const d = new Date(ts);
    return String(d.getHours()).padStart(2, '0') + ':' + String(d.getMinutes()).padStart(2, '0');
  }

  function logGameEvent(text, side, once) {
    if (root.ZorvanState) root.ZorvanState.addLogEvent(text, side || null, once);
  }

  // The lobby's user panel opens at its default width from the menu preset.
  function applyLobbyWidth() {
    const d = doc();
    if (!d || !d.documentElement || !d.documentElement.style) return;
    const w = Config.lobbyPanelWidths(null, root.innerWidth).def;
    d.documentElement.style.setProperty('--lobby-panel-w', w + 'px');
  }

  // Refreshes announced on the bus are gathered into one per task.
  let refreshQueued = false;
  function refreshSoon() {
    if (refreshQueued) return;
    refreshQueued = true;
    queueMicrotask(() => {
      refreshQueued = false;
      updateUI();
    });
  }

  function init() {
    for (const name of ['moveStart', 'capture', 'relicorPassed', 'turnChange', 'gameOver', 'starterAnnounced', 'sidePanelSlid']) Events.on(name, refreshSoon);
    Events.on('nodePointed', (d) => setNodeReadout(d && d.node));
    Events.on('boardPainted', (d) => pulseAvatars(d && typeof d.t === 'number' ? d.t : nowMs()));
    if (root.ZorvanSwitches) {
      root.ZorvanSwitches.onChange((name, on) => {
        if (name === 'tooltip' && !on) setNodeReadout(null);
      });
    }
    Events.on('board-resized', () => {
      readout.scale = null;
      const s = state();
      if (s) renderTrays(s);
    });
    Events.on('menuConfigApplied', () => {
      applyLobbyWidth();
      updateUI();
    });
    if (typeof root.addEventListener === 'function') root.addEventListener('resize', applyLobbyWidth);
    applyLobbyWidth();
    if (typeof root.fetch === 'function') Config.load();
  }

  const ZorvanUI = {
    avatarOptions, updateUI, sideName, barInfo, localSide, logGameEvent, formatChatTime, setNodeReadout, fitReadout,
    formatMoveEntry: (e) => (root.ZorvanSidePanel ? root.ZorvanSidePanel.formatMoveEntry(e) : e),
    switchTab: (tab) => root.ZorvanSidePanel && root.ZorvanSidePanel.switchTab(tab),
    switchCompactTab: (tab) => root.ZorvanSidePanel && root.ZorvanSidePanel.switchTab(tab),
    openGameChat: () => root.ZorvanSidePanel && root.ZorvanSidePanel.openGameChat(),
    announceStarter: () => updateUI(),
    // a new game drops what the last one's ending left on the board
    resetGameLeftovers: () => {
      if (root.ZorvanResultScreens) root.ZorvanResultScreens.liftBurstSuppression();
      if (has('ZorvanRenderer', 'resetGameLeftovers')) call('ZorvanRenderer', 'resetGameLeftovers');
    },
    showWin: results('showWin'), showDraw: results('showDraw'), hideWin: results('hideWin'),
    skipWinScreen: results('skipWinScreen'), dismissResultScreen: results('dismissResultScreen'),
    completeMatchIfNeeded: results('completeMatchIfNeeded'), showResultScreen: results('showResultScreen'),
    isResultPending: () => !!(root.ZorvanResultScreens && root.ZorvanResultScreens.isResultPending()),
    endgameCinematicLive: () => !!(root.ZorvanResultScreens && root.ZorvanResultScreens.endgameCinematicLive()),
    lastWinnerRole: () => (root.ZorvanResultScreens ? root.ZorvanResultScreens.lastWinnerRole() : null),
    stopSpeedTurnTimer: () => call('ZorvanClock', 'stopSpeedTurnTimer'),
    syncSurrenderButtons: () => call('ZorvanMatchMenus', 'syncEndGameButton'),
    _readoutState: () => ({ node: readout.node, scale: readout.scale }),
  };
  Object.defineProperty(ZorvanUI, 'SPEED_TURN_MS', { enumerable: true, get: () => (has('ZorvanClock', 'speedTurnMs') ? call('ZorvanClock', 'speedTurnMs') : 5000) });
  root.ZorvanUI = ZorvanUI;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanUI;
  if (doc()) init();
})(globalThis);
