'use strict';
// Games against ADA played by clicking the board: a whole game at EASY and
// a short one at EXPERT. Every ADA answer must land within its think time,
// counted from when ADA starts thinking: a capture's effect still playing
// over the board holds ADA back first, and that wait is the player's to
// watch, not ADA's (800 ms more are allowed for a busy machine's timers).
// The page must stay responsive while ADA thinks: no main-thread task over 50 ms
// starts during ADA's turns. Long tasks are observed in the page and timed
// on the processor from a trace, so a thread that a busy machine merely
// descheduled does not count. The glow and the endless ring animations are
// off there: headless Chromium draws them in software, 15-30 ms a frame,
// whoever is thinking. Set ZORVAN_SCREENSHOTS to a folder to keep a
// picture of the game in progress.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startBrowser } = require('./support/browser.js');
const { openAdaPage, playGame, playHumanMove } = require('./support/ada-match.js');
const { startAdaMatch } = require('./support/menus.js');
const { seededRandom } = require('../web/tests/support/random.js');

const BUILT = fs.existsSync(path.join(__dirname, '..', 'web', 'bot', 'engine.wasm'));
const SHOTS = process.env.ZORVAN_SCREENSHOTS || '';
const BUSY_MACHINE_MS = 800;
const LONG_TASK_MS = 50;

function checkAnswers(result, level) {
  assert.ok(result.answers.length > 0, 'ADA answered');
  for (const ms of result.answers) {
    assert.ok(ms <= result.thinkMs + BUSY_MACHINE_MS,
      `ADA at ${level} answered in ${Math.round(ms)} ms (think time ${result.thinkMs} ms)`);
  }
  assert.equal(result.longTasksObserved, true, 'the browser reports long tasks');
  // a long task counts when the main thread worked through it, not when a
  // busy machine only kept the thread waiting
  const worked = result.longDuringAda.filter((task) => task.cpu === null || task.cpu > LONG_TASK_MS);
  if (result.longDuringAda.length) console.log('long tasks during ADA\'s turns (ms, wall and processor):', JSON.stringify(result.longDuringAda));
  assert.deepEqual(worked, [], 'no main-thread task over 50 ms while ADA thinks');
  assert.equal(result.stats.engineMoves + result.stats.fallbackMoves >= result.answers.length, true);
}

test('games against ADA by clicks', { skip: !BUILT && 'build the engine first (make build)' }, async (t) => {
  const { browser, base } = await startBrowser(t);

  await t.test('the bot options offer ADA at three levels, EXPERT first', async () => {
    const { page } = await openAdaPage(browser, base);
    await startAdaMatch(page, {}, false);
    const labels = await page.$$eval('#splash .bot-classic [data-opt="difficulty"]', (bs) => bs.map((b) => [b.textContent, b.classList.contains('active')]));
    assert.deepEqual(labels, [['EASY', false], ['STANDARD', false], ['EXPERT', true]]);
    await page.close();
  });

  await t.test('the preview room starts a demo game at once: EXPERT, 5 minutes, one game', async () => {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (err) => errors.push(String(err)));
    await page.goto(`${base}/zorvan.html?previewRoom=1`);
    await page.waitForFunction(() => globalThis.ZorvanState && globalThis.ZorvanState.getState().isBotGame, null, { timeout: 10000 });
    const room = await page.evaluate(() => ({
      level: globalThis.ZorvanBot.difficulty(), mode: globalThis.ZorvanState.gameMode,
      series: globalThis.ZorvanSeries.getSeriesInfo(),
      startHidden: !globalThis.ZorvanSplash.isShown(),
    }));
    assert.deepEqual([room.level, room.mode, room.series.length, room.series.clockBudgetMs, room.startHidden],
      [3, 'turnClock', 1, 300000, true]);
    assert.deepEqual(errors, []);
    await page.close();
  });

  await t.test('a whole game at EASY, to its end', async () => {
    const { page, errors } = await openAdaPage(browser, base, { stillBoard: true });
    const result = await playGame(page, { level: 1, seed: 11, glow: false, trace: true });
    assert.equal(result.final.gameOver, true, 'the game ended');
    assert.equal(result.thinkMs, 500);
    checkAnswers(result, 'EASY');
    await page.waitForSelector('#circle-screen[data-screen="match-complete"].open', { timeout: 10000 });
    assert.match(await page.textContent('#circle-screen'), /YOU WIN!|YOU LOSE/);
    assert.deepEqual(errors, []);
    await page.close();
  });

  await t.test('a short game at EXPERT: every answer within its time', async () => {
    const { page, errors } = await openAdaPage(browser, base, { stillBoard: true });
    const result = await playGame(page, {
      level: 3, seed: 5, maxHumanMoves: 4, glow: false, trace: true,
      onHumanTurn: async (n) => {
        assert.equal(await page.textContent('#turn-banner'), 'Your turn');
        if (n === 2 && SHOTS) await page.screenshot({ path: path.join(SHOTS, 'ada-game-in-progress.png') });
      },
    });
    assert.equal(result.thinkMs, 4000);
    checkAnswers(result, 'EXPERT');
    // while ADA thinks the status line says so, in the colour of ADA's side
    if (!result.final.gameOver) {
      await playHumanMove(page, seededRandom(1));
      await page.waitForFunction(() => globalThis.ZorvanState.getState().botThinking, null, { polling: 10 });
      assert.equal(await page.textContent('#turn-banner'), 'BOT CHALLENGER IS THINKING');
      assert.equal(await page.evaluate(() => document.getElementById('turn-banner').style.color), 'var(--player2-color)');
    }
    assert.deepEqual(errors, []);
    await page.close();
  });
});
