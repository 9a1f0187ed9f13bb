'use strict';
// The game HUD: the player bars with their avatars, whose turn, the series,
// the End Game button. The result screens and the menus have their own
// modules.
(function (root) {
  let barNames = { player1: null, player2: null }; // names on the player bars, when set
  let barRatings = { player1: null, player2: null };
  let barAvatars = { player1: undefined, player2: undefined }; // avatar ids; 'bot' for ADA

  const $ = (id) => root.document.getElementById(id);
  const state = () => (root.ZorvanState ? root.ZorvanState.getState() : null);
  const sideName = (side) => barNames[side] || (root.ZorvanState ? root.ZorvanState.sideName(side) : side);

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
    if (root.ZorvanCircle) root.ZorvanCircle.init();
    if (root.ZorvanResultScreens) root.ZorvanResultScreens.init();
    // with the online client aboard, the login screen comes first
    if (!root.ZorvanNet && root.ZorvanSplash) root.ZorvanSplash.showSplash();
  }

  const ZorvanPlayScreens = {
    init, refreshHud, setPlayerBars, renameBar, renderBars,
    setBarRating, seriesLabelNames,
    showWin: results('showWin'), showResultScreen: results('showResultScreen'), showMatchComplete: results('showMatchComplete'),
    showDraw: results('showDraw'), hideResult: results('hideWin'), localSide: results('localSide'),
    isResultPending: () => !!(root.ZorvanResultScreens && root.ZorvanResultScreens.isResultPending()),
    resultSequenceRunning: () => !!(root.ZorvanResultScreens && root.ZorvanResultScreens.resultSequenceRunning()),
    barRatings: () => ({ ...barRatings }),
    barName: (side) => barNames[side] || null,
    barInfo: (side) => ({ name: sideName(side), rating: barRatings[side], avatarId: avatarIdFor(side) }),
  };
  root.ZorvanPlayScreens = ZorvanPlayScreens;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanPlayScreens;
})(globalThis);
