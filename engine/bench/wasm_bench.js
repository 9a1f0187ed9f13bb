'use strict';
// Move generation and search speed of the WebAssembly engine under Node, next
// to the native tool's, best of several runs each (other work on the machine
// only ever slows a run down). The search bench must count the same nodes in
// both builds.
//   node engine/bench/wasm_bench.js [BUILD_DIR]
const { execFileSync } = require('node:child_process');
const { toolPath, loadWasmEngine } = require('./support.js');

const TOOL = toolPath(process.argv[2]);
const DEPTH = 5;
const RUNS = 7;
const SEARCH_RUNS = 2;

function nativeRun() {
  const out = execFileSync(TOOL, ['perft', String(DEPTH)], { encoding: 'utf8' }).trim().split('\n');
  const seconds = Number(/: ([\d.]+) s,/.exec(out[0])[1]);
  return { nodes: Number(out[out.length - 1]), seconds };
}

async function main() {
  const engine = await loadWasmEngine();
  const perft = engine.cwrap('perft_standard', 'number', ['number', 'number']);
  let wasmBest = 0;
  let nativeBest = 0;
  let nodes = 0;
  for (let i = 0; i < RUNS; i++) {
    const start = process.hrtime.bigint();
    nodes = perft(DEPTH, 1);
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    wasmBest = Math.max(wasmBest, nodes / seconds);
    const n = nativeRun();
    if (n.nodes !== nodes) throw new Error(`native perft ${n.nodes} != wasm perft ${nodes}`);
    if (n.seconds > 0) nativeBest = Math.max(nativeBest, n.nodes / n.seconds);
  }
  const m = (x) => (x / 1e6).toFixed(1) + ' M nodes/s';
  console.log(`perft ${DEPTH} (${nodes} nodes), best of ${RUNS}:`);
  console.log(`  native (zorvan-engine perft):     ${m(nativeBest)}`);
  console.log(`  WebAssembly (Node ${process.version}): ${m(wasmBest)}`);
  console.log(`  WebAssembly / native:             ${(wasmBest / nativeBest).toFixed(2)}`);
  searchBench(engine);
}

// The fixed search bench: "nodes N nps X" from the native tool's last line,
// and the same positions through the WebAssembly calls.
function searchBench(engine) {
  const positions = JSON.parse(engine.ccall('bench_positions', 'string', [], []));
  const native = { nodes: 0, nps: 0, cpuNps: 0 };
  const wasm = { nodes: 0, nps: 0, cpuNps: 0 };
  for (let run = 0; run < SEARCH_RUNS; run++) {
    const lines = execFileSync(TOOL, ['bench'], { encoding: 'utf8' }).trim().split('\n');
    const [, nodes, nps] = /^nodes (\d+) nps (\d+)/.exec(lines[lines.length - 1]);
    const [, cpuNps] = /, (\d+) nodes per processor second/.exec(lines[lines.length - 2]);
    native.nodes = Number(nodes);
    native.nps = Math.max(native.nps, Number(nps));
    native.cpuNps = Math.max(native.cpuNps, Number(cpuNps));

    let total = 0;
    const start = process.hrtime.bigint();
    const cpuStart = process.cpuUsage();
    for (const p of positions) {
      total += JSON.parse(engine.ccall('bench_fixed_depth', 'string', ['string', 'string'], [p.request, String(p.depth)])).nodes;
    }
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    const cpu = process.cpuUsage(cpuStart);
    wasm.nodes = total;
    wasm.nps = Math.max(wasm.nps, total / seconds);
    wasm.cpuNps = Math.max(wasm.cpuNps, total / ((cpu.user + cpu.system) / 1e6));
  }
  if (native.nodes !== wasm.nodes) throw new Error(`search bench: native ${native.nodes} nodes, wasm ${wasm.nodes}`);
  console.log(`search bench (${positions.length} positions, fixed depths), best of ${SEARCH_RUNS}:`);
  console.log(`native: nodes ${native.nodes} nps ${Math.round(native.nps)}`);
  console.log(`wasm: nodes ${wasm.nodes} nps ${Math.round(wasm.nps)}`);
  console.log(`  WebAssembly / native:             ${(wasm.nps / native.nps).toFixed(2)}`);
  // On a busy machine the processor time is the fairer measure of speed.
  console.log(`  per processor second: native ${Math.round(native.cpuNps)}, wasm ${Math.round(wasm.cpuNps)} (${(wasm.cpuNps / native.cpuNps).toFixed(2)})`);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
