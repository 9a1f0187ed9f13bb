'use strict';
// MenuTheme: applies the menu preset (menu-config.json) with the active
// palette (palette-config.json) to the live page. The stylesheet holds only
// the fallback look. The baked copy in the page head paints the first frame;
// the live presets follow at once and again whenever the window gains focus,
// so an edited preset reaches a running game.
(function (root) {
  const Colour = root.ZorvanThemeColour || require('./theme-colour.js');
  const Paint = root.ZorvanThemePaint || require('./theme-paint.js');
  const Sections = root.ZorvanThemeSections || require('./theme-sections.js');
  const Patterns = root.ZorvanHeaderPatterns || require('./theme-patterns.js');
  const MenuConfig = () => root.ZorvanMenuConfig || null;

  const MENU_PATH = '/presets/menu-config.json?';
  const PALETTE_PATH = '/presets/palette-config.json?';
  const BASE_TOKENS = {
    '--bg-space': '#000000', '--bg-panel': '#0a0a0a', '--border': 'rgba(255,255,255,0.3)',
    '--text-primary': '#ffffff', '--text-bright': '#ffffff', '--text-dim': '#aaaaaa',
    '--accent-blue': '#44bbff', '--accent-gold': '#ffdd00',
    '--grid-color': 'rgba(255,255,255,0.35)', '--node-color': 'rgba(255,255,255,0.7)',
  };

  let lastCfg = null;
  let lastPalette = null;
  let loading = null;

  const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const doc = () => root.document;

  // the element pass alone (also what a preview calls)
  function apply(cfg, palette) {
    const d = doc();
    if (!d) return [];
    const c = isObj(cfg) ? cfg : {};
    Sections.sections.avatar(d, c.avatar);
    const titleColourSet = isObj(c.settingsBox) && !!Colour.resolveSlot(c.settingsBox.titleColor, palette);
    return Paint.elementPass(d, c, palette, { titleColourSet });
  }

  function reapply() {
    if (lastCfg) apply(lastCfg, lastPalette);
  }

  // Every section, in order; a section whose surface is missing is skipped.
  function applyAll(cfg, palette) {
    const d = doc();
    const c = isObj(cfg) ? cfg : {};
    lastCfg = c;
    lastPalette = Array.isArray(palette) ? palette : null;
    const S = Sections.sections;
    const steps = [
      () => S.settingsBox(d, c.settingsBox, lastPalette),
      () => apply(c, lastPalette),
      () => S.passMenu(d, c.passMenu, lastPalette),
      () => S.eloGraph(d, c.eloGraph, lastPalette),
      () => S.splashLogo(d, c.splashLogo, lastPalette),
      () => S.panelToggle(d, c.panelToggle, lastPalette),
      () => S.chatNotify(d, c.chatNotify, lastPalette),
      () => Sections.applyLobbyIcons(d, c, lastPalette),
      () => S.socials(d, c.socials, lastPalette),
      () => S.searchSpinner(d, c.searchSpinner, lastPalette),
      () => S.volumeSlider(d, c.volumeSlider, lastPalette),
      () => S.resultCircle(d, c.resultCircle, lastPalette),
      () => S.challengeFrame(d, c.challengeFrame),
      () => S.matchFound(d, c.matchFound),
      () => S.confirmPw(d, c.confirmPw),
      () => S.updateBar(d, c.updateBar, lastPalette),
      () => S.scrollbar(d, c.scrollbar),
      () => S.gameHud(d, c.gameHud, lastPalette),
      () => S.panelPercents(d, c),
      () => S.spectatorBar(d, c.spectatorBar, lastPalette),
      () => S.frames(d, c, lastPalette),
      () => S.avatarSelect(d, c.avatarSelect, lastPalette),
    ];
    if (d) {
      for (const step of steps) {
        try {
          step();
        } catch (err) {
          console.warn('[MenuTheme] a section was not applied: ' + (err && err.message));
        }
      }
    }
    // the timings and widths other modules read come from this same preset
    const mc = MenuConfig();
    if (mc && typeof mc.adopt === 'function') mc.adopt(c);
    if (d && d.body) d.body.classList.add('menu-theme-ready');
    const Ev = root.CustomEvent;
    if (typeof root.dispatchEvent === 'function' && Ev) root.dispatchEvent(new Ev('menu-theme-applied'));
  }

  async function fetchJson(path) {
    try {
      const res = await root.fetch(path + Date.now(), { cache: 'no-store' });
      if (!res.ok) return null;
      return JSON.parse(await res.text());
    } catch (err) {
      return null;
    }
  }

  // Both presets in parallel; without a menu preset the current paint stays.
  // Overlapping calls share one fetch; a later call after it ends fetches anew.
  function load() {
    if (loading) return loading;
    loading = (async () => {
      try {
        const [menu, palette] = await Promise.all([fetchJson(MENU_PATH), fetchJson(PALETTE_PATH)]);
        if (!isObj(menu)) {
          console.warn('[MenuTheme] menu preset not loaded; the current look stays');
          return false;
        }
        applyAll(menu, Colour.paletteFrom(palette));
        return true;
      } finally {
        loading = null;
      }
    })();
    return loading;
  }

  // The baked copy in the page head: {menu, palette}; left unfilled it does
  // not parse and is skipped.
  function applyBaked() {
    const d = doc();
    const block = d && d.getElementById('baked-theme');
    if (!block) return false;
    let baked;
    try {
      baked = JSON.parse(block.textContent);
    } catch (err) {
      return false;
    }
    if (!isObj(baked) || !isObj(baked.menu)) return false;
    applyAll(baked.menu, Colour.paletteFrom(baked.palette));
    return true;
  }

  function applyBaseTokens() {
    const d = doc();
    if (!d) return;
    for (const [k, v] of Object.entries(BASE_TOKENS)) d.documentElement.style.setProperty(k, v);
  }

  // Optical centring of a circle screen's content: half the difference of the
  // empty space under the last glyphs and above the first, clamped to 8 % of
  // the stack's height.
  function circleInkTrimY(stack) {
    if (!stack || typeof stack.getBoundingClientRect !== 'function') return 0;
    const view = stack.ownerDocument.defaultView;
    const painters = Array.from(stack.querySelectorAll('*')).filter((el) => paintsItself(el, view));
    if (!painters.length) return 0;
    const boxes = painters.map((el) => ({ el, r: el.getBoundingClientRect() }));
    const top = boxes.reduce((a, b) => (b.r.top < a.r.top ? b : a));
    const bottom = boxes.reduce((a, b) => (b.r.bottom > a.r.bottom ? b : a));
    const slack = (el, edge) => textSlack(el, view, edge);
    const shift = (slack(bottom.el, 'bottom') - slack(top.el, 'top')) / 2;
    const limit = 0.08 * stack.getBoundingClientRect().height;
    return Math.max(-limit, Math.min(limit, shift));
  }

  function paintsItself(el, view) {
    if (/^(IMG|CANVAS|SVG|svg)$/.test(el.tagName) || el.children.length === 0) return true;
    if (Array.from(el.childNodes).some((n) => n.nodeType === 3 && n.nodeValue.trim())) return true;
    const cs = view.getComputedStyle(el);
    return (cs.backgroundImage && cs.backgroundImage !== 'none') || parseFloat(cs.borderTopWidth) > 0 ||
      !/rgba\(0, 0, 0, 0\)|transparent/.test(cs.backgroundColor);
  }

  function textSlack(el, view, edge) {
    const text = el.textContent.trim();
    if (!text || el.children.length) return 0;
    const cs = view.getComputedStyle(el);
    const size = parseFloat(cs.fontSize) || 0;
    const canvas = el.ownerDocument.createElement('canvas');
    const ctx = canvas.getContext && canvas.getContext('2d');
    if (!ctx || !size) return 0;
    ctx.font = cs.fontStyle + ' ' + cs.fontWeight + ' ' + size + 'px ' + cs.fontFamily;
    const m = ctx.measureText(text);
    if (!m || !Number.isFinite(m.fontBoundingBoxAscent)) return 0;
    const asc = m.fontBoundingBoxAscent;
    const desc = m.fontBoundingBoxDescent;
    const lh = cs.lineHeight === 'normal' ? asc + desc : parseFloat(cs.lineHeight);
    const half = Math.max(0, (lh - asc - desc) / 2);
    const s = edge === 'top' ? parseFloat(cs.paddingTop) + half + (asc - m.actualBoundingBoxAscent)
      : parseFloat(cs.paddingBottom) + half + (desc - m.actualBoundingBoxDescent);
    return Number.isFinite(s) && s <= 1.5 * size ? s : 0;
  }

  const MenuTheme = {
    load, applyBaked, apply, reapply, applyAll, applyBaseTokens, circleInkTrimY,
    getCfg: () => lastCfg,
    getPalette: () => (lastPalette ? lastPalette.slice() : null),
    iconMarkup: Sections.iconMarkup,
    makeEloAreaPattern: Patterns.makeEloAreaPattern,
    sections: Sections.sections,
  };
  root.MenuTheme = MenuTheme;
  if (typeof module === 'object' && module.exports) module.exports = MenuTheme;

  // The administrators' preview sets the opt-out flag and drives it itself.
  const d = doc();
  if (d && typeof root.fetch === 'function' && !root.__zorvanThemePreview) {
    applyBaked();
    if (d.readyState === 'loading') d.addEventListener('DOMContentLoaded', () => load());
    else load();
    root.addEventListener('focus', () => load());
    watchRepaintTriggers(d);
  }

  // The surfaces over the animated menu background drop their themed
  // background while it runs; the hatch tiles follow the pixel ratio (a
  // window moved to another display).
  function watchRepaintTriggers(page) {
    const start = () => {
      let running = page.body.classList.contains('menu-bg-running');
      new root.MutationObserver(() => {
        const now = page.body.classList.contains('menu-bg-running');
        if (now !== running) {
          running = now;
          reapply();
        }
      }).observe(page.body, { attributes: true, attributeFilter: ['class'] });
    };
    if (page.body) start();
    else page.addEventListener('DOMContentLoaded', start);
    const watchRatio = () => {
      if (typeof root.matchMedia !== 'function') return;
      const mq = root.matchMedia('(resolution: ' + (root.devicePixelRatio || 1) + 'dppx)');
      const onChange = () => {
        mq.removeEventListener('change', onChange);
        reapply();
        watchRatio();
      };
      mq.addEventListener('change', onChange);
    };
    watchRatio();
  }
})(globalThis);
