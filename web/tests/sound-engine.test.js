'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const Events = require('../zorvan_modules/events.js');
const B = require('../zorvan_modules/board.js');
const Sound = require('../zorvan_modules/sound.js');
const Hooks = require('../zorvan_modules/sound-hooks.js');
const { seededRandom } = require('./support/random.js');

// A web audio stand-in: records every source and gain; a "file" decodes to
// a buffer whose length in ms is the first byte × 10 (0 cannot be decoded).
function fakeAudio() {
  const made = { contexts: [], sources: [] };
  class FakeContext {
    constructor(opts) {
      this.opts = opts;
      this.state = 'suspended';
      this.sampleRate = 44100;
      this.destination = { name: 'out' };
      made.contexts.push(this);
    }
    resume() {
      this.state = 'running';
      return Promise.resolve();
    }
    createGain() {
      const g = { gain: { value: 1 }, to: null, connect(n) {
        g.to = n;
      } };
      return g;
    }
    createBuffer(ch, length, rate) {
      return { length, duration: length / rate };
    }
    createBufferSource() {
      const s = { buffer: null, loop: false, started: false, stopped: false, to: null,
        connect(n) {
          s.to = n;
        },
        start() {
          s.started = true;
        },
        stop() {
          s.stopped = true;
        } };
      made.sources.push(s);
      return s;
    }
    decodeAudioData(raw) {
      const ms = new Uint8Array(raw)[0] * 10;
      return ms > 0 ? Promise.resolve({ duration: ms / 1000, ms }) : Promise.reject(new Error('bad data'));
    }
  }
  return { FakeContext, made, played: () => made.sources.filter((s) => !s.loop) };
}

// Files by path; a file is its decoded length in ms / 10.
function fakeFetch(files, preset) {
  const asked = [];
  const fetch = async (url) => {
    asked.push(url);
    if (url === '/presets/sound-config.json') {
      if (!preset) return { ok: false, status: 404 };
      return { ok: true, json: async () => preset };
    }
    if (!(url in files)) return { ok: false, status: 404 };
    return { ok: true, arrayBuffer: async () => new Uint8Array([files[url]]).buffer };
  };
  return { fetch, asked };
}

function memoryStorage(items) {
  const data = { ...(items || {}) };
  return { data, getItem: (k) => (k in data ? data[k] : null), setItem: (k, v) => {
    data[k] = String(v);
  } };
}

const flush = () => new Promise((resolve) => setImmediate(resolve));

// An engine with the given preset and files, its context created and every
// file decoded.
async function engineWith(opts) {
  const audio = fakeAudio();
  const net = fakeFetch(opts.files || {}, opts.preset);
  let clock = 1000;
  const played = [];
  const sfx = Sound.createEngine({
    fetch: net.fetch, AudioContext: audio.FakeContext, storage: opts.storage || memoryStorage(),
    now: () => clock, random: seededRandom(11), board: B, getPieces: () => opts.pieces || {},
    onPlayed: (cue, variant) => played.push([cue, variant]),
  });
  await sfx.loadSoundConfig();
  sfx.ensureContext();
  await flush();
  return { sfx, audio, net, played, advance: (ms) => (clock += ms), now: () => clock };
}

const preset = (folder, files) => ({ categories: [{ id: folder, name: folder, files }] });

test('a missing preset is logged and the guessed files are fetched; a missing file only silences that variant', async (t) => {
  const log = t.mock.method(console, 'log', () => {});
  const { sfx, net } = await engineWith({ files: { '/sfx/explosion/explosion2.wav': 50 } });
  assert.ok(log.mock.calls.some((c) => c.arguments[0] === '[SFX] Could not load sound-config.json'));
  for (const n of [1, 2, 3, 4]) assert.ok(net.asked.includes(`/sfx/explosion/explosion${n}.wav`));
  assert.ok(!net.asked.includes('/sfx/explosion/explosion5.wav'), 'explosion guesses four files');
  assert.ok(net.asked.includes('/sfx/select/select10.wav'));
  assert.equal(sfx.variantCount('explosion'), 1);
  assert.equal(sfx.play('explosion'), 500, 'play gives the length in ms');
  assert.equal(sfx.play('select'), 0, 'a cue without files is silent');
});

