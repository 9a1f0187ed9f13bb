'use strict';
// Live games for the load and fault benches: sockets joined with a seeded
// token, and games played with random legal moves (the page's own move sets),
// each decided game followed by a rematch, with every relayed move's latency
// (sent by one player until the other receives it).
const WsClient = require('ws');
const { BoardMirror } = require('../tests/support/board-mirror.js');

function percentile(sorted, p) {
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] : NaN;
}

async function post(origin, urlPath, body) {
  const res = await fetch(origin + urlPath, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body) });
  return { status: res.status, body: await res.json().catch(() => null) };
}

// One joined socket whose messages go to `onMessage`.
function connect(port, player, onMessage) {
  return new Promise((resolve, reject) => {
    const ws = new WsClient(`ws://127.0.0.1:${port}/ws?token=${encodeURIComponent(player.token)}`, { perMessageDeflate: false });
    const timer = setTimeout(() => reject(new Error(`${player.name}: no joined within 30 s`)), 30000);
    ws.on('open', () => ws.send('{"type":"join"}'));
    ws.on('message', (data) => {
      const message = JSON.parse(data.toString());
      if (message.type === 'joined') {
        clearTimeout(timer);
        resolve(ws);
      }
      onMessage(message);
    });
    ws.on('error', reject);
  });
}

class BenchGame {
  constructor(stats, thinkMs) {
    this.stats = stats;
    this.thinkMs = thinkMs;
    this.sockets = {};   // by account name, then by role
    this.roles = {};
    this.board = null;
    this.sentAt = 0;
    this.running = true;
  }

  onMessage(name, message) {
    const s = this.stats;
    switch (message.type) {
      case 'challenged':
        this.sockets[name].send(JSON.stringify({ type: 'accept_challenge', challengeId: message.challengeId }));
        break;
      case 'game_start':
        this.roles[message.role] = this.sockets[name];
        break;
      case 'game_start_turn':
        if (this.roles.player1 === this.sockets[name]) this.begin(message.starter);
        break;
      case 'retry_start':
        if (this.roles.player1 === this.sockets[name]) this.begin(message.lastWinner || 'player1');
        break;
      case 'game_move':
        s.latencies.push(performance.now() - this.sentAt);
        this.schedule();
        break;
      case 'game_over':
        s.gamesEnded += 1;
        this.board = null;
        if (this.roles.player1 === this.sockets[name] && this.running) {
          this.roles.player1.send('{"type":"retry"}');
        }
        break;
      case 'retry_request':
        this.sockets[name].send('{"type":"retry_accept"}');
        break;
      case 'error':
        s.errors.set(message.text, (s.errors.get(message.text) || 0) + 1);
        break;
      default:
    }
  }

  begin(starter) {
    // the two players' sockets hear of the game in either order
    if (!this.roles.player1 || !this.roles.player2) {
      setTimeout(() => this.begin(starter), 20);
      return;
    }
    this.stats.gamesStarted += 1;
    this.board = new BoardMirror(starter);
    this.schedule();
  }

  schedule() {
    if (!this.board || !this.running) return;
    const board = this.board;
    setTimeout(() => {
      if (board !== this.board || !this.running) return;
      const side = board.turn;
      const moves = board.movesOf(side);
      if (!moves.length) return;   // stuck: no rule ends such a game; it just stops
      const move = moves[Math.floor(Math.random() * moves.length)];
      this.sentAt = performance.now();
      this.stats.sent += 1;
      this.roles[side].send(JSON.stringify({ type: 'game_move', from: move.from, to: move.to }));
      // one board serves both players of the game: it moves when the move is sent
      board.apply(move.from, move.to);
    }, this.thinkMs * (0.5 + Math.random()));
  }
}

module.exports = { BenchGame, connect, percentile, post };
