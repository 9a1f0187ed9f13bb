'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const ZorvanEvents = require('../zorvan_modules/events.js');

test('listeners run in registration order and a failing one does not stop the rest', (t) => {
  const seen = [];
  const errors = t.mock.method(console, 'error', () => {});
  const a = (d) => seen.push(['a', d]);
  const bad = () => {
    throw new Error('boom');
  };
  const b = (d) => seen.push(['b', d]);
  ZorvanEvents.on('ev-order', a);
  ZorvanEvents.on('ev-order', bad);
  ZorvanEvents.on('ev-order', b);
  ZorvanEvents.emit('ev-order', 7);
  assert.deepEqual(seen, [['a', 7], ['b', 7]]);
  assert.equal(errors.mock.callCount(), 1);
  assert.match(String(errors.mock.calls[0].arguments[0]), /\[ZorvanEvents\] Error in handler for "ev-order"/);
});

test('off removes the first registration only, on returns a remover', () => {
  let count = 0;
  const f = () => count++;
  ZorvanEvents.on('ev-off', f);
  ZorvanEvents.on('ev-off', f);
  ZorvanEvents.off('ev-off', f);
  ZorvanEvents.emit('ev-off');
  assert.equal(count, 1);
  const remove = ZorvanEvents.on('ev-off2', f);
  remove();
  ZorvanEvents.emit('ev-off2');
  assert.equal(count, 1);
  ZorvanEvents.emit('no-listeners-here', {}); // a no-op
});

test('the namespace is published on globalThis', () => {
  assert.equal(globalThis.ZorvanEvents, ZorvanEvents);
});
