'use strict';
// A game against ADA in the browser, the human side played by clicking the
// board: a win or a seizure first, then the most valuable capture, else a
// seeded random move (a Relicor pass through the pass menu only when
// nothing can move). The page records when each turn begins and every long
// main-thread task, so tests and the figures script can time ADA's answers.
const { seededRandom, pick } = require('../../web/tests/support/random.js');
const { startMainThreadTrace, tracedTask } = require('./main-thread-trace.js');
const { collectErrors, playOffline } = require('./browser.js');
const { startAdaMatch } = require('./menus.js');
const { clickPassRow, paintedPassMenuRows } = require('./pass-menu.js');

const VALUES = { judge: 900, cannon: 500, cruiser: 450, dragon: 350, bear: 200 };

// Runs before the page's own scripts: long tasks are recorded from the start.
function recordLongTasks() {
  globalThis.__longTasks = [];
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) globalThis.__longTasks.push({ start: e.startTime, duration: e.duration });
    }).observe({ entryTypes: ['longtask'] });
  } catch (err) {
    globalThis.__longTasks = null;
  }
}

// In the page: each turn change, each start of ADA's thinking (the status
// bar says so) and each committed action with its time. ADA's answer runs
// from the moment it starts thinking to its own commit; its move then plays
// on the board, as the player's did. A capture's effect still playing over
// the board when the turn flips holds ADA back until it ends: the player is
// watching the effect then, not waiting for ADA.
function recordTurns() {
  globalThis.__turns = [];
  globalThis.__thinking = [];
  globalThis.__commits = [];
  globalThis.ZorvanEvents.on('turnChange', (d) => globalThis.__turns.push({ side: d.newPlayer, at: performance.now() }));
  globalThis.ZorvanEvents.on('actionCommitted', () =>
    globalThis.__commits.push({ side: globalThis.ZorvanState.getState().turn, at: performance.now() }));
  const banner = document.getElementById('turn-banner');
  let thinking = false;
  new MutationObserver(() => {
    const now = banner.textContent === 'BOT CHALLENGER IS THINKING';
    if (now && !thinking) globalThis.__thinking.push(performance.now());
    thinking = now;
  }).observe(banner, { childList: true, characterData: true, subtree: true });
}

// Presets edited on their way to the page.
async function rewritePreset(page, name, edit) {
  await page.route(`**/presets/${name}*`, async (route) => {
    const response = await route.fetch();
    const preset = JSON.parse(await response.text());
    edit(preset);
    await route.fulfill({ response, body: JSON.stringify(preset) });
  });
}

// A still board stops the presentation's endless animations (the spinning
// Relicor rings, hub and Star halos), which repaint the board every frame
// whoever is thinking; what then runs on the main thread during ADA's turns
// is ADA's own work and the painting of its move.
async function stillBoardPresets(page) {
  await rewritePreset(page, 'piece-config.json', (preset) => {
    for (const key of ['relicorindicator', 'supernova', 'superstar']) {
      for (const table of Object.values(preset)) {
        if (table && typeof table === 'object' && table[key] && typeof table[key] === 'object') table[key].spinSpeed = 0;
      }
    }
  });
  await rewritePreset(page, 'general-config.json', (preset) => {
    preset.centerSpinSpeed = 0;
  });
}

async function openAdaPage(browser, base, { debug = false, stillBoard = false } = {}) {
  const page = await browser.newPage();
  if (stillBoard) await stillBoardPresets(page);
  const errors = collectErrors(page);
  await page.addInitScript(recordLongTasks);
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(`${base}/zorvan.html`);
  await playOffline(page);
  await page.waitForFunction(() => globalThis.ZorvanPieceArt && globalThis.ZorvanPieceArt.getArt('judge') &&
    globalThis.ZorvanBot && globalThis.ZorvanSplash);
  await page.evaluate(recordTurns);
  if (debug) await page.evaluate(() => (globalThis.__zorvanGeneralConfig = { ...(globalThis.__zorvanGeneralConfig || {}), debugMode: true }));
  return { page, errors };
}

