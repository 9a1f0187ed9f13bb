#!/usr/bin/env node
'use strict';
// Frame-time benchmark of the board in headless Chromium on a 1280 x 800
// window: for each glow mode, 5 s idle (the Relicor rings spin, so the redraw
// loop runs) and 5 s with the pointer sweeping over a selected Judge's
// destinations (hover previews). Prints p50/p95 of the requestAnimationFrame
// intervals and of the cost of one whole board paint.
//   node scripts/bench-frames.js [seconds]
const { startServer, launch, playOffline } = require('../e2e/support/browser.js');

const SECONDS = Number(process.argv[2]) || 5;
const MODES = ['auto', 'css', 'off']; // auto is the shipped setting

function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// Collects rAF intervals and paint durations in the page for ms milliseconds.
function collectInPage(ms) {
  return new Promise((resolve) => {
    const R = globalThis.ZorvanRenderer;
    const intervals = [];
    const paints = [];
    const originalDraw = R.draw;
    R.draw = function timedDraw() {
      const t0 = performance.now();
      originalDraw();
      paints.push(performance.now() - t0);
    };
    let last = null;
    const end = performance.now() + ms;
    const frame = (ts) => {
      if (last !== null) intervals.push(ts - last);
      last = ts;
      if (performance.now() < end) requestAnimationFrame(frame);
      else {
        R.draw = originalDraw;
        // the idle loop paints internally: time a burst of whole paints too
        const burst = [];
        for (let i = 0; i < 60; i++) {
          const t0 = performance.now();
          originalDraw();
          burst.push(performance.now() - t0);
        }
        resolve({ intervals, paints, burst, loop: R.isLoopRunning() });
      }
    };
    requestAnimationFrame(frame);
  });
}

function summarise(label, data) {
  const fmt = (list) => {
    const s = list.slice().sort((a, b) => a - b);
    return `p50 ${percentile(s, 50).toFixed(2)} ms  p95 ${percentile(s, 95).toFixed(2)} ms  (n=${s.length})`;
  };
  const fps = data.intervals.length / SECONDS;
  console.log(`${label.padEnd(18)} frames: ${fmt(data.intervals)}  ~${fps.toFixed(1)} fps`);
  const paints = data.paints.length > 0 ? data.paints : data.burst;
  console.log(`${''.padEnd(18)} paint:  ${fmt(paints)}${data.paints.length > 0 ? '' : ' (timed burst)'}`);
}

async function main() {
  const { server, base } = await startServer();
  const browser = await launch();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(`${base}/zorvan.html`);
    await playOffline(page);
    await page.waitForFunction(() => globalThis.ZorvanPieceArt && globalThis.ZorvanPieceArt.getArt('judge'));
    console.log(`board ${await page.evaluate(() => globalThis.ZorvanRenderer.W)} px square, ` +
      `devicePixelRatio ${await page.evaluate(() => devicePixelRatio)}, ${SECONDS} s per run`);
    for (const mode of MODES) {
      await page.evaluate((m) => {
        globalThis.ZorvanController.coinToss = () => 'player1';
        globalThis.ZorvanController.startLocalMatch({ matchLength: 1 });
        globalThis.ZorvanRenderer.bloomMode = m;
        globalThis.ZorvanRenderer.bloomEnabled = m !== 'off';
      }, mode);
      await page.waitForTimeout(300);
      const used = await page.evaluate(() => globalThis.ZorvanBloom.effectiveMode(true, globalThis.ZorvanBloom.supportsFilter()));
      if (used !== mode) console.log(`glow ${mode} runs as "${used}" here`);
      summarise(`glow ${mode}, idle`, await page.evaluate(collectInPage, SECONDS * 1000));

      // select the Judge, then sweep the pointer along its line and back
      const box = await page.locator('#board').boundingBox();
      const pts = await page.evaluate(() => ['r4-s8', 'r3-s8', 'r2-s8', 'r1-s8', 'center', 'r1-s0', 'r2-s0']
        .map((n) => globalThis.ZorvanBoard.nodePos(n)));
      await page.evaluate(() => {
        globalThis.ZorvanState.deselectAll();
        globalThis.ZorvanState.selectPiece('r3-s8'); // the Bear, whose moves fan out
      });
      const sweep = (async () => {
        const stop = Date.now() + SECONDS * 1000;
        let i = 0;
        while (Date.now() < stop) {
          const a = pts[i % pts.length];
          await page.mouse.move(box.x + a.x + ((i * 7) % 13) - 6, box.y + a.y + ((i * 5) % 11) - 5);
          i++;
        }
        return i;
      })();
      const [data, moves] = await Promise.all([page.evaluate(collectInPage, SECONDS * 1000), sweep]);
      summarise(`glow ${mode}, hover`, data);
      console.log(`${''.padEnd(18)} pointer moves: ${moves}`);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
