'use strict';
// The menu theme in the browser: a hostile preset and hostile SVG are
// neutralised while the rest of the preset still paints, and the shipped
// typefaces load from /fonts/.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser, openPage } = require('./support/browser.js');

const HOSTILE_COLOUR = 'red;background:url(javascript:alert(1))';
const HOSTILE_SVG = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" onload="window.__pwned=1">' +
  '<script>window.__pwned=2</script><path d="M2 2L22 22" stroke="#fff" onmouseover="window.__pwned=3"/>' +
  '<image href="javascript:window.__pwned=4"/></svg>';

test('a hostile preset colour and hostile SVG are neutralised; the rest of the preset paints', async (t) => {
  const { browser, base } = await startBrowser(t);
  const page = await browser.newPage();
  const dialogs = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    d.dismiss();
  });
  await page.route('**/presets/menu-config.json*', (route) => route.fulfill({
    contentType: 'application/json',
    body: JSON.stringify({
      elements: {
        'panel.id_side-panel-collapse': { fg: HOSTILE_COLOUR, bg: '#123456' },
        'lobby-users.id_lobby-menu-btn': { fg: { c: HOSTILE_COLOUR, d: 0.5 }, bd: 'p:4' },
      },
      challengeIcon: { url: '/images/lobby-icons/hostile.svg' },
      splashLogo: { enabled: true, url: 'javascript:alert(1)' },
    }),
  }));
  await page.route('**/images/lobby-icons/hostile.svg*', (route) => route.fulfill({ contentType: 'image/svg+xml', body: HOSTILE_SVG }));
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(`${base}/zorvan.html`);
  // a holder for the challenge icon, filled when the icon's SVG arrives
  await page.evaluate(() => {
    const holder = document.createElement('span');
    holder.className = 'lobby-icon-challenge';
    holder.id = 'icon-holder';
    document.body.appendChild(holder);
    return globalThis.MenuTheme.load();
  });
  await page.waitForFunction(() => document.querySelector('#icon-holder svg'));
  const seen = await page.evaluate(() => {
    const collapse = document.getElementById('side-panel-collapse');
    const menuBtn = document.getElementById('lobby-menu-btn');
    const holder = document.getElementById('icon-holder');
    return {
      collapseStyle: collapse.getAttribute('style') || '',
      collapseBg: collapse.style.backgroundColor,
      menuBtnStyle: menuBtn.getAttribute('style') || '',
      menuBtnBorder: menuBtn.style.borderColor,
      icon: holder.innerHTML,
      pwned: window.__pwned,
      ready: document.body.classList.contains('menu-theme-ready'),
    };
  });
  // hover the icon: a surviving handler would run now
  await page.evaluate(() => document.querySelector('#icon-holder path').dispatchEvent(new MouseEvent('mouseover', { bubbles: true })));
  assert.equal(seen.ready, true);
  assert.ok(!seen.collapseStyle.includes('javascript') && !seen.collapseStyle.includes('url('), seen.collapseStyle);
  assert.ok(!/(^|;)\s*color/.test(seen.collapseStyle), 'the refused colour is not written: ' + seen.collapseStyle);
  assert.equal(seen.collapseBg, 'rgb(18, 52, 86)', 'the valid colour of the same entry still paints');
  assert.ok(!seen.menuBtnStyle.includes('javascript'), seen.menuBtnStyle);
  assert.equal(seen.menuBtnBorder, 'rgb(0, 255, 255)', 'palette references resolve');
  for (const bad of ['script', 'onload', 'onmouseover', 'image', 'javascript']) assert.ok(!seen.icon.includes(bad), bad);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(dialogs, []);
  assert.deepEqual(errors, []);
});

test('the shipped typefaces load from /fonts/ and the font roles are applied', async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.waitForFunction(() => document.documentElement.style.getPropertyValue('--font-ui') !== '');
  const faces = await page.evaluate(async () => {
    const out = {};
    for (const family of ['ArcadeFont', 'VT323', 'JetBrains Mono', 'Crimson Pro', 'Audiowide']) {
      const loaded = await document.fonts.load(`16px "${family}"`, 'Zorvan');
      out[family] = loaded.length > 0 && document.fonts.check(`16px "${family}"`, 'Zorvan');
    }
    return out;
  });
  assert.deepEqual(faces, { ArcadeFont: true, VT323: true, 'JetBrains Mono': true, 'Crimson Pro': true, Audiowide: true });
  const family = await page.evaluate(() => getComputedStyle(document.querySelector('.menu-btn')).fontFamily);
  assert.match(family, /ArcadeFont/);
  assert.equal(await page.evaluate(() => document.body.classList.contains('menu-theme-ready')), true);
  assert.deepEqual(errors, []);
});