const readGame = (page) => page.evaluate(() => {
  const s = globalThis.ZorvanState.getState();
  return {
    turn: s.turn, gameOver: s.gameOver, starting: s.gameStartAnimPlaying, selected: s.selectedPiece,
    passing: s.passingRelicor, moveCount: s.moveLog.length, pending: globalThis.ZorvanController._localMoveIsPending(),
  };
});

// The human's choices in the current position, by kind.
const humanOptions = (page) => page.evaluate(() => {
  const s = globalThis.ZorvanState.getState();
  const P = globalThis.ZorvanPieces;
  const out = [];
  for (const from of Object.keys(s.pieces)) {
    const piece = s.pieces[from];
    if (piece.player !== 'player1') continue;
    const sets = P.getValidMoves(from);
    for (const to of sets.moves) out.push({ kind: piece.player2Relicor && to === 'center' ? 'win' : 'quiet', from, to });
    for (const to of sets.captures) {
      const victim = s.pieces[to];
      out.push({ kind: victim.player1Relicor ? 'seize' : 'capture', from, to, victim: victim.type });
    }
    if (piece.player1Relicor || piece.player2Relicor) for (const to of P.getPassTargets(from)) out.push({ kind: 'pass', from, to });
  }
  return out;
});

function chooseHumanMove(options, rand) {
  const of = (kind) => options.filter((o) => o.kind === kind);
  if (of('win').length) return of('win')[0];
  if (of('seize').length) return of('seize')[0];
  const captures = of('capture');
  if (captures.length) {
    const best = Math.max(...captures.map((c) => VALUES[c.victim] || 0));
    return pick(rand, captures.filter((c) => (VALUES[c.victim] || 0) === best));
  }
  if (of('quiet').length) return pick(rand, of('quiet'));
  return of('pass').length ? pick(rand, of('pass')) : null;
}

// Moves animate; a click waits until the last one has landed, as a player would.
const movesLanded = (page) => page.waitForFunction(() => !globalThis.ZorvanAnim || !globalThis.ZorvanAnim.animating);

async function clickNode(page, node) {
  await movesLanded(page);
  const pos = await page.evaluate((n) => globalThis.ZorvanBoard.nodePos(n), node);
  const box = await page.locator('#board').boundingBox();
  await page.mouse.click(box.x + pos.x, box.y + pos.y);
}

const insideRows = (rows, pos) => rows.some((r) => pos.x >= r.x && pos.x <= r.x + r.w && pos.y >= r.y && pos.y <= r.y + r.h);

// One human move by clicks; false when the human has nothing to play.
async function playHumanMove(page, rand) {
  let options = await humanOptions(page);
  for (let attempt = 0; attempt < 4; attempt++) {
    const choice = chooseHumanMove(options, rand);
    if (!choice) return false;
    const before = (await readGame(page)).moveCount;
    await clickNode(page, choice.from);
    if (choice.kind === 'pass') {
      await clickPassRow(page, (rows) => rows.find((r) => ['both', 'p1', 'p2'].includes(r.which)));
    } else {
      // a destination under the pass menu box would be read as a menu click
      const rows = await paintedPassMenuRows(page);
      const pos = await page.evaluate((n) => globalThis.ZorvanBoard.nodePos(n), choice.to);
      if (insideRows(rows, pos)) {
        options = options.filter((o) => o !== choice);
        await clickNode(page, choice.from); // deselect
        continue;
      }
    }
    await clickNode(page, choice.to);
    const after = await readGame(page);
    if (after.moveCount === before + 1 || after.gameOver) return true;
    throw new Error('the click did not play ' + JSON.stringify(choice) + ': ' + JSON.stringify(after));
  }
  return false;
}

// Waits until the human may click: ADA has moved, or the game is over.
async function waitForHumanTurn(page, timeout) {
  await page.waitForFunction(() => {
    const s = globalThis.ZorvanState.getState();
    return s.gameOver || (s.turn === 'player1' && !s.gameStartAnimPlaying && !globalThis.ZorvanController._localMoveIsPending());
  }, null, { timeout, polling: 20 });
}

