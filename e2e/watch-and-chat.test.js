'use strict';
// Watching and chatting against the real game server. Three contexts: two
// players chat in the lobby, queue and play a rated game while a third
// watches it from the lobby's user list; the room's chat goes both ways and
// the watcher sees the result without a rematch button. Then a game against
// ADA watched live by a second context: its moves and its player's chat
// reach the watcher's board. Needs the server binary with chat, watching and
// the bot-game relay (ZORVAN_SERVER_BIN, else build/bin/zorvan-server).
const test = require('node:test');
const assert = require('node:assert/strict');
const { launch } = require('./support/browser.js');
const { serverBuilt, startGameServer, SERVER_BIN } = require('./support/game-server.js');
const { shot, signUp } = require('./support/online-player.js');
const { startAdaMatch } = require('./support/menus.js');
const { clickPassRow } = require('./support/pass-menu.js');

const WAIT_MS = 20_000;
const skip = !serverBuilt() && `no game server at ${SERVER_BIN}`;

const mirrorNode = (node) => {
  const m = /^r(\d)-s(\d+)$/.exec(node);
  return m ? `r${m[1]}-s${(Number(m[2]) + 8) % 16}` : node;
};

const piecesOf = (page) => page.evaluate(() => JSON.stringify(globalThis.ZorvanState.getState().pieces));

async function clickNode(page, node) {
  const box = await page.locator('#board').boundingBox();
  const pos = await page.evaluate((n) => globalThis.ZorvanBoard.nodePos(n), node);
  await page.mouse.click(box.x + pos.x, box.y + pos.y);
}

async function waitForTurn(page, side) {
  await page.waitForFunction((s) => {
    const g = globalThis.ZorvanState.getState();
    return g.turn === s && !g.gameStartAnimPlaying && !g.botThinking && !globalThis.ZorvanController._localMoveIsPending();
  }, side, { timeout: WAIT_MS });
}

async function say(page, input, text) {
  await page.fill(input, text);
  await page.press(input, 'Enter');
}

async function waitForLine(page, log, text) {
  await page.waitForFunction(([id, t]) => document.getElementById(id).textContent.includes(t), [log, text], { timeout: WAIT_MS });
}

test('two players chat and play a rated game while a third watches from the user list', { skip }, async (t) => {
  const server = await startGameServer();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.stop();
  });
  const { base, dataDir } = server;
  const ada = await signUp(browser, base, dataDir, 'adawatch');
  const bob = await signUp(browser, base, dataDir, 'bobwatch');
  const eve = await signUp(browser, base, dataDir, 'evewatch');

  // the lobby chat: a line from one reaches the others, the name as text
  await say(ada.page, '#lobby-chat-input', 'hello <b>lobby</b>');
  for (const p of [bob, eve]) await waitForLine(p.page, 'lobby-chat', '<adawatch> hello <b>lobby</b>');
  assert.equal(await eve.page.locator('#lobby-chat b').count(), 0, 'no markup from a chat line');

  // both players queue and accept
  for (const p of [ada, bob]) {
    await p.page.click('#lobby-play-online');
    await p.page.click('#play-ranked');
  }
  for (const p of [ada, bob]) {
    await p.page.waitForSelector('#popup-proposal', { timeout: WAIT_MS });
    await p.page.click('#proposal-accept');
  }
  for (const p of [ada, bob]) {
    await p.page.waitForFunction(() => {
      const s = globalThis.ZorvanState.getState();
      return s.isMultiplayer && !s.gameStartAnimPlaying;
    }, null, { timeout: WAIT_MS });
  }
  const roles = {};
  for (const p of [ada, bob]) roles[await p.page.evaluate(() => globalThis.ZorvanNet.myRole())] = p;
  const first = await ada.page.evaluate(() => globalThis.ZorvanState.getState().turn);
  const second = first === 'player1' ? 'player2' : 'player1';
  const at = first === 'player1' ? (n) => n : mirrorNode;

  // the watcher picks player 2 from the user list and sees the board from that side
  const focus = roles.player2;
  await eve.page.click(`[data-watch="${focus.name}"]`, { timeout: WAIT_MS });
  await eve.page.waitForFunction(() => {
    const s = globalThis.ZorvanState.getState();
    return s.isSpectator && !s.gameStartAnimPlaying;
  }, null, { timeout: WAIT_MS });
  assert.equal(await eve.page.evaluate(() => globalThis.ZorvanBoard.getBoardRotation()), Math.PI);
  assert.equal(await eve.page.evaluate(() => globalThis.ZorvanState.getState().turn), first);
  await waitForLine(eve.page, 'game-chat', `Watching ${roles.player1.name} vs ${roles.player2.name}`);
  for (const p of [ada, bob]) {
    await p.page.waitForSelector('#spectator-bar:not(.hidden)', { timeout: WAIT_MS });
    assert.equal(await p.page.textContent('#spectator-count'), '1 watching');
    // a new watcher brings the players' side panel to the chat
    await p.page.waitForSelector('[data-tab="chat"].active', { timeout: WAIT_MS });
  }

  // the room's chat both ways
  await say(ada.page, '#game-chat-input', 'good luck');
  await waitForLine(eve.page, 'game-chat', '<adawatch> good luck');
  await eve.page.click('[data-tab="chat"]');
  await say(eve.page, '#game-chat-input', 'go go go');
  for (const p of [ada, bob]) await waitForLine(p.page, 'game-chat', '<evewatch> go go go');
  await shot(ada.page, 'player-with-watcher');

  const play = async (side, from, to) => {
    const { page } = roles[side];
    await waitForTurn(page, side);
    await clickNode(page, at(from));
    await clickNode(page, at(to));
  };
  const pass = async (side, from, to) => {
    const { page } = roles[side];
    await waitForTurn(page, side);
    await clickNode(page, at(from));
    await clickPassRow(page);
    await clickNode(page, at(to));
  };

  await play(first, 'r3-s8', 'r3-s9');
  await play(second, 'r5-s14', 'r5-s13');
  await pass(first, 'r4-s8', 'r5-s8');
  await play(second, 'r5-s2', 'r5-s3');
  // the watcher's board follows the players'
  await waitForTurn(roles[first].page, first);
  await eve.page.waitForFunction((want) => JSON.stringify(globalThis.ZorvanState.getState().pieces) === want,
    await piecesOf(roles[first].page), { timeout: WAIT_MS });
  await shot(eve.page, 'watch-midgame');
  await play(first, 'r4-s8', 'r3-s0');
  await play(second, 'r5-s13', 'r5-s12');
  await play(first, 'r3-s0', 'r4-s0');
  await play(second, 'r5-s3', 'r5-s4');
  await play(first, 'r4-s0', 'center');

  // the watcher's result names the winner and offers no rematch
  await eve.page.waitForSelector('#circle-screen[data-screen="match-complete"].open', { timeout: WAIT_MS });
  const winner = roles[first].name.toUpperCase();
  assert.match(await eve.page.textContent('#circle-screen'), new RegExp(winner + ' WINS'));
  assert.equal(await eve.page.locator('#match-rematch').count(), 0);
  await shot(eve.page, 'watch-result');
  // and the way out is the lobby
  await eve.page.click('#match-menu');
  await eve.page.waitForSelector('#lobby-screen:not(.hidden)');
  assert.equal(await eve.page.evaluate(() => globalThis.ZorvanState.getState().isSpectator), false);
  for (const p of [ada, bob, eve]) assert.deepEqual(p.errors, [], p.name);
});

