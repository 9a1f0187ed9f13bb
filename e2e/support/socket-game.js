'use strict';
// A whole ranked game between two accounts played straight over the socket,
// without a browser: registered and verified from the outbox, signed in by
// token, queued, accepted, then a short game to a decided end.
const { GameSocket } = require('../../server/tests/support/client.js');
const { BoardMirror } = require('../../server/tests/support/board-mirror.js');
const { mailedLink } = require('./game-server.js');

const PASSWORD = 'socket-player-9';
const WAIT_MS = 10_000;
const otherSide = (side) => (side === 'player1' ? 'player2' : 'player1');

async function postJson(base, path, body) {
  const res = await fetch(base + path, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body),
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`${path}: ${res.status} ${text}`);
  return JSON.parse(text);
}

// Registers, verifies and signs in; resolves with a joined lobby socket.
async function socketPlayer(base, dataDir, name) {
  const email = `${name}@example.com`;
  await postJson(base, '/api/register', { email, name, password: PASSWORD });
  const verified = await fetch(await mailedLink(dataDir, email, 'verify'), { redirect: 'manual' });
  if (verified.status >= 400) throw new Error('verification failed: ' + verified.status);
  const { token } = await postJson(base, '/api/login', { identifier: name, password: PASSWORD });
  const socket = await GameSocket.open({ port: Number(new URL(base).port) }, { token });
  socket.send({ type: 'join' });
  await socket.next('joined', { timeoutMs: WAIT_MS });
  return { name, socket };
}

// A short decided game from `starter`, found by seeded random play that goes
// for the Relicors and for captures.
function shortGame(starter, maxPlies = 40) {
  for (let seed = 1; seed < 20000; seed += 1) {
    let x = seed;
    const random = () => {
      x = (x * 1664525 + 1013904223) >>> 0;
      return x / 4294967296;
    };
    const board = new BoardMirror(starter);
    const plies = [];
    while (plies.length < maxPlies && !board.decided()) {
      const moves = board.movesOf(board.turn);
      if (!moves.length) break;
      const p = board.state.pieces;
      const pick = (list) => list[Math.floor(random() * list.length)];
      const home = moves.filter((m) => p[m.from].player2Relicor);
      const captures = moves.filter((m) => m.capture);
      const move = moves.find((m) => m.to === 'center' && (p[m.from].player2Relicor || (m.capture && p[m.to].player1Relicor))) ||
        moves.find((m) => m.capture && (p[m.to].player1Relicor || p[m.to].player2Relicor)) ||
        (home.length && random() < 0.7 ? pick(home) : null) ||
        (captures.length && random() < 0.8 ? pick(captures) : pick(moves));
      plies.push({ side: board.turn, from: move.from, to: move.to });
      board.apply(move.from, move.to);
    }
    const end = board.decided();
    if (end && plies.length >= 12) return { plies, winner: end.winner, reason: end.reason };
  }
  throw new Error('no short game found');
}

// Two players queue for a ranked game, accept it and play it to its end.
// Resolves with {gameId, names {player1, player2}, plies, winner}.
async function playRankedGame(a, b) {
  for (const p of [a, b]) p.socket.send({ type: 'queue_ranked', gameMode: 'normal', clock: 0, matchLength: 1, isRanked: true });
  const found = await Promise.all([a, b].map((p) => p.socket.next('ranked_match_found', { timeoutMs: WAIT_MS })));
  a.socket.send({ type: 'accept_ranked_match', matchId: found[0].matchId });
  b.socket.send({ type: 'accept_ranked_match', matchId: found[1].matchId });
  const starts = await Promise.all([a, b].map((p) => p.socket.next('game_start', { timeoutMs: WAIT_MS })));
  const turns = await Promise.all([a, b].map((p) => p.socket.next('game_start_turn', { timeoutMs: WAIT_MS })));
  const sockets = { [starts[0].role]: a.socket, [starts[1].role]: b.socket };
  const names = { [starts[0].role]: a.name, [starts[1].role]: b.name };
  const { plies, winner } = shortGame(turns[0].starter);
  for (const [i, ply] of plies.entries()) {
    sockets[ply.side].send({ type: 'game_move', from: ply.from, to: ply.to });
    if (i < plies.length - 1) await sockets[otherSide(ply.side)].next('game_move', { timeoutMs: WAIT_MS });
  }
  await sockets.player1.next('game_over', { timeoutMs: WAIT_MS });
  return { gameId: starts[0].gameId, names, plies, winner };
}

module.exports = { socketPlayer, shortGame, playRankedGame };
