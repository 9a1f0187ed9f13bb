'use strict';
// How long compute_move takes against its think budget in WebAssembly under
// Node, over positions from every phase of the game at every difficulty (the
// same requests as `zorvan-engine timing`, which measures the native build).
// The module is instantiated and `init` called first, as the bot worker does;
// the first compute_move after that still runs on code the JavaScript engine
// has not optimised yet, so it is reported on its own line as well.
//   node engine/bench/budget_bench.js [BUILD_DIR] [BUDGETS] [CALLS]
//   e.g. node engine/bench/budget_bench.js build 150,400,1200,3500 200,200,60,30
const { toolPath, loadWasmEngine, timingRequests } = require('./support.js');

const TOOL = toolPath(process.argv[2]);
const BUDGETS = (process.argv[3] || '150,400,1200,3500').split(',').map(Number);
const CALLS = (process.argv[4] || '200,200,60,30').split(',').map(Number);

async function main() {
  if (BUDGETS.length !== CALLS.length) throw new Error('one call count per budget');
  const requests = timingRequests(TOOL);
  const engine = await loadWasmEngine();
  const computeMove = engine.cwrap('compute_move', 'string', ['string']);
  engine.ccall('init', 'string', [], []);
  let next = 0;
  let first = null;
  let worstOverrun = -Infinity;
  BUDGETS.forEach((budget, k) => {
    let worst = 0;
    let sum = 0;
    let late = 0;
    for (let i = 0; i < CALLS[k]; i++) {
      const text = JSON.stringify({ ...requests[next++ % requests.length], timeLimitMs: budget });
      const start = performance.now();
      const cpuStart = process.cpuUsage();
      computeMove(text);
      const ms = performance.now() - start;
      const cpu = process.cpuUsage(cpuStart);
      if (first === null) first = { ms, budget };
      worst = Math.max(worst, ms);
      sum += ms;
      if (ms > budget + 50) {
        // The processor time tells a late search from a starved process.
        late++;
        console.log(`  late: request ${(next - 1) % requests.length} took ${ms.toFixed(1)} ms, ${((cpu.user + cpu.system) / 1000).toFixed(1)} ms of processor time`);
      }
    }
    worstOverrun = Math.max(worstOverrun, worst - budget);
    const sign = worst - budget >= 0 ? '+' : '';
    console.log(`wasm budget ${String(budget).padStart(5)} ms: ${String(CALLS[k]).padStart(3)} calls, mean ${(sum / CALLS[k]).toFixed(1)} ms, worst ${worst.toFixed(1)} ms (${sign}${(worst - budget).toFixed(1)}), over budget + 50 ms: ${late}`);
  });
  console.log(`wasm first call after init: ${first.ms.toFixed(1)} ms at budget ${first.budget} ms`);
  console.log(`wasm worst overrun ${worstOverrun >= 0 ? '+' : ''}${worstOverrun.toFixed(1)} ms`);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
