'use strict';
// The engine (native through the zorvan-engine tool, and WebAssembly under
// Node) against the page's rules, position by position over seeded random
// games: the same moves for the side to move, and the same board, flags, turn
// and cooldowns after each move or pass. The games start from the standard
// setup and from random positions rich in Stars, supernovas and cooldowns.
// Needs the built engine (`make build`; `make test` builds it first).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const R = require('./support/rules.js');
const { seededRandom, pick } = require('./support/random.js');

const { ZorvanState: S, ZorvanPieces: P, ZorvanBoard: B } = R;

const ROOT = path.join(__dirname, '..', '..');
const TOOL = path.join(ROOT, process.env.ZORVAN_BUILD || 'build', 'bin', 'zorvan-engine');
const WASM_JS = path.join(ROOT, 'web', 'bot', 'engine.js');
const WASM_BIN = path.join(ROOT, 'web', 'bot', 'engine.wasm');
const missing = [TOOL, WASM_JS, WASM_BIN].filter((f) => !fs.existsSync(f));

const NODES = B.allNodes();
const SQUARE = new Map(NODES.map((n, i) => [n, i]));
const TYPES = ['bear', 'dragon', 'judge', 'cannon', 'cruiser'];
const CENTER = 'center';
const other = (side) => (side === 'player1' ? 'player2' : 'player1');

// --- positions -------------------------------------------------------------

function randomPiece(rand, player) {
  return { ...P.createPiece(pick(rand, TYPES), player), hasMoved: rand() < 0.5 };
}

// A random position that the rules could hold: each side's Relicor on exactly
// one piece, never the captured one already on the hub. Carriers are often on
// the hub and often Stars, so that every type shows up as both.
function randomPosition(rand) {
  const state = S.newGameState();
  const pieces = {};
  const free = NODES.filter((n) => n !== CENTER);
  const take = () => free.splice(Math.floor(rand() * free.length), 1)[0];
  const count = { player1: 2 + Math.floor(rand() * 8), player2: 2 + Math.floor(rand() * 8) };
  const hubSide = rand() < 0.6 ? pick(rand, ['player1', 'player2']) : null;
  if (hubSide) pieces[CENTER] = randomPiece(rand, hubSide);
  for (const side of ['player1', 'player2']) {
    for (let i = hubSide === side ? 1 : 0; i < count[side]; i++) pieces[take()] = randomPiece(rand, side);
  }
  const nodesOf = (side) => Object.keys(pieces).filter((n) => pieces[n].player === side);
  for (const owner of ['player1', 'player2']) {
    const own = nodesOf(owner);
    const captured = nodesOf(other(owner)).filter((n) => n !== CENTER);
    if (captured.length > 0 && rand() < 0.35) {
      // The other side holds it; sometimes on its own carrier, making a Star.
      const stars = captured.filter((n) => pieces[n].player1Relicor);
      const at = stars.length > 0 && rand() < 0.6 ? pick(rand, stars) : pick(rand, captured);
      pieces[at].player2Relicor = true;
    } else {
      const at = own.includes(CENTER) && rand() < 0.6 ? CENTER : pick(rand, own);
      pieces[at].player1Relicor = true;
    }
  }
  state.pieces = pieces;
  state.turn = pick(rand, ['player1', 'player2']);
  state.passCooldown = { player1: rand() < 0.4, player2: rand() < 0.4 };
  P.setStateRef(state);
  return state;
}

// Every action of the side to move, by the page's rules.
function rulesActions() {
  const state = S.getState();
  const out = [];
  for (const from of NODES) {
    const piece = state.pieces[from];
    if (!piece || piece.player !== state.turn) continue;
    const { moves, captures } = P.getValidMoves(from);
    for (const to of moves) out.push({ type: 'move', from, to, capture: false });
    for (const to of captures) out.push({ type: 'move', from, to, capture: true });
    for (const to of P.getPassTargets(from)) out.push({ type: 'pass', from, to, capture: false });
  }
  return out;
}

// Captures, hub arrivals and passes are favoured so that Relicors change hands.
function chooseAction(rand, actions) {
  const weight = (a) => (a.capture ? 4 : 0) + (a.to === CENTER ? 6 : 0) + (a.type === 'pass' ? 5 : 0) + 1;
  const total = actions.reduce((sum, a) => sum + weight(a), 0);
  let x = rand() * total;
  for (const a of actions) {
    x -= weight(a);
    if (x < 0) return a;
  }
  return actions[actions.length - 1];
}

const snapshot = () => JSON.stringify(S.getState());

function comparable(stateLike) {
  const pieces = {};
  for (const node of Object.keys(stateLike.pieces).sort((a, b) => SQUARE.get(a) - SQUARE.get(b))) {
    const p = stateLike.pieces[node];
    pieces[node] = {
      type: p.type, player: p.player, hasMoved: !!p.hasMoved,
      player1Relicor: !!p.player1Relicor, player2Relicor: !!p.player2Relicor,
    };
  }
  return {
    pieces,
    destroyedPieces: { player1: [...stateLike.destroyedPieces.player1], player2: [...stateLike.destroyedPieces.player2] },
    passCooldown: { player1: !!stateLike.passCooldown.player1, player2: !!stateLike.passCooldown.player2 },
  };
}

