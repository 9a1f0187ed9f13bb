'use strict';
// The game room's side panel on the right of the board: the move list, the
// in-game chat and the piece reference, one tab at a time; its collapse
// arrow; the chat badge on the board; and the compact panel that carries the
// chat on narrow screens. The chat's lines themselves belong to the chat view.
(function (root) {
  const TABS = ['moves', 'chat', 'pieces'];
  const UNREAD = ' \u25CF';
  const PIECE_CARDS = [
    { type: 'bear', name: 'Bear Ship', text: '1 node any dir. First move: 2 nodes.' },
    { type: 'dragon', name: 'Dragon Ship', text: 'Exactly 2 nodes any direction.' },
    { type: 'judge', name: 'The Judge', text: '\u221E radial, 1 circular. Starts with Relicor.' },
    { type: 'cannon', name: 'Ion Cannon', text: '\u221E move. Jumps over 1 piece to destroy.' },
    { type: 'cruiser', name: 'Cruiser Ship', text: '\u221E circular, 1 radial.' },
  ];

  let active = 'moves';
  let collapsed = false;
  let compactOpen = false;
  let drawnLog = { record: null, count: -1, starter: null };
  const starterStamps = new WeakMap(); // game record -> time entry 0 was first drawn
  let wired = false;

  const doc = () => (root.document && typeof root.document.getElementById === 'function' ? root.document : null);
  const $ = (id) => (doc() ? doc().getElementById(id) : null);
  const state = () => (root.ZorvanState ? root.ZorvanState.getState() : null);
  const two = (n) => String(n).padStart(2, '0');
  const clock = (ts) => {
    const d = new Date(ts);
    return two(d.getHours()) + ':' + two(d.getMinutes());
  };

  function gameOn(s) {
    return !!s && !!(s.isMultiplayer || s.isBotGame || s.isLocalGame || s.isSpectator);
  }

  const chatRoom = (s) => !!s && !!(s.isMultiplayer || s.isSpectator || s.isBotGame);
  // a replay has its own bar and analysis panel in the panel's place
  const replaying = () => !!(root.ZorvanReplay && typeof root.ZorvanReplay.isActive === 'function' && root.ZorvanReplay.isActive());

  // ---- tabs and badge ----

  function chatUnread(on) {
    for (const b of doc().querySelectorAll('[data-tab="chat"], [data-compact-tab="chat"]')) {
      b.textContent = 'Chat' + (on ? UNREAD : '');
      b.classList.toggle('unread', on);
    }
  }

  function clearChatBadge() {
    if (!doc()) return;
    const badge = $('chat-badge');
    if (badge) badge.classList.add('hidden');
    chatUnread(false);
  }

  function switchTab(tab) {
    if (!TABS.includes(tab) || !doc()) return;
    active = tab;
    for (const b of doc().querySelectorAll('[data-tab]')) b.classList.toggle('active', b.dataset.tab === tab);
    for (const p of doc().querySelectorAll('[data-panel-page]')) p.classList.toggle('hidden', p.dataset.panelPage !== tab);
    if (tab === 'chat') {
      clearChatBadge();
      const log = $('game-chat');
      if (log) log.scrollTop = log.scrollHeight;
    }
    if (tab === 'moves') renderMoves(true);
  }

  function setCollapsed(on) {
    collapsed = !!on;
    const panel = $('side-panel');
    if (panel) panel.classList.toggle('collapsed', collapsed);
    const arrow = $('side-panel-collapse');
    if (arrow) {
      arrow.textContent = collapsed ? '\u2039' : '\u203A';
      arrow.title = collapsed ? 'Show the panel' : 'Hide the panel';
    }
    doc().body.classList.toggle('side-panel-collapsed', collapsed);
  }

  function openGameChat() {
    if (!doc()) return;
    setCollapsed(false);
    switchTab('chat');
    setCompactOpen(true);
  }

  function setCompactOpen(on) {
    compactOpen = !!on;
    const box = $('compact-panel');
    if (box) box.classList.toggle('open', compactOpen);
    if (compactOpen && narrow()) {
      clearChatBadge();
      const log = $('game-chat-mobile');
      if (log) log.scrollTop = log.scrollHeight;
    }
  }

  // Narrow screens show the compact panel instead of the side panel.
  function narrow() {
    return typeof root.matchMedia === 'function' && root.matchMedia('(max-width: 800px)').matches;
  }

  // A line while the chat is out of sight marks the tab; a user's line
  // (not a system or news line) also raises the badge on the board.
  function noteChatLine(fromUser) {
    if (!doc()) return;
    const seen = narrow() ? compactOpen : !collapsed && active === 'chat';
    if (seen) return;
    chatUnread(true);
    const badge = $('chat-badge');
    if (badge && fromUser !== false) badge.classList.remove('hidden');
  }

  // ---- the move list ----

  function starterRow(s) {
    if (!s.starter) return null;
    if (!starterStamps.has(s)) starterStamps.set(s, Date.now());
    const name = (s.starterName || (s.starter === 'player1' ? 'Player 1' : 'Player 2')).replace(/\s*\([^)]*\)\s*$/, '');
    const how = s.starterWonLast ? ' won the last game. ' : ' won the coin toss. ';
    return { time: starterStamps.get(s), n: '0.', text: name + how + name + ' goes first.', player: s.starter };
  }

  function moveRows(s) {
    const rows = [];
    const first = starterRow(s);
    if (first) rows.push(first);
    const history = root.ZorvanState.getMoveHistory();
    for (const e of history) rows.push({ time: e.ts, n: e.n ? e.n + '.' : '', text: e.text, player: e.player });
    return rows;
  }

  function renderMoves(force) {
    const list = $('move-list');
    const s = state();
    if (!list || !s || !root.ZorvanState) return;
    const count = root.ZorvanState.getMoveHistory().length;
    if (!force && drawnLog.record === s && drawnLog.count === count && drawnLog.starter === s.starter) return;
    drawnLog = { record: s, count, starter: s.starter };
    const d = doc();
    list.replaceChildren(...moveRows(s).map((r) => {
      const li = d.createElement('li');
      li.className = 'move-row';
      const t = d.createElement('span');
      t.className = 'move-time';
      t.textContent = clock(r.time);
      const n = d.createElement('span');
      n.className = 'move-num';
      n.textContent = r.n;
      const text = d.createElement('span');
      text.className = 'move-text';
      text.textContent = r.text;
      if (r.player === 'player1' || r.player === 'player2') text.style.color = 'var(--' + r.player + '-color)';
      li.append(t, n, text);
      return li;
    }));
    list.scrollTop = list.scrollHeight;
  }

  function renderPieceCards() {
    const box = $('piece-cards');
    if (!box || box.childElementCount > 0) return;
    const d = doc();
    for (const c of PIECE_CARDS) {
      const card = d.createElement('div');
      card.className = 'piece-card';
      const art = d.createElement('span');
      art.className = 'piece-card-art';
      art.style.setProperty('--piece-url', 'url("images/' + c.type + '/' + c.type + '.svg")');
      const name = d.createElement('b');
      name.textContent = c.name;
      const text = d.createElement('span');
      text.textContent = c.text;
      card.append(art, name, text);
      box.appendChild(card);
    }
  }

  // ---- refresh ----

  function refreshPanel() {
    const d = doc();
    if (!d || !$('side-panel')) return;
    const s = state();
    const on = gameOn(s) && !replaying();
    d.body.classList.toggle('side-panel-on', on);
    $('side-panel').classList.toggle('hidden', !on);
    const compact = $('compact-panel');
    if (compact) compact.classList.toggle('hidden', !on || !chatRoom(s));
    const chatTab = d.querySelector('[data-tab="chat"]');
    if (chatTab) chatTab.classList.toggle('hidden', !chatRoom(s));
    if (!on) {
      if (active !== 'moves') switchTab('moves');
      if (collapsed) setCollapsed(false);
      clearChatBadge();
      return;
    }
    if (active === 'chat' && !chatRoom(s)) switchTab('moves');
    if (active === 'moves') renderMoves(false);
  }

  function init() {
    if (wired || !$('side-panel')) return;
    wired = true;
    for (const b of doc().querySelectorAll('[data-tab]')) b.addEventListener('click', () => switchTab(b.dataset.tab));
    const arrow = $('side-panel-collapse');
    if (arrow) arrow.addEventListener('click', () => setCollapsed(!collapsed));
    const badge = $('chat-badge');
    if (badge) badge.addEventListener('click', openGameChat);
    const compactTab = doc().querySelector('[data-compact-tab="chat"]');
    if (compactTab) compactTab.addEventListener('click', () => setCompactOpen(!compactOpen));
    renderPieceCards();
    switchTab('moves');
    setCollapsed(false);
    refreshPanel();
  }

  // Log sentences and result texts name a side by its bar.
  function sideName(side) {
    const name = root.ZorvanPlayScreens && typeof root.ZorvanPlayScreens.barName === 'function' ? root.ZorvanPlayScreens.barName(side) : null;
    return name || (side === 'player1' ? 'Player 1' : 'Player 2');
  }

  const ZorvanSidePanel = {
    TABS, PIECE_CARDS, switchTab, openGameChat, noteChatLine, clearChatBadge, setCollapsed, refreshPanel, init,
    activeTab: () => active,
    isCollapsed: () => collapsed,
  };
  root.ZorvanSidePanel = ZorvanSidePanel;
  // The panels' refresh runs after every state change; the tabs are its too.
  const UI = root.ZorvanUI || (root.ZorvanUI = {});
  const earlierUpdate = typeof UI.updateUI === 'function' ? UI.updateUI : null;
  UI.updateUI = (...args) => {
    if (earlierUpdate) earlierUpdate(...args);
    refreshPanel();
  };
  if (typeof UI.switchTab !== 'function') UI.switchTab = switchTab;
  if (typeof UI.openGameChat !== 'function') UI.openGameChat = openGameChat;
  if (typeof UI.sideName !== 'function') UI.sideName = sideName;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSidePanel;

  if (doc() && typeof root.document.addEventListener === 'function') {
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', init);
    else init();
  }
})(globalThis);