test('a cue with five variants played five times plays each once; an undecodable file is skipped', async () => {
  const files = {};
  const list = [];
  for (let n = 1; n <= 6; n++) {
    files[`/sfx/victory/v${n}.wav`] = n === 4 ? 0 : 10 * n;
    list.push({ name: `v${n}.wav`, volume: 100 });
  }
  const { sfx, played } = await engineWith({ preset: preset('victory', list), files });
  assert.equal(sfx.variantCount('victory'), 5);
  for (let i = 0; i < 5; i++) sfx.play('victory');
  assert.deepEqual(played.map(([, v]) => v).sort(), [0, 1, 2, 4, 5]);
  assert.deepEqual(sfx.stats(), { victory: 5 });
});

test('explosion is a solo cue: a second blast within 80 ms is dropped, a later one cuts the first', async () => {
  const files = { '/sfx/explosion/e1.wav': 100, '/sfx/explosion/e2.wav': 100 };
  const { sfx, audio, advance } = await engineWith({ preset: preset('explosion', [{ name: 'e1.wav' }, { name: 'e2.wav' }]), files });
  assert.equal(sfx.play('explosion'), 1000);
  advance(79);
  assert.equal(sfx.play('explosion'), 0, 'the same blast');
  assert.equal(audio.played().length, 1);
  advance(1);
  assert.equal(sfx.play('explosion'), 1000);
  const [a, b] = audio.played();
  assert.equal(a.stopped, true, 'the first voice is cut');
  assert.equal(b.started, true);
  advance(50);
  assert.equal(sfx.play('explosion'), 0, 'measured from the newest voice');
  assert.equal(audio.played().length, 2);
});

test('the volume acts at the voice and at the master: 50 % plays a file at 100 at a quarter', async () => {
  const files = { '/sfx/select/a.wav': 10, '/sfx/select/b.wav': 10 };
  const { sfx, audio } = await engineWith({ preset: preset('select', [{ name: 'a.wav', volume: 100 }, { name: 'b.wav', volume: 200 }]), files });
  const level = (src) => src.to.gain.value * src.to.to.gain.value;
  sfx.play('select');
  sfx.play('select');
  const levels = audio.played().map(level).sort();
  assert.deepEqual(levels, [0.25, 0.5]);
  sfx.setVolume(1);
  assert.deepEqual(audio.played().map(level).sort(), [1, 2], 'sounds already playing follow');
  sfx.setVolume(7);
  assert.equal(sfx.volume, 1);
  sfx.setVolume('x');
  assert.equal(sfx.volume, 0);
});

test('the settings: on/off and the volume percentage are stored; a non-number stores 0', async () => {
  const storage = memoryStorage({ 'relicor-sfx-volume': '30' });
  const { sfx, audio } = await engineWith({ storage, preset: preset('countdown', [{ name: 'c.wav' }]), files: { '/sfx/countdown/c.wav': 10 } });
  assert.equal(sfx.volume, 0.3);
  let refreshed = 0;
  sfx.onControlsChanged(() => refreshed++);
  const cases = [['abc', 0, '0'], [150, 1, '100'], ['64', 0.64, '64'], [-3, 0, '0']];
  for (const [input, volume, stored] of cases) {
    sfx.setSFXVolume(input);
    assert.equal(sfx.volume, volume, String(input));
    assert.equal(storage.data['relicor-sfx-volume'], stored, String(input));
  }
  assert.equal(sfx.toggleSFX(), false);
  assert.equal(storage.data['relicor-sfx-enabled'], '0');
  assert.equal(sfx.play('countdown'), 0, 'nothing plays while off');
  assert.equal(audio.played().length, 0);
  sfx.enabled = true;
  assert.equal(sfx.play('countdown'), 100);
  assert.equal(sfx.toggleSFX(), false);
  assert.equal(sfx.toggleSFX(), true);
  assert.equal(storage.data['relicor-sfx-enabled'], '1');
  assert.equal(refreshed, cases.length + 3);
});

test('the audio context: low latency, a silent keep-alive loop, resumed when suspended', async () => {
  const { sfx, audio } = await engineWith({ preset: preset('select', []) });
  const [ctx] = audio.made.contexts;
  assert.equal(audio.made.contexts.length, 1);
  assert.deepEqual(ctx.opts, { latencyHint: 'interactive' });
  const loop = audio.made.sources.find((s) => s.loop);
  assert.ok(loop && loop.started);
  assert.equal(loop.to.gain.value, 0);
  assert.equal(loop.buffer.duration, 0.5);
  assert.equal(ctx.state, 'running');
  ctx.state = 'suspended';
  sfx.ensureContext();
  assert.equal(ctx.state, 'running');
  assert.equal(audio.made.contexts.length, 1);
});

