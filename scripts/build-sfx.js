#!/usr/bin/env node
'use strict';
// Renders the game's sound cues into WEB/sfx/<folder>/<folder>N.wav (16-bit
// mono, 44.1 kHz) and lists them in WEB/presets/sound-config.json. The same
// seed always gives the same bytes; a file whose bytes did not change is not
// rewritten, so the page packer has nothing new to pack.
//   node scripts/build-sfx.js [--web DIR] [--seed N] [--quiet]
const fs = require('node:fs');
const path = require('node:path');
const D = require('./sfx/dsp.js');
const { encodeWav } = require('./sfx/wav.js');
const { RECIPES } = require('./sfx/recipes.js');

const DEFAULT_SEED = 20261215;

// One variant as WAV bytes.
function renderVariant(recipe, k, seed) {
  const r = D.rng((seed ^ D.hashText(recipe.folder + '#' + k)) >>> 0);
  const { samples, fadeIn, fadeOut } = recipe.render(r, k);
  return encodeWav(D.finish(samples, { fadeIn, fadeOut, peakDb: -3 }), D.SR);
}

// Every file the build writes: {rel, bytes} with rel relative to WEB, and
// the sound preset listing them.
function renderAll(seed) {
  const s = seed === undefined ? DEFAULT_SEED : seed >>> 0;
  const files = [];
  const categories = [];
  for (const recipe of RECIPES) {
    const entries = [];
    for (let k = 0; k < recipe.variants; k++) {
      const name = recipe.folder + (k + 1) + '.wav';
      files.push({ rel: path.posix.join('sfx', recipe.folder, name), bytes: renderVariant(recipe, k, s) });
      entries.push({
        id: recipe.folder + '-' + (k + 1), name, path: '/sfx/' + recipe.folder + '/' + name,
        volume: recipe.volume, rngIndices: [k],
      });
    }
    categories.push({ id: recipe.folder, name: recipe.folder, files: entries });
  }
  const preset = { generatedBy: 'scripts/build-sfx.js', seed: s, sampleRate: D.SR, categories };
  files.push({ rel: 'presets/sound-config.json', bytes: Buffer.from(JSON.stringify(preset, null, 2) + '\n') });
  return files;
}

function writeIfChanged(file, bytes) {
  try {
    if (fs.readFileSync(file).equals(bytes)) return false;
  } catch (err) {
    // absent: write it
  }
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, bytes);
  return true;
}

// Writes the files under web; drops WAVs of our folders that are no longer made.
function writeAll(web, files) {
  let written = 0;
  let bytes = 0;
  const keep = new Set(files.map((f) => path.join(web, f.rel)));
  for (const f of files) {
    if (writeIfChanged(path.join(web, f.rel), f.bytes)) written++;
    bytes += f.bytes.length;
  }
  let removed = 0;
  for (const recipe of RECIPES) {
    const dir = path.join(web, 'sfx', recipe.folder);
    for (const name of fs.existsSync(dir) ? fs.readdirSync(dir) : []) {
      const file = path.join(dir, name);
      if (name.endsWith('.wav') && !keep.has(file)) {
        fs.unlinkSync(file);
        removed++;
      }
    }
  }
  return { written, removed, bytes };
}

function parseArgs(argv) {
  const o = { web: path.join(__dirname, '..', 'web'), seed: DEFAULT_SEED, quiet: false };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--web') o.web = path.resolve(argv[++i]);
    else if (argv[i] === '--seed') o.seed = Number(argv[++i]) >>> 0;
    else if (argv[i] === '--quiet') o.quiet = true;
    else throw new Error('unknown argument ' + argv[i]);
  }
  return o;
}

function main() {
  const o = parseArgs(process.argv.slice(2));
  const t0 = process.hrtime.bigint();
  const files = renderAll(o.seed);
  const res = writeAll(o.web, files);
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  if (!o.quiet) {
    const wavs = files.length - 1;
    console.log(`sfx: ${wavs} cues in ${RECIPES.length} folders, ${(res.bytes / 1048576).toFixed(2)} MiB, ` +
      `${res.written} written, ${res.removed} removed, ${Math.round(ms)} ms`);
  }
}

module.exports = { renderAll, renderVariant, writeAll, DEFAULT_SEED };

if (require.main === module) {
  try {
    main();
  } catch (err) {
    console.error('build-sfx: ' + err.message);
    process.exit(1);
  }
}
