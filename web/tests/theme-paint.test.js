'use strict';
// The element pass: colours and states, text overrides (plain and rich),
// width, text dim, the turn banner, and undoing a pass.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const Paint = require('../zorvan_modules/theme-paint.js');
const Rich = require('../zorvan_modules/theme-rich-text.js');

const PAGE = `<style>.menu-stack button { color: #ffffff; font-size: 20px; }</style>
  <div class="menu-stack settings">
    <button data-sig="sfx" class="toggle">SOUND <span id="sfx-state">ON</span></button>
    <button data-sig="go">GO</button>
    <div data-sig="rules" data-rich="1"><h3>Rules</h3><p>Ships <strong>move</strong>.</p></div>
  </div>
  <aside id="side-panel"><div id="turn-banner">YOUR TURN</div></aside>`;

function setup(elements, palette) {
  const dom = new JSDOM(PAGE);
  const doc = dom.window.document;
  Paint.elementPass(doc, { elements }, palette || null, {});
  return { doc, win: dom.window, $: (s) => doc.querySelector(s) };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

test('colour slots are painted inline with priority; hostile colours are not written', () => {
  const { $ } = setup({
    'settings.go': { bg: { c: '#FF0000', d: 0.5 }, fg: 'p:1', bd: 'red;background:url(javascript:alert(1))' },
  }, ['#000', '#00ff00']);
  const go = $('[data-sig="go"]');
  assert.equal(go.style.getPropertyValue('background-color'), 'rgba(255, 0, 0, 0.5)');
  assert.equal(go.style.getPropertyPriority('color'), 'important');
  assert.equal(go.style.getPropertyValue('color'), 'rgb(0, 255, 0)');
  assert.equal(go.style.getPropertyValue('border-color'), '', 'the refused colour leaves the stylesheet');
  assert.ok(!go.getAttribute('style').includes('javascript'));
});

test('the off state merges while the toggle is off and follows class changes', async () => {
  const { $ } = setup({ 'settings.sfx': { fg: '#00ff00', ofg: '#ff0000', bg: '#000000' } });
  const sfx = $('[data-sig="sfx"]');
  assert.equal(sfx.style.color, 'rgb(0, 255, 0)');
  sfx.classList.add('off');
  await tick();
  assert.equal(sfx.style.color, 'rgb(255, 0, 0)', 'off colour');
  assert.equal(sfx.style.backgroundColor, 'rgb(0, 0, 0)', 'channels the state leaves alone keep the normal look');
  sfx.classList.remove('off');
  await tick();
  assert.equal(sfx.style.color, 'rgb(0, 255, 0)');
});

test('hover merges while the pointer is over the element', () => {
  const { $, win } = setup({ 'settings.go': { fg: '#111111', hfg: '#eeeeee' } });
  const go = $('[data-sig="go"]');
  go.dispatchEvent(new win.Event('pointerenter'));
  assert.equal(go.style.color, 'rgb(238, 238, 238)');
  go.dispatchEvent(new win.Event('pointerleave'));
  assert.equal(go.style.color, 'rgb(17, 17, 17)');
});

test('text overrides are literal, keep code-filled children, and are undone when removed', () => {
  const dom = new JSDOM(PAGE);
  const doc = dom.window.document;
  const sfx = doc.querySelector('[data-sig="sfx"]');
  Paint.elementPass(doc, { elements: { 'settings.sfx': { tx: '<b>SFX</b> & ' } } }, null, {});
  assert.equal(sfx.textContent, '<b>SFX</b> & ON');
  assert.equal(sfx.querySelector('b'), null, 'markup characters show as text');
  assert.ok(doc.getElementById('sfx-state'), 'the code-filled state stays');
  Paint.elementPass(doc, { elements: {} }, null, {});
  assert.equal(sfx.textContent, 'SOUND ON');
});

test('a rich slot builds titles, bold runs and breaks; its shipped text comes back', () => {
  const dom = new JSDOM(PAGE);
  const doc = dom.window.document;
  const rules = doc.querySelector('[data-sig="rules"]');
  const shipped = Rich.serialise(rules);
  assert.equal(shipped, '# Rules\n\nShips **move**.');
  Paint.elementPass(doc, { elements: { 'settings.rules': { tx: '# Title\n\na **b** c\nd **e\n\n## <i>sub</i>' } } }, null, {});
  assert.equal(rules.querySelector('h3').textContent, 'Title');
  const p = rules.querySelector('p');
  assert.equal(p.querySelector('strong').textContent, 'b');
  assert.equal(p.querySelectorAll('br').length, 1);
  assert.ok(p.textContent.endsWith('d **e'), 'an unmatched ** stays literal');
  assert.equal(rules.querySelector('h4').textContent, '<i>sub</i>');
  assert.equal(rules.querySelector('i'), null);
  Paint.elementPass(doc, { elements: {} }, null, {});
  assert.equal(Rich.serialise(rules), shipped);
});

test('width: 1 leaves it alone, small values clamp to 5 % and centre', () => {
  const cases = [[1, ''], [0.01, '5%'], [0.5, '50%'], [0.123456, '12.35%'], [3, '100%'], ['x', '']];
  for (const [w, want] of cases) {
    const { $ } = setup({ 'settings.go': { w } });
    const go = $('[data-sig="go"]');
    assert.equal(go.style.width, want, String(w));
    if (want) assert.equal(go.style.marginLeft, 'auto');
  }
});

test('text dim of 0.5 on white text paints mid grey; font size factor scales the stylesheet size', () => {
  const { $ } = setup({ 'settings.go': { td: 0.5, fs: 1.5 } });
  const go = $('[data-sig="go"]');
  assert.equal(go.style.color, 'rgb(128, 128, 128)');
  assert.equal(parseFloat(go.style.fontSize), 30);
});

test('the turn banner keeps the current player colour whatever the preset says', () => {
  const { $ } = setup({ 'panel.id_turn-banner': { fg: '#123456', bg: '#222222' } });
  const banner = $('#turn-banner');
  assert.equal(banner.style.getPropertyValue('color'), 'var(--player1-color)');
  assert.equal(banner.style.backgroundColor, 'rgb(34, 34, 34)');
});

test('legacy keys apply only when the current key has no entry', () => {
  const dom = new JSDOM('<div class="menu-stack account"><div>Games: <span id="n">3</span></div></div>');
  const doc = dom.window.document;
  const row = doc.querySelector('.menu-stack div');
  Paint.elementPass(doc, { elements: { 'account.t_Games3': { fg: '#ff0000' } } }, null, {});
  assert.equal(row.style.color, 'rgb(255, 0, 0)');
  Paint.elementPass(doc, { elements: { 'account.t_Games3': { fg: '#ff0000' }, 'account.t_Games': { fg: '#0000ff' } } }, null, {});
  assert.equal(row.style.color, 'rgb(0, 0, 255)');
});

test('a pass undoes the previous one; entries for missing elements are ignored', () => {
  const dom = new JSDOM(PAGE);
  const doc = dom.window.document;
  const go = doc.querySelector('[data-sig="go"]');
  go.style.marginTop = '3px';
  Paint.elementPass(doc, { elements: { 'settings.go': { bg: '#ff0000', sp: 2, lh: 1.4 }, 'nowhere.x': { bg: '#fff' } } }, null, {});
  assert.ok(go.style.marginTop.includes('2vh'));
  Paint.elementPass(doc, { elements: {} }, null, {});
  assert.equal(go.style.backgroundColor, '');
  assert.equal(go.style.marginTop, '3px', 'the markup\'s own value comes back');
  assert.equal(go.style.lineHeight, '');
});
