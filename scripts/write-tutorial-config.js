'use strict';
// Writes web/presets/tutorial-config.json from the built-in lessons, so the
// shipped preset and the game's fallback tell the same story.
// Usage: node scripts/write-tutorial-config.js
const fs = require('node:fs');
const path = require('node:path');
const Screens = require('../web/zorvan_modules/tutorial-screens.js');

const OUT = path.join(__dirname, '..', 'web', 'presets', 'tutorial-config.json');

function render() {
  return JSON.stringify(Screens.builtIn(), null, 2) + '\n';
}

if (require.main === module) {
  fs.writeFileSync(OUT, render());
  console.log('wrote ' + path.relative(process.cwd(), OUT));
}

module.exports = { render, OUT };
