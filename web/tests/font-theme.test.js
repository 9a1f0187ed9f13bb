'use strict';
// The font preset: variables written and removed, role fallbacks, the VT323
// scopes, clamped spacing and refused family strings.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const Font = require('../zorvan_modules/font-theme.js');

function applied(cfg) {
  const { window } = new JSDOM('');
  globalThis.document = window.document;
  try {
    Font.apply(cfg);
    return window.document.documentElement.style;
  } finally {
    delete globalThis.document;
  }
}

const SHIPPED = {
  baseSize: 14,
  roles: { ui: { family: "'ArcadeFont', monospace", size: 0.9 }, panel: { family: "'VT323', monospace" } },
  familySpacing: { "'ArcadeFont', monospace": { letter: 0.12, line: 1.2 } },
  vt323: { chat: { size: 1.75, weight: 300, boldWeight: 500 }, other: { size: 1.75, weight: 300, boldWeight: 600 } },
};

test('role variables: families, scales, spacing and smoothing', () => {
  const s = applied(SHIPPED);
  const cases = [
    ['--font-base-size', '14px'],
    ['--font-ui', "'ArcadeFont', monospace"],
    ['--font-ui-scale', '0.9'],
    ['--font-ui-size', '0.9'],
    ['--font-ui-ls', '0.12em'],
    ['--font-ui-lh', '1.2'],
    ['--font-ui-lh-base', '1.62'],
    ['--font-title', "'Crimson Pro', serif"],
    ['--font-buttons', 'var(--font-ui)'],
    ['--font-buttons-ls', '0.12em'],
    ['--font-panel', "'VT323', monospace"],
    ['--font-panel-scale', '1.75'],
    ['--font-panel-fam-scale', '1.75'],
    ['--font-panel-smooth', 'antialiased'],
    ['--font-panel-osx-smooth', 'grayscale'],
    ['--font-ui-smooth', 'auto'],
    ['--vt323-chat-scale', '1.75'],
    ['--vt323-chat-bold-weight', '500'],
    ['--vt323-other-bold-weight', '600'],
  ];
  for (const [name, want] of cases) assert.equal(s.getPropertyValue(name).trim(), want, name);
  assert.equal(Font.fontScaleFor('VT323, monospace'), 1.75, 'the VT323 compensation is the other scope size');
});

test('neutral and invalid values are removed rather than written', () => {
  const s = applied({
    baseSize: -2,
    roles: { ui: { family: 'x;background:url(javascript:alert(1))', size: 0 }, title: { family: "'Audiowide', sans-serif", size: 1 } },
    familySpacing: { "'Audiowide', sans-serif": { letter: 0, line: 1 } },
    vt323: { chat: { weight: 950, boldWeight: 'bold' }, other: { size: -1, weight: 50 } },
  });
  for (const name of ['--font-base-size', '--font-ui-scale', '--font-title-scale', '--font-title-ls', '--font-title-lh',
    '--font-title-lh-base', '--vt323-chat-weight', '--vt323-chat-bold-weight', '--vt323-other-weight', '--vt323-other-scale']) {
    assert.equal(s.getPropertyValue(name), '', name);
  }
  assert.equal(s.getPropertyValue('--font-ui').trim(), "'JetBrains Mono', monospace", 'a refused family takes the default');
  assert.equal(s.getPropertyValue('--font-title').trim(), "'Audiowide', sans-serif");
});

test('spacing is clamped; the VT323 other size defaults to its family scale', () => {
  applied({ familySpacing: { Wide: { letter: 5, line: 9 }, Tight: { letter: -3, line: 0.1 } }, familyScales: { "'VT323', monospace": 1.4 } });
  assert.deepEqual(Font.fontSpacingFor('Wide'), { letter: 1, line: 3 });
  assert.deepEqual(Font.fontSpacingFor('Tight'), { letter: -0.5, line: 0.5 });
  assert.deepEqual(Font.fontSpacingFor('Unknown'), { letter: 0, line: 1 });
  assert.equal(Font.vt323Scope('other').size, 1.4);
  assert.equal(Font.vt323Scope('chat').size, 1);
  assert.equal(Font.fontScaleFor('Unknown'), 1);
});

test('a later preset removes what an earlier one wrote', () => {
  const { window } = new JSDOM('');
  globalThis.document = window.document;
  try {
    Font.apply(SHIPPED);
    Font.apply({});
    const s = window.document.documentElement.style;
    assert.equal(s.getPropertyValue('--font-ui-ls'), '');
    assert.equal(s.getPropertyValue('--vt323-chat-scale'), '');
    assert.equal(s.getPropertyValue('--font-panel').trim(), 'var(--font-ui)');
  } finally {
    delete globalThis.document;
  }
});
