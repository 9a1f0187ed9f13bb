'use strict';
// The plain screens that stand in until the splash menu and the game panels
// exist: the start screen (hot-seat options, an entry list that the bot
// driver extends, the visual switches) and the game HUD (the player bars
// with their avatars, whose turn, the series, the End Game button). The
// result screens have their own module.
(function (root) {
  const entries = []; // start-screen entries: {id, label, section, onSelect}
  let options = { format: 'classic', timerSec: 0, matchLength: 1 };
  let barNames = { player1: null, player2: null }; // names on the player bars, when set
  let barRatings = { player1: null, player2: null };
  let barAvatars = { player1: undefined, player2: undefined }; // avatar ids; 'bot' for ADA

  const $ = (id) => root.document.getElementById(id);
  const state = () => (root.ZorvanState ? root.ZorvanState.getState() : null);
  const sideName = (side) => barNames[side] || (root.ZorvanState ? root.ZorvanState.sideName(side) : side);

  // ---- the start screen ----

  // The bot driver adds its entries here, e.g. {id: 'ada-easy', label:
  // 'ADA \u00b7 EASY', section: 'ada', onSelect}.
  function addStartEntry(entry) {
    if (!entry || typeof entry.onSelect !== 'function' || !entry.label) return false;
    const id = String(entry.id || entry.label);
    const existing = entries.findIndex((e) => e.id === id);
    const record = { id, label: String(entry.label), section: entry.section || 'ada', onSelect: entry.onSelect };
    if (existing >= 0) entries[existing] = record;
    else entries.push(record);
    renderEntries();
    return true;
  }

  function renderEntries() {
    const box = root.document && $('start-entries');
    if (!box) return;
    box.replaceChildren();
    for (const e of entries) {
      const b = root.document.createElement('button');
      b.type = 'button';
      b.className = 'menu-btn entry-btn';
      b.id = 'entry-' + e.id;
      b.textContent = e.label;
      b.addEventListener('click', () => e.onSelect());
      box.appendChild(b);
    }
    const empty = $('start-entries-empty');
    if (empty) empty.hidden = entries.length > 0;
  }

  function renderOptions() {
    for (const b of root.document.querySelectorAll('[data-opt]')) {
      const key = b.dataset.opt;
      const value = key === 'format' ? b.dataset.value : Number(b.dataset.value);
      b.classList.toggle('active', options[key] === value);
      if (key === 'timerSec') b.disabled = options.format === 'speed';
    }
    const note = $('speed-note');
    if (note) note.hidden = options.format !== 'speed';
  }

  function refreshSwitches() {
    const S = root.ZorvanSwitches;
    if (!S || !root.document) return;
    for (const b of root.document.querySelectorAll('[data-switch]')) {
      b.textContent = S.buttonText(b.dataset.switch);
      b.classList.toggle('active', S.isOn(b.dataset.switch));
    }
  }

  function showStartScreen() {
    const el = $('start-screen');
    if (!el) return false;
    options = { format: 'classic', timerSec: 0, matchLength: 1 }; // each opening resets them
    renderOptions();
    refreshSwitches();
    el.classList.remove('hidden');
    root.document.body.classList.add('menu-fx-covered');
    const hud = $('game-hud');
    if (hud) hud.classList.add('hidden');
    announceMenu(true);
    return true;
  }

  function hideStartScreen() {
    const el = $('start-screen');
    if (el) el.classList.add('hidden');
    root.document.body.classList.remove('menu-fx-covered');
    // the HUD belongs to a game; the lobby may take the menu's place instead
    const s = state();
    const hud = $('game-hud');
    if (hud) hud.classList.toggle('hidden', !(s && (s.isLocalGame || s.isBotGame || s.isMultiplayer || s.isSpectator)));
    announceMenu(false);
  }

  // The online client follows the menu: presence, and the lobby giving way
  // to a game that starts from it.
  function announceMenu(showing) {
    if (root.ZorvanEvents) root.ZorvanEvents.emit('mainMenuChanged', { showing });
  }

  function onOptionClick(e) {
    const b = e.target.closest('[data-opt]');
    if (!b || b.disabled) return;
    const key = b.dataset.opt;
    options[key] = key === 'format' ? b.dataset.value : Number(b.dataset.value);
    if (options.format === 'speed') options.timerSec = 0;
    renderOptions();
  }

  // ---- the HUD ----

  // {player1: {name, rating}, player2: {name, rating}}; a missing name falls
  // back to the side's plain name.
  function setPlayerBars(bars) {
    const name = (side) => {
      const n = bars && bars[side] && bars[side].name;
      return typeof n === 'string' && n.trim() ? n.trim() : null;
    };
    const rating = (side) => {
      const r = bars && bars[side] && bars[side].rating;
      return typeof r === 'number' && Number.isFinite(r) ? r : null;
    };
    const avatar = (side) => {
      const a = bars && bars[side] && bars[side].avatarId;
      return typeof a === 'string' && a ? a : undefined;
    };
    barNames = { player1: name('player1'), player2: name('player2') };
    barAvatars = { player1: avatar('player1'), player2: avatar('player2') };
    // the bot's avatar is named by the avatar preset, which may still be on its way
    if (root.ZorvanAvatars && typeof root.fetch === 'function') {
      root.ZorvanAvatars.load().then(() => {
        renderBars();
        if (root.ZorvanUI) root.ZorvanUI.updateUI();
      });
    }
    barRatings = { player1: rating('player1'), player2: rating('player2') };
    renderBars();
    refreshHud();
  }

  function setBarRating(side, rating) {
    if (side !== 'player1' && side !== 'player2' || typeof rating !== 'number' || !Number.isFinite(rating)) return;
    barRatings[side] = rating;
    renderBars();
  }

  // A `nick` accepted by the server renames the bar holding the old name.
  function renameBar(oldName, newName) {
    if (typeof oldName !== 'string' || typeof newName !== 'string' || !newName) return;
    for (const side of ['player1', 'player2']) {
      if (barNames[side] && barNames[side].toLowerCase() === oldName.trim().toLowerCase()) barNames[side] = newName;
    }
    renderBars();
    refreshHud();
  }

  // Names from the server are set as text, never as markup; the bar keeps
  // the raw name and shows the staff mark.
  function renderBars() {
    if (!root.document) return;
    const shown = (side) => (barNames[side] && root.ZorvanStaff ? root.ZorvanStaff.staffDisplayName(barNames[side]) : sideName(side));
    for (const side of ['player1', 'player2']) {
      const bar = root.document.querySelector('[data-bar="' + side + '"]');
      if (!bar) continue;
      bar.querySelector('.bar-name').textContent = shown(side);
      bar.querySelector('.bar-rating').textContent = barRatings[side] === null ? '' : String(barRatings[side]);
      const av = bar.querySelector('.bar-avatar');
      if (av && root.ZorvanAvatars) {
        const id = avatarIdFor(side);
        const key = side + ':' + id + ':' + shown(side);
        if (av.dataset.painted !== key) {
          av.dataset.painted = key;
          const opts = root.ZorvanUI && root.ZorvanUI.avatarOptions ? root.ZorvanUI.avatarOptions(side, { name: sideName(side), avatarId: id }) : { name: sideName(side), noAvatar: id === undefined };
          root.ZorvanAvatars.render(av, id === undefined ? null : id, opts);
        }
      }
    }
  }

  // ADA shows the preset's bot avatar; others their own, or their initial.
  function avatarIdFor(side) {
    const id = barAvatars[side];
    if (id !== 'bot') return id;
    const cfg = root.ZorvanAvatars && root.ZorvanAvatars.current();
    return (cfg && cfg.botAvatarId) || undefined;
  }

  function refreshHud() {
    const s = state();
    const banner = $('turn-banner');
    if (!s || !banner) return;
    if (s.gameOver) {
      banner.textContent = 'Game Over';
      banner.style.color = '';
    } else if (s.gameStartAnimPlaying) {
      banner.textContent = '';
    } else if (s.isBotGame && s.botThinking) {
      banner.textContent = 'BOT CHALLENGER IS THINKING';
      banner.style.color = 'var(--' + s.turn + '-color)';
    } else {
      const name = sideName(s.turn);
      // the narrow screen's banner is shorter
      const narrow = (root.ZorvanDeviceMode ? root.ZorvanDeviceMode.isNarrow() : typeof root.matchMedia === 'function' && root.matchMedia('(max-width: 800px)').matches);
      if (narrow) banner.textContent = name + ' to move';
      else banner.textContent = name === 'You' ? 'Your turn' : name + "'s turn";
      banner.style.color = 'var(--' + s.turn + '-color)';
    }
    banner.dataset.turn = s.turn;
    // the bar of the side to move is lit, except while the game starts
    for (const side of ['player1', 'player2']) {
      const bar = root.document.querySelector('[data-bar="' + side + '"]');
      if (bar) bar.classList.toggle('on-turn', !s.gameStartAnimPlaying && !s.gameOver && s.turn === side);
    }
    const label = $('series-label');
    if (label && root.ZorvanSeries) {
      const names = seriesLabelNames(s);
      label.textContent = root.ZorvanSeries.seriesLabel(names.left, names.right);
    }
    if (root.ZorvanClock) root.ZorvanClock.render();
  }

  // The series label's names, player 1's always on the left: online the
  // opponent's name and YOU, hot-seat P1 and P2, against the bot YOU and BOT.
  function seriesLabelNames(s) {
    if (s.isBotGame) return { left: 'YOU', right: 'BOT' };
    if (s.isMultiplayer && !s.isSpectator) {
      const net = root.ZorvanNet;
      const opponent = (net && typeof net.getOpponentName === 'function' && net.getOpponentName()) || 'OPPONENT';
      const role = net && typeof net.myRole === 'function' ? net.myRole() : 'player1';
      return role === 'player2' ? { left: opponent, right: 'YOU' } : { left: 'YOU', right: opponent };
    }
    return { left: 'P1', right: 'P2' };
  }

  // ---- the result display lives in the result screens ----

  const results = (fn) => (...args) => (root.ZorvanResultScreens ? root.ZorvanResultScreens[fn](...args) : undefined);

  // ---- wiring ----

  function init() {
    const d = root.document;
    if (root.ZorvanCircle) root.ZorvanCircle.init();
    const menu = $('start-screen');
    if (menu) menu.addEventListener('click', onOptionClick);
    const go = $('hotseat-go');
    if (go) go.addEventListener('click', () => root.ZorvanController.startLocalMatch({ ...options }));
    for (const b of d.querySelectorAll('[data-switch]')) {
      b.addEventListener('click', () => root.ZorvanSwitches.toggle(b.dataset.switch));
    }
    if (root.ZorvanResultScreens) root.ZorvanResultScreens.init();
    renderEntries();
    // with the online client aboard, the login screen comes first
    if (!root.ZorvanNet) showStartScreen();
  }

  const ZorvanPlayScreens = {
    init, addStartEntry, showStartScreen, hideStartScreen, refreshHud, refreshSwitches, setPlayerBars, renameBar, renderBars,
    setBarRating, seriesLabelNames,
    showWin: results('showWin'), showResultScreen: results('showResultScreen'), showMatchComplete: results('showMatchComplete'),
    showDraw: results('showDraw'), hideResult: results('hideWin'), localSide: results('localSide'),
    isResultPending: () => !!(root.ZorvanResultScreens && root.ZorvanResultScreens.isResultPending()),
    resultSequenceRunning: () => !!(root.ZorvanResultScreens && root.ZorvanResultScreens.resultSequenceRunning()),
    barRatings: () => ({ ...barRatings }),
    barName: (side) => barNames[side] || null,
    barInfo: (side) => ({ name: sideName(side), rating: barRatings[side], avatarId: avatarIdFor(side) }),
    startEntries: () => entries.map((e) => ({ id: e.id, label: e.label, section: e.section })),
  };
  root.ZorvanPlayScreens = ZorvanPlayScreens;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanPlayScreens;
})(globalThis);
