'use strict';
// The chats: emoji removal, the word filter, day dividers and ordinals, the
// commands, blocked authors, the staff mark, and lines built only from text
// nodes (a document that refuses markup stands in for the page).
const { test, beforeEach, after, mock } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { FakeSocket, scriptedFetch } = require('./support/net-fakes.js');
const { createDocument } = require('./support/mini-dom.js');

const WORDS = fs.readFileSync(path.join(__dirname, 'support', 'bad-words.txt'), 'utf8');
const IDS = { 'lobby-chat': 'div', 'lobby-chat-input': 'input', 'game-chat': 'div', 'game-chat-input': 'input',
  'game-chat-mobile': 'div', 'game-chat-input-mobile': 'input', 'lobby-users': 'ul' };

globalThis.location = { protocol: 'http:', host: 'localhost', search: '', reload() {} };
globalThis.document = createDocument(IDS);
globalThis.__ZORVAN_VERSION__ = '1.2.3';
globalThis.fetch = scriptedFetch({ 'presets/bad-words.txt': { body: WORDS } });
require('../zorvan_modules/api-bridge.js');
const R = require('./support/rules.js');
const Net = require('../zorvan_modules/networking.js');
const Staff = require('../zorvan_modules/staff-roster.js');
const Lobby = require('../zorvan_modules/networking-lobby.js');
const T = require('../zorvan_modules/chat.js');
const Chat = require('../zorvan_modules/chat-view.js');

const SYSTEM = '\u2699\uFE0F';
const $ = (id) => document.getElementById(id);
const lobbyRows = () => $('lobby-chat').children;
const gameRows = (id = 'game-chat') => $(id).children;
let sock;
let bars;

beforeEach(() => {
  Net._resetForTests();
  globalThis.WebSocket = FakeSocket;
  Net.setCurrentUser({ id: 1, name: 'ada', rating: 800 });
  Net.connectWS();
  sock = FakeSocket.last();
  sock.open();
  sock.receive({ type: 'joined', name: 'ada' });
  sock.receive({ type: 'your_blocks', names: [] });
  sock.receive({ type: 'staff', admins: [], supers: [] });
  sock.receive({ type: 'chat_clear' });
  Chat.clearGameChat();
  Chat.setWordList(WORDS);
  bars = { player1: 'ada', player2: 'bob' };
  globalThis.ZorvanPlayScreens = { barName: (side) => bars[side], renderBars() {}, renameBar() {} };
  R.ZorvanState.getState().isBotGame = false;
  sock.frames.length = 0;
});

after(() => Net._resetForTests());

test('the word list loads once from the preset file with the build version, in lower case', () => {
  const call = fetch.calls.find((c) => c.path === 'presets/bad-words.txt');
  assert.ok(call, 'requested');
  assert.equal(call.url, 'presets/bad-words.txt?v=1.2.3');
  assert.deepEqual([...T.parseWordList(WORDS)].sort(), ['ass', 'fuck', 'shit']);
});

test('the shipped word list reads as 91 words and censors the disguised forms', () => {
  const shipped = T.parseWordList(fs.readFileSync(path.join(__dirname, '..', 'presets', 'bad-words.txt'), 'utf8'));
  assert.equal(shipped.size, 91);
  for (const [input, shown] of [['sh1t', '****'], ['@ss', '***'], ['f-u-c-k', '*******'], ['assassin', 'assassin']]) {
    assert.equal(T.censor(input, shipped), shown, input);
  }
});

test('the word filter: whole runs, case-insensitive, disguises mapped back, the length kept', () => {
  const words = T.parseWordList(WORDS);
  const rows = [
    ['sh1t', '****'], ['@ss', '***'], ['f-u-c-k', '*******'], ['SHIT happens', '**** happens'],
    ['a.s.s!', '*****!'], ['$h1t', '****'], ['f*ck', 'f*ck'], // f*ck's plain form is fck, not listed
    ['assassin', 'assassin'], ['class', 'class'], ['shitake', 'shitake'], ['no bad words', 'no bad words'],
    ['fuck\u{1F600}ing', '****ing'.replace('****ing', 'fucking')], // emoji go first, then the run is whole
  ];
  for (const [input, shown] of rows) assert.equal(T.censor(input, words), shown, input);
  // an empty list leaves the text as it is, emoji removed
  assert.equal(T.censor('sh1t \u{1F4A9}', new Set()), 'sh1t');
});

