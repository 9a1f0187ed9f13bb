'use strict';
// What the menu theme publishes reaches the code that draws with it: the pass
// menu's colours, and the avatars' line weight.
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const R = require('./support/rules.js');
const Sections = require('../zorvan_modules/theme-sections.js');
const PassMenu = require('../zorvan_modules/pass-menu.js');
const A = require('../zorvan_modules/avatars.js');

const { ZorvanBoard: B } = R;
const PALETTE = ['#080a14', '#1f3163', '#2f4f9a', '#50b4ff', '#00ffff', '#ff00ff', '#ff3c3c', '#d4a843'];

// a canvas context that records what each fill and stroke was drawn with
function recordingContext() {
  const calls = [];
  const ctx = {
    font: '12px monospace',
    measureText(text) {
      return { width: text.length * 7 };
    },
    fillRect(x, y, w, h) {
      calls.push({ op: 'fillRect', fill: this.fillStyle, w, h });
    },
    strokeRect() {
      calls.push({ op: 'strokeRect', stroke: this.strokeStyle, width: this.lineWidth });
    },
    fillText(text) {
      calls.push({ op: 'fillText', text, fill: this.fillStyle, font: this.font });
    },
  };
  const proxy = new Proxy(ctx, { get: (t, k) => (k in t ? t[k] : () => {}), set: (t, k, v) => ((t[k] = v), true) });
  return { ctx: proxy, calls };
}

function paintPassMenu() {
  const s = R.setPosition({ 'r4-s8': 'J1oe', 'r5-s8': 'A1' }, 'player1');
  s.selectedPiece = 'r4-s8';
  B.setBoardMetrics(350, 350, [0, 94.5, 149.2, 203.8, 258.5, 313.1]);
  const { ctx, calls } = recordingContext();
  PassMenu.paint(ctx, 700, s, B.nodePos('r4-s8'), 14, null);
  return {
    box: calls.find((c) => c.op === 'fillRect'),
    frame: calls.find((c) => c.op === 'strokeRect'),
    label: (text) => calls.find((c) => c.op === 'fillText' && c.text === text),
  };
}

test('the pass menu paints with the theme\'s record and goes back to its own look without one', () => {
  const doc = new JSDOM('').window.document;
  const D = PassMenu.STYLE_DEFAULTS;
  const cases = [
    ['no section', undefined, { box: D.bg, frame: D.frame, your: D.colYour, enemy: D.colEnemy, border: D.borderWidth }],
    ['palette slots and colours', { bg: { c: 'p:1', d: 0.5 }, frame: 'p:7', colYour: 'p:4', colEnemy: '#ff0000', borderWidth: 2 },
      { box: 'rgba(31,49,99,0.5)', frame: '#d4a843', your: '#00ffff', enemy: '#ff0000', border: 2 }],
    ['a hostile colour and bad numbers fall back', { colBoth: 'red;background:url(x)', fs: -2, borderWidth: 'thick' },
      { box: D.bg, frame: D.frame, your: D.colYour, enemy: D.colEnemy, border: D.borderWidth, both: D.colBoth }],
    ['a border of 0 draws no frame', { borderWidth: 0 }, { box: D.bg, frame: null, your: D.colYour, enemy: D.colEnemy }],
    ['the section removed again', undefined, { box: D.bg, frame: D.frame, your: D.colYour, enemy: D.colEnemy, border: D.borderWidth }],
  ];
  for (const [name, section, want] of cases) {
    Sections.sections.passMenu(doc, section, PALETTE);
    const seen = paintPassMenu();
    assert.equal(seen.box.fill, want.box, name + ': box');
    if (want.frame === null) assert.equal(seen.frame, undefined, name + ': no frame');
    else {
      assert.equal(seen.frame.stroke, want.frame, name + ': frame');
      assert.equal(seen.frame.width, want.border, name + ': border width');
    }
    assert.equal(seen.label('PASS YOUR RELICOR').fill, want.your, name + ': your Relicor');
    assert.equal(seen.label('PASS ENEMY RELICOR').fill, want.enemy, name + ': enemy Relicor');
    if (want.both) assert.equal(seen.label('PASS 2 RELICORS').fill, want.both, name + ': both');
  }
});

