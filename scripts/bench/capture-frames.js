'use strict';
// Prints frame times (p50, p95, max) at 1280x800 in headless Chromium while
// a capture animates: a hot-seat Cruiser takes a Bear over three nodes,
// sampled from requestAnimationFrame over the whole flight and its burst.
//   node scripts/bench/capture-frames.js [runs]
const { startServer, launch, playOffline } = require('../../e2e/support/browser.js');
const { startLocalMatch } = require('../../e2e/support/menus.js');

const RUNS = Number(process.argv[2] || 5);
const pct = (sorted, q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];

async function main() {
  const { server, base } = await startServer();
  const browser = await launch();
  const all = [];
  try {
    const page = await browser.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(`${base}/zorvan.html`);
    await playOffline(page);
    await page.waitForFunction(() => globalThis.ZorvanPieceArt && globalThis.ZorvanPieceArt.getArt('judge'));
    await startLocalMatch(page);
    await page.waitForFunction(() => !globalThis.ZorvanState.getState().gameStartAnimPlaying);
    for (let i = 0; i < RUNS; i++) {
      const times = await page.evaluate(async () => {
        const S = globalThis.ZorvanState;
        const s = S.getState();
        // a fresh capture each run: a Cruiser three nodes from an enemy Bear
        for (const n of Object.keys(s.pieces)) if (/^r[234]-s2$/.test(n)) delete s.pieces[n];
        s.pieces['r2-s2'] = globalThis.ZorvanPieces.createPiece('cruiser', s.turn);
        s.pieces['r4-s2'] = globalThis.ZorvanPieces.createPiece('bear', s.turn === 'player1' ? 'player2' : 'player1');
        globalThis.ZorvanRenderer.draw();
        await new Promise((r) => setTimeout(r, 200));
        const frames = [];
        let last = performance.now();
        let on = true;
        const tick = (ts) => {
          frames.push(ts - last);
          last = ts;
          if (on) requestAnimationFrame(tick);
        };
        requestAnimationFrame((ts) => {
          last = ts;
          requestAnimationFrame(tick);
        });
        await new Promise((resolve) => {
          globalThis.ZorvanController.executeMove('r2-s2', 'r4-s2');
          globalThis.ZorvanAnim.onMoveComplete(resolve);
        });
        on = false;
        return frames;
      });
      all.push(...times);
    }
  } finally {
    await browser.close();
    server.close();
  }
  const sorted = [...all].sort((a, b) => a - b);
  console.log(`capture animation frame times at 1280x800, ${RUNS} captures, ${all.length} frames:`);
  console.log(`  p50 ${pct(sorted, 0.5).toFixed(1)} ms  p95 ${pct(sorted, 0.95).toFixed(1)} ms  max ${sorted[sorted.length - 1].toFixed(1)} ms`);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
