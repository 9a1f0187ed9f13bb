'use strict';
// A hot-seat Classic game with a 3-minute budget: both clocks count on their
// own turns only, and the side that runs out loses on time. Time is driven by
// Playwright's fake clock, not waited for.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser, collectErrors, playOffline } = require('./support/browser.js');
const { startLocalMatch } = require('./support/menus.js');

test('a hot-seat Classic 3-minute game shows both clocks running and ends by timeout', async (t) => {
  const { browser, base } = await startBrowser(t);
  const page = await browser.newPage();
  const errors = collectErrors(page);
  await page.clock.install();
  await page.goto(`${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);

  await startLocalMatch(page, { timerSec: 180 });
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying);
  await page.waitForSelector('#clock-panel:not(.hidden)');
  const clocks = () => page.evaluate(() => {
    const read = (side) => {
      const el = document.querySelector(`[data-clock="${side}"]`);
      return { label: el.querySelector('.clock-label').textContent, time: el.querySelector('.clock-time').textContent, active: el.classList.contains('active') };
    };
    return { player1: read('player1'), player2: read('player2'), turn: globalThis.ZorvanState.getState().turn };
  });

  // a side's count starts at the first tick of its turn: about, to a second
  const about = (text, seconds, what) => {
    const [m, sec] = text.split(':').map(Number);
    assert.ok(Math.abs(m * 60 + sec - seconds) <= 1, `${what}: ${text} is not about ${seconds}s`);
  };

  let c = await clocks();
  assert.equal(c.player1.time, '3:00');
  assert.equal(c.player2.time, '3:00');
  assert.deepEqual([c.player1.label, c.player2.label], ['YOU', 'OP']);
  const first = c.turn;
  const second = first === 'player1' ? 'player2' : 'player1';
  assert.equal(c[first].active, true);

  // a second of ticks anchors the count, then time jumps (firing each timer once)
  const pass = async (ms) => {
    await page.clock.runFor(1_000);
    await page.clock.fastForward(ms - 1_000);
    await page.clock.runFor(400);
  };
  await pass(30_000);
  c = await clocks();
  about(c[first].time, 150, 'the first mover after 30 s');
  assert.equal(c[second].time, '3:00', 'the waiting side is not charged');
  const kept = c[first].time;

  // the first mover's Bear steps forward (the setup is symmetric through the hub)
  const move = first === 'player1' ? ['r3-s8', 'r2-s8'] : ['r3-s0', 'r2-s0'];
  for (const node of move) {
    const pos = await page.evaluate((n) => globalThis.ZorvanBoard.nodePos(n), node);
    const box = await page.locator('#board').boundingBox();
    await page.mouse.click(box.x + pos.x, box.y + pos.y);
  }
  await page.waitForFunction((side) => globalThis.ZorvanState.getState().turn === side, second);
  await pass(20_000);
  c = await clocks();
  assert.equal(c[first].time, kept, 'the mover keeps its time');
  about(c[second].time, 160, 'the second mover after 20 s');
  assert.equal(c[second].active, true);

  // the second mover lets its clock run out
  await pass(161_000);
  await page.waitForFunction(() => globalThis.ZorvanState.getState().gameOver);
  c = await clocks();
  assert.equal(c[second].time, '0:00');
  assert.equal(c[first].time, kept, 'the panel keeps the last figures');
  await page.clock.fastForward(3_000);
  await page.waitForSelector('#circle-screen[data-screen="match-complete"].open');
  const text = await page.textContent('#circle-screen');
  assert.match(text, /MATCH OVER/);
  const log = await page.evaluate(() => globalThis.ZorvanState.getMoveHistory().map((e) => e.text).join('\n'));
  assert.match(log, /game clock ran out/);
  assert.deepEqual(errors, []);
});

test('a hot-seat Speed game counts each turn down and skips the idle side', async (t) => {
  const { browser, base } = await startBrowser(t);
  const page = await browser.newPage();
  const errors = collectErrors(page);
  await page.clock.install();
  await page.goto(`${base}/zorvan.html`);
  await playOffline(page);
  await startLocalMatch(page, { format: 'speed' });
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying);
  await page.waitForSelector('#clock-panel:not(.hidden)');
  const read = () => page.evaluate(() => ({
    turn: globalThis.ZorvanState.getState().turn,
    p1: document.querySelector('[data-clock="player1"] .clock-time').textContent,
    p2: document.querySelector('[data-clock="player2"] .clock-time').textContent,
  }));
  const limit = await page.evaluate(() => globalThis.ZorvanClock.speedTurnMs());
  await page.clock.runFor(1_000);
  let c = await read();
  const first = c.turn;
  const waiting = first === 'player1' ? 'p2' : 'p1';
  assert.equal(c[first === 'player1' ? 'p1' : 'p2'], String(Math.ceil((limit - 1_000) / 1000)));
  assert.equal(c[waiting], '-');
  await page.clock.runFor(limit);
  c = await read();
  assert.notEqual(c.turn, first, 'the idle turn was skipped');
  const log = await page.evaluate(() => globalThis.ZorvanState.getMoveHistory().map((e) => e.text).join('\n'));
  assert.match(log, /turn skipped/);
  assert.deepEqual(errors, []);
});
