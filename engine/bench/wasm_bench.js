'use strict';
// Move generation speed of the WebAssembly engine under Node, next to the
// native tool's, best of several runs each (other work on the machine only
// ever slows a run down).
//   node engine/bench/wasm_bench.js [BUILD_DIR]
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const ROOT = path.join(__dirname, '..', '..');
const BOT = path.join(ROOT, 'web', 'bot');
const TOOL = path.join(ROOT, process.argv[2] || 'build', 'bin', 'zorvan-engine');
const DEPTH = 5;
const RUNS = 7;

function nativeRun() {
  const out = execFileSync(TOOL, ['perft', String(DEPTH)], { encoding: 'utf8' }).trim().split('\n');
  const seconds = Number(/: ([\d.]+) s,/.exec(out[0])[1]);
  return { nodes: Number(out[out.length - 1]), seconds };
}

async function main() {
  const createEngine = require(path.join(BOT, 'engine.js'));
  const engine = await createEngine({ wasmBinary: fs.readFileSync(path.join(BOT, 'engine.wasm')) });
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
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
