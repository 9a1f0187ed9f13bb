'use strict';
// Lists the theme keys the walker produces on the real page, container by
// container, and the `elements` keys of the shipped menu preset that match
// nothing there. Run: node scripts/theme-key-report.js [--all]
// (without --all only the keys that have a preset entry are listed).
const fs = require('node:fs');
const path = require('node:path');
const { startServer, launch } = require('../e2e/support/browser.js');

const PRESET = path.join(__dirname, '..', 'web', 'presets', 'menu-config.json');

async function main() {
  const all = process.argv.includes('--all');
  const preset = JSON.parse(fs.readFileSync(PRESET, 'utf8'));
  const wanted = Object.keys(preset.elements || {});
  const { server, base } = await startServer();
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(`${base}/zorvan.html`);
    await page.waitForFunction(() => document.body.classList.contains('menu-theme-ready'));
    const report = await page.evaluate(collect, wanted);
    for (const [stack, entries] of Object.entries(report.byStack)) {
      const shown = all ? entries : entries.filter((e) => e.themed);
      if (!shown.length) continue;
      console.log(`\n[${stack}]`);
      for (const e of shown) console.log(`  ${e.themed ? '*' : ' '} ${e.key}${e.legacy ? '   (legacy ' + e.legacy + ')' : ''}  <${e.tag}> ${e.text}`);
    }
    console.log(`\n${wanted.length} preset keys, ${report.unmatched.length} match nothing on the page:`);
    for (const k of report.unmatched) console.log('  ' + k);
    process.exitCode = report.unmatched.length ? 1 : 0;
  } finally {
    await browser.close();
    server.close();
  }
}

// runs in the page: the walk plus the surfaces themed under fixed keys
function collect(keys) {
  const walked = globalThis.ZorvanThemeKeys.walk(document);
  const fixed = ['panel.background', 'lobby-users.background', 'lobby-users.chatBackground', 'lobby-users.master',
    'splash.overlay', 'login-screen.overlay', 'confirm-pw.overlay', 'update.overlay', 'panel.headerDivider'];
  const present = new Set(fixed);
  const want = new Set(keys);
  const byStack = {};
  for (const w of walked) {
    present.add(w.key);
    if (w.legacyKey) present.add(w.legacyKey);
    (byStack[w.stackKey] = byStack[w.stackKey] || []).push({
      key: w.key, legacy: w.legacyKey, tag: w.el.tagName.toLowerCase(),
      text: (w.el.textContent || '').trim().replace(/\s+/g, ' ').slice(0, 40),
      themed: want.has(w.key) || (!!w.legacyKey && want.has(w.legacyKey)),
    });
  }
  return { byStack, unmatched: keys.filter((k) => !present.has(k)) };
}

main().catch((err) => {
  console.error(err);
  process.exitCode = 2;
});
