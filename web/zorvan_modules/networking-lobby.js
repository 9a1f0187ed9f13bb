'use strict';
// The lobby screen: the account card, the online user list with its block
// marks and context menu, system lines, and the two block lists. The splash
// menu is the main menu; the lobby lies beneath it and shows while no game
// is on.
(function (root) {
  const Net = root.ZorvanNet || require('./networking.js');
  const Staff = root.ZorvanStaff || require('./staff-roster.js');
  const call = (root.ZorvanLater || require('./later.js')).callerFor('[Lobby]');

  const CONTEXT_MENU_INSET = 6;
  const MAX_NOTICES = 30;
  const TEXTS = {
    blocked: (name) => 'Blocked ' + name + '. Their messages are hidden and you can no longer challenge them. Right-click to unblock.',
    unblocked: (name) => 'Unblocked ' + name + '.',
    ircTip: 'Connected via IRC only',
    blockedTip: 'Blocked \u2014 messages hidden',
    greeting: (name) => 'WELCOME, ' + name.toUpperCase(),
    offline: 'Playing offline. Log in for online play.',
  };

  let lastUsers = null;
  let yourBlocks = new Set();
  let blockedBy = new Set();
  let wired = false;

  const lower = (name) => (typeof name === 'string' ? name.trim().toLowerCase() : '');
  const doc = () => (root.document && typeof root.document.getElementById === 'function' ? root.document : null);
  const $ = (id) => (doc() ? doc().getElementById(id) : null);

  function ownName() {
    const user = Net.getCurrentUser();
    return Net.ownName() || (user && user.name) || '';
  }
  const isOwn = (name) => !!lower(name) && lower(name) === lower(ownName());

  // ---- block lists ----

  const isBlocked = (name) => yourBlocks.has(lower(name));
  const hasBlockedMe = (name) => blockedBy.has(lower(name));

  function namesSet(list) {
    return new Set(Array.isArray(list) ? list.map(lower).filter(Boolean) : []);
  }

  function blocksChanged() {
    renderUsers();
    call('ZorvanAccountPages', 'updateBlockButton');
  }

  function blockUser(name) {
    if (!lower(name) || isOwn(name)) return false;
    yourBlocks.add(lower(name));
    Net.send({ type: 'block_user', name });
    addSystemLine(TEXTS.blocked(name));
    blocksChanged();
    return true;
  }

  function unblockUser(name) {
    if (!lower(name)) return false;
    yourBlocks.delete(lower(name));
    Net.send({ type: 'unblock_user', name });
    addSystemLine(TEXTS.unblocked(name));
    blocksChanged();
    return true;
  }

  // ---- the user list ----

  // Administrators first, then by name in the player's locale order.
  function sortUsers(users) {
    return users.slice().sort((a, b) => {
      if (!!a.isAdmin !== !!b.isAdmin) return a.isAdmin ? -1 : 1;
      return String(a.name).localeCompare(String(b.name));
    });
  }

  function userRow(u) {
    const d = doc();
    const li = d.createElement('li');
    li.className = 'user-row';
    li.dataset.name = u.name;
    const own = isOwn(u.name);
    if (own) li.classList.add('own');
    if (u.isAdmin) li.classList.add('admin');
    if (u.isSuper) li.classList.add('super');
    if (u.irc) li.classList.add('irc');
    if (isBlocked(u.name)) li.classList.add('blocked');
    const dot = d.createElement('span');
    dot.className = 'status-dot' + (u.inGame || u.watching ? ' busy' : '');
    li.appendChild(dot);
    const name = d.createElement(own ? 'span' : 'button');
    name.className = 'user-name';
    name.textContent = Staff.staffDisplayName(u.name);
    if (!own) {
      name.type = 'button';
      name.addEventListener('click', () => call('ZorvanAccountPages', 'openUserProfile', u.name, 'lobby'));
    }
    li.appendChild(name);
    if (u.irc) {
      const tag = d.createElement('span');
      tag.className = 'irc-tag';
      tag.textContent = '[irc]';
      tag.title = TEXTS.ircTip;
      li.appendChild(tag);
    }
    const action = own || u.irc ? null : userAction(u);
    if (action) li.appendChild(action);
    if (isBlocked(u.name)) {
      const mark = d.createElement('span');
      mark.className = 'blocked-mark';
      mark.textContent = '\u{1F6AB}';
      mark.title = TEXTS.blockedTip;
      li.appendChild(mark);
    }
    return li;
  }

  function actionButton(glyph, title) {
    const btn = doc().createElement('button');
    btn.type = 'button';
    btn.className = 'menu-btn user-action';
    btn.textContent = glyph;
    btn.title = title;
    return btn;
  }

  function watchButton(u) {
    const watchable = u.gameId !== undefined && u.gameId !== null && root.ZorvanNet && typeof root.ZorvanNet.watchGame === 'function';
    if (!watchable) return null;
    const btn = actionButton('\u{1F441}', 'watch');
    btn.dataset.watch = u.name;
    btn.addEventListener('click', () => call('ZorvanNet', 'watchGame', u.gameId, u.name));
    return btn;
  }

  function challengeButton(u) {
    const s = root.ZorvanState && root.ZorvanState.getState();
    if (s && (s.isMultiplayer || s.isSpectator)) return null;
    if (isBlocked(u.name) || hasBlockedMe(u.name)) return null;
    const btn = actionButton('\u2694', 'challenge');
    btn.dataset.challenge = u.name;
    btn.addEventListener('click', () => call('ZorvanMatchmaking', 'challengeUser', u.name));
    return btn;
  }

  // A user in a real game can be watched; a free one challenged, unless
  // this player is in an online game or a block stands either way. A
  // client-run bot game counts as free, and can be watched live as well.
  function userAction(u) {
    const inRealGame = (u.inGame && u.gameKind !== 'bot') || u.watching;
    if (inRealGame) return watchButton(u);
    const challenge = challengeButton(u);
    const watch = u.inGame && u.gameKind === 'bot' ? watchButton(u) : null;
    if (!watch) return challenge;
    const both = doc().createElement('span');
    both.className = 'user-actions';
    both.appendChild(watch);
    if (challenge) both.appendChild(challenge);
    return both;
  }

  function renderUsers() {
    const list = $('lobby-users');
    if (!list || !lastUsers) return;
    list.replaceChildren(...sortUsers(lastUsers).map(userRow));
  }

  // ---- system lines (the lobby chat takes them once it exists) ----

  function addSystemLine(text) {
    if (typeof text !== 'string' || !text) return;
    if (root.ZorvanChat && typeof root.ZorvanChat.addChatMsg === 'function') {
      call('ZorvanChat', 'addChatMsg', '\u2699\uFE0F', text);
      return;
    }
    const box = $('lobby-notices');
    if (!box) return;
    const line = doc().createElement('div');
    line.textContent = text;
    box.appendChild(line);
    while (box.children.length > MAX_NOTICES) box.firstElementChild.remove();
    box.scrollTop = box.scrollHeight;
  }

  // ---- the context menu ----

  function closeContextMenu() {
    const menu = $('user-context-menu');
    if (menu) menu.classList.add('hidden');
  }

  function openContextMenu(name, x, y) {
    const menu = $('user-context-menu');
    const action = $('user-context-action');
    if (!menu || !action || isOwn(name)) return;
    const blocked = isBlocked(name);
    action.textContent = (blocked ? 'Unblock ' : 'Block ') + Staff.staffDisplayName(name);
    action.onclick = () => {
      closeContextMenu();
      if (blocked) unblockUser(name);
      else blockUser(name);
    };
    menu.classList.remove('hidden');
    const w = menu.offsetWidth;
    const h = menu.offsetHeight;
    menu.style.left = Math.max(CONTEXT_MENU_INSET, Math.min(x, root.innerWidth - w - CONTEXT_MENU_INSET)) + 'px';
    menu.style.top = Math.max(CONTEXT_MENU_INSET, Math.min(y, root.innerHeight - h - CONTEXT_MENU_INSET)) + 'px';
  }

  // ---- screens ----

  function isLobbyShowing() {
    const el = $('lobby-screen');
    return !!el && !el.classList.contains('hidden');
  }

  function show() {
    const el = $('lobby-screen');
    if (el) el.classList.remove('hidden');
    refreshAccountBar();
  }

  function hide() {
    const el = $('lobby-screen');
    if (el) el.classList.add('hidden');
    closeContextMenu();
  }

  // The main menu is the splash menu, the account pages among its pages.
  const isMenuShowing = () => !!call('ZorvanSplash', 'isShown');

  const refreshMenuSection = () => call('ZorvanSplash', 'refreshAccount');

  // The first acceptance opens the menu greeting the player.
  function openMainMenu() {
    call('ZorvanSplash', 'showSplash');
  }

  const openOfflineMenu = openMainMenu;

  function hideMainMenu() {
    call('ZorvanSplash', 'hideSplash', true);
  }

  function enterLobby() {
    hideMainMenu();
    show();
    Net.refreshPresence();
  }

  function refreshAccountBar() {
    const user = Net.getCurrentUser();
    const card = $('lobby-account-card');
    if (card) {
      card.classList.toggle('hidden', !user);
      if (user) {
        $('lobby-account-name').textContent = Staff.staffDisplayName(ownName());
        $('lobby-account-rating').textContent = '[' + (user.rating !== undefined && user.rating !== null ? user.rating : '\u2014') + ']';
        if (root.ZorvanAvatars) root.ZorvanAvatars.render($('lobby-avatar'), user.avatarId, { name: ownName() });
      }
    }
    refreshMenuSection();
  }

  // A game that starts from the menu takes the screen from the lobby.
  function onMainMenuChanged(e) {
    if (e && !e.showing && Net.gameOn()) hide();
    Net.refreshPresence();
  }

  // ---- messages ----

  Net.onMessage('users', (msg) => {
    if (!Array.isArray(msg.users)) return;
    lastUsers = msg.users.filter((u) => u && typeof u === 'object' && typeof u.name === 'string' && u.name);
    Staff.addFromUsers(lastUsers);
    renderUsers();
  });

  Net.onMessage('staff', (msg) => {
    Staff.setRoster(msg);
    renderUsers();
    Net.refreshAccountBar();
  });

  Net.onMessage('your_blocks', (msg) => {
    yourBlocks = namesSet(msg.names);
    blocksChanged();
  });

  Net.onMessage('blocked_by', (msg) => {
    blockedBy = namesSet(msg.names);
    renderUsers();
  });

  // ---- wiring ----

  function init() {
    const d = doc();
    if (wired || !d || !$('lobby-screen')) return;
    wired = true;
    const click = (id, fn) => {
      const el = $(id);
      if (el) el.addEventListener('click', fn);
    };
    click('lobby-menu-btn', () => call('ZorvanSplash', 'showSplash', 'main', 'chat'));
    click('lobby-account-card', () => call('ZorvanAccountPages', 'openUserMenu', 'chat'));
    $('lobby-users').addEventListener('contextmenu', (e) => {
      const row = e.target.closest('[data-name]');
      if (!row || isOwn(row.dataset.name)) return;
      e.preventDefault();
      openContextMenu(row.dataset.name, e.clientX, e.clientY);
    });
    d.addEventListener('click', (e) => {
      if (!e.target.closest('#user-context-menu')) closeContextMenu();
    }, true);
    d.addEventListener('scroll', closeContextMenu, true);
    root.addEventListener('blur', closeContextMenu);
    if (root.ZorvanEvents) root.ZorvanEvents.on('mainMenuChanged', onMainMenuChanged);
    refreshMenuSection();
  }

  const ZorvanLobby = {
    TEXTS, init, show, hide, isLobbyShowing, isMenuShowing, openMainMenu, openOfflineMenu, hideMainMenu, enterLobby,
    refreshAccountBar, refreshMenuSection, addSystemLine, renderUsers, sortUsers,
    blockUser, unblockUser, isBlocked, hasBlockedMe, openContextMenu,
    toggleBlockUser: (name) => (isBlocked(name) ? unblockUser(name) : blockUser(name)),
    lastUsers: () => (lastUsers ? lastUsers.slice() : null),
    yourBlocks: () => [...yourBlocks],
    blockedBy: () => [...blockedBy],
  };
  root.ZorvanLobby = ZorvanLobby;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanLobby;

  if (doc()) {
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', init);
    else init();
  }
})(globalThis);
