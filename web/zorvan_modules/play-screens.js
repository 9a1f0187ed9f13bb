'use strict';
// The plain screens that stand in until the splash menu and the game panels
// exist: the start screen (hot-seat options, an entry list that the bot
// driver extends, the visual switches), a small game HUD (whose turn, the
// series, the End Game button), and the result display: per-game result
// and Match Complete.
(function (root) {
  const PRE_RESULT_MS = 2000;
  const BRING_FORWARD_AFTER_MS = 350;
  const NEXT_GAME_SEC = 10;

  const REASONS = {
    relicor: { won: 'You destroyed the enemy relicor', lost: 'Enemy destroyed your relicor', neutral: (w, l) => w + ' destroyed ' + l + "'s relicor" },
    fleet: { won: 'You destroyed the enemy fleet', lost: 'Enemy destroyed your fleet', neutral: (w, l) => w + ' destroyed ' + l + "'s fleet" },
    timeout: { won: 'Enemy clock ran out', lost: 'Your clock ran out', neutral: (w, l) => l + "'s clock ran out" },
    surrender: { won: 'Your enemy surrendered', lost: 'You surrendered', neutral: (w, l) => l + ' surrendered' },
    disconnect: { won: 'Your enemy disconnected', lost: '', neutral: (w, l) => l + ' disconnected' },
  };

  const entries = []; // start-screen entries: {id, label, section, onSelect}
  let options = { format: 'classic', timerSec: 0, matchLength: 1 };
  let ending = null; // {winner, reason, startedAt, timer, countdown}
  let barNames = { player1: null, player2: null }; // names on the player bars, when set
  let barRatings = { player1: null, player2: null };

  const $ = (id) => root.document.getElementById(id);
  const state = () => (root.ZorvanState ? root.ZorvanState.getState() : null);
  const other = (root.ZorvanPieces || require('./pieces.js')).otherSide;
  const sideName = (side) => barNames[side] || (root.ZorvanState ? root.ZorvanState.sideName(side) : side);
  // Result screens drop a trailing part in brackets (a bot's difficulty).
  const shortName = (side) => sideName(side).replace(/\s*\([^)]*\)\s*$/, '');

  // ---- texts (pure) ----

  // The local side, or null when the game is watched or played hot-seat.
  function localSide(s) {
    if (!s || s.isSpectator || s.isLocalGame) return null;
    if (s.isBotGame) return other(s.botRole);
    if (s.isMultiplayer) {
      const net = root.ZorvanNet;
      const r = net && (typeof net.myRole === 'function' ? net.myRole() : net.myRole);
      return r === 'player2' ? 'player2' : 'player1';
    }
    return null;
  }

  function reasonSentence(reason, winner, local) {
    const r = REASONS[reason] || REASONS.relicor;
    if (local) return winner === local ? r.won : r.lost;
    return r.neutral(shortName(winner), shortName(other(winner)));
  }

  function headline(winner, local) {
    if (local) return winner === local ? 'YOU WIN' : 'YOU LOSE';
    return shortName(winner).toUpperCase() + ' WINS';
  }

  function scoreLine(info, winner) {
    let w = info.wins || { player1: 0, player2: 0 };
    if (w.player1 + w.player2 + (info.draws || 0) === 0 && winner) w = { player1: winner === 'player1' ? 1 : 0, player2: winner === 'player2' ? 1 : 0 };
    return w.player1 + ' \u2014 ' + (info.draws || 0) + ' \u2014 ' + w.player2;
  }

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
    barNames = { player1: name('player1'), player2: name('player2') };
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
    }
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
      banner.textContent = name === 'You' ? 'Your turn' : name + "'s turn";
      banner.style.color = 'var(--' + s.turn + '-color)';
    }
    banner.dataset.turn = s.turn;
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

  // ---- the result display ----

  function clearEnding() {
    if (!ending) return;
    clearTimeout(ending.timer);
    clearInterval(ending.countdown);
    ending = null;
  }

  // A finished game: hold on the board, then the result screen. A click or
  // a key brings it forward.
  function showWin(winner, opts) {
    const reason = (opts && opts.reason) || 'relicor';
    if (root.ZorvanMatchMenus) root.ZorvanMatchMenus.closeAll();
    if (root.ZorvanState) root.ZorvanState.logResult(winner, reason);
    clearEnding();
    ending = { winner, reason, startedAt: Date.now(), timer: null, countdown: null, shown: false };
    ending.timer = setTimeout(showResultScreen, PRE_RESULT_MS);
    refreshHud();
  }

  function bringForward(e) {
    if (!ending || ending.shown || Date.now() - ending.startedAt < BRING_FORWARD_AFTER_MS) return;
    if (e && e.type === 'keydown' && (e.ctrlKey || e.altKey || e.metaKey || ['Shift', 'Control', 'Alt', 'Meta'].includes(e.key))) return;
    showResultScreen();
  }

  // New ratings reach the bars only once a result screen is on screen.
  function flushRatings() {
    if (root.ZorvanNet && typeof root.ZorvanNet.flushBarRatings === 'function') root.ZorvanNet.flushBarRatings();
  }

  function showResultScreen() {
    if (!ending || ending.shown) return;
    ending.shown = true;
    clearTimeout(ending.timer);
    const info = root.ZorvanSeries ? root.ZorvanSeries.getSeriesInfo() : { length: 1, active: false, wins: {} };
    if (!(info.length > 1)) {
      showMatchComplete();
      return;
    }
    const s = state();
    const local = localSide(s);
    const followUp = info.active ? 'Next game' : 'Match results';
    let left = NEXT_GAME_SEC;
    const label = () => followUp + ' in ' + left + 's';
    const dismiss = () => {
      if (!ending || ending.dismissed) return;
      ending.dismissed = true;
      clearInterval(ending.countdown);
      if (root.ZorvanController) root.ZorvanController.advanceAfterSeriesResult();
    };
    ending.dismiss = dismiss;
    root.ZorvanCircle.show({
      id: 'result', title: 'GAME OVER', headline: headline(ending.winner, local),
      lines: [reasonSentence(ending.reason, ending.winner, local),
        shortName('player1') + '  ' + scoreLine(info, null) + '  ' + shortName('player2')],
      buttons: [{ id: 'result-next', label: label(), onClick: dismiss, kind: 'primary' }],
    });
    flushRatings();
    ending.countdown = setInterval(() => {
      left -= 1;
      if (left <= 0) dismiss();
      else root.ZorvanCircle.setButtonLabel('result-next', label());
    }, 1000);
  }

  function showMatchComplete() {
    const s = state();
    const info = root.ZorvanSeries ? root.ZorvanSeries.getSeriesInfo() : { wins: {} };
    const winner = ending ? ending.winner : root.ZorvanSeries && root.ZorvanSeries.lastWinner();
    clearEnding();
    ending = { winner, shown: true, timer: null, countdown: null, matchComplete: true };
    const local = localSide(s);
    const w = info.wins || {};
    let result = '';
    if ((w.player1 || 0) !== (w.player2 || 0)) {
      const matchWinner = (w.player1 || 0) > (w.player2 || 0) ? 'player1' : 'player2';
      result = local ? (matchWinner === local ? 'YOU WIN!' : 'YOU LOSE') : shortName(matchWinner).toUpperCase() + ' WINS';
    } else if (winner) {
      result = local ? (winner === local ? 'YOU WIN!' : 'YOU LOSE') : shortName(winner).toUpperCase() + ' WINS';
    } else {
      result = 'DRAW';
    }
    const buttons = [];
    if (!s || !s.isSpectator) buttons.push({ id: 'match-rematch', label: 'REMATCH', onClick: () => root.ZorvanController.matchCompleteRematch(), kind: 'primary' });
    buttons.push({ id: 'match-menu', label: 'BACK TO MENU', onClick: () => root.ZorvanController.matchCompleteToMenu() });
    const lines = [shortName('player1') + '  ' + scoreLine(info, winner) + '  ' + shortName('player2')];
    const elo = root.ZorvanNet && typeof root.ZorvanNet.getMatchElo === 'function' && s && s.isMultiplayer && s.isRanked ? root.ZorvanNet.getMatchElo() : null;
    if (elo) lines.push(eloLine(elo));
    root.ZorvanCircle.show({ id: 'match-complete', title: 'MATCH OVER', headline: result, lines, buttons });
    flushRatings();
    if (root.ZorvanNet && typeof root.ZorvanNet.resumePendingRetryRequest === 'function') root.ZorvanNet.resumePendingRetryRequest();
  }

  // Each side's change over the match, then its new rating.
  function eloLine(elo) {
    const part = (side) => {
      const e = elo[side] || {};
      const d = typeof e.delta === 'number' ? (e.delta >= 0 ? '+' : '') + e.delta : '';
      return shortName(side) + ' ' + d + (typeof e.rating === 'number' ? ' → ' + e.rating : '');
    };
    return part('player1') + '   ' + part('player2');
  }

  // An agreed draw: a card, then the next game or Match Complete.
  function showDraw(matchComplete) {
    if (root.ZorvanMatchMenus) root.ZorvanMatchMenus.closeAll();
    clearEnding();
    ending = { winner: null, reason: 'draw', startedAt: Date.now(), timer: null, countdown: null, shown: true };
    const info = root.ZorvanSeries ? root.ZorvanSeries.getSeriesInfo() : { wins: {} };
    const dismiss = () => {
      if (!ending || ending.dismissed) return;
      ending.dismissed = true;
      if (matchComplete || !(info.length > 1)) showMatchComplete();
      else if (root.ZorvanController) root.ZorvanController.advanceAfterSeriesResult();
    };
    ending.dismiss = dismiss;
    root.ZorvanCircle.show({
      id: 'result', title: 'GAME OVER', headline: 'DRAW', lines: ['Draw by agreement', shortName('player1') + '  ' + scoreLine(info, null) + '  ' + shortName('player2')],
      buttons: [{ id: 'result-next', label: 'Continue', onClick: dismiss, kind: 'primary' }],
    });
    flushRatings();
    refreshHud();
  }

  function hideResult() {
    clearEnding();
    const c = root.ZorvanCircle;
    if (c && ['result', 'match-complete'].includes(c.currentId())) c.close();
  }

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
    const board = $('board');
    if (board) board.addEventListener('click', bringForward);
    root.addEventListener('keydown', (e) => {
      if (!ending) return;
      const t = e.target;
      if (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA')) return;
      if (e.key === 'Escape' && ending.shown && typeof ending.dismiss === 'function') {
        ending.dismiss();
        return;
      }
      bringForward(e);
    });
    renderEntries();
    // with the online client aboard, the login screen comes first
    if (!root.ZorvanNet) showStartScreen();
  }

  const ZorvanPlayScreens = {
    REASONS, init, addStartEntry, showStartScreen, hideStartScreen, refreshHud, refreshSwitches, setPlayerBars, renameBar, renderBars,
    setBarRating, showWin, showResultScreen, showMatchComplete, showDraw, hideResult, reasonSentence, headline, scoreLine,
    localSide, seriesLabelNames, isResultPending: () => !!ending,
    // the win sequence or the per-game card is still on: Match Complete is not
    resultSequenceRunning: () => !!ending && !ending.dismissed && !ending.matchComplete,
    barRatings: () => ({ ...barRatings }),
    barName: (side) => barNames[side] || null,
    startEntries: () => entries.map((e) => ({ id: e.id, label: e.label, section: e.section })),
  };
  root.ZorvanPlayScreens = ZorvanPlayScreens;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanPlayScreens;
})(globalThis);
