'use strict';
// The build's sound synthesiser: the same seed gives the same bytes, every
// file is a valid 16-bit 44.1 kHz WAV peaking near -3 dBFS without clicks at
// its ends, and the preset it writes gives every cue of the game its files.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const Synth = require('../../scripts/build-sfx.js');
const { RECIPES } = require('../../scripts/sfx/recipes.js');
const { encodeWav, readWavHeader, readMonoSamples } = require('../../scripts/sfx/wav.js');
const Cues = require('../zorvan_modules/sound-cues.js');

const all = Synth.renderAll(); // a few seconds: shared by the tests below
const wavs = all.filter((f) => f.rel.endsWith('.wav'));
const preset = JSON.parse(all.find((f) => f.rel === 'presets/sound-config.json').bytes.toString());

test('the same seed renders the same bytes; another seed another sound', () => {
  for (const recipe of RECIPES) {
    const a = Synth.renderVariant(recipe, 1 % recipe.variants, Synth.DEFAULT_SEED);
    const b = Synth.renderVariant(recipe, 1 % recipe.variants, Synth.DEFAULT_SEED);
    assert.ok(a.equals(b), recipe.folder);
    assert.ok(a.equals(wavs.find((f) => f.rel === `sfx/${recipe.folder}/${recipe.folder}${(1 % recipe.variants) + 1}.wav`).bytes));
    assert.ok(!a.equals(Synth.renderVariant(recipe, 1 % recipe.variants, 99)), recipe.folder + ' with another seed');
  }
});

test('every file is a mono 16-bit 44.1 kHz WAV of 0.04..3 s peaking at about -3 dBFS, silent at both ends', () => {
  for (const f of wavs) {
    const h = readWavHeader(f.bytes);
    assert.deepEqual([h.format, h.channels, h.sampleRate, h.bitsPerSample, h.blockAlign, h.byteRate], [1, 1, 44100, 16, 2, 88200], f.rel);
    assert.equal(h.riffSize, f.bytes.length - 8, f.rel);
    assert.equal(h.dataBytes, f.bytes.length - 44, f.rel);
    assert.ok(h.seconds >= 0.04 && h.seconds <= 3, `${f.rel}: ${h.seconds} s`);
    const x = readMonoSamples(f.bytes);
    const peak = x.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
    const db = 20 * Math.log10(peak);
    assert.ok(db > -3.2 && db < -2.8, `${f.rel}: peak ${db.toFixed(2)} dBFS`);
    assert.ok(Math.abs(x[0]) < 0.01 && Math.abs(x[x.length - 1]) < 0.01, `${f.rel}: no click at the ends`);
  }
});

test('variants of a cue differ', () => {
  for (const recipe of RECIPES.filter((r) => r.variants > 1)) {
    const files = wavs.filter((f) => f.rel.startsWith(`sfx/${recipe.folder}/`));
    assert.equal(files.length, recipe.variants, recipe.folder);
    for (let i = 1; i < files.length; i++) assert.ok(!files[i].bytes.equals(files[0].bytes), files[i].rel);
  }
});

test('the preset lists every rendered file under its folder, and every cue the game plays finds files', () => {
  const listed = new Set();
  for (const cat of preset.categories) {
    for (const file of cat.files) {
      assert.equal(file.path, `/sfx/${cat.name}/${file.name}`);
      assert.ok(file.volume > 0 && file.volume <= 200, file.path);
      listed.add(file.path.slice(1));
    }
  }
  assert.deepEqual([...listed].sort(), wavs.map((f) => f.rel).sort());
  for (const cue of Cues.CUE_NAMES) {
    const files = Cues.presetFiles(preset, cue);
    assert.ok(files && files.length >= 1, `${cue} has recordings`);
    for (const f of files) assert.ok(listed.has(f.path.slice(1)), f.path);
  }
});

test('writing keeps unchanged files, replaces changed ones and drops stale variants', (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvan-sfx-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const some = [all[0], all[1], all[all.length - 1]];
  const folder = path.dirname(some[0].rel);
  fs.mkdirSync(path.join(dir, folder), { recursive: true });
  fs.writeFileSync(path.join(dir, folder, 'old99.wav'), 'stale');
  assert.deepEqual(Synth.writeAll(dir, some).written, 3);
  assert.equal(fs.existsSync(path.join(dir, folder, 'old99.wav')), false);
  assert.ok(fs.readFileSync(path.join(dir, some[0].rel)).equals(some[0].bytes));
  assert.equal(Synth.writeAll(dir, some).written, 0, 'nothing changed');
  fs.writeFileSync(path.join(dir, some[1].rel), 'damaged');
  assert.equal(Synth.writeAll(dir, some).written, 1);
});

test('the WAV reader refuses what is not a WAV file', () => {
  const ok = encodeWav(new Float64Array([0, 0.5, -0.5, 1.5]), 44100);
  assert.deepEqual([...readMonoSamples(ok)].map((v) => Math.round(v * 100) / 100), [0, 0.5, -0.5, 1]);
  for (const bad of [Buffer.alloc(10), Buffer.from('RIFF....WAVEjunk' + ' '.repeat(40)), Buffer.concat([Buffer.from('RIFX'), ok.subarray(4)])]) {
    assert.throws(() => readWavHeader(bad), /RIFF|chunk/);
  }
});