test('the pass menu\'s size factor scales its text', () => {
  const doc = new JSDOM('').window.document;
  Sections.sections.passMenu(doc, {}, PALETTE);
  const plain = parseFloat(/(\d+)px/.exec(paintPassMenu().label('PASS YOUR RELICOR').font)[1]);
  Sections.sections.passMenu(doc, { fs: 1.5 }, PALETTE);
  const big = parseFloat(/(\d+)px/.exec(paintPassMenu().label('PASS YOUR RELICOR').font)[1]);
  Sections.sections.passMenu(doc, undefined, PALETTE);
  assert.ok(Math.abs(big - plain * 1.5) <= 1, `${big} is about 1.5 x ${plain}`);
});

test('avatar stroke width: base x (D / 100) ^ curve px, in drawing units', () => {
  const cases = [
    // [drawn px, view width, line settings, drawing units]
    [100, 100, {}, 2.5], // the defaults: 2.5 px at 100 px
    [50, 100, {}, 2.5], // curve 1 is proportional: the same in drawing units at any size
    [200, 100, { lineWidth: 4, curve: 0 }, 2], // curve 0: 4 px at any size
    [50, 100, { lineWidth: 2.5, curve: 0.8 }, (2.5 * Math.pow(0.5, 0.8) * 100) / 50],
    [100, null, {}, 2.5 * 2.834], // no view box: 283.4 units wide
    [100, 100, { lineWidth: -1, curve: -3 }, 2.5], // out of range: the defaults
  ];
  for (const [d, view, line, want] of cases) {
    const got = A.strokeWidthFor(d, view, line);
    assert.ok(Math.abs(got - want) < 1e-9, `${d} px, ${JSON.stringify(line)}: ${got} is not ${want}`);
  }
  assert.equal(A.strokeWidthFor(0, 100, {}), null, 'a hidden drawing waits for its size');
  assert.equal(A.viewWidthOf('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 90">'), 100);
  assert.equal(A.viewWidthOf('<svg viewBox="-5,-5 240.5 200">'), 240.5);
  assert.equal(A.viewWidthOf('<svg width="30">'), null);
});

test('a shown avatar is restroked from the theme\'s line settings; its drawing is sanitised first', async (t) => {
  const dom = new JSDOM('<span id="a"></span>');
  const { window } = dom;
  const saved = {};
  for (const k of ['document', 'DOMParser', 'XMLSerializer', 'fetch']) saved[k] = globalThis[k];
  t.after(() => {
    for (const [k, v] of Object.entries(saved)) {
      if (v === undefined) delete globalThis[k];
      else globalThis[k] = v;
    }
    Sections.sections.avatar(window.document, undefined);
  });
  Object.assign(globalThis, { document: window.document, DOMParser: window.DOMParser, XMLSerializer: window.XMLSerializer });
  const drawing = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100" onload="alert(1)">' +
    '<script>alert(2)</script><path d="M0 0L9 9" stroke-width="3"/></svg>';
  let fetches = 0;
  globalThis.fetch = async () => {
    fetches++;
    return { ok: true, text: async () => drawing };
  };
  A._setConfig({ avatars: { x: { name: 'X', svgFile: 'avatars/restroke-test.svg' } } });
  const el = window.document.getElementById('a');
  await A.render(el, 'x', {});
  const art = el.querySelector('.avatar-art');
  art.getBoundingClientRect = () => ({ width: 50, height: 50 });
  Sections.sections.avatar(window.document, { lineWidth: 2, curve: 0 }); // 2 px at every size
  await A.restyle();
  const raw = art.style.getPropertyValue('--avatar-url');
  assert.match(raw, /^url\("data:image\/svg\+xml,[^"\\\s]*"\)$/, 'nothing in the drawing can end the url()');
  const mask = decodeURIComponent(raw);
  assert.match(mask, /stroke-width:4\.000px !important/, '2 px at 50 px wide is 4 units of a 100 unit drawing');
  assert.doesNotMatch(mask, /script|onload|alert/);
  Sections.sections.avatar(window.document, { lineWidth: 1, curve: 0 });
  await A.restyle();
  assert.match(decodeURIComponent(art.style.getPropertyValue('--avatar-url')), /stroke-width:2\.000px/);
  assert.equal(fetches, 1, 'the drawing is fetched once');
});
