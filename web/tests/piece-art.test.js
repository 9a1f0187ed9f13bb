'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
require('./support/rules.js');
const Presets = require('../zorvan_modules/presets.js');
const Art = require('../zorvan_modules/piece-art.js');
const Switches = require('../zorvan_modules/switches.js');
const Series = require('../zorvan_modules/series.js');

const WEB = path.join(__dirname, '..');
const near = (a, b) => Math.abs(a - b) < 1e-9;
const sameMatrix = (m, n) => m.length === n.length && m.every((v, i) => near(v, n[i]));

test('transforms: lists apply left to right, a rotation about a point is expanded', () => {
  const table = [
    ['', [1, 0, 0, 1, 0, 0]],
    ['translate(10 20)', [1, 0, 0, 1, 10, 20]],
    ['scale(2)', [2, 0, 0, 2, 0, 0]],
    ['scale(2,3)', [2, 0, 0, 3, 0, 0]],
    ['translate(10) scale(2)', [2, 0, 0, 2, 10, 0]],
    ['rotate(90 50 50)', [0, 1, -1, 0, 100, 0]],
    ['matrix(1 2 3 4 5 6)', [1, 2, 3, 4, 5, 6]],
    ['skewX(45)', [1, 0, 1, 1, 0, 0]],
  ];
  for (const [text, expected] of table) assert.ok(sameMatrix(Art.parseTransform(text), expected), text);
  assert.equal(Art.parseTransform('wobble(3)'), null);
  assert.equal(Art.parseTransform('matrix(1 2)'), null);
});

test('a drawing becomes shapes with their accumulated transforms, shrunk to keep the stroke inside', () => {
  const svg = `<?xml version="1.0"?><!-- art -->
    <svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100">
      <style>.a { stroke: red }</style>
      <g transform="translate(10 0)"><g transform="scale(2)">
        <circle class="a" cx="5" cy="5" r="4"/>
      </g></g>
      <rect x="1" y="2" width="30" height="20" rx="3"/>
      <line x1="0" y1="0" x2="10" y2="10"/>
      <polygon points="1,1 9,1 5,8"/>
      <path d="M0 0 L5 5"/><path d="bogus"/>
      <defs><circle r="9"/></defs>
    </svg>`;
  const d = Art.prepareDrawing(svg, 5);
  assert.deepEqual(d.viewBox, { x: 0, y: 0, w: 200, h: 100 });
  assert.equal(d.sw, 10, 'line width scales with the larger viewBox side');
  assert.equal(d.items.length, 5, 'shapes in defs and unreadable paths are skipped');
  const f = Math.min((200 - 12) / 200, (100 - 12) / 100);
  const circle = d.items[0];
  assert.match(circle.d, /^M1 5 A4 4 0 1 0 9 5/);
  assert.ok(near(circle.scale, 2 * f), 'the nested scale is known for the line weight');
  assert.ok(near(circle.matrix[4], 10 * f + 100 * (1 - f)));
  assert.match(d.items[1].d, / A3 3 0 0 1 /, 'rounded corners become arcs');
  assert.equal(d.items[2].d, 'M0 0 L10 10');
  assert.equal(d.items[3].d, 'M1 1 L9 1 L5 8 Z');
});

test('the recoloured drawing loses its style sheet, fills and classes', () => {
  const d = Art.prepareDrawing('<svg viewBox="0 0 100 100"><style>path{fill:red}</style>' +
    '<g transform="scale(2)"><path class="x" style="stroke:blue" fill="red" d="M0 0 L9 9"/></g></svg>', 4);
  const text = Art.recolouredSvgText(d, '#00ffff', 0.5);
  assert.doesNotMatch(text, /<style|class=|stroke:blue|fill="red"/);
  assert.match(text, /fill="none"/);
  assert.match(text, /stroke="#00ffff"/);
  assert.match(text, /stroke-width="2"/, 'the width is divided by the ancestors\u2019 scale');
});

test('unreadable drawings are reported, not half-drawn', () => {
  for (const text of ['', 'not xml', '<svg><g></svg></g>', '<html></html>']) {
    assert.throws(() => Art.prepareDrawing(text, 4), Error, JSON.stringify(text));
  }
  const noViewBox = Art.prepareDrawing('<svg><path d="M0 0 L1 1"/></svg>', 4);
  assert.equal(noViewBox.viewBox.w, 1419);
  assert.ok(near(noViewBox.sw, 4 * 14.19));
});

