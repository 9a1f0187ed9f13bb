'use strict';
// How long compute_move takes at Expert, where the playout search runs until
// the call's deadline, against its budget: natively through the
// zorvan-engine tool (one request per line) and in WebAssembly under Node.
// The requests are the timing command's positions from every phase of the
// game, all at difficulty 3. Prints, per budget and build, the worst time and
// how many calls passed the budget by more than 50 ms; also the tree size and
// the WebAssembly memory after the calls.
//   node engine/bench/expert_budget.js [BUILD_DIR] [BUDGET_MS,...] [CALLS]
const readline = require('node:readline');
const { spawn } = require('node:child_process');
const { toolPath, loadWasmEngine, timingRequests } = require('./support.js');

const TOOL = toolPath(process.argv[2]);
const BUDGETS = (process.argv[3] || '400,1500').split(',').map(Number);
const CALLS = Number(process.argv[4] || 12);
const LATE_MS = 50;

function requests() {
  return timingRequests(TOOL).map((r) => ({ ...r, difficulty: 3 }));
}

// One line in, one line out, timed from the write to the answer.
function nativeCaller(call) {
  const child = spawn(TOOL, [call], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()(line));
  return {
    ask(args) {
      return new Promise((resolve) => {
        waiting.push(resolve);
        child.stdin.write(JSON.stringify(args) + '\n');
      });
    },
    close() {
      child.stdin.end();
    },
  };
}

async function measure(name, ask, list, stats) {
  for (const budget of BUDGETS) {
    let worst = 0;
    let late = 0;
    let most = 0;
    for (let i = 0; i < CALLS; i++) {
      // Spread over the whole list: every phase of the game.
      const r = { ...list[Math.floor((i * list.length) / CALLS)], timeLimitMs: budget };
      const start = process.hrtime.bigint();
      await ask(r);
      const ms = Number(process.hrtime.bigint() - start) / 1e6;
      worst = Math.max(worst, ms);
      if (ms > budget + LATE_MS) late++;
      if (stats) most = Math.max(most, JSON.parse(await stats()).mctsNodes);
    }
    console.log(
      `${name.padEnd(11)} budget ${String(budget).padStart(5)} ms: ${CALLS} calls, worst ` +
        `${worst.toFixed(1)} ms (${(worst - budget).toFixed(1)}), over budget + ${LATE_MS} ms: ` +
        `${late}` + (stats ? `, largest tree ${most} nodes` : ''),
    );
  }
}

async function main() {
  const list = requests();
  // The tool answers one call per process, so natively the tree size is not read.
  const compute = nativeCaller('compute_move');
  await measure('native', (r) => compute.ask([r]), list, null);
  compute.close();

  const engine = await loadWasmEngine();
  const computeMove = engine.cwrap('compute_move', 'string', ['string']);
  const searchStats = engine.cwrap('search_stats', 'string', []);
  await measure('WebAssembly', async (r) => computeMove(JSON.stringify(r)), list, async () =>
    searchStats(),
  );
  console.log(`WebAssembly memory after the calls: ${(engine.HEAPU8.length / 2 ** 20).toFixed(1)} MiB`);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
