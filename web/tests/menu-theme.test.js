'use strict';
// The menu theme as a whole: the baked block, one preset shared with the
// menu configuration, the signals, and global sections on a page that lacks
// their surfaces.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const fs = require('node:fs');
const os = require('node:os');
const vm = require('node:vm');
const { JSDOM } = require('jsdom');
const MenuTheme = require('../zorvan_modules/menu-theme.js');
const MenuConfig = require('../zorvan_modules/menu-config.js');
const { bakedSource } = require('../../scripts/bake-theme.js');

function withPage(html, fn) {
  const dom = new JSDOM(html, { runScripts: 'outside-only' });
  const saved = { document: globalThis.document, dispatchEvent: globalThis.dispatchEvent, CustomEvent: globalThis.CustomEvent };
  globalThis.document = dom.window.document;
  const events = [];
  globalThis.dispatchEvent = (e) => events.push(e.type);
  globalThis.CustomEvent = dom.window.CustomEvent;
  try {
    return fn(dom, events);
  } finally {
    Object.assign(globalThis, saved);
    for (const k of Object.keys(saved)) if (saved[k] === undefined) delete globalThis[k];
  }
}

const BLOCK = (text) => `<script type="application/json" id="baked-theme">${text}</script>
  <div class="menu-stack main"><button data-action="splashPlayOnline">PLAY ONLINE</button></div>`;

test('an unfilled, broken or menu-less baked block is skipped', () => {
  for (const text of ['@@BAKED_THEME@@', '{"menu":', '{"palette":[]}', '[1]']) {
    withPage(BLOCK(text), () => assert.equal(MenuTheme.applyBaked(), false, text));
  }
});

test('the generated baked script fills the block and the theme paints from it', () => {
  const web = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvan-bake-'));
  fs.mkdirSync(path.join(web, 'presets'));
  fs.writeFileSync(path.join(web, 'presets', 'menu-config.json'), JSON.stringify({
    elements: { 'main.splashPlayOnline': { fg: 'p:2', tx: '</script><b>GO</b>' } },
    resultCircle: { nextGameSec: 5 },
  }));
  fs.writeFileSync(path.join(web, 'presets', 'palette-config.json'), JSON.stringify({
    version: 2, activePalette: 'B', palettes: { B: { colours: ['#000', '#111', '#00ff00'] } },
  }));
  const source = bakedSource(web);
  withPage(BLOCK('@@BAKED_THEME@@'), (dom, events) => {
    vm.runInContext(source, dom.getInternalVMContext());
    assert.equal(MenuTheme.applyBaked(), true);
    const btn = dom.window.document.querySelector('button');
    assert.equal(btn.style.color, 'rgb(0, 255, 0)');
    assert.equal(btn.textContent, '</script><b>GO</b>');
    assert.ok(dom.window.document.body.classList.contains('menu-theme-ready'));
    assert.deepEqual(events, ['menu-theme-applied']);
    assert.equal(MenuConfig.resultCircle().nextGameSec, 5, 'the menu configuration reads the same preset');
    assert.equal(MenuTheme.getCfg().resultCircle.nextGameSec, 5);
  });
  fs.rmSync(web, { recursive: true });
});

test('global sections run on a page without their surfaces and publish their values', () => {
  withPage('<div></div>', () => {
    MenuTheme.applyAll({
      drawCooldownSec: 30, lobbyPanelWidthPct: 25, gameHud: { panelWidthPct: 30, tooltipHoldMs: 200 },
      resultCircle: { contentPad: 20, avatarGap: 0, color: 'red;x:y' },
      confirmPw: { deleteTitle: 'BYE', deleteBody: '' },
      socials: { items: [{ url: 'javascript:alert(1)', svgFile: '/x.svg' }] },
    }, null);
    assert.equal(globalThis._drawCooldownSec, 30);
    assert.equal(globalThis._lobbyPanelWidthPct, 25);
    assert.equal(globalThis._panelWidthPct, 30);
    assert.equal(globalThis._tooltipHoldMs, 200);
    assert.equal(globalThis._circleContentPad, 20);
    assert.equal(globalThis._confirmPwCopy.deleteTitle, 'BYE');
    assert.ok(globalThis._confirmPwCopy.deleteBody.startsWith('This permanently deletes'), 'an empty text takes its default');
    const root = globalThis.document.documentElement.style;
    assert.equal(root.getPropertyValue('--circle-avatar-gap'), '0', '0 is a value');
    assert.equal(root.getPropertyValue('--circle-ring'), '#FFFF00', 'a refused ring colour keeps the default');
    MenuTheme.applyAll({}, null);
    assert.equal(globalThis._drawCooldownSec, 60);
    assert.equal(globalThis._panelWidthPct, undefined, 'unset percentages are none');
  });
});

test('before a lobby icon arrives its markup is empty', () => {
  assert.equal(MenuTheme.iconMarkup('challenge'), '');
  assert.equal(MenuTheme.iconMarkup('nonsense'), '');
});

test('the menu configuration and the theme share one fetch of the menu preset', async () => {
  const seen = [];
  const saved = globalThis.fetch;
  globalThis.fetch = async (url) => {
    seen.push(String(url).split('?')[0]);
    const body = String(url).includes('menu-config') ? { gameHud: { panelWidthPct: 33 } } : { colours: ['#000'] };
    return { ok: true, text: async () => JSON.stringify(body) };
  };
  globalThis.MenuTheme = MenuTheme;
  try {
    await withPage('<div></div>', () => Promise.all([MenuTheme.load(), MenuConfig.load()]));
  } finally {
    globalThis.fetch = saved;
    delete globalThis.MenuTheme;
  }
  assert.deepEqual(seen.sort(), ['/presets/menu-config.json', '/presets/palette-config.json']);
  assert.equal(MenuConfig.gameHud().panelWidthPct, 33);
});

test('a failed menu preset keeps the current paint', async () => {
  const saved = globalThis.fetch;
  globalThis.fetch = async () => ({ ok: false, status: 503, text: async () => '' });
  try {
    await withPage(BLOCK('@@BAKED_THEME@@'), async (dom) => {
      MenuTheme.applyAll({ elements: { 'main.splashPlayOnline': { fg: '#ff0000' } } }, null);
      assert.equal(await MenuTheme.load(), false);
      assert.equal(dom.window.document.querySelector('button').style.color, 'rgb(255, 0, 0)');
    });
  } finally {
    globalThis.fetch = saved;
  }
});
