'use strict';
// What the bench scripts share: where the native tool is, the WebAssembly
// engine loaded as the bot worker loads it, and the timing command's
// requests from every phase of the game.
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const ROOT = path.join(__dirname, '..', '..');
const BOT = path.join(ROOT, 'web', 'bot');

// The zorvan-engine tool of a build folder (default "build").
function toolPath(buildDir) {
  return path.join(ROOT, buildDir || 'build', 'bin', 'zorvan-engine');
}

async function loadWasmEngine() {
  const createEngine = require(path.join(BOT, 'engine.js'));
  return createEngine({ wasmBinary: fs.readFileSync(path.join(BOT, 'engine.wasm')) });
}

// compute_move requests, one per position of `zorvan-engine timing --positions`.
function timingRequests(tool) {
  const lines = execFileSync(tool, ['timing', '--positions'], { encoding: 'utf8' }).trim().split('\n');
  return lines.map((line) => JSON.parse(line));
}

module.exports = { toolPath, loadWasmEngine, timingRequests };