test('emoji removal: pictographs, flags, skin tones, joiners, selectors and keycaps; spaces closed up', () => {
  const rows = [
    ['hi \u{1F44B}\u{1F3FD} there', 'hi there'], ['\u{1F1EB}\u{1F1F7} France', 'France'],
    ['family \u{1F468}\u200D\u{1F469}\u200D\u{1F467} here', 'family here'], ['1\uFE0F\u20E3 first', '1 first'],
    ['\u2699\uFE0F', ''], ['tab\t\tand   spaces ', 'tab and spaces'], ['\u00A9 2027', '2027'], ['plain', 'plain'],
    [null, ''],
  ];
  for (const [input, shown] of rows) assert.equal(T.stripEmoji(input), shown, JSON.stringify(input));
});

test('ordinal suffixes and the divider text', () => {
  const rows = [[1, '1st'], [2, '2nd'], [3, '3rd'], [4, '4th'], [11, '11th'], [12, '12th'], [13, '13th'],
    [21, '21st'], [22, '22nd'], [23, '23rd'], [24, '24th'], [31, '31st'], [111, '111th']];
  for (const [day, shown] of rows) assert.equal(T.ordinal(day), shown);
  const march1 = new Date(2027, 2, 1, 12, 0).getTime();
  assert.equal(T.dayText(march1), 'Monday March 1st, 2027');
  assert.equal(T.divider(march1, true).text, '\u2014 Monday March 1st, 2027 \u2014');
  assert.equal(T.divider(march1, false).text, 'Monday March 1st, 2027');
  assert.equal(T.timeStamp(new Date(2027, 2, 1, 7, 5).getTime()), '[07:05]');
});

test('a hostile name or text shows as text: no element but the line\'s own, no markup parsed', () => {
  const evil = '<img src=x onerror=alert(1)>';
  sock.receive({ type: 'chat', from: evil, text: '<script>alert(2)</script>', ts: Date.now() });
  sock.receive({ type: 'error', text: '<b onclick=x>bold?</b>' });
  sock.receive({ type: 'motd', text: '<a href="javascript:x">news</a>' });
  sock.receive({ type: 'game_chat', from: evil, text: '<i>x</i>' });
  const rows = [...lobbyRows()].filter((r) => r.className.startsWith('chat-line'));
  assert.equal(rows.length, 3);
  const author = rows[0].children.find((c) => c.className.includes('chat-author'));
  assert.equal(author.textContent, '<' + evil + '>');
  assert.equal(author.dataset.name, evil);
  assert.match(rows[0].textContent, /<script>alert\(2\)<\/script>$/);
  assert.match(rows[1].textContent, /<b onclick=x>bold\?<\/b>$/);
  assert.match(rows[2].textContent, /<a href="javascript:x">news<\/a>$/);
  assert.match(gameRows()[0].textContent, /^<<img src=x onerror=alert\(1\)>> <i>x<\/i>$/);
  const tags = new Set([$('lobby-chat'), $('game-chat')].flatMap((box) => box.descendants()).map((e) => e.tagName));
  assert.deepEqual([...tags].sort(), ['DIV', 'SPAN']);
});

test('help texts: a bold title element and line breaks, shown in the lobby and nothing sent; /help 7 is the general help', () => {
  const input = $('lobby-chat-input');
  input.value = '/help 7';
  assert.equal(Chat.sendChat(), true);
  assert.equal(input.value, '');
  assert.deepEqual(sock.frames, []);
  const body = lobbyRows()[lobbyRows().length - 1].children.find((c) => c.className === 'chat-system');
  assert.equal(body.children[0].tagName, 'B');
  assert.equal(body.children[0].textContent, 'RELICOR \u2014 HELP');
  assert.deepEqual(body.children.map((c) => c.tagName), ['B', 'BR']);
  assert.equal(body.textContent, 'RELICOR \u2014 HELPType /help 1-5 for more.');
  // the ampersand stays an ampersand; emoji in the piece lines are removed
  assert.equal(T.helpText('2').title, 'OBJECTIVE & BASIC RULES');
  input.value = '/help 3';
  Chat.sendChat();
  const pieces = lobbyRows()[lobbyRows().length - 1].textContent;
  assert.match(pieces, /THE PIECESBear Ship \u2014 1 node any dir\. First move: 2 nodes\.Dragon Ship/);
  assert.doesNotMatch(pieces, /\p{Extended_Pictographic}/u);
});

test('the lobby input: /nick, plain lines, emoji-only lines, and nothing without a socket', () => {
  const input = $('lobby-chat-input');
  mock.timers.enable({ apis: ['Date'], now: 1_800_000_000_000 });
  const rows = [
    ['/nick', []], ['/nick   ', []], ['/nick Zed ', [{ type: 'nick', name: 'Zed' }]],
    ['\u{1F600}\u{1F600}', null], ['hello \u{1F600} there', [{ type: 'chat', text: 'hello there', ts: 1_800_000_000_000 }]],
    // at most 500 characters, counted as the server counts them
    ['\u{1D4B3}'.repeat(600), [{ type: 'chat', text: '\u{1D4B3}'.repeat(500), ts: 1_800_000_000_000 }]],
  ];
  try {
    for (const [typed, sent] of rows) {
      sock.frames.length = 0;
      input.value = typed;
      Chat.sendChat();
      if (sent === null) {
        assert.deepEqual(sock.frames, [], typed);
        assert.equal(input.value, typed, 'an empty line is not sent and stays');
      } else {
        assert.deepEqual(sock.frames, sent, typed);
        assert.equal(input.value, '', typed);
      }
    }
  } finally {
    mock.timers.reset();
  }
  sock.drop();
  input.value = '/help';
  assert.equal(Chat.sendChat(), false);
  assert.equal(input.value, '/help', 'without a socket the typed text stays');
});

