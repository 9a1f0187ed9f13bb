'use strict';
// Two players in two browser contexts against the real game server: both
// queue, accept the proposal and play a whole rated game by clicking the
// board to a Relicor win, and both see the result and the same new ratings.
// Then a best-of-3 Speed challenge: one game decided by the turn limit (the
// idle side's turns are skipped while the other marches to the hub), one by
// a surrender. Needs the server binary (ZORVAN_SERVER_BIN, else
// build/bin/zorvan-server) with its game rooms.
const test = require('node:test');
const assert = require('node:assert/strict');
const { launch } = require('./support/browser.js');
const { serverBuilt, startGameServer, SERVER_BIN } = require('./support/game-server.js');
const { shot, signUp } = require('./support/online-player.js');
const { clickPassRow } = require('./support/pass-menu.js');
const GAME_WAIT_MS = 20_000;

// The setup is symmetric through the hub: a script written for player 1
// moving first is played for player 2 by turning every node half a turn.
const mirrorNode = (node) => {
  const m = /^r(\d)-s(\d+)$/.exec(node);
  return m ? `r${m[1]}-s${(Number(m[2]) + 8) % 16}` : node;
};

const gameOf = (page) => page.evaluate(() => {
  const s = globalThis.ZorvanState.getState();
  return {
    turn: s.turn, gameOver: s.gameOver, starting: s.gameStartAnimPlaying, online: s.isMultiplayer, mode: s.gameMode,
    role: globalThis.ZorvanNet.myRole(), series: globalThis.ZorvanSeries.getSeriesInfo(), selected: s.selectedPiece,
    pieces: JSON.parse(JSON.stringify(s.pieces)),
  };
});

// Both join one queue from the lobby, accept the proposal, and the game starts.
async function queueAndAccept(players, queue) {
  for (const p of players) {
    await p.page.click('#lobby-play-online');
    await p.page.click(`#play-${queue}`);
  }
  for (const p of players) {
    await p.page.waitForSelector('#popup-proposal', { timeout: GAME_WAIT_MS });
    assert.match(await p.page.textContent('#popup-proposal'), new RegExp(`${queue.toUpperCase()} MATCH FOUND`));
    await p.page.click('#proposal-accept');
  }
  await waitForGameStart(players.map((p) => p.page));
}

async function clickNode(page, node) {
  const box = await page.locator('#board').boundingBox();
  const pos = await page.evaluate((n) => globalThis.ZorvanBoard.nodePos(n), node);
  await page.mouse.click(box.x + pos.x, box.y + pos.y);
}

async function waitForTurn(page, side) {
  await page.waitForFunction((s) => {
    const g = globalThis.ZorvanState.getState();
    return g.turn === s && !g.gameStartAnimPlaying && !globalThis.ZorvanController._localMoveIsPending();
  }, side, { timeout: GAME_WAIT_MS });
}

async function waitForGameStart(pages) {
  for (const page of pages) {
    await page.waitForFunction(() => {
      const s = globalThis.ZorvanState.getState();
      return s.isMultiplayer && !s.gameStartAnimPlaying && !s.gameOver;
    }, null, { timeout: GAME_WAIT_MS });
  }
}

