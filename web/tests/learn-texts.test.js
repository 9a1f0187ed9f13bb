'use strict';
// The learn pages' texts are built as elements, never parsed as markup, and
// the rules name every piece and every way a game ends.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createDocument } = require('./support/mini-dom.js');
const Texts = require('../zorvan_modules/learn-texts.js');

test('blocks become headings, paragraphs and lists; markup in a text stays text', () => {
  const doc = createDocument();
  const slot = doc.createElement('div');
  const n = Texts.fill(slot, [
    { h: 'Title' },
    { p: ['plain ', { b: 'bold' }, ' <img src=x onerror=alert(1)>'] },
    { ul: ['one', [{ b: 'two' }, ' more']] },
    { nonsense: true },
    null,
  ]);
  assert.equal(n, 3);
  assert.deepEqual(slot.children.map((c) => c.tagName), ['H3', 'P', 'UL']);
  assert.equal(slot.children[1].textContent, 'plain bold <img src=x onerror=alert(1)>');
  assert.deepEqual(slot.children[1].children.map((c) => c.tagName), ['B'], 'the angle brackets made no element');
  assert.deepEqual(slot.children[2].children.map((c) => c.textContent), ['one', 'two more']);
  // filling again replaces the text
  Texts.fill(slot, [{ p: 'again' }]);
  assert.equal(slot.textContent, 'again');
  assert.equal(Texts.fill(null, Texts.RULES), 0);
});

test('the rules cover every ship, the Relicor, passing, supernova, Star, both wins and draws', () => {
  const doc = createDocument();
  const slot = doc.createElement('div');
  Texts.fill(slot, Texts.RULES);
  const text = slot.textContent;
  for (const needed of ['Bear', 'Dragon', 'Judge', 'Cannon', 'Cruiser', 'Relicor', 'cooldown', 'two turns in a row',
    'Supernova', 'Star', 'hub', 'last enemy ship', 'draw', 'best of 3', 'Speed']) {
    assert.ok(text.includes(needed), 'the rules mention ' + needed);
  }
  Texts.fill(slot, Texts.HISTORY);
  assert.ok(slot.textContent.includes('ZORVAN'));
});
