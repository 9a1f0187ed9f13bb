'use strict';
// What the account pages of the splash menu show: ACCOUNT, ACCOUNT
// STATISTICS, MANAGE ACCOUNT, SELECT AVATAR, another player's statistics
// with the block button, and HIGHSCORES; plus the password pop-up that
// confirms deleting the account. The menu shows the pages; this module fills
// them. Names and every server text go in as text, never as markup.
(function (root) {
  const Net = root.ZorvanNet || require('./networking.js');
  const Account = root.ZorvanAccount || require('./networking-account.js');
  const Staff = root.ZorvanStaff || require('./staff-roster.js');
  const Graph = root.ZorvanEloGraph || require('./elo-graph.js');
  const call = (root.ZorvanLater || require('./later.js')).callerFor('[AccountPages]');

  const FOCUS_DELAY_MS = 50;
  // the pages by this module's names, and the menu's stack keys
  const STACKS = { account: 'account', stats: 'account-stats', manage: 'account-manage', avatar: 'avatar-select', player: 'player-stats', highscores: 'leaderboard-choice' };
  const BACK = { account: null, stats: 'account', manage: 'account', avatar: 'manage', player: null, highscores: null };
  const PLAYER_BACK = { game: 'BACK TO GAME', lobby: 'BACK TO CHAT', menu: 'BACK' };
  const PLACEHOLDER = Account.TEXTS.placeholder;
  const NONE = Account.TEXTS.none;

  let wired = false;
  const ownGraph = { points: [], range: 'all' };
  const playerGraph = { points: [], range: 'all' };
  let player = { name: null, origin: 'lobby' };
  let picker = null;

  const $ = (id) => root.document.getElementById(id);
  const hasPage = () => !!(root.document && typeof root.document.getElementById === 'function' && $('splash') && $('acc-name'));
  const splash = () => root.ZorvanSplash || null;
  // the account page showing in the menu, by this module's name, or null
  function currentPage() {
    const key = splash() && splash().currentPage();
    const hit = Object.entries(STACKS).find(([, stack]) => stack === key);
    return hit ? hit[0] : null;
  }
  const avatars = () => root.ZorvanAvatars || null;
  const me = () => Net.getCurrentUser();
  const ownName = () => Net.ownName() || (me() && me().name) || '';

  function setText(id, text) {
    const el = $(id);
    if (el) el.textContent = text;
  }

  function messageLine(id) {
    return (text, style) => {
      const el = $(id);
      if (!el) return;
      el.textContent = text || '';
      el.classList.toggle('success', style === 'success');
      el.classList.toggle('error', style === 'error');
    };
  }

  // ---- the pages ----

  const isOpen = () => currentPage() !== null;

  function showPage(name) {
    if (!hasPage() || !STACKS[name] || !splash()) return;
    if (splash().isShown()) splash().showPage(STACKS[name]);
    else splash().showSplash(STACKS[name]);
  }

  // The menu has shown one of the account pages: fill it.
  function pageShown(stack) {
    if (stack === 'account') fillAccount();
    else if (stack === 'account-stats') redrawOwn();
    else if (stack === 'player-stats') redrawPlayer();
    else if (stack === 'avatar-select') openAvatarPicker(true);
    else if (stack === 'leaderboard-choice') loadHighscores();
  }

  function close() {
    if (isOpen()) splash().hideSplash(true);
  }

  function back() {
    const page = currentPage();
    const target = BACK[page];
    if (target) showPage(target);
    else if (page === 'player') playerBack();
    else if (page) splash().splashBack();
  }

  // The player page leads back to where it was opened: the game, the
  // lobby, or the highscores.
  function playerBack() {
    if (player.origin === 'menu') return showPage('highscores');
    if (splash()) splash().hideSplash();
    if (player.origin === 'lobby' && Net.getCurrentUser()) call('ZorvanLobby', 'enterLobby');
    return true;
  }

  // ---- own avatar surfaces ----

  function refreshOwnAvatars() {
    const user = me();
    const A = avatars();
    if (!hasPage() || !user || !A) return;
    for (const id of ['acc-avatar', 'manage-avatar']) A.render($(id), user.avatarId, { name: ownName() });
  }

  // ---- ACCOUNT, ACCOUNT STATISTICS, MANAGE ACCOUNT ----

  function fillAccount() {
    const user = me();
    if (!user) return;
    const shown = Staff.staffDisplayName(ownName());
    setText('acc-name', shown);
    setText('manage-name', shown);
    setText('manage-email', typeof user.email === 'string' ? user.email : '');
    refreshOwnAvatars();
    for (const id of ['pw-current', 'pw-new', 'pw-confirm']) $(id).value = '';
    messageLine('manage-message')('');
    for (const id of ['acc-ranked-played', 'acc-ranked-won', 'acc-winloss']) setText(id, PLACEHOLDER);
    setText('acc-elo', user.rating !== undefined && user.rating !== null ? String(user.rating) : NONE);
    ownGraph.points = [];
    redrawOwn();
    Account.loadAccountStats({
      filled(rows, history) {
        setText('acc-ranked-played', rows.rankedGamesPlayed);
        setText('acc-ranked-won', rows.rankedGamesWon);
        setText('acc-winloss', rows.winLoss);
        setText('acc-elo', rows.currentElo);
        ownGraph.points = Graph.historyPoints(history);
        redrawOwn();
      },
    });
  }

  function openUserMenu(origin) {
    if (!me() || !splash()) return;
    if (origin === 'chat' || origin === 'game') splash().showSplash('account', origin);
    else showPage('account');
  }

  // ---- the rating graphs ----

  function redraw(graph, canvasId, emptyId, rangesKey) {
    const shown = Graph.filterRange(graph.points, graph.range, Date.now());
    Graph.draw($(canvasId), shown);
    const empty = $(emptyId);
    if (empty) empty.classList.toggle('hidden', shown.length > 0);
    for (const b of root.document.querySelectorAll('[data-ranges="' + rangesKey + '"] [data-range]')) {
      b.classList.toggle('active', b.dataset.range === graph.range);
    }
  }

  const redrawOwn = () => hasPage() && redraw(ownGraph, 'acc-graph', 'acc-graph-empty', 'acc');
  const redrawPlayer = () => hasPage() && redraw(playerGraph, 'player-graph', 'player-graph-empty', 'player');

  // ---- password and deletion ----

  const passwordView = {
    message: messageLine('manage-message'),
    busy: (on) => {
      $('pw-submit').disabled = on;
    },
    clearFields: () => {
      for (const id of ['pw-current', 'pw-new', 'pw-confirm']) $(id).value = '';
    },
  };

  function openDeletePopup() {
    const texts = Account.confirmPwTexts(root._confirmPwCopy);
    setText('confirm-pw-title', texts.deleteTitle);
    setText('confirm-pw-body', texts.deleteBody);
    setText('confirm-pw-ok', texts.deleteBtn);
    const input = $('confirm-pw-input');
    input.placeholder = texts.passwordPlaceholder;
    input.value = '';
    messageLine('confirm-pw-status')('');
    // the menu steps aside at once while the pop-up is up
    $('splash').classList.add('stepped-aside');
    $('confirm-pw').classList.remove('hidden');
    setTimeout(() => input.focus(), FOCUS_DELAY_MS);
  }

  function cancelDelete() {
    $('confirm-pw').classList.add('hidden');
    $('splash').classList.remove('stepped-aside');
  }

  function confirmDelete() {
    const view = {
      message: messageLine('confirm-pw-status'),
      busy: (on) => {
        $('confirm-pw-ok').disabled = on;
      },
    };
    return Account.deleteAccount($('confirm-pw-input').value, view);
  }

  // ---- SELECT AVATAR ----

  // Shown by the menu (shown = true) or opened from the manage page.
  async function openAvatarPicker(shown) {
    if (shown !== true) {
      showPage('avatar');
      return;
    }
    const message = messageLine('avatar-message');
    message('');
    const A = avatars();
    const grid = $('avatar-grid');
    grid.replaceChildren();
    const confirm = $('avatar-confirm');
    confirm.disabled = true;
    if (!A) return;
    const cfg = await A.load();
    const user = me();
    picker = Account.avatarPicker(Account.savedAvatarId(user));
    const tiles = [];
    for (const entry of cfg.list) {
      const tile = root.document.createElement('button');
      tile.type = 'button';
      tile.className = 'avatar-tile';
      tile.dataset.avatarId = entry.id;
      tile.title = entry.name;
      const art = root.document.createElement('span');
      art.className = 'avatar';
      const label = root.document.createElement('span');
      label.textContent = entry.name;
      tile.append(art, label);
      A.render(art, entry.id, { color: cfg.neutralColor, name: entry.name });
      tile.addEventListener('click', () => {
        picker.select(entry.id);
        message('');
        syncPicker(tiles);
      });
      tiles.push(tile);
    }
    grid.replaceChildren(...tiles);
    syncPicker(tiles);
  }

  function syncPicker(tiles) {
    for (const t of tiles) t.classList.toggle('selected', t.dataset.avatarId === picker.selected());
    $('avatar-confirm').disabled = !picker.canConfirm();
  }

  function confirmAvatar() {
    if (!picker || !picker.canConfirm()) return Promise.resolve(false);
    const id = picker.selected();
    return Account.saveAvatar(id, {
      message: messageLine('avatar-message'),
      busy: (on) => {
        $('avatar-confirm').disabled = on;
      },
      saved: () => {
        showPage('manage');
        messageLine('manage-message')(Account.TEXTS.avatarUpdated, 'success');
      },
    });
  }

  // ---- another player's statistics ----

  function updateBlockButton() {
    if (!hasPage()) return;
    const b = $('player-block');
    const name = player.name;
    const own = !name || name.toLowerCase() === ownName().toLowerCase();
    b.classList.toggle('hidden', own);
    const blocked = !own && !!call('ZorvanLobby', 'isBlocked', name);
    b.textContent = blocked ? 'UNBLOCK USER' : 'BLOCK USER';
    b.classList.toggle('blocked', blocked);
  }

  // origin "game" from a game room, "menu" from the highscores, otherwise the lobby.
  function openUserProfile(name, origin) {
    if (!hasPage() || typeof name !== 'string' || !name || !splash()) return;
    player = { name, origin: PLAYER_BACK[origin] ? origin : 'lobby' };
    playerGraph.points = [];
    playerGraph.range = 'all';
    const shown = Staff.staffDisplayName(name);
    setText('player-title', shown.toUpperCase());
    setText('player-name', shown);
    for (const id of ['player-games', 'player-ranked-played', 'player-ranked-won', 'player-winloss']) setText(id, PLACEHOLDER);
    setText('player-elo', NONE);
    const A = avatars();
    if (A) A.renderInitial($('player-avatar'), name, A.current().neutralColor);
    setText('player-back', PLAYER_BACK[player.origin]);
    if (player.origin === 'menu') showPage('player');
    else splash().showSplash('player-stats', player.origin === 'game' ? 'game' : 'chat');
    updateBlockButton();
    return Account.loadPlayerStats(name, {
      showing: () => (currentPage() === 'player' ? player.name : null),
      filled(rows, history, user) {
        setText('player-games', rows.gamesPlayed);
        setText('player-ranked-played', rows.rankedGamesPlayed);
        setText('player-ranked-won', rows.rankedGamesWon);
        setText('player-winloss', rows.winLoss);
        setText('player-elo', rows.currentElo);
        if (A) A.render($('player-avatar'), user && typeof user.avatarId === 'string' ? user.avatarId : null, { name });
        playerGraph.points = Graph.historyPoints(history);
        redrawPlayer();
      },
    });
  }

  function toggleBlock() {
    const name = player.name;
    if (!name) return;
    if (call('ZorvanLobby', 'isBlocked', name)) call('ZorvanLobby', 'unblockUser', name);
    else call('ZorvanLobby', 'blockUser', name);
    updateBlockButton();
  }

  // ---- HIGHSCORES ----

  function highscoreRow(entry) {
    const tr = root.document.createElement('tr');
    const own = entry.name.toLowerCase() === ownName().toLowerCase();
    if (own) tr.classList.add('own');
    const cell = (value) => {
      const td = root.document.createElement('td');
      td.textContent = value === undefined || value === null ? '' : String(value);
      return td;
    };
    const nameCell = root.document.createElement('td');
    if (own) {
      nameCell.textContent = Staff.staffDisplayName(entry.name);
    } else {
      const b = root.document.createElement('button');
      b.type = 'button';
      b.className = 'user-name';
      b.textContent = Staff.staffDisplayName(entry.name);
      b.addEventListener('click', () => openUserProfile(entry.name, 'menu'));
      nameCell.appendChild(b);
    }
    tr.append(cell(entry.rank), nameCell, cell(entry.rating), cell(entry.peakRating), cell(entry.wins), cell(entry.losses));
    return tr;
  }

  const openHighscores = () => showPage('highscores');

  // "Loading…", then the rows, the empty line or the failure line.
  function loadHighscores() {
    const body = $('highscores-rows');
    const status = $('highscores-status');
    return Account.loadHighscores({
      rows(entries, note) {
        if (currentPage() !== 'highscores') return;
        body.replaceChildren(...(entries || []).map(highscoreRow));
        status.textContent = note || '';
      },
    });
  }

  // ---- wiring ----

  function init() {
    if (wired || !hasPage()) return;
    wired = true;
    const click = (id, fn) => $(id).addEventListener('click', fn);
    click('acc-logout', () => Account.logOut());
    click('manage-select-avatar', () => openAvatarPicker());
    click('manage-delete', openDeletePopup);
    click('avatar-confirm', () => confirmAvatar());
    click('player-block', toggleBlock);
    click('confirm-pw-cancel', cancelDelete);
    click('confirm-pw-ok', () => confirmDelete());
    $('confirm-pw-input').addEventListener('keydown', (e) => {
      if (e.key === 'Enter') confirmDelete();
    });
    $('password-form').addEventListener('submit', (e) => {
      e.preventDefault();
      Account.changePassword({ current: $('pw-current').value, next: $('pw-new').value, confirm: $('pw-confirm').value }, passwordView);
    });
    for (const [key, graph, redrawFn] of [['acc', ownGraph, redrawOwn], ['player', playerGraph, redrawPlayer]]) {
      for (const b of root.document.querySelectorAll('[data-ranges="' + key + '"] [data-range]')) {
        b.addEventListener('click', () => {
          graph.range = b.dataset.range;
          redrawFn();
        });
      }
    }
    root.addEventListener('resize', () => {
      if (currentPage() === 'stats') redrawOwn();
      if (currentPage() === 'player') redrawPlayer();
    });
  }

  const ZorvanAccountPages = {
    STACKS, init, isOpen, showPage, pageShown, close, back, playerBack, openUserMenu, openUserProfile,
    splashOpenPlayerStats: openUserProfile, openHighscores, loadHighscores, openAvatarPicker, confirmAvatar, openDeletePopup, cancelDelete, confirmDelete,
    updateBlockButton, refreshOwnAvatars,
    currentPage,
    shownPlayer: () => player.name,
  };
  root.ZorvanAccountPages = ZorvanAccountPages;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanAccountPages;

  if (hasPage()) {
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', init);
    else init();
  }
})(globalThis);