// The page's own start-up (art, presets, the first paints) ends in a few long
// tasks; a game starts once a second has passed without one.
async function waitForQuietPage(page) {
  await page.waitForFunction(() => {
    const tasks = globalThis.__longTasks || [];
    const last = tasks.length ? tasks[tasks.length - 1] : null;
    return performance.now() - (last ? last.start + last.duration : 0) > 1000;
  }, null, { polling: 100, timeout: 20000 });
}

// Plays from the bot options at a level to the end of the game (or
// maxHumanMoves). Returns ADA's answer times (ms from ADA starting to think
// on the human's applied move to ADA's move committed) and the long tasks
// that started during ADA's turns.
// With glow false the CRT Glow switch is turned off first: in headless Chromium without a GPU each glowing frame costs 15-30 ms
// of the main thread, which tells nothing about ADA.
// With trace true, every long task during ADA's turns also gets the
// processor time its traced task took (cpu; null when not found).
async function playGame(page, { level, seed = 1, maxHumanMoves = 400, onHumanTurn = null, glow = true, trace = false }) {
  const rand = seededRandom(seed);
  if (!glow) await page.evaluate(() => globalThis.ZorvanSwitches.isOn('glow') && globalThis.toggleGlow());
  await waitForQuietPage(page);
  const tracing = trace ? await startMainThreadTrace(page) : null;
  await startAdaMatch(page, { difficulty: level });
  const thinkMs = await page.evaluate(() => globalThis.ZorvanBot.thinkMs());
  const waitLimit = thinkMs + 15000;
  let humanMoves = 0;
  for (;;) {
    await waitForHumanTurn(page, waitLimit);
    const g = await readGame(page);
    if (g.gameOver || humanMoves >= maxHumanMoves) break;
    if (onHumanTurn) await onHumanTurn(humanMoves);
    if (!(await playHumanMove(page, rand))) break;
    humanMoves += 1;
  }
  const timeline = await page.evaluate(() => ({
    turns: globalThis.__turns.slice(), thinking: globalThis.__thinking.slice(), commits: globalThis.__commits.slice(),
    longTasks: globalThis.__longTasks,
  }));
  const answers = [];
  const adaWindows = [];
  for (let i = 0; i < timeline.turns.length; i++) {
    const t = timeline.turns[i];
    if (t.side !== 'player2') continue;
    const back = timeline.turns.slice(i + 1).find((u) => u.side === 'player1');
    const committed = timeline.commits.find((c) => c.side === 'player2' && c.at >= t.at);
    if (!back || !committed) continue;
    const started = timeline.thinking.find((at) => at >= t.at && at <= committed.at);
    answers.push(committed.at - (started === undefined ? t.at : started));
    adaWindows.push([t.at, back.at]);
  }
  const longDuringAda = (timeline.longTasks || []).filter((task) => task.duration > 50 &&
    adaWindows.some(([a, b]) => task.start >= a && task.start <= b));
  if (tracing) {
    const tasks = await tracing.stop();
    for (const task of longDuringAda) {
      const traced = tracedTask(tasks, task);
      task.cpu = traced ? Math.round(traced.cpu * 10) / 10 : null;
    }
  }
  const stats = await page.evaluate(() => globalThis.ZorvanBot.stats());
  const final = await readGame(page);
  return { thinkMs, humanMoves, answers, longDuringAda, longTasksObserved: timeline.longTasks !== null, stats, final };
}

function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const median = sorted.length === 0 ? NaN : sorted.length % 2 ? sorted[(sorted.length - 1) / 2]
    : (sorted[sorted.length / 2 - 1] + sorted[sorted.length / 2]) / 2;
  return { count: sorted.length, median, worst: sorted.length ? sorted[sorted.length - 1] : NaN };
}

module.exports = { openAdaPage, playGame, playHumanMove, readGame, clickNode, summary, chooseHumanMove };
