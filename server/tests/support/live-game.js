'use strict';
// Two signed-in players in one live game over the real socket, and the
// moves a test plays in it.
const assert = require('node:assert/strict');
const { signUp, joinLobby } = require('./accounts.js');
const { BoardMirror } = require('./board-mirror.js');

const otherSide = (side) => (side === 'player1' ? 'player2' : 'player1');

// Two players in one game, started by a challenge. Sides are keyed by role.
async function challengeGame(server, { gameMode = 'normal', clock = 0, matchLength = 1 } = {}) {
  const [a, b] = [await signUp(server, 'ga'), await signUp(server, 'gb')];
  const sa = await joinLobby(server, a.token);
  const sb = await joinLobby(server, b.token);
  sa.send({ type: 'challenge', target: b.account.name, gameMode, clock, matchLength });
  const challenged = await sb.next('challenged');
  sb.send({ type: 'accept_challenge', challengeId: challenged.challengeId });
  return enterGame(server, [a, sa], [b, sb]);
}

async function enterGame(server, [a, sa], [b, sb]) {
  const [ga, gb] = await Promise.all([sa.next('game_start'), sb.next('game_start')]);
  const [ta, tb] = await Promise.all([sa.next('game_start_turn'), sb.next('game_start_turn')]);
  assert.notEqual(ga.role, gb.role);
  assert.equal(ga.gameId, gb.gameId);
  assert.equal(ta.starter, tb.starter);
  const game = {
    server,
    accounts: { [ga.role]: a, [gb.role]: b },
    sockets: { [ga.role]: sa, [gb.role]: sb },
    starts: { [ga.role]: ga, [gb.role]: gb },
    starter: ta.starter,
    board: new BoardMirror(ta.starter),
  };
  return game;
}

// The side to move plays its first listed move; answers it once relayed.
async function playOne(game) {
  const side = game.board.turn;
  const move = game.board.movesOf(side).find((m) => !m.capture);
  game.sockets[side].send({ type: 'game_move', from: move.from, to: move.to });
  const relayed = await game.sockets[otherSide(side)].next('game_move');
  assert.deepEqual([relayed.from, relayed.to], [move.from, move.to]);
  game.board.apply(move.from, move.to);
  return move;
}

// A short game from `starter` that ends the way `reason` says, found by
// seeded random play that goes for the Relicors and for captures. Short
// enough to play at full speed under the socket's message-rate limit.
function shortGame(starter, reason) {
  for (let seed = 1; seed < 20000; seed += 1) {
    let x = seed;
    const random = () => { x = (x * 1664525 + 1013904223) >>> 0; return x / 4294967296; };
    const board = new BoardMirror(starter);
    const plies = [];
    while (plies.length < 60 && !board.decided()) {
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
    if (end && end.reason === reason) return { plies, winner: end.winner };
  }
  throw new Error(`no short game ends by ${reason}`);
}

module.exports = { otherSide, challengeGame, enterGame, playOne, shortGame };
