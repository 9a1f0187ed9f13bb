'use strict';
// The game's sound in a real browser: the settings switch and slider, then a
// hot-seat game played by clicks in which the selection tick, the ships'
// movement cues, a Relicor pass, two explosions (one with the Relicor pickup
// chime), the player's-turn call and the victory fanfare play through a real
// audio context, counted by the engine.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startBrowser, openPage, playOffline } = require('./support/browser.js');
const { openSettings, startLocalMatch } = require('./support/menus.js');
const { clickPassRow } = require('./support/pass-menu.js');

const WEB = path.join(__dirname, '..', 'web');

// The cues are rendered by the build; a test run straight from a checkout
// renders them first.
function ensureRenderedCues() {
  if (fs.existsSync(path.join(WEB, 'presets', 'sound-config.json'))) return;
  const { renderAll, writeAll } = require('../scripts/build-sfx.js');
  writeAll(WEB, renderAll());
}

const mirrorNode = (node) => {
  const m = /^r(\d)-s(\d+)$/.exec(node);
  return m ? `r${m[1]}-s${(Number(m[2]) + 8) % 16}` : node;
};

test('sound: settings, then select, moves, captures, turn calls and the win through a real audio context', async (t) => {
  ensureRenderedCues();
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);

  // the click that left the login screen woke the audio
  await page.waitForFunction(() => globalThis._zorvanSFX.hasContext() && globalThis._zorvanSFX.variantCount('explosion') === 4);
  const sfx = () => page.evaluate(() => ({
    stats: globalThis._zorvanSFX.stats(), state: globalThis._zorvanSFX.contextState(),
    enabled: globalThis._zorvanSFX.enabled, volume: globalThis._zorvanSFX.volume,
  }));
  const storage = (key) => page.evaluate((k) => localStorage.getItem(k), key);

  // the SFX switch and the volume slider in the settings
  await openSettings(page);
  assert.equal(await page.textContent('#sfx-toggle'), 'ON');
  assert.equal(await page.textContent('#sfx-volume-value'), '50%');
  await page.click('#sfx-toggle');
  assert.equal(await page.textContent('#sfx-toggle'), 'OFF');
  assert.equal(await page.getAttribute('#sfx-toggle', 'class'), 'menu-btn toggle-btn off');
  assert.equal((await sfx()).enabled, false);
  assert.equal(await storage('relicor-sfx-enabled'), '0');
  await page.click('#sfx-toggle');
  assert.equal(await page.textContent('#sfx-toggle'), 'ON');
  assert.equal(await page.getAttribute('#sfx-toggle', 'class'), 'menu-btn toggle-btn active');
  assert.equal(await storage('relicor-sfx-enabled'), '1');
  await page.locator('#sfx-volume').evaluate((el) => {
    el.value = '80';
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.equal(await page.textContent('#sfx-volume-value'), '80%');
  assert.equal(await storage('relicor-sfx-volume'), '80');
  assert.equal((await sfx()).volume, 0.8);

  // a hot-seat game
  await startLocalMatch(page);
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying);
  const first = await page.evaluate(() => globalThis.ZorvanState.getState().turn);
  const second = first === 'player1' ? 'player2' : 'player1';
  const at = first === 'player1' ? (n) => n : mirrorNode;
  const clickNode = async (node) => {
    const pos = await page.evaluate((n) => globalThis.ZorvanBoard.nodePos(n), at(node));
    const box = await page.locator('#board').boundingBox();
    await page.mouse.click(box.x + pos.x, box.y + pos.y);
  };
  const move = async (from, to) => {
    await clickNode(from);
    await clickNode(to);
  };
  const turnIs = (side) => page.waitForFunction((s) => globalThis.ZorvanState.getState().turn === s, side);
  // the player's-turn call waits for the last sound to die away
  const myTurnCalls = () => page.evaluate(() => globalThis._zorvanSFX.stats().myTurn || 0);

  await move('r3-s8', 'r3-s9'); // a Bear's one-node first move
  await turnIs(second);
  await page.waitForFunction((n) => (globalThis._zorvanSFX.stats().myTurn || 0) > n, 0, { timeout: 5000 });
  await move('r5-s14', 'r5-s13');
  await turnIs(first);
  // the Judge hands its Relicor to the ship behind it through the pass menu
  await clickNode('r4-s8');
  await clickPassRow(page);
  await clickNode('r5-s8');
  await turnIs(second);
  await move('r5-s2', 'r5-s3');
  await turnIs(first);
  await move('r4-s8', 'r3-s0'); // the Judge through the hub onto a Bear
  await turnIs(second);
  await move('r5-s13', 'r5-s12');
  await turnIs(first);
  await move('r3-s0', 'r4-s0'); // onto the enemy Judge and its Relicor
  await turnIs(second);
  await page.waitForFunction(() => (globalThis._zorvanSFX.stats().relicorPickup || 0) === 1, null, { timeout: 3000 });
  const calls = await myTurnCalls();
  await move('r5-s3', 'r5-s4');
  await turnIs(first);
  await page.waitForFunction((n) => globalThis._zorvanSFX.stats().myTurn > n, calls, { timeout: 5000 });
  const callsBeforeWin = await myTurnCalls();
  await move('r4-s0', 'center'); // the enemy Relicor reaches the hub
  await page.waitForFunction(() => globalThis.ZorvanState.getState().gameOver);
  await page.waitForFunction(() => (globalThis._zorvanSFX.stats().victory || 0) === 1, null, { timeout: 5000 });
  await page.waitForTimeout(1500);

  const { stats, state } = await sfx();
  assert.equal(state, 'running');
  assert.equal(stats.select, 9, 'one tick per selected ship');
  assert.equal(stats.bearMove, 5);
  assert.equal(stats.relicorPass, 1);
  assert.equal(stats.judgeLine, 3, 'the Judge moved along lines only');
  assert.equal(stats.explosion, 2);
  // the Judge's capture, then the end's gathering of the Relicors on the hub
  assert.equal(stats.relicorPickup, 2, 'one for the carrier taken, one for the gathering');
  assert.equal(stats.victory, 1);
  assert.ok(stats.myTurn >= 1, 'the side to move hears its call');
  assert.equal(await myTurnCalls(), callsBeforeWin, 'no call once the game is over');
  assert.equal(stats.move, undefined, 'every move had its own ship cue');
  assert.deepEqual(errors, []);
});
