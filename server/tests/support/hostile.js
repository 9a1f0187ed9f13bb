'use strict';
// Values an attacker sends where a name, address, password or token belongs.

const HOSTILE_STRINGS = [
  "'; DROP TABLE accounts;--",
  '" OR 1=1 --',
  "admin'--",
  '\\',
  '%',
  '_',
  '%00',
  'nul\u0000byte',
  '名前🎲\u202eevil\u200d',
  '\ud800lone surrogate',
  'x'.repeat(100000),
];

// Not strings at all, where a string is expected.
const HOSTILE_VALUES = [...HOSTILE_STRINGS, null, 12345, true, [], { $gt: '' }];

// A short label for test names and messages.
function describeValue(value) {
  const text = JSON.stringify(value) ?? String(value);
  return text.length > 40 ? `${text.slice(0, 24)}… (${text.length} chars)` : text;
}

module.exports = { HOSTILE_STRINGS, HOSTILE_VALUES, describeValue };