test('a game against ADA watched live: its moves and its player\'s chat reach the watcher', { skip }, async (t) => {
  const server = await startGameServer();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.stop();
  });
  const { base, dataDir } = server;
  const ada = await signUp(browser, base, dataDir, 'adabot');
  const max = await signUp(browser, base, dataDir, 'maxwatch');

  await ada.page.click('#lobby-menu-btn');
  await startAdaMatch(ada.page, { difficulty: 1 });
  await ada.page.waitForFunction(() => {
    const s = globalThis.ZorvanState.getState();
    return s.isBotGame && !s.gameStartAnimPlaying;
  }, null, { timeout: WAIT_MS });

  // a bot game's player has a watch button beside the challenge
  await max.page.waitForSelector(`[data-watch="${ada.name}"]`, { timeout: WAIT_MS });
  assert.equal(await max.page.locator(`[data-challenge="${ada.name}"]`).count(), 1);
  await shot(max.page, 'lobby-watch-bot-game');
  await max.page.click(`[data-watch="${ada.name}"]`);
  await max.page.waitForFunction(() => {
    const s = globalThis.ZorvanState.getState();
    return s.isSpectator && s.spectatedIsBotGame && !s.gameStartAnimPlaying;
  }, null, { timeout: WAIT_MS });
  assert.equal(await max.page.isVisible('#ranked-tag'), false, 'a bot game is not ranked');
  assert.equal(await max.page.isVisible('#clock-panel'), false);

  // the human's own line shows at once and reaches the watcher
  await ada.page.click('[data-tab="chat"]');
  await say(ada.page, '#game-chat-input', 'watch this');
  await waitForLine(ada.page, 'game-chat', '<adabot> watch this');
  await waitForLine(max.page, 'game-chat', '<adabot> watch this');
  const echoes = await ada.page.evaluate(() => document.getElementById('game-chat').textContent.split('watch this').length - 1);
  assert.equal(echoes, 1, 'the own line is shown once');

  // two moves of each side: the watcher's board matches the player's
  for (const [from, to] of [['r3-s8', 'r2-s8'], ['r5-s6', 'r4-s6']]) {
    await waitForTurn(ada.page, 'player1');
    const before = await ada.page.evaluate(() => globalThis.ZorvanState.getMoveNumber());
    await clickNode(ada.page, from);
    await clickNode(ada.page, to);
    await ada.page.waitForFunction((n) => globalThis.ZorvanState.getMoveNumber() > n, before, { timeout: WAIT_MS });
  }
  await waitForTurn(ada.page, 'player1');
  const want = await piecesOf(ada.page);
  await max.page.waitForFunction((w) => JSON.stringify(globalThis.ZorvanState.getState().pieces) === w, want, { timeout: WAIT_MS });
  assert.ok(await max.page.evaluate(() => globalThis.ZorvanState.getMoveNumber()) >= 4);
  await shot(max.page, 'watch-bot-game');

  // the player surrenders and leaves: the watcher keeps the board and is told
  await ada.page.click('#end-game-btn');
  await ada.page.click('#circle-screen[data-screen="endgame"] button:text-is("Surrender")');
  await ada.page.click('#circle-screen[data-screen="surrender"] button:text-is("Surrender")');
  await ada.page.waitForSelector('#circle-screen[data-screen="match-complete"].open', { timeout: WAIT_MS });
  await ada.page.click('#match-menu');
  await waitForLine(max.page, 'game-chat', 'adabot left the game');
  assert.equal(await max.page.evaluate(() => globalThis.ZorvanState.getState().gameOver), true);
  for (const p of [ada, max]) assert.deepEqual(p.errors, [], p.name);
});
