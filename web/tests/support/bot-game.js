'use strict';
// A bot game in Node under fake timers, with a stub bot worker whose answers
// each test scripts.
const { mock } = require('node:test');
const R = require('./rules.js');
require('../../zorvan_modules/series.js');
require('../../zorvan_modules/switches.js');
const C = require('../../zorvan_modules/controller.js');
const Preset = require('../../zorvan_modules/bot-preset.js');
const Bot = require('../../zorvan_modules/bot-driver.js');

const { ZorvanState: S } = R;
const SHIPPED_THINK_MS = { easy: 500, normal: 1500, hard: 4000 };
const START_MS = 1000000;

const workers = [];
const requests = []; // every computeMove posted: the message, its time, its worker, the armed deadline
let respond = null; // (message, worker) => void

class StubWorker {
  constructor(url) {
    this.url = url;
    this.terminated = false;
    this.posted = [];
    workers.push(this);
  }

  postMessage(message) {
    this.posted.push(message);
    if (message.type !== 'computeMove') return;
    requests.push({ message, at: Date.now(), worker: this, deadline: Bot._turnDeadline() });
    if (respond) respond(message, this);
  }

  terminate() {
    this.terminated = true;
  }

  // A message from the worker; a terminated worker sends nothing.
  reply(move, requestId) {
    if (!this.terminated) this.onmessage({ data: { type: 'moveResult', move, requestId } });
  }
}

// Answers: never, or after `ms` with the move `pick` gives for the request.
const never = () => {};
const answerAfter = (ms, pick) => (message, worker) => {
  setTimeout(() => worker.reply(pick(message), message.requestId), ms);
};

// Starts a one-game bot match at the given level; the human (player 1)
// moves first unless told otherwise. Returns the game's start time.
function startBotMatch({ level = 3, thinkMs = {}, starter = 'player1', random = () => 0, reply = never } = {}) {
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: START_MS });
  globalThis.Worker = StubWorker;
  workers.length = 0;
  requests.length = 0;
  respond = reply;
  Preset.applyPreset({ thinkMs: { ...SHIPPED_THINK_MS, ...thinkMs } });
  Bot._setRandom(random);
  C.coinToss = () => starter;
  Bot.startBotGame({ difficulty: level, gameMode: 'classic', timerSec: 0, matchLength: 1 });
  return Date.now();
}

function endBotMatch() {
  Bot.leaveBotGame();
  S.isBotGame = false;
  S.gameOver = false;
  delete globalThis.ZorvanNet;
  C._clearMoveQueue();
  mock.timers.reset();
}

// One millisecond at a time: this Node's fake clock would otherwise show
// every timer due within a tick the time at the tick's end.
function tick(ms) {
  for (let i = 0; i < ms; i++) mock.timers.tick(1);
  if (ms === 0) mock.timers.tick(0);
}

// The human's move, then the controller's 100 ms delay: returns the time
// ADA's turn was armed.
function humanMovesThenAdaArms(from = 'r3-s8', to = 'r2-s8') {
  if (!C.executeMove(from, to)) throw new Error('the human move was refused');
  tick(100);
  return Date.now();
}

const snapshot = () => JSON.stringify(S.getState().pieces);

module.exports = {
  R, S, C, Bot, Preset, StubWorker, workers, requests, never, answerAfter,
  startBotMatch, endBotMatch, tick, humanMovesThenAdaArms, snapshot, SHIPPED_THINK_MS,
  setRespond: (fn) => {
    respond = fn;
  },
};
