'use strict';
// The element pass of the menu theme: walk the page, look every element's key
// up in the preset's `elements`, and paint it inline with !important so the
// preset outranks every stylesheet rule. Each pass first undoes what the
// previous one wrote, so a value removed from a preset disappears.
(function (root) {
  const Keys = root.ZorvanThemeKeys || require('./theme-keys.js');
  const Colour = root.ZorvanThemeColour || require('./theme-colour.js');
  const Rich = root.ZorvanRichText || require('./theme-rich-text.js');
  const Patterns = root.ZorvanHeaderPatterns || require('./theme-patterns.js');
  const Safety = root.ZorvanThemeSafety || require('./theme-safety.js');

  // state suffixes merged over the normal look, in this order
  const STATES = [['p2', (el) => el.classList.contains('p2') || el.classList.contains('player2')],
    ['a', (el) => el.classList.contains('active')],
    ['l', (el) => !!el.closest('.lose')],
    ['o', (el) => el.classList.contains('off')],
    ['b', (el) => el.classList.contains('blocked')]];
  const CHANNELS = ['bg', 'fg', 'bd'];
  // lists whose rows carry their own colours
  const OWN_COLOUR_LISTS = '#move-list, #game-chat, #lobby-chat, #game-chat-mobile';
  const AVATARS = '.avatar, .avatar-art, svg, canvas';
  // surfaces drawn over the animated menu background
  const OVER_ANIMATED_BG = ['splash.overlay', 'login-screen.overlay', 'confirm-pw.overlay'];
  const ANIMATED_BG_FLAG = 'menu-bg-running';
  const TITLE_SELECTOR = '.menu-title, .menu-stack > h1, .menu-stack > h2';
  // surfaces themed under fixed keys rather than by walking
  const SURFACES = [['panel.background', '#side-panel'], ['lobby-users.background', '#lobby-screen .lobby-panel'],
    ['lobby-users.chatBackground', '#lobby-chat'], ['lobby-users.master', '#lobby-screen'],
    ['splash.overlay', '#splash'], ['login-screen.overlay', '#login-screen'], ['confirm-pw.overlay', '#confirm-pw'],
    ['update.overlay', '#update-screen']];
  const BACK_SELECTOR = '[data-action^="splashBack"], .menu-back';

  const painted = new Map(); // element -> {written:Set, cleanup:[]}
  const owned = new WeakMap(); // element -> {prop: [value, priority]}
  const shippedText = new WeakMap(); // element -> shipped text (or rich source)
  const patterned = new Set();

  const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
  const view = (el) => (el.ownerDocument && el.ownerDocument.defaultView) || root;

  function record(el) {
    let r = painted.get(el);
    if (!r) {
      r = { written: new Set(), cleanup: [] };
      painted.set(el, r);
    }
    return r;
  }

  function write(el, prop, value, owner) {
    el.style.setProperty(prop, value, 'important');
    record(owner || el).written.add([el, prop]);
  }

  function clearWrites(el) {
    const r = painted.get(el);
    if (!r) return;
    for (const [target, prop] of r.written) target.style.removeProperty(prop);
    r.written.clear();
  }

  // Space above, line height and alignment: the markup's own inline value is
  // kept the first time the theme writes one, and restored on reset.
  function writeOwned(el, prop, value) {
    let o = owned.get(el);
    if (!o) owned.set(el, (o = {}));
    if (!(prop in o)) o[prop] = [el.style.getPropertyValue(prop), el.style.getPropertyPriority(prop)];
    el.style.setProperty(prop, value, 'important');
  }

  function restoreOwned(el) {
    const o = owned.get(el);
    if (!o) return;
    for (const [prop, [value, priority]] of Object.entries(o)) {
      if (value) el.style.setProperty(prop, value, priority);
      else el.style.removeProperty(prop);
    }
  }

  function undoAll() {
    for (const [el, r] of painted) {
      clearWrites(el);
      for (const fn of r.cleanup) fn();
      restoreOwned(el);
    }
    painted.clear();
    for (const el of patterned) {
      el.classList.remove('theme-hp');
      for (const p of ['--hp-image', '--hp-size', '--hp-repeat', '--hp-inset', 'width', 'margin-left', 'margin-right']) {
        el.style.removeProperty(p);
      }
    }
    patterned.clear();
  }

  // the shipped text is captured once, before any override was written
  function captureText(el) {
    if (shippedText.has(el)) return;
    shippedText.set(el, el.getAttribute('data-rich') === '1' ? { rich: Rich.serialise(el) } : { nodes: Array.from(el.childNodes) });
  }

  function restoreText(el) {
    const t = shippedText.get(el);
    if (!t) return;
    if (t.rich !== undefined) Rich.render(el, t.rich);
    else if (t.changed) {
      while (el.firstChild) el.removeChild(el.firstChild);
      for (const n of t.nodes) el.appendChild(n);
      t.changed = false;
    }
  }

  function writeText(el, tx) {
    captureText(el);
    if (el.getAttribute('data-rich') === '1') {
      Rich.render(el, tx);
      return;
    }
    const t = shippedText.get(el);
    // an element's id-carrying children are filled by code: keep them
    const keep = Array.from(el.childNodes).filter((n) => n.nodeType === 1 && n.id);
    while (el.firstChild) el.removeChild(el.firstChild);
    el.appendChild(el.ownerDocument.createTextNode(tx));
    for (const n of keep) el.appendChild(n);
    t.changed = true;
  }

  // the element and its descendants down to any that is themed in its own right
  function colourTargets(el, themed) {
    const out = [el];
    const visit = (p) => {
      for (const c of Array.from(p.children)) {
        if (themed.has(c) || c.matches(AVATARS) || c.matches(OWN_COLOUR_LISTS)) continue;
        out.push(c);
        visit(c);
      }
    };
    visit(el);
    return out;
  }

  function resolveStates(entry, palette) {
    const look = { n: {}, h: {} };
    for (const ch of CHANNELS) {
      look.n[ch] = Colour.resolveSlot(entry[ch], palette);
      look.h[ch] = Colour.resolveSlot(entry['h' + ch], palette);
    }
    for (const [s] of STATES) {
      look[s] = {};
      for (const ch of CHANNELS) look[s][ch] = Colour.resolveSlot(entry[s + ch], palette);
    }
    return look;
  }

  const hasAny = (m) => CHANNELS.some((ch) => m[ch]);

  function merge(into, m) {
    for (const ch of CHANNELS) if (m[ch]) into[ch] = m[ch];
  }

  function paint(item, ctx) {
    const { el, entry, look } = item;
    clearWrites(el);
    const colours = { ...look.n };
    for (const [s, test] of STATES) if (hasAny(look[s]) && test(el)) merge(colours, look[s]);
    if (item.hovered) merge(colours, look.h);
    if (el.id === 'turn-banner') colours.fg = el.classList.contains('p2') ? 'var(--player2-color)' : 'var(--player1-color)';
    const overAnimated = OVER_ANIMATED_BG.includes(item.key) && el.ownerDocument.body.classList.contains(ANIMATED_BG_FLAG);
    if (colours.bg && !overAnimated) {
      const picture = /url\(/.test(el.style.getPropertyValue('background-image')) || el.classList.contains('has-picture');
      if (!picture) write(el, 'background', colours.bg);
      write(el, 'background-color', colours.bg);
    }
    if (colours.bd) write(el, 'border-color', colours.bd);
    const skipFg = ctx.titleColourSet && el.matches(TITLE_SELECTOR);
    for (const t of item.targets) {
      let fg = skipFg ? null : colours.fg;
      if (item.dim !== null) fg = Colour.dimColour(fg || item.baseColours.get(t), item.dim);
      if (fg) write(t, 'color', fg, el);
    }
    const ph = Colour.resolveSlot(entry.ph, ctx.palette);
    if (ph) write(el, '--theme-placeholder', item.dim !== null ? Colour.dimColour(ph, item.dim) : ph);
    paintFont(item);
  }

  function paintFont(item) {
    const { el, entry } = item;
    const Font = root.ZorvanFontTheme;
    const family = Safety.isSafeFamily(entry.ff) ? entry.ff : '';
    let comp = 1;
    if (family) {
      const vt = Font && Font.isVt323(family);
      comp = Font ? Font.fontScaleFor(family) : 1;
      const spacing = Font ? Font.fontSpacingFor(family) : { letter: 0, line: 1 };
      for (const t of item.fontTargets) {
        write(t, 'font-family', family, el);
        if (spacing.letter) write(t, 'letter-spacing', spacing.letter + 'em', el);
        if (spacing.line !== 1) write(t, 'line-height', String(Math.round(1.35 * spacing.line * 100) / 100), el);
        if (vt) {
          write(t, '-webkit-font-smoothing', 'antialiased', el);
          const scope = Font.vt323Scope('other');
          const weight = item.bold ? scope.boldWeight || scope.weight : scope.weight;
          if (weight) write(t, 'font-weight', String(weight), el);
        }
      }
    }
    const factor = (num(entry.fs) > 0 ? entry.fs : 1) * comp;
    if (factor !== 1) {
      for (const t of item.fontTargets) {
        const base = item.baseSizes.get(t);
        if (base > 0) write(t, 'font-size', (base * factor).toFixed(2) + 'px', el);
      }
    }
    if (entry.it === true) write(el, 'font-style', 'italic');
    if (entry.it === false) write(el, 'font-style', 'normal');
  }

  // Records the stylesheet sizes and colours that scaling and dimming start from.
  function capture(item, themed) {
    const { el, entry } = item;
    const cs = view(el).getComputedStyle ? (t) => view(el).getComputedStyle(t) : () => ({});
    item.targets = colourTargets(el, themed);
    item.fontTargets = item.targets;
    item.dim = num(entry.td) !== null && entry.td < 1 ? Math.max(0, entry.td) : null;
    item.baseColours = new Map();
    if (item.dim !== null) for (const t of item.targets) item.baseColours.set(t, cs(t).color || '');
    item.baseSizes = new Map();
    for (const t of item.fontTargets) {
      t.style.removeProperty('font-size');
      item.baseSizes.set(t, parseFloat(cs(t).fontSize) || 0);
    }
    item.bold = (parseInt(cs(el).fontWeight, 10) || 400) >= 600;
  }

  function installWatchers(item, ctx) {
    const { el, look } = item;
    const r = record(el);
    const repaint = () => paint(item, ctx);
    if (hasAny(look.h)) {
      const enter = () => {
        item.hovered = true;
        repaint();
      };
      const leave = () => {
        item.hovered = false;
        repaint();
      };
      el.addEventListener('pointerenter', enter);
      el.addEventListener('pointerleave', leave);
      r.cleanup.push(() => {
        el.removeEventListener('pointerenter', enter);
        el.removeEventListener('pointerleave', leave);
      });
    }
    const Observer = view(el).MutationObserver;
    if (!Observer) return;
    if (['p2', 'a', 'o', 'b'].some((s) => hasAny(look[s]))) {
      const mo = new Observer(repaint);
      mo.observe(el, { attributes: true, attributeFilter: ['class'] });
      r.cleanup.push(() => mo.disconnect());
    }
    if (hasAny(look.l)) {
      const screen = el.closest('.menu-stack, #circle-screen');
      if (screen) {
        const mo = new Observer(repaint);
        mo.observe(screen, { attributes: true, attributeFilter: ['class'] });
        r.cleanup.push(() => mo.disconnect());
      }
    }
  }

  function writeLayout(el, entry) {
    const w = num(entry.w);
    if (w !== null && w !== 1) {
      el.style.setProperty('width', (Math.min(1, Math.max(0.05, w)) * 100).toFixed(2) + '%', 'important');
      el.style.setProperty('margin-left', 'auto', 'important');
      el.style.setProperty('margin-right', 'auto', 'important');
      patterned.add(el);
    }
    const sp = num(entry.sp);
    if (sp !== null && sp !== 0) writeOwned(el, 'margin-top', 'calc(var(--stack-gap, 0px) + ' + sp + 'vh)');
    if (num(entry.lh) > 0) writeOwned(el, 'line-height', String(entry.lh));
    if (['left', 'center', 'right', 'justify'].includes(entry.ta)) writeOwned(el, 'text-align', entry.ta);
    if (typeof entry.hp === 'string') writePattern(el, entry.hp, entry.hr, entry.hi);
  }

  function writePattern(el, key, repeat, inset) {
    const pattern = Patterns.headerPattern(key, el.ownerDocument);
    el.classList.remove('theme-hp');
    patterned.add(el);
    if (!pattern) return;
    el.classList.add('theme-hp');
    el.style.setProperty('--hp-image', pattern.image);
    el.style.setProperty('--hp-size', pattern.size);
    const r = ['repeat', 'space', 'round', 'no-repeat'].includes(repeat) ? repeat : 'repeat';
    el.style.setProperty('--hp-repeat', pattern.hatch ? r : r + ' no-repeat');
    el.style.setProperty('--hp-inset', (num(inset) > 0 ? inset : 0) + 'px');
  }

  // the global header / back pattern, forced over the per-element values
  function applyGlobalPattern(doc, section) {
    if (!isObj(section)) return;
    for (const [group, selector] of [['header', TITLE_SELECTOR], ['back', BACK_SELECTOR]]) {
      const g = section[group];
      if (!isObj(g) || g.enabled !== true) continue;
      for (const c of Keys.containersOf(doc)) {
        for (const el of Array.from(c.el.querySelectorAll(selector))) writePattern(el, g.hp || 'none', g.hr, g.hi);
      }
    }
  }

  // The whole pass. `ctx` = {palette, titleColourSet}; returns the items painted.
  function elementPass(doc, cfg, palette, ctx) {
    const c = { palette, titleColourSet: !!(ctx && ctx.titleColourSet) };
    const elements = isObj(cfg) && isObj(cfg.elements) ? cfg.elements : {};
    const walked = Keys.walk(doc);
    for (const [key, selector] of SURFACES) {
      const el = doc.querySelector(selector);
      if (el) walked.push({ el, key, legacyKey: '' });
    }
    undoAll();
    for (const w of walked) restoreText(w.el);
    const items = [];
    const themed = new Set();
    for (const w of walked) {
      let entry = elements[w.key];
      let key = w.key;
      if (!isObj(entry) && w.legacyKey && isObj(elements[w.legacyKey])) {
        entry = elements[w.legacyKey];
        key = w.legacyKey;
      }
      if (!isObj(entry) || key.endsWith('.headerDivider')) continue;
      items.push({ el: w.el, key, entry, look: resolveStates(entry, palette), hovered: false });
      themed.add(w.el);
    }
    for (const item of items) {
      writeLayout(item.el, item.entry);
      if (typeof item.entry.tx === 'string') writeText(item.el, item.entry.tx);
    }
    for (const item of items) capture(item, themed);
    for (const item of items) {
      paint(item, c);
      installWatchers(item, c);
    }
    applyDivider(doc, elements, palette);
    copySwatches(items);
    applyGlobalPattern(doc, cfg && cfg.globalPattern);
    return items;
  }

  // Rows built by code after the pass read their colours from hidden marker
  // elements: each marker's painted colours go onto variables of its page.
  const SWATCHES = {
    lbHeader: '--lb-header', lbRank: '--lb-rank', lbName: '--lb-name', lbRating: '--lb-rating', lbPeak: '--lb-peak',
    lbWins: '--lb-wins', lbLosses: '--lb-losses', lbMeRow: '--lb-me', confirmErr: '--confirm-err', confirmOk: '--confirm-ok',
    lobbyUserName: '--lobby-user-name', lobbyAdminName: '--lobby-admin-name', lobbySuperName: '--lobby-super-name',
    lobbyMeName: '--lobby-me-name', lobbyMsgText: '--lobby-msg-text', lobbyMsgTs: '--lobby-msg-ts',
    lobbyMsgDay: '--lobby-msg-day', lobbyMsgSystem: '--lobby-msg-system', lobbyMsgNews: '--lobby-msg-news',
  };
  const swatchRoots = new Set();

  function copySwatches(items) {
    for (const [el, names] of swatchRoots) for (const n of names) el.style.removeProperty(n);
    swatchRoots.clear();
    for (const item of items) {
      const name = SWATCHES[item.el.getAttribute('data-sig')];
      const surface = name && (item.el.closest('.menu-stack, #lobby-screen, #confirm-pw') || null);
      if (!surface) continue;
      const written = [];
      const fg = item.el.style.getPropertyValue('color');
      const bg = item.el.style.getPropertyValue('background-color');
      if (fg) written.push([name + '-color', fg]);
      if (bg) written.push([name + '-bg', bg]);
      for (const [n, v] of written) surface.style.setProperty(n, v);
      swatchRoots.add([surface, written.map(([n]) => n)]);
    }
  }

  // the vertical lines between the side panel's header action buttons
  function applyDivider(doc, elements, palette) {
    const colour = isObj(elements['panel.headerDivider']) ? Colour.resolveSlot(elements['panel.headerDivider'].bg, palette) : null;
    if (!colour) return;
    const buttons = Array.from(doc.querySelectorAll('#side-panel .panel-actions > button')).slice(1);
    for (const b of buttons) write(b, 'border-left-color', colour);
  }

  const ZorvanThemePaint = { elementPass, undoAll, writeText, restoreText, TITLE_SELECTOR, BACK_SELECTOR };
  root.ZorvanThemePaint = ZorvanThemePaint;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanThemePaint;
})(globalThis);