test('without web audio nothing plays and nothing fails', async () => {
  const net = fakeFetch({ '/sfx/select/select1.wav': 10 });
  const sfx = Sound.createEngine({ fetch: net.fetch, storage: memoryStorage() });
  const log = console.log;
  console.log = () => {};
  try {
    await sfx.loadSoundConfig();
  } finally {
    console.log = log;
  }
  assert.equal(sfx.ensureContext(), null);
  assert.equal(sfx.play('select'), 0);
  assert.equal(sfx.playMove('r3-s8', 'r3-s9'), 0);
  const bare = Sound.createEngine();
  await bare.loadSoundConfig();
  assert.equal(bare.play('select'), 0);
});

test('playMove plays the ship cue, or the plain move cue when the ship has none', async () => {
  const files = { '/sfx/bear-move/b.wav': 20, '/sfx/move/m.wav': 30 };
  const config = { categories: [...preset('bear-move', [{ name: 'b.wav' }]).categories, ...preset('move', [{ name: 'm.wav' }]).categories] };
  const pieces = { 'r3-s8': { type: 'bear', player: 'player1', hasMoved: false }, 'r5-s0': { type: 'cannon', player: 'player1' } };
  const { sfx, played } = await engineWith({ preset: config, files, pieces });
  assert.equal(sfx.playMove('r3-s8', 'r3-s9'), 200);
  assert.equal(sfx.playMove('r5-s0', 'r4-s0'), 300, 'no cannon files: the plain move');
  assert.equal(sfx.playMove('r1-s1', 'r1-s2'), 300, 'no ship on the source');
  assert.deepEqual(played.map(([c]) => c), ['bearMove', 'move', 'move']);
});

// ---- the bus hooks ----

function fakeTimers(now) {
  const pending = [];
  return {
    pending,
    now,
    setTimeout: (fn, ms) => {
      const id = { fn, ms };
      pending.push(id);
      return id;
    },
    clearTimeout: (id) => {
      const at = pending.indexOf(id);
      if (at >= 0) pending.splice(at, 1);
    },
    runAll() {
      while (pending.length) pending.shift().fn();
    },
  };
}

// A recording engine: plays everything, each sound lasting `ms`.
function recordingEngine(ms) {
  const calls = [];
  let lastEnd = 0;
  return {
    calls,
    play: (cue) => {
      calls.push(cue);
      return ms;
    },
    playMove: (from, to) => calls.push('move:' + from + '>' + to),
    lastSoundEndsAt: () => lastEnd,
    setLastEnd: (t) => (lastEnd = t),
  };
}

function withGame(t, game) {
  const saved = { S: globalThis.ZorvanState, C: globalThis.ZorvanController };
  globalThis.ZorvanState = { getState: () => game };
  globalThis.ZorvanController = { _isLocalPlayerTurn: (side) => (game.isMultiplayer ? side === game.me : true) };
  t.after(() => {
    globalThis.ZorvanState = saved.S;
    globalThis.ZorvanController = saved.C;
  });
}

test('bus: a new selection ticks once; hot-seat actions play as they are made, others are left to the queue', (t) => {
  const game = { turn: 'player1', gameOver: false, gameStartAnimPlaying: false, isBotGame: false, isMultiplayer: false };
  withGame(t, game);
  const sfx = recordingEngine(100);
  const timers = fakeTimers(() => 0);
  const detach = Hooks.attachToBus(sfx, timers);
  t.after(detach);
  const piece = { type: 'bear' };
  Events.emit('pieceSelected', { nodeId: 'r3-s8', piece });
  Events.emit('pieceSelected', { nodeId: 'r3-s8', piece });
  Events.emit('pieceSelected', { nodeId: 'r4-s8', piece });
  Events.emit('pieceDeselected', {});
  Events.emit('pieceSelected', { nodeId: 'r4-s8', piece });
  assert.deepEqual(sfx.calls, ['select', 'select', 'select']);
  sfx.calls.length = 0;
  Events.emit('actionCommitted', { kind: 'move', from: 'r3-s8', to: 'r3-s9' });
  Events.emit('actionCommitted', { kind: 'pass', from: 'r4-s8', to: 'r5-s8' });
  game.isBotGame = true;
  Events.emit('actionCommitted', { kind: 'move', from: 'r3-s8', to: 'r3-s9' });
  game.isBotGame = false;
  game.isMultiplayer = true;
  Events.emit('actionCommitted', { kind: 'pass', from: 'r4-s8', to: 'r5-s8' });
  assert.deepEqual(sfx.calls, ['move:r3-s8>r3-s9', 'relicorPass']);
  sfx.calls.length = 0;
  Events.emit('winShown', { winner: 'player1' });
  Events.emit('surrenderChosen', { stage: 'request' });
  Events.emit('surrenderChosen', { stage: 'confirm' });
  assert.deepEqual(sfx.calls, ['victory', 'surrender', 'surrender']);
});

