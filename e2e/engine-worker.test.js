'use strict';
// The WebAssembly engine loads in a browser worker, as the bot worker will use
// it, and answers there exactly as the rules expect.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startBrowser, openPage } = require('./support/browser.js');

const BUILT = fs.existsSync(path.join(__dirname, '..', 'web', 'bot', 'engine.wasm'));

test('the engine runs in a worker in Chromium', { skip: !BUILT && 'build the engine first (make build)' }, async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  const answer = await page.evaluate(async (origin) => {
    const state = globalThis.ZorvanState.newGameState();
    state.turn = 'player1';
    const source = `
      importScripts('${origin}/bot/engine.js');
      onmessage = async (e) => {
        const engine = await createEngine({ locateFile: (f) => '${origin}/bot/' + f });
        engine.ccall('init', 'string', [], []);
        postMessage({
          moves: JSON.parse(engine.ccall('legal_moves', 'string', ['string', 'string'], [e.data, 'player1'])),
          refused: JSON.parse(engine.ccall('legal_moves', 'string', ['string', 'string'], ['{"turn":', 'player1'])),
          perft: engine.ccall('perft_standard', 'number', ['number', 'number'], [3, 1]),
        });
      };`;
    const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
    const reply = new Promise((resolve, reject) => {
      worker.onmessage = (e) => resolve(e.data);
      worker.onerror = (e) => reject(new Error(e.message));
    });
    worker.postMessage(JSON.stringify(state));
    return reply;
  }, base);
  assert.equal(answer.moves.length, 28);
  assert.deepEqual(answer.moves[0], { type: 'move', from: 'r3-s8', to: 'r1-s8', capture: false });
  assert.match(answer.refused.error, /parse error/);
  assert.equal(answer.perft, 23900);
  assert.deepEqual(errors, []);
});