test('two players queue, play a rated game to a Relicor win, then a best-of-3 Speed challenge', { skip: !serverBuilt() && `no game server at ${SERVER_BIN}` }, async (t) => {
  const server = await startGameServer();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.stop();
  });
  const { base, dataDir } = server;
  const ada = await signUp(browser, base, dataDir, 'adaplays');
  const bob = await signUp(browser, base, dataDir, 'bobplays');

  // both join the ranked queue from the lobby and accept the proposal
  await queueAndAccept([ada, bob], 'ranked');
  const roles = { [await ada.page.evaluate(() => globalThis.ZorvanNet.myRole())]: ada };
  roles[(await bob.page.evaluate(() => globalThis.ZorvanNet.myRole()))] = bob;
  assert.deepEqual(Object.keys(roles).sort(), ['player1', 'player2']);
  const first = (await gameOf(ada.page)).turn;
  assert.equal((await gameOf(bob.page)).turn, first, 'both clients start with the server\'s first mover');
  const second = first === 'player1' ? 'player2' : 'player1';
  const at = first === 'player1' ? (n) => n : mirrorNode;
  assert.equal(await roles.player2.page.evaluate(() => globalThis.ZorvanBoard.getBoardRotation()), Math.PI);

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
  await play(first, 'r4-s8', 'r3-s0');
  await play(second, 'r5-s13', 'r5-s12');
  await shot(roles[first].page, 'online-midgame-' + first);
  await shot(roles[second].page, 'online-midgame-' + second);
  await play(first, 'r3-s0', 'r4-s0');
  await play(second, 'r5-s3', 'r5-s4');
  await play(first, 'r4-s0', 'center');

  // both see the result, and the same new ratings once it is on screen
  for (const p of [ada, bob]) {
    await p.page.waitForSelector('#circle-screen[data-screen="match-complete"].open', { timeout: GAME_WAIT_MS });
    const text = await p.page.textContent('#circle-screen');
    assert.match(text, p === roles[first] ? /YOU WIN!/ : /YOU LOSE/);
    await shot(p.page, 'online-result-' + p.name);
  }
  await ada.page.waitForFunction(() => globalThis.ZorvanNet.getMatchElo() !== null, null, { timeout: GAME_WAIT_MS });
  await bob.page.waitForFunction(() => globalThis.ZorvanNet.getMatchElo() !== null, null, { timeout: GAME_WAIT_MS });
  const eloA = await ada.page.evaluate(() => globalThis.ZorvanNet.getMatchElo());
  const eloB = await bob.page.evaluate(() => globalThis.ZorvanNet.getMatchElo());
  assert.deepEqual(eloA, eloB);
  assert.ok(eloA[first].delta > 0 && eloA[second].delta < 0, 'the winner gains');
  for (const p of [ada, bob]) {
    await p.page.waitForFunction((elo) => ['player1', 'player2'].every((side) =>
      document.querySelector(`[data-bar="${side}"] .bar-rating`).textContent === String(elo[side].rating)), eloA);
  }

  // back to the lobby; ada challenges bob to a best-of-3 Speed match
  for (const p of [ada, bob]) {
    await p.page.click('#match-menu');
    await p.page.click('#splash [data-action="splashEnterLobby"]');
    await p.page.waitForSelector('#lobby-screen:not(.hidden)');
  }
  await ada.page.click(`[data-challenge="${bob.name}"]`, { timeout: GAME_WAIT_MS });
  await ada.page.click('#challenge-speed');
  await ada.page.click('#challenge-length-3');
  await ada.page.click('#challenge-go');
  await bob.page.waitForSelector('#popup-challenge-in', { timeout: GAME_WAIT_MS });
  assert.match(await bob.page.textContent('#popup-challenge-in'), /SPEED ZORVAN \u00b7 best of 3/);
  await bob.page.click('#challenge-accept');
  await waitForGameStart([ada.page, bob.page]);
  const speed = await gameOf(ada.page);
  assert.equal(speed.mode, 'speed');
  assert.equal(speed.series.length, 3);

  // game 1: player 2 never moves; each of its turns runs out and is skipped,
  // while player 1 marches its Judge onto the hub
  const p1 = await ada.page.evaluate(() => globalThis.ZorvanNet.myRole()) === 'player1' ? ada : bob;
  const p2 = p1 === ada ? bob : ada;
  const march = async (from, to, viaPassMenu) => {
    await waitForTurn(p1.page, 'player1');
    await clickNode(p1.page, from);
    if (viaPassMenu) {
      await clickPassRow(p1.page);
    }
    await clickNode(p1.page, to);
  };
  await march('r3-s8', 'r3-s9');
  await march('r4-s8', 'r5-s8', true);
  await march('r4-s8', 'r3-s0');
  await march('r3-s0', 'r4-s0');
  await march('r4-s0', 'center');
  for (const p of [ada, bob]) {
    await p.page.waitForFunction(() => globalThis.ZorvanState.getState().gameOver, null, { timeout: GAME_WAIT_MS });
  }
  const log = await p2.page.evaluate(() => globalThis.ZorvanState.getMoveHistory().map((e) => e.text).join('\n'));
  assert.ok((log.match(/turn skipped/g) || []).length >= 4, 'player 2 lost its turns to the limit');

  // game 2 follows the per-game card; player 2 surrenders it, which ends the match 2-0
  for (const p of [ada, bob]) {
    await p.page.waitForSelector('#result-next', { timeout: GAME_WAIT_MS });
    await p.page.click('#result-next');
  }
  for (const p of [ada, bob]) {
    await p.page.waitForFunction(() => globalThis.ZorvanSeries.getSeriesInfo().gameNum === 2, null, { timeout: GAME_WAIT_MS });
  }
  await waitForGameStart([ada.page, bob.page]);
  await p2.page.click('#end-game-btn');
  await p2.page.click('#circle-screen button:text-is("Surrender game")');
  await p2.page.click('#circle-screen button:text-is("Surrender")');
  for (const p of [ada, bob]) {
    await p.page.waitForFunction(() => !globalThis.ZorvanSeries.isSeriesActive(), null, { timeout: GAME_WAIT_MS });
    const info = await p.page.evaluate(() => globalThis.ZorvanSeries.getSeriesInfo());
    assert.deepEqual(info.wins, { player1: 2, player2: 0 });
  }
  await p1.page.waitForSelector('#circle-screen[data-screen="result"].open', { timeout: GAME_WAIT_MS });
  assert.match(await p1.page.textContent('#circle-screen'), /Your enemy surrendered/);
  assert.deepEqual(ada.errors, []);
  assert.deepEqual(bob.errors, []);
});

