'use strict';
// The two chats on screen: the lobby chat with its day dividers and the
// in-game chat of one game room (side panel and compact panel), their
// inputs and commands, the chat messages from the server, and the word list
// for the own echo in a bot game. Every line is built from elements and text
// nodes: nothing received ever goes through HTML parsing.
(function (root) {
  const Text = root.ZorvanChatText || require('./chat.js');
  const Net = root.ZorvanNet || require('./networking.js');
  const Staff = root.ZorvanStaff || require('./staff-roster.js');
  const call = (root.ZorvanLater || require('./later.js')).callerFor('[Chat]');

  const { SYSTEM, NEWS } = Text;
  const IDS = {
    lobbyLog: 'lobby-chat', lobbyInput: 'lobby-chat-input',
    gameLog: 'game-chat', gameInput: 'game-chat-input',
    mobileLog: 'game-chat-mobile', mobileInput: 'game-chat-input-mobile',
  };

  let words = new Set();
  let lastDay = null; // the lobby's last divider, as a day key
  const gameLines = []; // the room's lines, redrawn into both panels
  let wired = false;

  const doc = () => (root.document && typeof root.document.getElementById === 'function' ? root.document : null);
  const $ = (id) => (doc() ? doc().getElementById(id) : null);
  const lower = (name) => (typeof name === 'string' ? name.trim().toLowerCase() : '');
  const state = () => (root.ZorvanState ? root.ZorvanState.getState() : null);

  function ownName() {
    const user = Net.getCurrentUser();
    return Net.ownName() || (user && user.name) || '';
  }

  const isBlocked = (name) => !!call('ZorvanLobby', 'isBlocked', name);
  const shownName = (raw) => Text.stripEmoji(Staff.staffDisplayName(raw));

  // ---- building lines ----

  function el(tag, className, text) {
    const node = doc().createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.appendChild(doc().createTextNode(text));
    return node;
  }

  // A system or news text: plain text (line breaks kept as <br>), a help
  // text as a bold title and one line each, or the server's arrival line
  // with the staff mark before the name.
  function systemBody(text, kind) {
    const body = el('span', 'chat-' + kind);
    if (text && typeof text === 'object') {
      body.appendChild(el('b', null, Text.stripEmoji(text.title)));
      for (const l of text.lines) {
        body.appendChild(doc().createElement('br'));
        body.appendChild(doc().createTextNode(Text.stripEmoji(l)));
      }
      return body;
    }
    const arrival = Text.arrivalParts(text);
    if (arrival) {
      body.appendChild(doc().createTextNode(shownName(arrival.name) + arrival.rest));
      return body;
    }
    String(text).split('\n').forEach((part, i) => {
      if (i > 0) body.appendChild(doc().createElement('br'));
      body.appendChild(doc().createTextNode(Text.stripEmoji(part)));
    });
    return body;
  }

  // The author element carries the raw name: blocking and the context menu
  // use it, never the shown text.
  function authorEl(raw, className, color) {
    const a = el('span', 'chat-author ' + className, '<' + shownName(raw) + '>');
    a.dataset.name = raw;
    if (color) a.style.color = color;
    return a;
  }

  // Own name first, then super user, then administrator.
  function lobbyAuthorClass(raw) {
    if (lower(raw) && lower(raw) === lower(ownName())) return 'own';
    if (Staff.isSuper(raw)) return 'super';
    if (Staff.isAdmin(raw)) return 'admin';
    return 'other';
  }

  function lobbyLineEl(item) {
    if (item.kind === 'divider') return el('div', 'chat-divider' + (item.framed ? ' framed' : ''), item.text);
    const row = el('div', 'chat-line');
    row.appendChild(el('span', 'chat-time', Text.timeStamp(item.ts)));
    row.appendChild(doc().createTextNode(' '));
    if (item.system || item.news) {
      row.classList.add(item.news ? 'news' : 'system');
      row.appendChild(systemBody(item.text, item.news ? 'news' : 'system'));
    } else {
      row.appendChild(authorEl(item.author, lobbyAuthorClass(item.author)));
      row.appendChild(doc().createTextNode(' ' + Text.stripEmoji(String(item.text))));
    }
    return row;
  }

  // In the room a player's name takes that player's colour, anyone else's
  // (the spectators') the accent blue.
  function gameAuthorSide(raw) {
    for (const side of ['player1', 'player2']) {
      const bar = call('ZorvanPlayScreens', 'barName', side);
      if (bar && lower(bar) === lower(raw)) return side;
    }
    return null;
  }

  function gameLineEl(item) {
    const row = el('div', 'chat-line');
    if (item.system || item.news) {
      row.classList.add(item.news ? 'news' : 'system');
      row.appendChild(systemBody(item.text, item.news ? 'news' : 'system'));
      return row;
    }
    const side = gameAuthorSide(item.author);
    row.appendChild(authorEl(item.author, side || 'watcher', side ? 'var(--' + side + '-color)' : null));
    row.appendChild(doc().createTextNode(' ' + Text.stripEmoji(String(item.text))));
    return row;
  }

  function scrollToEnd(box) {
    box.scrollTop = box.scrollHeight;
  }

  // ---- the lobby chat ----

  function addChatMsg(author, text, ts) {
    if (typeof text !== 'string' && !(text && typeof text === 'object')) return;
    const out = Text.liveItems(author, text, ts, lastDay);
    lastDay = out.lastDay;
    const box = $(IDS.lobbyLog);
    if (!box) return;
    for (const item of out.items) box.appendChild(lobbyLineEl(item));
    scrollToEnd(box);
  }

  function clearLobbyChat() {
    lastDay = null;
    const box = $(IDS.lobbyLog);
    if (box) box.replaceChildren();
  }

  // Built off-screen and inserted in one batch with one scroll: a long
  // history scrolled line by line stalled the start-up.
  function loadHistory(messages) {
    clearLobbyChat();
    const out = Text.historyItems(messages, isBlocked);
    lastDay = out.lastDay;
    const box = $(IDS.lobbyLog);
    if (!box) return;
    const batch = doc().createDocumentFragment();
    for (const item of out.items) batch.appendChild(lobbyLineEl(item));
    box.appendChild(batch);
    scrollToEnd(box);
  }

  // ---- the in-game chat ----

  function gameLogs() {
    return [$(IDS.gameLog), $(IDS.mobileLog)].filter(Boolean);
  }

  function addGameChatMsg(author, text) {
    if (typeof text !== 'string' && !(text && typeof text === 'object')) return;
    const item = Text.line(author, text);
    gameLines.push(item);
    for (const box of gameLogs()) {
      box.appendChild(gameLineEl(item));
      scrollToEnd(box);
    }
    call('ZorvanSidePanel', 'noteChatLine', !item.system && !item.news);
  }

  const addGameSystemLine = (text) => addGameChatMsg(SYSTEM, text);

  // A new game room starts with an empty chat; the games of one match keep it.
  function clearGameChat() {
    gameLines.length = 0;
    for (const box of gameLogs()) box.replaceChildren();
    call('ZorvanSidePanel', 'clearChatBadge');
  }

  // ---- sending ----

  const socketExists = () => !!Net.ws;

  // Lobby input: nothing at all happens without a socket, and the text stays.
  function sendChat() {
    const input = $(IDS.lobbyInput);
    if (!input || !socketExists()) return false;
    const cmd = Text.parseInput(input.value);
    if (cmd.kind === 'empty') return false;
    if (cmd.kind === 'nick') {
      if (cmd.name) Net.send({ type: 'nick', name: cmd.name });
    } else if (cmd.kind === 'help') {
      addChatMsg(SYSTEM, Text.helpText(cmd.arg), Date.now());
    } else {
      Net.send({ type: 'chat', text: cmd.text, ts: Date.now() });
    }
    input.value = '';
    return true;
  }

  function sendFromGameInput(input) {
    if (!input) return false;
    const cmd = Text.parseInput(input.value);
    if (cmd.kind === 'empty') return false;
    input.value = '';
    if (cmd.kind === 'nick') {
      if (cmd.name && Net.isConnected()) Net.send({ type: 'nick', name: cmd.name });
      return true;
    }
    if (cmd.kind === 'help') {
      addGameSystemLine(Text.helpText(cmd.arg));
      return true;
    }
    const s = state();
    if (s && s.isBotGame) {
      // a bot game's line never comes back from the server: shown at once,
      // through the same filter the server uses for the spectators' copy
      addGameChatMsg(ownName() || 'You', Text.censor(cmd.text, words));
    }
    if (Net.isConnected()) Net.send({ type: 'game_chat', text: cmd.text, ts: Date.now() });
    return true;
  }

  const sendGameChat = () => sendFromGameInput($(IDS.gameInput));
  const sendGameChatMobile = () => sendFromGameInput($(IDS.mobileInput));

  // ---- the word list ----

  function setWordList(text) {
    words = Text.parseWordList(text);
    return words.size;
  }

  // A failed load leaves the filter inert; the server censors relayed lines.
  async function loadWordList() {
    const v = typeof root.__ZORVAN_VERSION__ === 'string' ? root.__ZORVAN_VERSION__ : '';
    try {
      const res = await root.fetch('presets/bad-words.txt?v=' + encodeURIComponent(v));
      if (res.ok) setWordList(await res.text());
    } catch (err) {
      words = new Set();
    }
  }

  // ---- messages ----

  Net.onMessage('chat', (m) => {
    if (typeof m.from !== 'string' || typeof m.text !== 'string') return;
    if (!Text.isSystemAuthor(m.from) && isBlocked(m.from)) return;
    addChatMsg(m.from, m.text, m.ts);
  });

  // Blocking mutes one way only: this player's own list decides.
  Net.onMessage('game_chat', (m) => {
    if (typeof m.from !== 'string' || typeof m.text !== 'string') return;
    if (!Text.isSystemAuthor(m.from) && isBlocked(m.from)) return;
    addGameChatMsg(m.from, m.text);
  });

  Net.onMessage('motd', (m) => {
    if (typeof m.text === 'string' && m.text) addChatMsg(NEWS, m.text, Date.now());
  });

  Net.onMessage('chat_clear', clearLobbyChat);
  Net.onMessage('chat_history', (m) => loadHistory(m.messages));

  Net.onMessage('nick_ok', (m) => {
    if (typeof m.name !== 'string' || !m.name) return;
    call('ZorvanNet', 'setOwnName', m.name);
    const user = Net.getCurrentUser();
    if (user) user.name = m.name;
    if (typeof m.oldName === 'string') call('ZorvanPlayScreens', 'renameBar', m.oldName, m.name);
    Net.refreshAccountBar();
    call('ZorvanLobby', 'renderUsers');
  });

  // The lobby keeps the roster and redraws its list; the bars follow here
  // so a mark comes or goes without a reload.
  const lobbyStaff = Net.handlers.staff;
  Net.onMessage('staff', (m) => {
    if (typeof lobbyStaff === 'function') lobbyStaff(m);
    else Staff.setRoster(m);
    call('ZorvanPlayScreens', 'renderBars');
  });

  // ---- wiring ----

  function onEnter(id, fn) {
    const input = $(id);
    if (!input) return;
    input.maxLength = Text.MAX_INPUT;
    input.addEventListener('keydown', (e) => {
      if (e.key !== 'Enter' || e.isComposing) return;
      e.preventDefault();
      fn();
    });
  }

  function init() {
    if (wired || !$(IDS.lobbyLog)) return;
    wired = true;
    onEnter(IDS.lobbyInput, sendChat);
    onEnter(IDS.gameInput, sendGameChat);
    onEnter(IDS.mobileInput, sendGameChatMobile);
    const click = (id, fn) => {
      const b = $(id);
      if (b) b.addEventListener('click', fn);
    };
    click('lobby-chat-send', sendChat);
    click('game-chat-send', sendGameChat);
    click('game-chat-send-mobile', sendGameChatMobile);
    // chat author names open the block menu, like the user list's rows
    for (const id of [IDS.lobbyLog, IDS.gameLog, IDS.mobileLog]) {
      const box = $(id);
      if (!box) continue;
      box.addEventListener('contextmenu', (e) => {
        const author = e.target.closest('[data-name]');
        if (!author || lower(author.dataset.name) === lower(ownName())) return;
        e.preventDefault();
        call('ZorvanLobby', 'openContextMenu', author.dataset.name, e.clientX, e.clientY);
      });
    }
    loadWordList();
  }

  const ZorvanChat = {
    IDS, addChatMsg, addGameChatMsg, addGameSystemLine, clearLobbyChat, clearGameChat, loadHistory,
    sendChat, sendGameChat, sendGameChatMobile, setWordList, loadWordList,
    wordCount: () => words.size,
    gameLines: () => gameLines.slice(),
    lastDay: () => lastDay,
  };
  root.ZorvanChat = ZorvanChat;
  root.sendChat = sendChat;
  root.sendGameChat = sendGameChat;
  root.sendGameChatMobile = sendGameChatMobile;
  root.addChatMsg = addChatMsg;
  root.addGameChatMsg = addGameChatMsg;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanChat;

  if (doc() && typeof root.document.addEventListener === 'function') {
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', init);
    else init();
  }
})(globalThis);
