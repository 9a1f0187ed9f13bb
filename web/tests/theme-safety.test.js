'use strict';
// Guards for preset values: links, font families and server-fetched SVG.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const S = require('../zorvan_modules/theme-safety.js');

const win = new JSDOM('').window;
globalThis.XMLSerializer = win.XMLSerializer;

test('links are http(s) or root-relative paths', () => {
  const cases = [
    ['/images/panel-toggle/arrow.svg', true],
    ['https://example.org/a.svg?x=1', true],
    ['HTTP://example.org/', true],
    ['javascript:alert(1)', false],
    [' JavaScript:alert(1)', false],
    ['data:image/svg+xml,<svg onload=alert(1)>', false],
    ['//evil.example/x.svg', false],
    ['/\\evil.example', false],
    ['https://', false],
    ['ftp://example.org/a', false],
    ['images/relative.svg', false],
    ['/a b', false],
    ['/a\u0000b', false],
    ['', false],
    [null, false],
    [{}, false],
  ];
  for (const [url, ok] of cases) assert.equal(S.isSafeUrl(url), ok, String(url));
});

test('font families are plain stacks', () => {
  const cases = [
    ["'VT323', monospace", true],
    ['"JetBrains Mono", monospace', true],
    ['Arial', true],
    ["x; background:url(javascript:alert(1))", false],
    ['a}body{color:red', false],
    ['font\\', false],
    ['', false],
    [undefined, false],
  ];
  for (const [family, ok] of cases) assert.equal(S.isSafeFamily(family), ok, String(family));
});

test('SVG is rebuilt without scripts, handlers, foreign content or outside references', () => {
  const hostile = '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" ' +
    'viewBox="0 0 10 10" onload="alert(1)">' +
    '<script>alert(2)</script><foreignObject><div xmlns="http://www.w3.org/1999/xhtml">x</div></foreignObject>' +
    '<style>path{fill:url(http://evil/)}</style>' +
    '<a href="javascript:alert(3)"><path d="M0 0L1 1"/></a>' +
    '<path d="M0 0" onclick="alert(4)" stroke="url(http://evil/#g)" fill="url(#ok)"/>' +
    '<use xlink:href="http://evil/sprite.svg#a"/><use xlink:href="#local"/>' +
    '<image href="http://evil/x.png"/><animate attributeName="href" to="javascript:alert(5)"/></svg>';
  const out = S.sanitiseSvg(hostile, win.DOMParser);
  for (const bad of ['script', 'onload', 'onclick', 'foreignObject', 'style', 'javascript', 'evil', '<a', 'image', 'animate']) {
    assert.ok(!out.includes(bad), bad + ' is gone: ' + out);
  }
  assert.ok(out.includes('viewBox="0 0 10 10"'));
  assert.ok(out.includes('fill="url(#ok)"'), 'local references stay');
  assert.ok(out.includes('href="#local"'));
});

test('text that is not an SVG drawing gives nothing', () => {
  for (const text of ['<html><body>x</body></html>', '<svg', 'plain', '', null]) {
    assert.equal(S.sanitiseSvg(text, win.DOMParser), '', String(text));
  }
});
