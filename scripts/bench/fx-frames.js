'use strict';
// Prints frame times (p50, p95, max) at 1280x800 in headless Chromium during
// the heaviest effects: the game start (whatever it plays), and captures
// with their explosion and line-art shatter (a Judge, then a Relicor
// carrier, the largest blast). Also prints where the time goes per frame:
// the board's paint, the blast, the shatter and the overlay's glow.
//   node scripts/bench/fx-frames.js [runs]
const { startServer, launch, playOffline } = require('../../e2e/support/browser.js');
const { startLocalMatch, action } = require('../../e2e/support/menus.js');

const RUNS = Number(process.argv[2] || 3);
const pct = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

// In the page: frame intervals from requestAnimationFrame, and the time spent
// inside the named drawing calls, until `done` resolves.
function instrument() {
  const costs = { board: 0, blast: 0, shatter: 0, glow: 0 };
  const wrap = (obj, name, bucket) => {
    const fn = obj && obj[name];
    if (typeof fn !== 'function' || fn.__timed) return;
    const timed = function (...args) {
      const t0 = performance.now();
      try {
        return fn.apply(this, args);
      } finally {
        costs[bucket] += performance.now() - t0;
      }
    };
    timed.__timed = true;
    obj[name] = timed;
  };
  wrap(globalThis.ZorvanRenderer, 'drawAnimFrame', 'board');
  wrap(globalThis.ZorvanRenderer, 'drawInk', 'board');
  wrap(globalThis.ZorvanRenderer, 'draw', 'board');
  wrap(globalThis.ZorvanExplosionBlast, 'drawBlast', 'blast');
  wrap(globalThis.VectorShatter, 'tick', 'shatter');
  wrap(globalThis.ZorvanRenderer, 'applyFxBloom', 'glow');
  globalThis.__fxCosts = costs;
}

async function sample(page, start) {
  return page.evaluate(async (startSrc) => {
    const costs = globalThis.__fxCosts;
    for (const k of Object.keys(costs)) costs[k] = 0;
    const frames = [];
    let last = null;
    let on = true;
    const tick = (ts) => {
      if (last !== null) frames.push(ts - last);
      last = ts;
      if (on) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    await new Function('return (' + startSrc + ')()')();
    on = false;
    return { frames, costs: { ...costs } };
  }, start.toString());
}

async function main() {
  const { server, base } = await startServer();
  const browser = await launch();
  const results = { 'game start': [], 'Judge capture': [], 'Relicor carrier capture': [], 'Judge capture, no effects': [] };
  const costs = {};
  try {
    const page = await browser.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(`${base}/zorvan.html`);
    await playOffline(page);
    await page.waitForFunction(() => globalThis.ZorvanPieceArt && globalThis.ZorvanPieceArt.getArt('judge'));
    await page.evaluate(instrument);
    for (let i = 0; i < RUNS; i++) {
      // the game start, from the match's first frame until the board takes input
      await startLocalMatch(page, {}, false);
      const run = sample(page, async () => {
        await new Promise((r) => setTimeout(r, 50));
        while (globalThis.ZorvanState.getState().gameStartAnimPlaying || globalThis.SectorFX?.isPlaying?.()) {
          await new Promise((r) => setTimeout(r, 50));
        }
        await new Promise((r) => setTimeout(r, 300));
      });
      await page.click(action('local-classic', 'splashOptionsGo'));
      const got = await run;
      results['game start'].push(...got.frames);
      costs['game start'] = got.costs;
      await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying);
      const captures = [['Judge capture', 'J2', true], ['Relicor carrier capture', 'J2e', true], ['Judge capture, no effects', 'J2', false]];
      for (const [label, victim, effects] of captures) {
        // the same flight with the Explosions switch off, to tell the effects' share
        await page.evaluate((on) => { globalThis._zorvanExplosionsEnabled = on; }, effects);
        await page.evaluate((code) => {
          const s = globalThis.ZorvanState.getState();
          for (const n of ['r2-s2', 'r3-s2', 'r4-s2']) delete s.pieces[n];
          s.pieces['r2-s2'] = globalThis.ZorvanPieces.createPiece('cruiser', s.turn);
          const v = globalThis.ZorvanPieces.createPiece('judge', s.turn === 'player1' ? 'player2' : 'player1');
          v.player2Relicor = code.includes('e');
          s.pieces['r4-s2'] = v;
          globalThis.ZorvanRenderer.draw();
        }, victim);
        await page.waitForTimeout(200);
        const got = await sample(page, async () => {
          await new Promise((resolve) => {
            globalThis.ZorvanController.executeMove('r2-s2', 'r4-s2');
            globalThis.ZorvanAnim.onMoveComplete(resolve);
          });
          while (globalThis.ZorvanExplosions.isActive()) await new Promise((r) => setTimeout(r, 50));
        });
        results[label].push(...got.frames);
        costs[label] = got.costs;
      }
      await page.evaluate(() => { globalThis._zorvanExplosionsEnabled = true; });
    }
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`effect frame times at 1280x800 in headless Chromium (software rendering), ${RUNS} runs each:`);
  for (const [label, frames] of Object.entries(results)) {
    if (!frames.length) {
      console.log(`  ${label}: no frames`);
      continue;
    }
    const sorted = [...frames].sort((a, b) => a - b);
    const c = costs[label] || {};
    const per = (k) => ((c[k] || 0) / Math.max(1, frames.length / RUNS)).toFixed(2);
    console.log(`  ${label.padEnd(24)} ${String(frames.length).padStart(4)} frames  p50 ${pct(sorted, 0.5).toFixed(1)} ms  ` +
      `p95 ${pct(sorted, 0.95).toFixed(1)} ms  max ${sorted[sorted.length - 1].toFixed(1)} ms  ` +
      `(per frame, last run: board ${per('board')} ms, blast ${per('blast')}, shatter ${per('shatter')}, glow ${per('glow')})`);
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
