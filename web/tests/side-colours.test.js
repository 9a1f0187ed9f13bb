'use strict';
// One colour for each side everywhere: the ships, a ship whose drawing is
// missing, the shatter and the blast of a destroyed ship all take the board
// palette's colour of that side.
const test = require('node:test');
const assert = require('node:assert/strict');
const Presets = require('../zorvan_modules/presets.js');
require('../zorvan_modules/board.js');
const Art = require('../zorvan_modules/piece-art.js');
const PieceDraw = require('../zorvan_modules/renderer-pieces.js');
const FX = require('../zorvan_modules/explosions.js');

function recordingContext() {
  const used = [];
  const ctx = {
    used, globalAlpha: 1, lineWidth: 1, font: '', textAlign: '', textBaseline: '',
    save() {}, restore() {}, beginPath() {}, arc() {}, fillText() {},
    fill() { used.push(['fill', ctx.fillStyle]); },
    stroke() { used.push(['stroke', ctx.strokeStyle]); },
  };
  return ctx;
}

test('every drawing of a side takes the palette\'s colour of that side', () => {
  const cases = [
    // palette players, expected colours
    [{ player1: '#00FFFF', player2: '#FF00FF' }, ['#00FFFF', '#FF00FF']],
    [{ player1: '#FFD23F', player2: '#FF5E5B' }, ['#FFD23F', '#FF5E5B']],
    [null, [Art.BASE_PLAYER_COLOURS.player1, Art.BASE_PLAYER_COLOURS.player2]],
  ];
  for (const [players, [p1, p2]] of cases) {
    Presets.setPaletteConfig(players ? { format: 2, activePalette: 'A', palettes: { A: { colours: [], ...players } } } : null);
    Art.setPieceConfig({});
    for (const [side, colour] of [['player1', p1], ['player2', p2]]) {
      assert.equal(Art.playerColour(side), colour);
      const ctx = recordingContext();
      PieceDraw.drawPiece(10, 10, { type: 'bear', player: side }, false, 'r3-s1', ctx);
      assert.deepEqual(ctx.used, [['fill', colour], ['stroke', colour]], 'a ship without its drawing, ' + side);
      assert.equal(FX.sideColours(side).victim, colour, 'the blast of ' + side);
    }
  }
  Presets.setPaletteConfig(null);
});