test('blocked authors are missing from the live chat and the history, yet still listed', () => {
  sock.receive({ type: 'your_blocks', names: ['Troll'] });
  sock.receive({ type: 'users', users: [{ name: 'troll' }, { name: 'bob' }] });
  const now = Date.now();
  sock.receive({ type: 'chat_history', messages: [
    { from: 'troll', text: 'old spam', ts: now - 1000 }, { from: 'bob', text: 'old hi', ts: now - 900 },
  ] });
  sock.receive({ type: 'chat', from: 'TROLL', text: 'new spam', ts: now });
  sock.receive({ type: 'chat', from: 'bob', text: 'new hi', ts: now });
  sock.receive({ type: 'game_chat', from: 'troll', text: 'room spam' });
  const text = $('lobby-chat').textContent;
  assert.doesNotMatch(text, /spam/);
  assert.match(text, /old hi.*new hi/);
  assert.equal(gameRows().length, 0);
  assert.deepEqual(Lobby.lastUsers().map((u) => u.name), ['troll', 'bob']);
});

test('history spanning midnight: two framed dividers, one batch, one scroll; the next live day adds a bare divider', () => {
  const day = (d, h, m) => new Date(2027, 2, d, h, m).getTime();
  mock.timers.enable({ apis: ['Date'], now: day(2, 0, 30) });
  try {
    const box = $('lobby-chat');
    const inserts = box.inserts || 0;
    const scrolls = box.scrolls;
    sock.receive({ type: 'chat_history', messages: [
      { from: 'bob', text: 'late', ts: day(1, 23, 58) }, { from: 'bob', text: 'later', ts: day(1, 23, 59) },
      { from: 'bob', text: 'past midnight', ts: day(2, 0, 1) }, { from: 'bob', text: 'no stamp' }, null, { from: 3 },
    ] });
    const rows = lobbyRows();
    const dividers = rows.filter((r) => r.className.startsWith('chat-divider')).map((r) => r.textContent);
    assert.deepEqual(dividers, ['\u2014 Monday March 1st, 2027 \u2014', '\u2014 Tuesday March 2nd, 2027 \u2014']);
    assert.equal(rows.length, 6);
    assert.equal(box.inserts - inserts, 1, 'the history goes into the log in one batch');
    assert.equal(box.scrolls - scrolls, 1, 'and scrolls once');
    assert.equal(rows[1].children[0].textContent, '[23:58]');
    // the same day live: no divider; the next day: a bare one
    sock.receive({ type: 'chat', from: 'bob', text: 'still tuesday', ts: day(2, 9, 0) });
    assert.equal(lobbyRows().length, 7);
    sock.receive({ type: 'chat', from: 'bob', text: 'wednesday', ts: day(3, 0, 0) });
    const last = lobbyRows().slice(-2);
    assert.equal(last[0].textContent, 'Wednesday March 3rd, 2027');
    assert.equal(last[0].className, 'chat-divider');
    // a clear forgets the day: the next line opens with a divider again
    sock.receive({ type: 'chat_clear' });
    assert.equal(lobbyRows().length, 0);
    sock.receive({ type: 'chat', from: 'bob', text: 'again', ts: day(3, 0, 1) });
    assert.equal(lobbyRows()[0].className, 'chat-divider');
  } finally {
    mock.timers.reset();
  }
});

test('the staff mark: an administrator\'s own line in the own colour, a staff arrival with "@", a super user\'s colour', () => {
  sock.receive({ type: 'staff', admins: ['ada'], supers: ['root'] });
  sock.receive({ type: 'chat', from: 'ada', text: 'hi all', ts: Date.now() });
  sock.receive({ type: 'chat', from: 'root', text: 'hello', ts: Date.now() });
  sock.receive({ type: 'chat', from: SYSTEM, text: 'root joined the lobby', ts: Date.now() });
  sock.receive({ type: 'chat', from: SYSTEM, text: 'bob left the lobby', ts: Date.now() });
  const rows = lobbyRows().filter((r) => r.className.startsWith('chat-line'));
  const author = (row) => row.children.find((c) => c.className.includes('chat-author'));
  assert.equal(author(rows[0]).textContent, '<@ada>');
  assert.equal(author(rows[0]).className, 'chat-author own');
  assert.equal(author(rows[1]).className, 'chat-author super');
  assert.match(rows[2].textContent, /\] @root joined the lobby$/);
  assert.match(rows[2].className, /system/);
  assert.match(rows[3].textContent, /\] bob left the lobby$/);
  assert.equal(Staff.staffDisplayName('root'), '@root');
});

