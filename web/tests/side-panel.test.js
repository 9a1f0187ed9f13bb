'use strict';
// The game room's side panel: its tabs, the chat tab's mark and the badge on
// the board, the collapse, and which games show the chat at all.
const { test, beforeEach } = require('node:test');
const assert = require('node:assert/strict');
const { createDocument } = require('./support/mini-dom.js');

globalThis.document = createDocument({ 'side-panel': 'aside', 'side-panel-collapse': 'button', 'chat-badge': 'button',
  'compact-panel': 'div', 'move-list': 'ol', 'piece-cards': 'div', 'game-chat': 'div', 'game-chat-mobile': 'div' });
const $ = (id) => document.getElementById(id);
for (const tab of ['moves', 'chat', 'pieces']) {
  const b = document.createElement('button');
  b.dataset.tab = tab;
  document.body.appendChild(b);
  const page = document.createElement('section');
  page.dataset.panelPage = tab;
  document.body.appendChild(page);
}
const compactTab = document.createElement('button');
compactTab.dataset.compactTab = 'chat';
document.body.appendChild(compactTab);

const R = require('./support/rules.js');
const Panel = require('../zorvan_modules/side-panel.js');
require('../zorvan_modules/ui.js');

const S = R.ZorvanState;
const tab = (name) => document.querySelector(`[data-tab="${name}"]`);
const page = (name) => document.querySelector(`[data-panel-page="${name}"]`);
const badgeShown = () => !$('chat-badge').classList.contains('hidden');

beforeEach(() => {
  for (const key of Object.keys(S.FLAG_DEFAULTS)) S[key] = S.FLAG_DEFAULTS[key];
  S.newGameState();
  S.isMultiplayer = true;
  Panel.setCollapsed(false);
  Panel.switchTab('moves');
  globalThis.ZorvanUI.updateUI();
});

test('one tab at a time; the chat tab shows only in rooms with a chat', () => {
  Panel.switchTab('pieces');
  assert.deepEqual(['moves', 'chat', 'pieces'].map((t) => page(t).classList.contains('hidden')), [true, true, false]);
  assert.equal(tab('pieces').classList.contains('active'), true);
  assert.equal($('piece-cards').childElementCount, 5);
  const rows = [['isMultiplayer', true], ['isBotGame', true], ['isLocalGame', false]];
  for (const [flag, chat] of rows) {
    S.isMultiplayer = false;
    S[flag] = true;
    globalThis.ZorvanUI.updateUI();
    assert.equal(tab('chat').classList.contains('hidden'), !chat, flag);
    assert.equal(document.body.classList.contains('side-panel-on'), true);
    S[flag] = false;
  }
  globalThis.ZorvanUI.updateUI();
  assert.equal($('side-panel').classList.contains('hidden'), true, 'no game, no panel');
});

test('a line out of sight marks the tab; only a user\'s line raises the badge; the badge opens the chat', () => {
  Panel.noteChatLine(false);
  assert.equal(tab('chat').textContent, 'Chat \u25CF');
  assert.equal(compactTab.textContent, 'Chat \u25CF');
  assert.equal(badgeShown(), false);
  Panel.noteChatLine(true);
  assert.equal(badgeShown(), true);
  $('chat-badge').listeners.click[0]();
  assert.equal(Panel.activeTab(), 'chat');
  assert.equal(badgeShown(), false);
  assert.equal(tab('chat').textContent, 'Chat');
  // seen lines mark nothing; a collapsed panel hides the chat again
  Panel.noteChatLine(true);
  assert.equal(badgeShown(), false);
  Panel.setCollapsed(true);
  Panel.noteChatLine(true);
  assert.equal(badgeShown(), true);
  $('chat-badge').listeners.click[0]();
  assert.equal(Panel.isCollapsed(), false);
});

test('the move list: the first mover\'s entry without a bot\'s difficulty, then the log', () => {
  const s = S.getState();
  s.starter = 'player2';
  s.starterName = 'ADA (EXPERT)';
  S.executeMove('r3-s0', 'r2-s0');
  globalThis.ZorvanUI.updateUI();
  const rows = $('move-list').children.map((li) => li.children.map((c) => c.textContent).slice(1).filter(Boolean).join(' '));
  assert.deepEqual(rows, ['0. ADA won the coin toss. ADA goes first.', '1. b1:2i Bear at 3i moves to 2i']);
});
