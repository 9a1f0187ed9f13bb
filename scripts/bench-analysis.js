'use strict';
// How long ADA's analysis of a replayed game takes: an 80-ply game (ADA
// playing itself at EASY, or with --random seeded legal play), every position ranked by the WebAssembly engine exactly as
// the analysis worker asks (rank_moves, EXPERT, the page's per-position
// budget), one after another as the worker runs them. Prints the total, the
// slowest position and the depth the search reached.
//
//   node scripts/bench-analysis.js [--plies N] [--ms BUDGET] [--seed N] [--random 1]
//
// Needs the engine built (make wasm).
const fs = require('node:fs');
const path = require('node:path');

const WEB = path.join(__dirname, '..', 'web');
require(path.join(WEB, 'zorvan_modules', 'events.js'));
require(path.join(WEB, 'zorvan_modules', 'board.js'));
const P = require(path.join(WEB, 'zorvan_modules', 'pieces.js'));
const S = require(path.join(WEB, 'zorvan_modules', 'state.js'));
const Replay = require(path.join(WEB, 'zorvan_modules', 'replay-player.js'));
const Analysis = require(path.join(WEB, 'zorvan_modules', 'replay-analysis.js'));

function parseArgs(argv) {
  const out = { plies: 80, ms: Analysis.POSITION_MS, seed: 3, random: 0 };
  for (let i = 0; i < argv.length; i++) {
    const key = argv[i].replace(/^--/, '');
    if (!(key in out)) throw new Error('unknown argument ' + argv[i]);
    out[key] = Number(argv[++i]);
  }
  return out;
}

// The first seed from the given one whose game runs its whole length.
function gameOf(plies, seed, play) {
  for (let n = seed; n < seed + 1000; n++) {
    const moves = play(plies, n);
    if (moves.length === plies) return moves;
  }
  throw new Error('no game of ' + plies + ' plies found');
}

// ADA against itself at EASY with a short budget: positions like a real game's.
function selfPlay(engine) {
  return (plies, seed) => {
    const s = S.newGameState();
    s.turn = 'player1';
    const moves = [];
    while (moves.length < plies && !s.gameOver) {
      const request = {
        type: 'computeMove', gameState: JSON.parse(JSON.stringify(s)), botRole: s.turn, difficulty: 1,
        requestId: moves.length + 1, humanMove: null, timeLimitMs: 160, seed: seed * 1000 + moves.length,
      };
      const answer = JSON.parse(engine.ccall('compute_move', 'string', ['string'], [JSON.stringify(request)]));
      const m = answer && answer.moveResult;
      if (!m) break;
      moves.push({ type: m.type, from: m.from, to: m.to, which: m.type === 'pass' ? 'both' : undefined, player: s.turn, elapsedMs: 1000 });
      if (m.type === 'pass') S.executePass(m.from, m.to, 'both');
      else S.executeMove(m.from, m.to);
    }
    return moves;
  };
}

// Seeded legal play with some captures, so the game has material swings.
function playedGame(plies, seed) {
  let x = seed >>> 0 || 1;
  const random = () => {
    x = (x * 1664525 + 1013904223) >>> 0;
    return x / 4294967296;
  };
  const s = S.newGameState();
  s.turn = 'player1';
  const moves = [];
  while (moves.length < plies && !s.gameOver) {
    const actions = [];
    for (const [node, piece] of Object.entries(s.pieces)) {
      if (piece.player !== s.turn) continue;
      const r = P.getValidMoves(node);
      for (const to of r.moves) actions.push({ type: 'move', from: node, to });
      for (const to of r.captures) actions.push({ type: 'move', from: node, to, capture: true });
    }
    if (actions.length === 0) break;
    const captures = actions.filter((a) => a.capture);
    const list = captures.length && random() < 0.15 ? captures : actions;
    const a = list[Math.floor(random() * list.length)];
    moves.push({ type: 'move', from: a.from, to: a.to, player: s.turn, elapsedMs: 1000 });
    S.executeMove(a.from, a.to);
  }
  return moves;
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const wasm = path.join(WEB, 'bot', 'engine.wasm');
  if (!fs.existsSync(wasm)) throw new Error('no engine at ' + wasm + ' (make wasm)');
  const createEngine = require(path.join(WEB, 'bot', 'engine.js'));
  const t0 = Date.now();
  const engine = await createEngine({ wasmBinary: fs.readFileSync(wasm) });
  engine.ccall('init', 'string', [], []);
  const startMs = Date.now() - t0;

  const moves = gameOf(args.plies, args.seed, args.random ? playedGame : selfPlay(engine));
  const record = Replay.readRecord({ game: { starter: 'player1' }, moves });
  const positions = Replay.positionsOf(record);
  const times = [];
  const depths = [];
  const results = [];
  const began = Date.now();
  record.moves.forEach((entry, k) => {
    if (!Analysis.judgeable(entry)) return;
    const request = {
      type: 'rankMoves', gameState: positions[k], botRole: Analysis.moverOf(entry, positions[k]),
      difficulty: Analysis.DIFFICULTY, requestId: k + 1, humanMove: null, timeLimitMs: args.ms,
    };
    const t = Date.now();
    const ranked = JSON.parse(engine.ccall('rank_moves', 'string', ['string'], [JSON.stringify(request)]));
    times.push(Date.now() - t);
    depths.push(JSON.parse(engine.ccall('search_stats', 'string', [], [])).depth);
    results[k] = Array.isArray(ranked) && ranked.length ? ranked : undefined;
  });
  const total = Date.now() - began;
  const judged = Analysis.judgeAll(record.moves, positions, results);
  const sorted = [...depths].sort((a, b) => a - b);
  const kind = args.random ? 'seeded random' : 'ADA self-play';
  console.log(`ADA analysis of a ${record.moves.length}-ply game (${kind}), ${args.ms} ms per position (EXPERT)`);
  console.log(`  engine start        ${startMs} ms`);
  console.log(`  positions ranked    ${times.length} (${results.filter(Boolean).length} with moves)`);
  console.log(`  total               ${(total / 1000).toFixed(1)} s (plus the engine start)`);
  console.log(`  per position        mean ${Math.round(total / times.length)} ms, slowest ${Math.max(...times)} ms`);
  console.log(`  depth reached       min ${sorted[0]}, median ${sorted[Math.floor(sorted.length / 2)]}, max ${sorted[sorted.length - 1]}`);
  console.log(`  played moves judged ${judged.filter(Boolean).length}, outside ADA's list ${judged.filter((j) => j && j.rank === null).length}`);
}

main().catch((err) => {
  console.error(err.message || err);
  process.exitCode = 1;
});