test('player colours: built-in, then the preset line colours, then the palette', () => {
  Presets.setPaletteConfig(null);
  Art.setPieceConfig(null);
  assert.deepEqual(Art.applyPlayerColoursFromConfigs(), { player1: '#39FF14', player2: '#3B8BFF' });
  Art.setPieceConfig({ global: { player1LineColor: '#00FFFF', player2LineColor: '#FF00FF' } });
  assert.deepEqual(Art.applyPlayerColoursFromConfigs(), { player1: '#00FFFF', player2: '#FF00FF' });
  Presets.setPaletteConfig({ palettes: { B: { colours: [], player1: '#123456', player2: 'red' } }, activePalette: 'B' });
  assert.deepEqual(Art.applyPlayerColoursFromConfigs(), { player1: '#123456', player2: '#FF00FF' },
    'only "#" and six hex digits override');
  Presets.setPaletteConfig({ colours: ['#ff3c3c'] });
  Art.setPieceConfig({ pieces: { killindicator: { player1Color: 'p:0' } } });
  assert.equal(Art.artColour('killindicator', 'player1'), '#ff3c3c');
  assert.equal(Art.artColour('bear', 'player1'), '#39FF14');
});

test('colour references and opacities', () => {
  Presets.setPaletteConfig({ format: 2, palettes: { A: { colours: ['#000000', '#112233', '#445566', '#778899', '#aabbcc', '#ddeeff', '#010203', '#040506'] } } });
  const table = [
    ['p:1', '#112233'], ['p:9', '#888888'], ['p:x', '#888888'], ['#abc', '#abc'], ['', 'dflt'], [7, 'dflt'],
  ];
  for (const [value, expected] of table) assert.equal(Presets.resolveColour(value, 'dflt'), expected, String(value));
  assert.equal(Presets.withOpacity('#50b4ff', 0.6), 'rgba(80,180,255,0.6)');
  assert.equal(Presets.withOpacity('rgba(10,20,30,0.5)', 0.5), 'rgba(10,20,30,0.25)');
  assert.equal(Presets.withOpacity('no colour', 1), 'rgba(80,180,255,1)');
});

test('the shipped presets: every "p:" resolves in the palette, every drawing exists', () => {
  const read = (name) => JSON.parse(fs.readFileSync(path.join(WEB, 'presets', name), 'utf8'));
  const palette = read('palette-config.json');
  const refs = [];
  const collect = (v) => {
    if (typeof v === 'string' && v.startsWith('p:')) refs.push(v);
    else if (v && typeof v === 'object') Object.values(v).forEach(collect);
  };
  for (const name of ['board-config.json', 'piece-config.json', 'general-config.json']) collect(read(name));
  assert.ok(refs.length > 0);
  for (const key of Object.keys(palette.palettes)) {
    Presets.setPaletteConfig({ ...palette, activePalette: key });
    for (const ref of refs) assert.notEqual(Presets.resolveColour(ref, ''), '#888888', `${ref} in palette ${key}`);
  }
  const piece = read('piece-config.json');
  for (const key of Art.ART_KEYS) {
    const entry = piece.pieces[key];
    assert.ok(entry, `${key} is in the piece preset`);
    const text = fs.readFileSync(path.join(WEB, entry.svgFile), 'utf8');
    assert.ok(Art.prepareDrawing(text, 5.9).items.length > 0, `${key} has shapes`);
  }
});

test('visual switches: absent means on, stored as "1" and "0"', () => {
  const store = new Map();
  globalThis.localStorage = { getItem: (k) => (store.has(k) ? store.get(k) : null), setItem: (k, v) => store.set(k, String(v)) };
  try {
    store.set('zorvan-glow-enabled', '0');
    store.set('relicor-movement-enabled', 'garbage');
    const all = Switches.readAll();
    assert.deepEqual(all, { explosions: true, movement: true, startEnd: true, glow: false, tooltip: true });
    assert.equal(globalThis._zorvanGlowEnabled, false);
    assert.equal(Switches.toggle('glow'), true);
    assert.equal(store.get('zorvan-glow-enabled'), '1');
    Switches.toggle('explosions');
    assert.equal(store.get('relicor-explosions-enabled'), '0');
    assert.equal(Switches.buttonText('explosions'), 'OFF');
  } finally {
    delete globalThis.localStorage;
  }
});

test('series: wins needed, the end of a match and the label', () => {
  const table = [
    [1, ['player1'], false],
    [3, ['player1'], true],
    [3, ['player1', 'player1'], false],
    [3, ['player1', 'player2', 'player2'], false],
    [5, ['player1', 'player2', 'player1', 'player2'], true],
    [5, ['player2', 'player2', 'player2'], false],
  ];
  for (const [length, winners, stillActive] of table) {
    Series.startSeries(length, 0);
    winners.forEach((w, i) => {
      if (i > 0) Series.nextGame();
      Series.recordWin(w);
    });
    assert.equal(Series.isSeriesActive(), stillActive, `${length}: ${winners}`);
  }
  Series.startSeries(3, 0);
  Series.recordWin('player1');
  Series.nextGame();
  assert.equal(Series.seriesLabel('P1', 'P2'), 'GAME 2 OF 3  \u00b7  P1 1 \u2014 0 P2');
  Series.startSeries(1, 0);
  assert.equal(Series.seriesLabel('P1', 'P2'), '');
});
