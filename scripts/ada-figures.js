'use strict';
// How long ADA takes to answer, per level: one full game in headless
// Chromium, the human side played by clicks (wins and captures first, else a
// seeded random move). Prints, per level, the median and worst time from ADA
// starting to think (once any effect over the board has ended) to ADA's move
// being committed, how many answers
// came from the engine and how many from the fallback move, and the long
// main-thread tasks seen during ADA's turns (in brackets, those in which the
// main thread itself ran over 50 ms, from a trace).
//
//   node scripts/ada-figures.js [easy] [standard] [expert] [--seed N]
//                               [--no-glow] [--still] [--screenshot DIR]
//
// --still stops the endless ring animations, so the long tasks left are
// ADA's own work and the painting of its moves.
//
// Needs the engine built (make wasm).
const path = require('node:path');
const { startServer, launch } = require('../e2e/support/browser.js');
const { openAdaPage, playGame, summary } = require('../e2e/support/ada-match.js');

const LEVELS = { easy: 1, standard: 2, expert: 3 };
const MAX_HUMAN_MOVES = 150;

function parseArgs(argv) {
  const out = { levels: [], seed: 1, glow: true, still: false, screenshot: '' };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a in LEVELS) out.levels.push(a);
    else if (a === '--seed') out.seed = Number(argv[++i]) || 1;
    else if (a === '--no-glow') out.glow = false;
    else if (a === '--still') out.still = true;
    else if (a === '--screenshot') out.screenshot = argv[++i] || '';
    else throw new Error('unknown argument ' + a);
  }
  if (out.levels.length === 0) out.levels = Object.keys(LEVELS);
  return out;
}

const ms = (v) => (Number.isFinite(v) ? Math.round(v) + ' ms' : '-');

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const { server, base } = await startServer();
  const browser = await launch();
  try {
    console.log(`ADA answer times, one full game per level (seed ${args.seed}, glow ${args.glow ? 'on' : 'off'}` +
      `${args.still ? ', still board' : ''})`);
    console.log('level     think   answers  median   worst    engine/fallback  long tasks>50ms (worked>50ms)  result');
    for (const name of args.levels) {
      const { page, errors } = await openAdaPage(browser, base, { stillBoard: args.still });
      const result = await playGame(page, {
        level: LEVELS[name], seed: args.seed, maxHumanMoves: MAX_HUMAN_MOVES, glow: args.glow, trace: true,
        onHumanTurn: async (n) => {
          if (args.screenshot && n === 6) await page.screenshot({ path: path.join(args.screenshot, `ada-${name}-in-progress.png`) });
        },
      });
      const s = summary(result.answers);
      const outcome = await page.evaluate(() => {
        const st = globalThis.ZorvanState.getState();
        return st.gameOver ? 'won by ' + (globalThis.ZorvanSeries.lastWinner() === 'player2' ? 'ADA' : 'human') : 'unfinished';
      });
      console.log([
        name.padEnd(9), ms(result.thinkMs).padEnd(7), String(s.count).padEnd(8), ms(s.median).padEnd(8), ms(s.worst).padEnd(8),
        `${result.stats.engineMoves}/${result.stats.fallbackMoves}`.padEnd(16),
        `${result.longDuringAda.length} (${result.longDuringAda.filter((t) => t.cpu === null || t.cpu > 50).length})`.padEnd(30),
        outcome + ` after ${result.final.moveCount} moves`,
      ].join(' '));
      if (errors.length) console.log('  page errors: ' + errors.join(' | '));
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exitCode = 1;
});