test('in-game lines: players in their colour, watchers in the accent blue, both panels; system lines through the append', () => {
  sock.receive({ type: 'game_chat', from: 'bob', text: 'gl' });
  sock.receive({ type: 'game_chat', from: 'eve', text: 'watching' });
  Lobby.addSystemLine('Rating: 800 \u2192 816 (+16)');
  Chat.addGameSystemLine('Opponent reconnected');
  for (const id of ['game-chat', 'game-chat-mobile']) {
    const rows = gameRows(id);
    assert.equal(rows.length, 3, id);
    assert.equal(rows[0].children[0].style.color, 'var(--player2-color)');
    assert.equal(rows[1].children[0].className, 'chat-author watcher');
    assert.equal(rows[2].className, 'chat-line system');
    assert.equal(rows[2].textContent, 'Opponent reconnected');
  }
  assert.match($('lobby-chat').textContent, /Rating: 800 \u2192 816 \(\+16\)$/);
  Chat.clearGameChat();
  assert.equal(gameRows().length, 0);
});

test('the in-game input: a bot game shows the own line at once, filtered, and sends it for the watchers', () => {
  const s = R.ZorvanState.getState();
  s.isBotGame = true;
  const input = $('game-chat-input');
  input.value = 'well played sh1t \u{1F600}';
  Chat.sendGameChat();
  assert.equal(input.value, '');
  assert.equal(gameRows()[0].textContent, '<ada> well played ****');
  assert.deepEqual(sock.frames.map((f) => [f.type, f.text]), [['game_chat', 'well played sh1t']]);
  // without an open socket: still shown, not sent, the input cleared; /nick dropped; /help works
  sock.drop();
  sock.frames.length = 0;
  const mobile = $('game-chat-input-mobile');
  for (const typed of ['offline line', '/nick zed', '/help 5']) {
    mobile.value = typed;
    Chat.sendGameChatMobile();
    assert.equal(mobile.value, '', typed);
  }
  assert.deepEqual(sock.frames, []);
  const text = gameRows().map((r) => r.textContent);
  assert.equal(text[1], '<ada> offline line');
  assert.match(text[2], /^STRATEGIC TIPS/);
  assert.equal(text.length, 3);
});

test('the in-game input in an online game waits for the relay; nick_ok renames the own session', () => {
  const s = R.ZorvanState.getState();
  s.isBotGame = false;
  const input = $('game-chat-input');
  input.value = 'hi';
  Chat.sendGameChat();
  assert.equal(gameRows().length, 0);
  assert.deepEqual(sock.frames.map((f) => f.type), ['game_chat']);
  const renamed = [];
  globalThis.ZorvanPlayScreens.renameBar = (a, b) => renamed.push([a, b]);
  sock.receive({ type: 'nick_ok', name: 'ada2', oldName: 'ada' });
  assert.equal(Net.ownName(), 'ada2');
  assert.equal(Net.getCurrentUser().name, 'ada2');
  assert.deepEqual(renamed, [['ada', 'ada2']]);
});

test('the user list: watch for a real game, watch beside challenge for a game against ADA', () => {
  const watched = [];
  Net.watchGame = (id, name) => watched.push([id, name]);
  try {
    sock.receive({ type: 'users', users: [{ name: 'ada' }, { name: 'bob', inGame: true, gameId: 4 },
      { name: 'carl', inGame: true, gameKind: 'bot', gameId: 9 }, { name: 'dan' }, { name: 'eve', watching: true, gameId: 4 }] });
    const rows = Object.fromEntries($('lobby-users').children.map((li) => [li.dataset.name, li]));
    const actions = (name) => rows[name].descendants().filter((e) => e.tagName === 'BUTTON' && e.className.includes('user-action'))
      .map((b) => b.title);
    assert.deepEqual(actions('ada'), [], 'never on the own row');
    assert.deepEqual(actions('bob'), ['watch']);
    assert.deepEqual(actions('eve'), ['watch']);
    assert.deepEqual(actions('carl'), ['watch', 'challenge']);
    assert.deepEqual(actions('dan'), ['challenge']);
    const watch = rows.carl.descendants().find((e) => e.title === 'watch');
    watch.listeners.click[0]();
    assert.deepEqual(watched, [[9, 'carl']]);
  } finally {
    delete Net.watchGame;
  }
});
