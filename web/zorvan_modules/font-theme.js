'use strict';
// The font preset: a typeface and size per role (ui, title, buttons, panel),
// size and spacing compensation that follows a typeface wherever it is used,
// and the two scopes of the VT323 face (chat texts and everything else). All
// of it goes out as style variables on the document root; a value at its
// neutral setting is removed so the stylesheet's own default applies.
(function (root) {
  const PATH = '/presets/font-config.json';
  const VT323 = "'VT323', monospace";
  const DEFAULT_FAMILIES = { ui: "'JetBrains Mono', monospace", title: "'Crimson Pro', serif" };
  const ROLES = ['ui', 'title', 'buttons', 'panel'];
  const Safety = root.ZorvanThemeSafety || require('./theme-safety.js');

  let familyScales = {};
  let familySpacing = {};

  const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const positive = (v) => typeof v === 'number' && Number.isFinite(v) && v > 0;
  const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
  // "'VT323', monospace" and "VT323,monospace" name the same stack
  const normFamily = (f) => (typeof f === 'string' ? f.replace(/["']/g, '').replace(/\s*,\s*/g, ',').trim().toLowerCase() : '');
  const firstFace = (f) => normFamily(f).split(',')[0];
  const isVt323 = (family) => firstFace(family) === 'vt323';

  function lookup(map, family) {
    const want = normFamily(family);
    for (const [k, v] of Object.entries(map)) if (normFamily(k) === want) return v;
    return undefined;
  }

  // a font stack from a preset, or '' when absent or not a plain stack
  const familyOf = (v) => (Safety.isSafeFamily(v) ? v.trim() : '');

  function fontScaleFor(family) {
    if (isVt323(family)) {
      const s = lookup(familyScales, VT323);
      return positive(s) ? s : 1;
    }
    const s = lookup(familyScales, family);
    return positive(s) ? s : 1;
  }

  function fontSpacingFor(family) {
    const s = lookup(familySpacing, family);
    const letter = isObj(s) && typeof s.letter === 'number' && Number.isFinite(s.letter) ? clamp(s.letter, -0.5, 1) : 0;
    const line = isObj(s) && typeof s.line === 'number' && Number.isFinite(s.line) ? clamp(s.line, 0.5, 3) : 1;
    return { letter, line };
  }

  const weightOf = (v) => (typeof v === 'number' && Number.isInteger(v) && v >= 100 && v <= 900 ? v : null);

  // The VT323 scopes: sizes (chat 1, other the face's compensation, else 1)
  // and weights.
  function vt323Scopes(cfg) {
    const src = isObj(cfg.vt323) ? cfg.vt323 : {};
    const scope = (name, dflt) => {
      const s = isObj(src[name]) ? src[name] : {};
      return { size: positive(s.size) ? s.size : dflt, weight: weightOf(s.weight), boldWeight: weightOf(s.boldWeight) };
    };
    const otherDefault = positive(lookup(cfg.familyScales || {}, VT323)) ? lookup(cfg.familyScales, VT323) : 1;
    return { chat: scope('chat', 1), other: scope('other', otherDefault) };
  }

  let scopes = vt323Scopes({});

  // The variables to write (name -> value, null meaning remove) for a preset.
  function variablesFor(cfg) {
    const vars = {};
    const set = (name, value, neutral) => {
      vars[name] = value === neutral || value === null || value === undefined ? null : String(value);
    };
    set('--font-base-size', positive(cfg.baseSize) ? cfg.baseSize + 'px' : null);
    const roles = isObj(cfg.roles) ? cfg.roles : {};
    const own = {};
    for (const role of ROLES) own[role] = familyOf(isObj(roles[role]) ? roles[role].family : '');
    const effective = {};
    for (const role of ROLES) {
      const fallback = role === 'buttons' || role === 'panel' ? own.ui || DEFAULT_FAMILIES.ui : DEFAULT_FAMILIES[role];
      effective[role] = own[role] || fallback;
      const onDefault = !own[role];
      set('--font-' + role, onDefault && (role === 'buttons' || role === 'panel') ? 'var(--font-ui)' : effective[role]);
      const size = isObj(roles[role]) && positive(roles[role].size) ? roles[role].size : 1;
      const comp = fontScaleFor(effective[role]);
      const spacing = fontSpacingFor(effective[role]);
      const vt = isVt323(effective[role]);
      set('--font-' + role + '-scale', round(size * comp), 1);
      if (role === 'ui') set('--font-ui-size', round(size), 1);
      set('--font-' + role + '-fam-scale', round(comp), 1);
      set('--font-' + role + '-ls', spacing.letter ? spacing.letter + 'em' : null);
      set('--font-' + role + '-lh', spacing.line, 1);
      set('--font-' + role + '-lh-base', spacing.line === 1 ? null : round(1.35 * spacing.line));
      set('--font-' + role + '-smooth', vt ? 'antialiased' : 'auto');
      set('--font-' + role + '-osx-smooth', vt ? 'grayscale' : 'auto');
    }
    for (const name of ['other', 'chat']) {
      const s = scopes[name];
      set('--vt323-' + name + '-scale', round(s.size), 1);
      set('--vt323-' + name + '-weight', s.weight);
      set('--vt323-' + name + '-bold-weight', s.boldWeight);
    }
    return vars;
  }

  const round = (v) => Math.round(v * 10000) / 10000;

  function apply(cfg) {
    if (!isObj(cfg)) return null;
    familyScales = isObj(cfg.familyScales) ? { ...cfg.familyScales } : {};
    familySpacing = isObj(cfg.familySpacing) ? { ...cfg.familySpacing } : {};
    scopes = vt323Scopes(cfg);
    // every caller of fontScaleFor agrees with the VT323 "other" scope
    familyScales[VT323] = scopes.other.size;
    const vars = variablesFor(cfg);
    const docEl = root.document && root.document.documentElement;
    if (docEl) {
      for (const [name, value] of Object.entries(vars)) {
        if (value === null) docEl.style.removeProperty(name);
        else docEl.style.setProperty(name, value);
      }
    }
    return vars;
  }

  async function load() {
    let cfg = null;
    try {
      const res = await root.fetch(PATH + '?_=' + Date.now(), { cache: 'no-store' });
      if (res.ok) cfg = JSON.parse(await res.text());
    } catch (err) {
      console.warn('[FontTheme] preset not loaded: ' + (err && err.message));
    }
    if (!isObj(cfg)) return null;
    const vars = apply(cfg);
    if (root.MenuTheme && typeof root.MenuTheme.reapply === 'function') root.MenuTheme.reapply();
    return vars;
  }

  const ZorvanFontTheme = {
    PATH, VT323, load, apply, variablesFor, fontScaleFor, fontSpacingFor, isVt323,
    vt323Scope: (name) => ({ ...(scopes[name] || scopes.other) }),
  };
  root.ZorvanFontTheme = ZorvanFontTheme;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanFontTheme;
  if (root.document && typeof root.fetch === 'function' && !root.__zorvanThemePreview) load();
})(globalThis);