test('a player whose connection drops sees the lobby, then resumes the running game; the opponent sees the grace window', { skip: !serverBuilt() && `no game server at ${SERVER_BIN}` }, async (t) => {
  const server = await startGameServer();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.stop();
  });
  const { base, dataDir } = server;
  const ada = await signUp(browser, base, dataDir, 'adadrops');
  const bob = await signUp(browser, base, dataDir, 'bobwaits');
  await queueAndAccept([ada, bob], 'unranked');
  const first = (await gameOf(ada.page)).turn;
  const mover = (await ada.page.evaluate(() => globalThis.ZorvanNet.myRole())) === first ? ada : bob;
  const from = first === 'player1' ? 'r3-s8' : 'r3-s0';
  const to = first === 'player1' ? 'r3-s9' : 'r3-s1';
  await waitForTurn(mover.page, first);
  await clickNode(mover.page, from);
  await clickNode(mover.page, to);
  const second = first === 'player1' ? 'player2' : 'player1';
  await ada.page.waitForFunction((s) => globalThis.ZorvanState.getState().turn === s, second);

  // ada's socket drops: the lobby after a moment, bob sees the grace window
  await ada.page.evaluate(() => globalThis.ZorvanNet.ws.close());
  await bob.page.waitForSelector('#popup-reconnect', { timeout: GAME_WAIT_MS });
  assert.match(await bob.page.textContent('#popup-reconnect'), /ADADROPS DISCONNECTED/);
  // the reconnection brings ada back into the same game, rebuilt from its history
  await ada.page.waitForFunction(() => {
    const s = globalThis.ZorvanState.getState();
    return s.isMultiplayer && !s.gameStartAnimPlaying && /Reconnected \u2014 resuming game/.test(document.getElementById('game-chat').textContent);
  }, null, { timeout: GAME_WAIT_MS });
  const resumed = await gameOf(ada.page);
  assert.equal(resumed.turn, second);
  assert.equal(resumed.pieces[to].player, first);
  assert.equal(resumed.pieces[from], undefined);
  await bob.page.waitForSelector('#popup-reconnect', { state: 'detached', timeout: GAME_WAIT_MS });
  assert.deepEqual(ada.errors.filter((e) => !/WebSocket/.test(e)), []);
  assert.deepEqual(bob.errors, []);
});
