'use strict';
// The tutorial played as a new player would: click ADA's panel to read on,
// solve every puzzle by clicking the board (a failed try on the Dragon
// puzzle resets it), watch the advance arrow after each, reach the battle
// against ADA with player 1 to move, then leave through "EXIT TUTORIAL?".
// Set ZORVAN_SCREENSHOTS to a folder to keep pictures of the main moments.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startBrowser, openPage, playOffline } = require('./support/browser.js');
const { action, toMainMenu, waitForPage } = require('./support/menus.js');
const { passMenuRows } = require('./support/pass-menu.js');
const { solve } = require('../web/tests/support/tutorial-solver.js');

const SHOTS = process.env.ZORVAN_SCREENSHOTS || '';

test('the tutorial from its first screen to the battle against ADA, by clicks', async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);
  await page.waitForFunction(() => globalThis.ZorvanPieceArt && globalThis.ZorvanPieceArt.getArt('judge'));
  const shot = async (name) => {
    if (SHOTS) await page.screenshot({ path: path.join(SHOTS, name + '.png') });
  };

  const view = () => page.evaluate(() => globalThis.ZorvanTutorial3.view());
  const game = () => page.evaluate(() => {
    const s = globalThis.ZorvanState.getState();
    return { turn: s.turn, pieces: JSON.parse(JSON.stringify(s.pieces)), selected: s.selectedPiece, moves: s.validMoves.concat(s.captureTargets),
      gameOver: s.gameOver, bot: s.isBotGame, starting: s.gameStartAnimPlaying, cooldown: { ...s.passCooldown } };
  });
  const arrowShown = () => page.evaluate(() => {
    const a = document.querySelector('#tutorial-panel .tutorial-arrow');
    return !!a && a.classList.contains('shown') && getComputedStyle(a).visibility === 'visible';
  });
  // the narration area, well clear of the panel's buttons
  const clickPanel = () => page.click('#tutorial-panel', { position: { x: 60, y: 300 } });
  const boardPoint = async (x, y) => {
    const box = await page.locator('#board').boundingBox();
    return { x: box.x + x, y: box.y + y };
  };
  // a click waits for the last move to land, as a player would
  const clickBoard = async (x, y) => {
    await page.waitForFunction(() => !globalThis.ZorvanAnim || !globalThis.ZorvanAnim.animating);
    const p = await boardPoint(x, y);
    await page.mouse.click(p.x, p.y);
  };
  const clickNode = async (node) => {
    const pos = await page.evaluate((n) => globalThis.ZorvanBoard.nodePos(n), node);
    await clickBoard(pos.x, pos.y);
  };
  const move = async (from, to) => {
    await clickNode(from);
    const g = await game();
    assert.equal(g.selected, from, 'selecting ' + from);
    assert.ok(g.moves.includes(to), to + ' is a destination of ' + from);
    await clickNode(to);
  };
  const pass = async (from, to) => {
    await clickNode(from);
    const rows = await passMenuRows(page);
    await clickBoard(rows[0].x + rows[0].w / 2, rows[0].y + rows[0].h / 2);
    await clickNode(to);
  };
  // reads a screen to its end: each click completes the beat being typed
  // (the arrow then shows when more follows) and the next one starts it
  const readScreen = async () => {
    for (;;) {
      let v = await view();
      if (v.typing) {
        await clickPanel();
        v = await view();
        assert.equal(v.typing, false);
      }
      const last = v.beatIndex === (await page.evaluate(() => globalThis.ZorvanTutorial3.config().screens[globalThis.ZorvanTutorial3.view().screenIndex].beats.length)) - 1;
      if (last) return v;
      assert.equal(await arrowShown(), true, 'the arrow shows between beats');
      await clickPanel();
    }
  };

  // the way a new player finds it: LEARN, TUTORIAL, BEGIN TUTORIAL
  await toMainMenu(page);
  await page.click(action('main', 'splashOpenRules'));
  await waitForPage(page, 'learn');
  await page.click(action('learn', 'splashOpenLearnTutorial'));
  await waitForPage(page, 'learn-tutorial');
  await page.click(action('learn-tutorial', 'splashBeginTutorial'));
  await page.waitForFunction(() => globalThis.ZorvanTutorial3.isActive() && globalThis.ZorvanTutorial3.view().screenIndex === 0);
  assert.equal(await page.evaluate(() => document.body.classList.contains('tutorial-on')), true);
  assert.equal(await page.isVisible('#side-panel'), false, 'the narrator panel takes the side panel\'s place');
  const screens = await page.evaluate(() => globalThis.ZorvanTutorial3.config().screens);

  for (let i = 0; i < screens.length; i++) {
    const screen = screens[i];
    let v = await view();
    assert.equal(v.screenIndex, i, 'on screen ' + screen.id);
    const puzzle = screen.puzzle;
    if (puzzle && puzzle.kind === 'bot') break;
    v = await readScreen();
    if (puzzle) {
      assert.equal(await arrowShown(), false, screen.id + ': no arrow before the puzzle is solved');
      await clickPanel();
      assert.equal((await view()).screenIndex, i, screen.id + ': an unsolved puzzle holds the screen');
      if (screen.id === 'bearPuzzle') await shot('tutorial-bear-puzzle');
      if (screen.id === 'dragonPuzzle') {
        // two moves that miss the hub: the board resets
        await move('r4-s8', 'r4-s10');
        await move('r4-s10', 'r4-s12');
        await page.waitForFunction(() => !!globalThis.ZorvanState.getState().pieces['r4-s8'] && globalThis.ZorvanTutorial3.view().movesCounted === 0);
        assert.equal((await view()).solved, false);
      }
      const solution = solve(screen);
      assert.ok(solution, screen.id + ' has a solution');
      for (const a of solution) {
        if (a.type === 'move') await move(a.from, a.to);
        else await pass(a.from, a.to);
      }
      await page.waitForFunction(() => globalThis.ZorvanTutorial3.view().solved);
      assert.equal(await arrowShown(), true, screen.id + ': the arrow shows once solved');
      if (puzzle.kind === 'pass') {
        const g = await game();
        assert.equal(g.cooldown.player1, true);
        assert.deepEqual(await page.evaluate(() => globalThis.ZorvanPieces.getPassTargets('r4-s7')), [], 'no second pass in a row');
      }
    } else {
      assert.equal(await arrowShown(), true, screen.id + ': the arrow shows at the end of the screen');
    }
    await clickPanel();
  }

  // the battle: ADA's words, then a real game with player 1 to move
  const v = await view();
  assert.equal(v.screenId, 'botBattle');
  await readScreen();
  await page.waitForFunction(() => {
    const s = globalThis.ZorvanState.getState();
    return globalThis.ZorvanTutorial3.view().battle && s.isBotGame && !s.gameStartAnimPlaying;
  });
  const g = await game();
  assert.equal(g.turn, 'player1');
  assert.equal(Object.keys(g.pieces).length, 18, 'the standard setup');
  assert.equal(await page.textContent('[data-bar="player2"] .bar-name'), 'ADA');
  await shot('tutorial-battle');

  // leaving asks first, then the main menu is back and the tutorial gone
  await page.click('#tutorial-panel [data-tutorial="menu"]');
  await page.waitForSelector('#circle-screen.open.alt');
  assert.match(await page.textContent('#circle-screen .circle-title'), /EXIT TUTORIAL\?/);
  await page.click('#exit-confirm');
  await page.waitForFunction(() => !globalThis.ZorvanTutorial3.isActive() && !document.getElementById('tutorial-panel'));
  assert.equal(await page.evaluate(() => document.body.classList.contains('tutorial-on')), false);
  assert.equal((await game()).bot, false);
  await page.waitForFunction(() => {
    const splash = document.getElementById('splash');
    const start = document.getElementById('start-screen');
    return (splash && getComputedStyle(splash).display !== 'none') || (start && !start.classList.contains('hidden'));
  });
  assert.deepEqual(errors, []);
});
