'use strict';
// The game room's side panel on the right of the board: the move list, the
// in-game chat and the piece reference, one tab at a time; its collapse
// arrow; the chat badge on the board; and the compact panel that carries the
// chat on narrow screens. The chat's lines themselves belong to the chat view.
(function (root) {
  const TABS = ['moves', 'chat', 'pieces'];
  const UNREAD = ' \u25CF';
  const Texts = root.ZorvanPanelTexts || require('./panel-texts.js');
  const Config = root.ZorvanMenuConfig || require('./menu-config.js');
  const DRAG_CLICK_PX = 4;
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
  let slideTimer = null;
  let wasOn = false;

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

  function setCollapsed(on, animate) {
    collapsed = !!on;
    if (doc() && doc().body) doc().body.classList.toggle('panel-sliding', !!animate);
    const panel = $('side-panel');
    if (panel) panel.classList.toggle('collapsed', collapsed);
    const arrow = $('side-panel-collapse');
    if (arrow) {
      arrow.textContent = collapsed ? '\u2039' : '\u203A';
      arrow.title = collapsed ? 'Show the panel' : 'Hide the panel';
    }
    doc().body.classList.toggle('side-panel-collapsed', collapsed);
    // the board follows the panel as it slides; the avatars are re-measured after
    const slide = Config.gameHud().panelSlideMs;
    const rootEl = doc().documentElement;
    if (rootEl && rootEl.style) rootEl.style.setProperty('--panel-slide-ms', slide + 'ms');
    clearTimeout(slideTimer);
    slideTimer = setTimeout(() => {
      if (doc() && doc().body) doc().body.classList.remove('panel-sliding');
      if (root.ZorvanEvents) root.ZorvanEvents.emit('sidePanelSlid', { collapsed });
    }, slide + 60);
  }

  // ---- width: a default from the menu preset, dragged wider or narrower ----

  let draggedWidth = null; // px once the player has dragged the panel

  // The board is a square as tall as the smaller of its area and the window.
  function boardSide() {
    const area = $('board-area');
    const h = root.innerHeight || 0;
    return Math.min(area && area.clientHeight > 0 ? area.clientHeight : h, h || Infinity);
  }

  const widthLimits = () => Config.gamePanelWidths(null, root.innerWidth, boardSide());

  // Until dragged the panel follows its default; a dragged width is kept but
  // clamped again to the largest width that leaves the board uncovered.
  function applyWidth() {
    const d = doc();
    if (!d) return null;
    const l = widthLimits();
    const w = draggedWidth === null ? l.def : Math.min(l.max, Math.max(l.min, draggedWidth));
    if (draggedWidth !== null) draggedWidth = w;
    if (d.documentElement && d.documentElement.style) d.documentElement.style.setProperty('--side-panel-w', w + 'px');
    return w;
  }

  // Every game room opens the panel at its default, expanded.
  function resetWidth() {
    draggedWidth = null;
    if (collapsed) setCollapsed(false);
    return applyWidth();
  }

  function startDrag(e) {
    const panel = $('side-panel');
    if (!panel || e.button > 0) return;
    const x0 = e.clientX;
    const w0 = panel.getBoundingClientRect().width;
    let moved = false;
    const move = (ev) => {
      if (!moved && Math.abs(ev.clientX - x0) < DRAG_CLICK_PX) return;
      if (collapsed) return;
      moved = true;
      panel.classList.add('dragging');
      draggedWidth = Config.dragWidth(w0, ev.clientX - x0, widthLimits());
      applyWidth();
    };
    const up = () => {
      root.removeEventListener('pointermove', move);
      root.removeEventListener('pointerup', up);
      panel.classList.remove('dragging');
    };
    root.addEventListener('pointermove', move);
    root.addEventListener('pointerup', up);
    e.preventDefault();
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
    return (root.ZorvanDeviceMode ? root.ZorvanDeviceMode.isNarrow() : typeof root.matchMedia === 'function' && root.matchMedia('(max-width: 800px)').matches);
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
    const name = Texts.shortName(s.starterName || (s.starter === 'player1' ? 'Player 1' : 'Player 2'));
    return { time: starterStamps.get(s), n: '0.', text: Texts.starterSentence(name, !!s.starterWonLast), player: s.starter, kind: 'event' };
  }

  // One row of the list: the time, the number (blank for events, so the
  // sentences stay aligned), the ply in ZAAN and the coloured sentence.
  function formatMoveEntry(e, zaan) {
    return { time: e.ts, n: e.n ? e.n + '.' : '', zaan: e.n && zaan ? zaan[e.n - 1] || '' : '', text: e.text, player: e.player, kind: e.kind };
  }

  function moveRows(s) {
    const rows = [];
    const first = starterRow(s);
    if (first) rows.push(first);
    const history = root.ZorvanState.getMoveHistory();
    for (const e of history) rows.push(formatMoveEntry(e, s.zaanMoves));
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
      const z = d.createElement('span');
      z.className = 'move-zaan';
      z.textContent = r.zaan || '';
      const text = d.createElement('span');
      text.className = 'move-text';
      const side = r.player === 'player1' || r.player === 'player2' ? r.player : null;
      for (const run of Texts.colourRuns(r.text, r.kind, side)) {
        const part = d.createElement('span');
        part.textContent = run.text;
        if (run.side) part.style.color = 'var(--' + run.side + '-color)';
        text.appendChild(part);
      }
      li.classList.toggle('event', r.kind !== 'move');
      li.append(t, n, z, text);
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
    if (on && !wasOn) resetWidth();
    wasOn = on;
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
    // the arrow sits above the handle's grab zone, so its clicks reach it
    const arrow = $('side-panel-collapse');
    if (arrow) arrow.addEventListener('click', () => setCollapsed(!collapsed, true));
    const handle = $('side-panel-handle');
    if (handle) handle.addEventListener('pointerdown', startDrag);
    if (typeof root.addEventListener === 'function') root.addEventListener('resize', applyWidth);
    if (root.ZorvanEvents) root.ZorvanEvents.on('menuConfigApplied', applyWidth);
    const badge = $('chat-badge');
    if (badge) badge.addEventListener('click', openGameChat);
    const compactTab = doc().querySelector('[data-compact-tab="chat"]');
    if (compactTab) compactTab.addEventListener('click', () => setCompactOpen(!compactOpen));
    renderPieceCards();
    switchTab('moves');
    setCollapsed(false);
    refreshPanel();
  }

  const ZorvanSidePanel = {
    TABS, PIECE_CARDS, formatMoveEntry, applyWidth, resetWidth, switchTab, openGameChat, noteChatLine, clearChatBadge, setCollapsed, refreshPanel, init,
    activeTab: () => active,
    isCollapsed: () => collapsed,
  };
  root.ZorvanSidePanel = ZorvanSidePanel;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSidePanel;

  if (doc() && typeof root.document.addEventListener === 'function') {
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', init);
    else init();
  }
})(globalThis);
