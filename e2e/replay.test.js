'use strict';
// Replays against the real game server: two accounts play a short ranked
// game over the socket, then a third player opens the replay browser from
// the lobby, opens that game, steps to the end and back, and turns on ADA's
// analysis: the progress bar fills, ADA's best move is drawn on the board
// and the played move's rank and loss are shown. Needs the server binary
// (ZORVAN_SERVER_BIN, else build/bin/zorvan-server) and the engine (make wasm).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launch } = require('./support/browser.js');
const { serverBuilt, startGameServer, SERVER_BIN } = require('./support/game-server.js');
const { shot, signUp } = require('./support/online-player.js');
const { socketPlayer, playRankedGame } = require('./support/socket-game.js');

const ENGINE = path.join(__dirname, '..', 'web', 'bot', 'engine.wasm');
const ANALYSIS_WAIT_MS = 60_000;

const label = (page) => page.textContent('#replay-label');

// Whether ADA's gold arrow is on the board: the canvas pixels around the
// middle of the best move's line.
function arrowShown(page) {
  return page.evaluate(() => {
    const A = globalThis.ZorvanReplayAnalysis;
    const ranked = A.ranked(globalThis.ZorvanReplay.position());
    if (!ranked) return false;
    const a = globalThis.ZorvanBoard.nodePos(ranked[0].from);
    const b = globalThis.ZorvanBoard.nodePos(ranked[0].to);
    const canvas = document.getElementById('board');
    const scale = canvas.width / canvas.getBoundingClientRect().width;
    const x = Math.round(((a.x + b.x) / 2) * scale);
    const y = Math.round(((a.y + b.y) / 2) * scale);
    const data = canvas.getContext('2d').getImageData(x - 2, y - 2, 5, 5).data;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] > 200 && data[i + 1] > 170 && data[i + 2] < 170) return true;
    }
    return false;
  });
}

test('a finished ranked game is browsed, replayed to its end and back, and analysed by ADA',
  { skip: !(serverBuilt() && fs.existsSync(ENGINE)) && `needs ${SERVER_BIN} and the engine`, timeout: 180_000 },
  async (t) => {
    const server = await startGameServer();
    const browser = await launch();
    t.after(async () => {
      await browser.close();
      await server.stop();
    });
    const a = await socketPlayer(server.base, server.dataDir, 'rpalpha');
    const b = await socketPlayer(server.base, server.dataDir, 'rpbeta');
    const game = await playRankedGame(a, b);
    a.socket.close();
    b.socket.close();
    const total = game.plies.length;

    const viewer = await signUp(browser, server.base, server.dataDir, 'rpviewer');
    const { page, errors } = viewer;
    await page.click('#lobby-replays');
    await page.waitForSelector('#replay-browser:not(.hidden) .replay-row');
    assert.equal(await page.textContent('#replay-browser h1'), '\uD83D\uDCFD Game Replays');
    const row = page.locator(`.replay-row[data-game-id="${game.gameId}"]`);
    assert.equal(await row.locator('.replay-row-title').textContent(), `${game.names.player1} vs ${game.names.player2}`);
    assert.equal(await row.locator('.replay-row-winner').textContent(), '\uD83C\uDFC6 ' + game.names[game.winner]);
    assert.match(await row.locator('.replay-row-details').textContent(), new RegExp(` \u00B7 ${total} moves( \u00B7 clock)? \u00B7 (relicor|fleet)$`));
    await shot(page, 'replay-browser');
    await row.click();

    await page.waitForSelector('#replay-bar:not(.hidden)');
    assert.equal(await label(page), `Move 0 / ${total}`);
    assert.equal(await page.isVisible('#lobby-screen'), false);
    assert.equal(await page.textContent('#ranked-tag'), '\uD83D\uDCFD REPLAY \u00B7 RANKED');
    assert.equal(await page.textContent('#replay-speed'), '\u26A1 Quick');

    await page.click('#replay-last');
    assert.equal(await label(page), `Move ${total} / ${total}`);
    assert.match(await page.textContent('#replay-result'), new RegExp(`^\uD83C\uDFC6 ${game.names[game.winner]} wins`));
    const end = await page.evaluate(() => ({ over: globalThis.ZorvanState.getState().gameOver, win: document.querySelector('#circle-screen.open') }));
    assert.deepEqual(end, { over: true, win: null }, 'the end is reached with no result screen');
    await shot(page, 'replay-end');

    await page.click('#replay-back');
    assert.equal(await label(page), `Move ${total - 1} / ${total}`);
    assert.equal(await page.textContent('#replay-result'), '');
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction((n) => document.querySelector('#replay-label').textContent === `Move ${n} / ${n}`, total);
    await page.click('#replay-first');
    assert.equal(await label(page), `Move 0 / ${total}`);
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction(() => document.querySelector('#replay-label').textContent.startsWith('Move 1 /'));

    // ADA's analysis: the shown position's entry first, then the rest
    await page.click('#analysis-toggle');
    await page.waitForSelector('#analysis-body:not(.hidden)');
    await page.waitForFunction(() => globalThis.ZorvanReplayAnalysis.ranked(globalThis.ZorvanReplay.position()), null,
      { timeout: ANALYSIS_WAIT_MS });
    await page.waitForFunction(() => /rank \d+ of \d+|not in ADA/.test(document.querySelector('#analysis-position').textContent));
    assert.equal(await arrowShown(page), true, 'ADA\'s best move is drawn');
    await shot(page, 'replay-analysis-running');
    await page.waitForFunction(() => document.querySelector('#analysis-progress-text').textContent.startsWith('Analysis complete'),
      null, { timeout: ANALYSIS_WAIT_MS });
    assert.equal(await page.evaluate(() => document.querySelector('#analysis-progress-fill').style.width), '100%');
    const figures = await page.evaluate(() => ({
      elapsed: globalThis.ZorvanReplayAnalysis.elapsedMs(), status: globalThis.ZorvanReplayAnalysis.status(),
    }));
    assert.equal(figures.status.done, total);
    console.log(`# analysis of ${total} positions took ${figures.elapsed} ms`);
    await shot(page, 'replay-analysis-complete');

    // a mistake jumps there; the switch off stops the drawing
    const mistake = page.locator('.analysis-mistake').first();
    if (await mistake.count()) {
      const index = Number(await mistake.getAttribute('data-index'));
      await mistake.click();
      assert.equal(await label(page), `Move ${index} / ${total}`);
    }
    await page.click('#analysis-toggle');
    assert.equal(await page.isVisible('#analysis-body'), false);
    await page.waitForTimeout(100);
    assert.equal(await arrowShown(page), false, 'no arrow with the analysis off');

    await page.click('#replay-exit');
    await page.waitForSelector('#lobby-screen:not(.hidden)');
    assert.equal(await page.isVisible('#replay-bar'), false);
    assert.equal(await page.isVisible('#analysis-panel'), false);
    assert.equal(await page.evaluate(() => globalThis.ZorvanReplayAnalysis.status()), null, 'the analysis has stopped');
    assert.deepEqual(errors, []);
  });
