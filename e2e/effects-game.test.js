'use strict';
// One hot-seat game through every kind of cinematic moment: the start
// effect, a Relicor pass, a supernova capture from the hub, plain captures,
// a Star's move and a Relicor win with its end effect. Played once with
// every visual switch on and once with every switch off: no page error,
// the queue never stalls, and both play the same game.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser, openPage, playOffline } = require('./support/browser.js');
const { startLocalMatch } = require('./support/menus.js');

const STALL_MS = 15000; // the longest a committed action may keep the queue busy

// The setup is symmetric through the hub: a script for player 1 moving
// first is played for player 2 by turning every node half a turn.
const mirrorNode = (node) => {
  const m = /^r(\d)-s(\d+)$/.exec(node);
  return m ? `r${m[1]}-s${(Number(m[2]) + 8) % 16}` : node;
};

// [mover: 'first' | 'second', kind, from, to, which]
const SCRIPT = [
  ['first', 'move', 'r3-s8', 'r3-s9'],
  ['second', 'pass', 'r4-s0', 'r5-s0', 'p1'], // the Judge hands its Relicor to the Cannon behind it
  ['first', 'move', 'r4-s8', 'center'], // the Judge, carrying its Relicor, takes the hub
  ['second', 'move', 'r5-s14', 'r5-s13'],
  ['first', 'move', 'center', 'r3-s0'], // the supernova: a capture from the hub
  ['second', 'move', 'r5-s13', 'r5-s12'],
  ['first', 'move', 'r3-s0', 'r4-s0'], // takes the emptied Judge
  ['second', 'move', 'r5-s2', 'r5-s3'],
  ['first', 'move', 'r4-s0', 'r5-s0'], // takes the Cannon and its Relicor: a Star
  ['second', 'move', 'r5-s3', 'r5-s4'],
  ['first', 'move', 'r5-s0', 'center'], // the Star comes home: a Relicor win
];

async function playScript(browser, base, switchesOn) {
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);
  await page.evaluate((on) => {
    for (const name of globalThis.ZorvanSwitches.NAMES) globalThis.ZorvanSwitches.set(name, on);
    globalThis.ZorvanController.coinToss = () => 'player1'; // both runs play the same sides
    // the position at the moment the game ends, before any end cinematic
    globalThis.__endPosition = null;
    globalThis.ZorvanEvents.on('gameOver', () => {
      const s = globalThis.ZorvanState.getState();
      globalThis.__endPosition = Object.keys(s.pieces).sort().map((n) => {
        const p = s.pieces[n];
        return `${n}:${p.player}:${p.type}:${p.player1Relicor ? 1 : 0}${p.player2Relicor ? 1 : 0}`;
      }).join(' ');
    });
  }, switchesOn);
  await page.waitForFunction(() => globalThis.ZorvanPieceArt && globalThis.ZorvanPieceArt.getArt('judge'));
  await startLocalMatch(page, { matchLength: 1 });
  const started = await page.evaluate(() => globalThis.SectorFX.isPlaying());
  assert.equal(started, switchesOn, 'the start effect plays only with its switch on');
  await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying, null, { timeout: STALL_MS });
  const first = await page.evaluate(() => globalThis.ZorvanState.getState().turn);
  const at = first === 'player1' ? (n) => n : mirrorNode;
  const seen = { supernova: false, star: false };

  for (const [who, kind, from, to, which] of SCRIPT) {
    const side = who === 'first' ? first : first === 'player1' ? 'player2' : 'player1';
    const before = await page.evaluate(([f]) => {
      const s = globalThis.ZorvanState.getState();
      const p = s.pieces[f];
      return { turn: s.turn, log: s.moveLog.length, carrier: !!p && (p.player1Relicor || p.player2Relicor),
        star: !!p && p.player1Relicor && p.player2Relicor };
    }, [at(from)]);
    assert.equal(before.turn, side, `${from} -> ${to} is ${side}'s to play`);
    if (from === 'center' && before.carrier) seen.supernova = true;
    if (before.star) seen.star = true;
    const ok = await page.evaluate(([k, f, t, w]) => {
      const C = globalThis.ZorvanController;
      return k === 'pass' ? C.executePass(f, t, w) : C.executeMove(f, t);
    }, [kind, at(from), at(to), which]);
    assert.equal(ok, true, `${kind} ${from} -> ${to} is taken`);
    // the queue drains: the action is applied and nothing stays busy
    await page.waitForFunction((n) => {
      const s = globalThis.ZorvanState.getState();
      const C = globalThis.ZorvanController;
      return s.moveLog.length > n && (s.gameOver || (C._queueLength() === 0 && !C._isBusy()));
    }, before.log, { timeout: STALL_MS });
  }
  assert.ok(seen.supernova && seen.star, 'the script holds a supernova and a Star move');

  // the end: the result screen follows the end effect, and comes at last
  await page.waitForSelector('#circle-screen.open', { timeout: 20000 });
  const end = await page.evaluate(() => {
    const s = globalThis.ZorvanState.getState();
    return {
      position: globalThis.__endPosition, gameOver: s.gameOver,
      moves: s.moveLog.map((m) => JSON.stringify(m, ['player', 'type', 'from', 'to', 'which'])),
      burned: globalThis._egRedRings ? [...globalThis._egRedRings].sort() : [],
    };
  });
  assert.equal(end.gameOver, true);
  assert.deepEqual(errors, []);
  await page.close();
  return { first, ...end };
}

test('a game of cinematic moments plays the same with every switch on and off', async (t) => {
  const { browser, base } = await startBrowser(t);
  const on = await playScript(browser, base, true);
  const off = await playScript(browser, base, false);
  assert.equal(on.first, off.first);
  assert.ok(on.position, 'the end position was taken');
  assert.equal(on.position, off.position);
  assert.deepEqual(on.moves, off.moves);
  assert.equal(on.moves.length, SCRIPT.length);
  // the end effect burned the rings; without it nothing is burned
  assert.deepEqual(on.burned, [1, 2, 3, 4, 5]);
  assert.deepEqual(off.burned, []);
});
