'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const A = require('../zorvan_modules/avatars.js');

const SHIPPED = require('../presets/avatar-config.json');

test('the shipped avatar preset: every drawing exists, the default and the bot avatar are listed', () => {
  const cfg = A.normalise(SHIPPED);
  assert.ok(cfg.list.length >= 8 && cfg.list.length <= 12);
  assert.equal(cfg.list.length, Object.keys(SHIPPED.avatars).length, 'no entry was refused');
  for (const a of cfg.list) {
    const file = path.join(__dirname, '..', a.path);
    const svg = fs.readFileSync(file, 'utf8');
    assert.match(svg, /^<svg xmlns="http:\/\/www.w3.org\/2000\/svg" viewBox="0 0 100 100"/, a.id);
    assert.doesNotMatch(svg, /<script|on\w+=|href=/i, a.id + ' is plain line art');
  }
  assert.ok(A.resolve(cfg, SHIPPED.defaultAvatarId));
  assert.ok(A.resolve(cfg, SHIPPED.botAvatarId));
  assert.equal(typeof SHIPPED.global.neutralColor, 'string');
});

test('an avatar id resolves to itself, else the default, else the first, else none', () => {
  const cfg = A.normalise({
    avatars: { a: { name: 'A', svgFile: 'avatars/a.svg' }, b: { svgFile: '/avatars/b.svg' } },
    defaultAvatarId: 'b',
  });
  assert.equal(A.resolve(cfg, 'a').id, 'a');
  assert.equal(A.resolve(cfg, 'gone').id, 'b');
  assert.equal(A.resolve(cfg, null).id, 'b');
  assert.equal(cfg.list[1].name, 'b', 'the id labels an avatar without a name');
  const noDefault = A.normalise({ avatars: { a: { svgFile: 'avatars/a.svg' } }, defaultAvatarId: 'zz' });
  assert.equal(A.resolve(noDefault, 'x').id, 'a');
  assert.equal(A.resolve(A.normalise(null), 'x'), null);
  assert.equal(A.normalise(null).neutralColor, '#FFFFFF');
});

test('only plain drawing paths are used; anything else is left out', () => {
  const rows = [
    ['avatars/comet.svg', '/avatars/comet.svg'],
    ['/avatars/comet.svg', '/avatars/comet.svg'],
    ['upload/avatars/x-1.svg', '/upload/avatars/x-1.svg'],
    ['../secret.svg', null],
    ['avatars/../../x.svg', null],
    ['//evil.example/a.svg', null],
    ['https://evil.example/a.svg', null],
    ['avatars/a.svg") ; background:url("x', null],
    ['avatars/a.png', null],
    ['javascript:alert(1)//.svg', null],
    [42, null],
  ];
  for (const [given, want] of rows) assert.equal(A.safePath(given), want, String(given));
});

test('the fallback is the name\'s first letter in upper case, or the fleur-de-lis', () => {
  assert.equal(A.initialOf('ada'), 'A');
  assert.equal(A.initialOf('  zed'), 'Z');
  assert.equal(A.initialOf(''), '\u269C');
  assert.equal(A.initialOf(undefined), '\u269C');
});