// Notes the Stars and supernovas of the side to move; returns whether a
// carrier of that side would have a pass but for the cooldown.
function noteCoverage(coverage) {
  const state = S.getState();
  let withheld = false;
  for (const [node, p] of Object.entries(state.pieces)) {
    if (p.player !== state.turn) continue;
    if (p.player1Relicor && p.player2Relicor) coverage.add(`Star ${p.type}`);
    else if (node === CENTER && (p.player1Relicor || p.player2Relicor)) coverage.add(`supernova ${p.type}`);
    if ((p.player1Relicor || p.player2Relicor) && state.passCooldown[p.player]) {
      const friendly = (n) => state.pieces[n] && state.pieces[n].player === p.player;
      if (B.getAdjacentNodes(node).some(friendly)) withheld = true;
    }
  }
  return withheld;
}

// Plays the seeded games and records, for every position, the state, the
// rules' moves, the action taken and the rules' state after it.
function recordGames() {
  const steps = [];
  const coverage = new Set();
  let withheld = 0;
  for (let seed = 1; seed <= 240; seed++) {
    const rand = seededRandom(seed * 7919);
    if (seed % 4 === 0) R.standardGame(seed % 8 === 0 ? 'player1' : 'player2');
    else randomPosition(rand);
    for (let ply = 0; ply < 50; ply++) {
      const actions = rulesActions();
      if (actions.length === 0) break;
      if (noteCoverage(coverage)) withheld++;
      const state = S.getState();
      const action = chooseAction(rand, actions);
      const step = { state: snapshot(), turn: state.turn, actions, action };
      if (action.type === 'pass') S.executePass(action.from, action.to, 'both');
      else S.executeMove(action.from, action.to);
      const after = S.getState();
      step.after = comparable(after);
      step.turnAfter = after.turn;
      // The rules end the game where the engine goes on; the turns agree
      // unless the game ended with the loser's last piece gone.
      step.turnComparable = !after.gameOver || P.playerHasPieces(other(step.turn));
      steps.push(step);
      if (after.gameOver) break;
    }
  }
  return { steps, coverage, withheld };
}

// --- checks ----------------------------------------------------------------

const key = (m) => `${m.type} ${m.from}>${m.to}${m.capture ? ' x' : ''}`;
const category = (m) => (m.type === 'pass' ? 2 : m.capture ? 1 : 0);

function checkLegalMoves(step, answer, label) {
  const moves = JSON.parse(answer);
  assert.ok(Array.isArray(moves), `${label}: ${answer}`);
  assert.deepEqual(moves.map(key).sort(), step.actions.map(key).sort(), `${label} moves in ${step.state}`);
  for (let i = 1; i < moves.length; i++) {
    const a = moves[i - 1];
    const b = moves[i];
    const order = SQUARE.get(a.from) - SQUARE.get(b.from) || category(a) - category(b) || SQUARE.get(a.to) - SQUARE.get(b.to);
    assert.ok(order < 0, `${label}: ${key(a)} before ${key(b)}`);
  }
}

function checkApplied(step, answer, label) {
  const engine = JSON.parse(answer);
  assert.ok(engine.pieces, `${label}: ${answer}`);
  assert.deepEqual(comparable(engine), step.after, `${label} after ${key(step.action)} in ${step.state}`);
  if (step.turnComparable) assert.equal(engine.turn, step.turnAfter, `${label} turn after ${key(step.action)}`);
}

function nativeAnswers(call, lines) {
  const out = execFileSync(TOOL, [call], { input: lines.join('\n') + '\n', encoding: 'utf8', maxBuffer: 1 << 30 });
  const answers = out.split('\n');
  answers.pop();
  assert.equal(answers.length, lines.length, `${call}: one answer per line`);
  return answers;
}

test('the engine plays by the page\'s rules, native and WebAssembly', { skip: missing.length > 0 && `build the engine first (make build): missing ${missing.join(', ')}` }, async (t) => {
  const { steps, coverage, withheld } = recordGames();

  const createEngine = require(WASM_JS);
  const wasm = await createEngine({ wasmBinary: fs.readFileSync(WASM_BIN) });
  const legalMoves = wasm.cwrap('legal_moves', 'string', ['string', 'string']);
  const applyMove = wasm.cwrap('apply_move_json', 'string', ['string', 'string', 'string', 'string']);

  const native = {
    moves: nativeAnswers('legal_moves', steps.map((s) => JSON.stringify([s.state, s.turn]))),
    applied: nativeAnswers('apply_move_json',
      steps.map((s) => JSON.stringify([s.state, s.action.from, s.action.to, s.action.type]))),
  };

  steps.forEach((step, i) => {
    const wasmMoves = legalMoves(step.state, step.turn);
    const wasmApplied = applyMove(step.state, step.action.from, step.action.to, step.action.type);
    checkLegalMoves(step, wasmMoves, 'WebAssembly');
    checkApplied(step, wasmApplied, 'WebAssembly');
    assert.equal(native.moves[i], wasmMoves, 'native and WebAssembly legal_moves agree');
    assert.equal(native.applied[i], wasmApplied, 'native and WebAssembly apply_move_json agree');
  });

  const passes = steps.filter((s) => s.action.type === 'pass').length;
  const captures = steps.filter((s) => s.action.capture).length;
  t.diagnostic(`${steps.length} positions, ${captures} captures, ${passes} passes, ` +
    `${withheld} passes withheld by the cooldown; seen: ${[...coverage].sort().join(', ')}`);
  assert.ok(steps.length >= 3000, `${steps.length} positions`);
  assert.ok(passes >= 200, `${passes} passes`);
  assert.ok(captures >= 500, `${captures} captures`);
  for (const type of TYPES) {
    assert.ok(coverage.has(`Star ${type}`), `a ${type} Star to move`);
    assert.ok(coverage.has(`supernova ${type}`), `a ${type} supernova to move`);
  }
  assert.ok(withheld >= 200, `${withheld} positions where the cooldown withholds a pass`);
});