test('bus: a landed capture explodes, and the Relicor pickup follows 300 ms later only for a carrier', (t) => {
  withGame(t, { turn: 'player1', gameOver: false });
  const sfx = recordingEngine(100);
  const timers = fakeTimers(() => 0);
  t.after(Hooks.attachToBus(sfx, timers));
  Events.emit('captureLanded', { atNode: 'r3-s0', capturedPiece: { type: 'bear', player1Relicor: false, player2Relicor: false } });
  assert.deepEqual(sfx.calls, ['explosion']);
  assert.equal(timers.pending.length, 0);
  Events.emit('captureLanded', { atNode: 'r4-s0', capturedPiece: { type: 'judge', player1Relicor: true } });
  assert.deepEqual(sfx.calls, ['explosion', 'explosion']);
  assert.deepEqual(timers.pending.map((p) => p.ms), [300]);
  timers.runAll();
  assert.deepEqual(sfx.calls, ['explosion', 'explosion', 'relicorPickup']);
  // a cinematic's hit sounds at once, and its landing is not heard twice
  sfx.calls.length = 0;
  Events.emit('captureStruck', { atNode: 'r2-s5', capturedPiece: { type: 'cruiser' } });
  Events.emit('captureLanded', { atNode: 'r2-s5', capturedPiece: { type: 'cruiser' } });
  Events.emit('captureLanded', { atNode: 'r2-s6', capturedPiece: { type: 'bear' } });
  assert.deepEqual(sfx.calls, ['explosion', 'explosion']);
});

test('bus: the player\'s-turn call waits for the last sound plus 350 ms and only for a side at this device', (t) => {
  const game = { turn: 'player2', gameOver: false, gameStartAnimPlaying: false, isMultiplayer: true, me: 'player1' };
  withGame(t, game);
  let clock = 10000;
  const sfx = recordingEngine(100);
  const timers = fakeTimers(() => clock);
  t.after(Hooks.attachToBus(sfx, timers));

  // online: the opponent's turn is silent
  Events.emit('turnChange', { newPlayer: 'player2' });
  assert.equal(timers.pending.length, 0);
  // the turn comes here while the opponent's move still sounds for 600 ms
  sfx.setLastEnd(clock + 600);
  game.turn = 'player1';
  Events.emit('turnChange', { newPlayer: 'player1' });
  assert.deepEqual(timers.pending.map((p) => p.ms), [950]);
  timers.runAll();
  assert.deepEqual(sfx.calls, ['myTurn']);

  // hot-seat: after every turn change, at once when all is quiet
  sfx.calls.length = 0;
  game.isMultiplayer = false;
  clock += 5000;
  for (const side of ['player2', 'player1']) {
    game.turn = side;
    Events.emit('turnChange', { newPlayer: side });
    assert.deepEqual(timers.pending.map((p) => p.ms), [0]);
    timers.runAll();
  }
  assert.deepEqual(sfx.calls, ['myTurn', 'myTurn']);

  // the turn moved on or the game ended before the wait was over: silence
  sfx.calls.length = 0;
  Events.emit('turnChange', { newPlayer: 'player1' });
  game.turn = 'player2';
  timers.runAll();
  Events.emit('turnChange', { newPlayer: 'player2' });
  game.gameOver = true;
  timers.runAll();
  Events.emit('turnChange', { newPlayer: 'player2' });
  assert.equal(timers.pending.length, 0, 'a finished game calls nobody');
  assert.deepEqual(sfx.calls, []);

  // the start flourish holds the call until it ends
  game.gameOver = false;
  game.gameStartAnimPlaying = true;
  Events.emit('turnChange', { newPlayer: 'player2' });
  assert.equal(timers.pending.length, 0);
  game.gameStartAnimPlaying = false;
  Events.emit('startFlourishEnded', { turn: 'player2' });
  timers.runAll();
  assert.deepEqual(sfx.calls, ['myTurn']);
});
