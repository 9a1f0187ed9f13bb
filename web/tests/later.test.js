'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const ZorvanLater = require('../zorvan_modules/later.js');

test('a later module is called when present, skipped when absent, its failure contained', (t) => {
  const errors = t.mock.method(console, 'error', () => {});
  const call = ZorvanLater.callerFor('[Test]');
  globalThis.ZorvanLaterProbe = { twice: (n) => n * 2, boom: () => { throw new Error('x'); } };
  try {
    assert.equal(call('ZorvanLaterProbe', 'twice', 4), 8);
    assert.equal(call('ZorvanLaterProbe', 'missing'), undefined);
    assert.equal(call('NoSuchNamespace', 'twice', 4), undefined);
    assert.equal(call('ZorvanLaterProbe', 'boom'), undefined);
    assert.equal(errors.mock.callCount(), 1);
    assert.match(String(errors.mock.calls[0].arguments[0]), /^\[Test\] ZorvanLaterProbe\.boom failed/);
    assert.equal(ZorvanLater.has('ZorvanLaterProbe', 'twice'), true);
    assert.equal(ZorvanLater.has('ZorvanLaterProbe', 'nope'), false);
  } finally {
    delete globalThis.ZorvanLaterProbe;
  }
});
