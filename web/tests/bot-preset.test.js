'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
require('./support/rules.js');
const Preset = require('../zorvan_modules/bot-preset.js');

const fs = require('node:fs');
const path = require('node:path');

test('each preset key is taken only when it passes its test', () => {
  const cases = [
    { name: 'no file', source: null, expect: {}, refused: [] },
    { name: 'not an object', source: [1, 2], expect: {}, refused: [] },
    { name: 'think times rounded', source: { thinkMs: { easy: 500.4, normal: 1500, hard: 4000 } },
      expect: { thinkMs: { easy: 500, normal: 1500, hard: 4000 } }, refused: [] },
    { name: 'a think time below 100 ms', source: { thinkMs: { hard: 50, easy: 100 } },
      expect: { thinkMs: { easy: 100, normal: 3500, hard: 7500 } }, refused: ['thinkMs.hard'] },
    { name: 'a think time that is not a finite number', source: { thinkMs: { easy: '900', normal: Infinity } },
      expect: {}, refused: ['thinkMs.easy', 'thinkMs.normal'] },
    { name: 'names trimmed, blank names refused', source: { names: { easy: '  Ada Lite ', hard: '   ', normal: 7 } },
      expect: { names: { easy: 'Ada Lite', normal: 'ADA (STANDARD)', hard: 'ADA (EXPERT)' } },
      refused: ['names.normal', 'names.hard'] },
    { name: 'the multiplier must be at least 1', source: { safetyTimeoutMult: 0.5 }, expect: {}, refused: ['safetyTimeoutMult'] },
    { name: 'the floor must be at least 1000 ms, rounded', source: { safetyTimeoutMinMs: 999, safetyTimeoutMult: 2 },
      expect: { safetyTimeoutMult: 2 }, refused: ['safetyTimeoutMinMs'] },
    { name: 'floor accepted', source: { safetyTimeoutMinMs: 2000.6 }, expect: { safetyTimeoutMinMs: 2001 }, refused: [] },
  ];
  for (const c of cases) {
    const { preset, refused } = Preset.readPreset(c.source);
    const want = { ...JSON.parse(JSON.stringify(Preset.DEFAULTS)), ...c.expect };
    assert.deepEqual(preset, want, c.name);
    assert.deepEqual(refused.sort(), c.refused.sort(), c.name + ': refused keys');
  }
});

test('think time, name and stuck-worker timeout per difficulty', () => {
  Preset.applyPreset({ thinkMs: { easy: 500, normal: 1500, hard: 4000 } });
  const rows = [
    // difficulty, think time, name, stuck-worker timeout
    [1, 500, 'ADA (EASY)', 15000],
    [2, 1500, 'ADA (STANDARD)', 15000],
    [3, 4000, 'ADA (EXPERT)', 20000],
    [7, 1500, 'ADA', 15000], // an unknown level thinks like STANDARD
  ];
  for (const [level, ms, name, stuck] of rows) {
    assert.equal(Preset.thinkMs(level), ms, 'think time of ' + level);
    assert.equal(Preset.displayName(level), name, 'name of ' + level);
    assert.equal(Preset.safetyTimeoutMs(level), stuck, 'stuck-worker timeout of ' + level);
  }
  Preset.reset();
});

test('the shipped preset sets 500, 1500 and 4000 ms and keeps every other default', () => {
  const file = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'presets', 'ada-config.json'), 'utf8'));
  const { preset, refused } = Preset.readPreset(file);
  assert.deepEqual(refused, []);
  assert.deepEqual(preset.thinkMs, { easy: 500, normal: 1500, hard: 4000 });
  assert.deepEqual(preset.names, Preset.DEFAULTS.names);
  assert.equal(preset.safetyTimeoutMult, 5);
  assert.equal(preset.safetyTimeoutMinMs, 15000);
});
