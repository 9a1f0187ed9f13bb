'use strict';
// Colours of the theme presets: the strict colour reader, palette
// resolution and colour slots with their level and text dim.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const C = require('../zorvan_modules/theme-colour.js');

test('CSS colours are read as red, green, blue and alpha', () => {
  const cases = [
    ['#f00', [255, 0, 0, 1]],
    ['#FF000080', [255, 0, 0, 128 / 255]],
    ['rgb(10, 20, 30)', [10, 20, 30, 1]],
    ['rgba(10,20,30,0.25)', [10, 20, 30, 0.25]],
    ['rgb(10 20 30 / 50%)', [10, 20, 30, 0.5]],
    ['rgb(100%, 0%, 0%)', [255, 0, 0, 1]],
    ['hsl(120, 100%, 50%)', [0, 255, 0, 1]],
    ['hsla(240 100% 50% / 0.5)', [0, 0, 255, 0.5]],
    ['  RebeccaPurple ', [0x66, 0x33, 0x99, 1]],
    ['transparent', [0, 0, 0, 0]],
  ];
  for (const [text, [r, g, b, a]] of cases) {
    const c = C.parseCssColour(text);
    assert.ok(c, text);
    assert.deepEqual([Math.round(c.r), Math.round(c.g), Math.round(c.b)], [r, g, b], text);
    assert.ok(Math.abs(c.a - a) < 1e-9, text + ' alpha');
  }
});

test('anything that is not a plain colour is refused', () => {
  const hostile = [
    'red;background:url(javascript:alert(1))', 'red !important', 'url(x)', 'expression(alert(1))',
    'rgb(1,2,3);color:red', 'rgb(1,2)', 'rgb(a,b,c)', 'hsl(120, 50, 50)', '#12', '#ggg', 'notacolour',
    'var(--x)', 'currentColor; x', '', '   ', 12, null, {}, 'red\nblue', 'rgb(1,2,3,4,5)', 'calc(1px)',
  ];
  for (const v of hostile) assert.equal(C.parseCssColour(v), null, String(v));
});

test('a palette preset yields the active palette, the older list, or none', () => {
  const v2 = { version: 2, activePalette: 'B', palettes: { A: { colours: ['#000'] }, B: { colours: ['#111', '#222'] } } };
  const cases = [
    [v2, ['#111', '#222']],
    [{ version: 2, palettes: { A: { colours: ['#abc'] } } }, ['#abc']],
    [{ version: 2, activePalette: 'Z', palettes: { A: { colours: ['#abc'] } } }, null],
    [{ colours: ['#1', '#2', '#3', '#4', '#5', '#6', '#7', '#8', '#9'] }, ['#1', '#2', '#3', '#4', '#5', '#6', '#7', '#8']],
    [['#123'], ['#123']],
    [null, null],
    [{}, null],
  ];
  for (const [preset, want] of cases) assert.deepEqual(C.paletteFrom(preset), want, JSON.stringify(preset));
});

test('colour slots: palette references, levels and refused text', () => {
  const palette = ['#000000', '#123456', 'not a colour'];
  const cases = [
    [{ c: '#FF0000', d: 0.5 }, 'rgba(255,0,0,0.5)'],
    [{ c: '#FF0000', d: 0 }, 'rgba(255,0,0,0)'],
    [{ c: '#FF0000', d: -3 }, 'rgba(255,0,0,0)'],
    [{ c: '#FF0000', d: 1 }, '#FF0000'],
    [{ c: '#FF0000', d: 4 }, '#FF0000'],
    [{ c: '#FF0000' }, '#FF0000'],
    [{ c: 'rgba(0,0,255,0.5)', d: 0.5 }, 'rgba(0,0,255,0.25)'],
    ['p:1', '#123456'],
    [{ c: 'p:1', d: 0.25 }, 'rgba(18,52,86,0.25)'],
    ['p:7', null],
    ['p:2', null],
    ['p:x', null],
    ['red;background:url(javascript:alert(1))', null],
    ['', null],
    [null, null],
    [42, null],
  ];
  for (const [slot, want] of cases) assert.equal(C.resolveSlot(slot, palette), want, JSON.stringify(slot));
  assert.equal(C.resolveSlot('p:1', null), null, 'no palette: references give no colour');
});

test('the text dim scales red, green and blue and keeps alpha', () => {
  assert.equal(C.dimColour('#ffffff', 0.5), 'rgba(128,128,128,1)');
  assert.equal(C.dimColour('rgba(200, 100, 50, 0.4)', 0.5), 'rgba(100,50,25,0.4)');
  assert.equal(C.dimColour('rgb(10, 20, 30)', 0), 'rgba(0,0,0,1)');
  assert.equal(C.dimColour('weird', 0.5), 'weird', 'an unreadable colour is left as it is');
});
