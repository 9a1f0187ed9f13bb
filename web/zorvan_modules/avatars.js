'use strict';
// Account avatars: the avatar preset (fetched once per run), how an account's
// avatar id resolves, and painting one into an element. The line drawing is
// used as a CSS mask over the tint colour, so a drawing fetched from the
// server is never inserted as markup; without a drawing the element shows
// the name's initial. Every line of a drawing is restroked for the size it is
// shown at, so small and large avatars read with the theme's line weight.
(function (root) {
  const Safety = root.ZorvanThemeSafety || (typeof require === 'function' ? require('./theme-safety.js') : null);
  const DEFAULT_VIEW_WIDTH = 283.4; // a drawing without a view box
  const LINE_DEFAULTS = { lineWidth: 2.5, curve: 1 };
  const SHAPES = 'path,line,polyline,polygon,circle,ellipse,rect';
  const PRESET_PATH = '/presets/avatar-config.json';
  const NEUTRAL_DEFAULT = '#FFFFFF';
  const NO_NAME_GLYPH = '\u269C';
  // A drawing path: plain segments ending in .svg, nothing that could climb
  // out of the folder or end the CSS url() it is written into.
  const SAFE_PATH = /^\/?(?:[A-Za-z0-9_-][A-Za-z0-9_.-]*\/)*[A-Za-z0-9_-][A-Za-z0-9_.-]*\.svg$/;

  let loading = null;
  let config = normalise(null);
  let paintSeq = 0;
  const drawings = new Map(); // drawing url -> Promise of its sanitised text ('' when unusable)
  let sizeWatch = null;

  function safePath(svgFile) {
    if (typeof svgFile !== 'string' || !SAFE_PATH.test(svgFile) || svgFile.includes('..')) return null;
    return svgFile.startsWith('/') ? svgFile : '/' + svgFile;
  }

  // {list: [{id, name, path}] in preset order, defaultAvatarId, botAvatarId,
  // neutralColor, opacity, sizeMult}. Entries without a usable drawing are left out.
  function normalise(raw) {
    const src = raw && typeof raw === 'object' && !Array.isArray(raw) ? raw : {};
    const avatars = src.avatars && typeof src.avatars === 'object' && !Array.isArray(src.avatars) ? src.avatars : {};
    const list = [];
    for (const [id, entry] of Object.entries(avatars)) {
      const path = entry && safePath(entry.svgFile);
      if (!path) continue;
      const name = typeof entry.name === 'string' && entry.name.trim() ? entry.name.trim() : id;
      list.push({ id, name, path });
    }
    const global = src.global && typeof src.global === 'object' ? src.global : {};
    const colour = typeof global.neutralColor === 'string' && global.neutralColor.trim() ? global.neutralColor.trim() : NEUTRAL_DEFAULT;
    const number = (v, d) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : d);
    return {
      list,
      defaultAvatarId: typeof src.defaultAvatarId === 'string' ? src.defaultAvatarId : null,
      botAvatarId: typeof src.botAvatarId === 'string' ? src.botAvatarId : null,
      neutralColor: colour,
      opacity: number(global.opacity, 1),
      sizeMult: number(global.sizeMult, 1),
    };
  }

  // The avatar an account shows: its own when the preset has it, else the
  // default, else the first one, else none.
  function resolve(cfg, avatarId) {
    const find = (id) => (typeof id === 'string' ? cfg.list.find((a) => a.id === id) : null);
    return find(avatarId) || find(cfg.defaultAvatarId) || cfg.list[0] || null;
  }

  function initialOf(name) {
    const n = typeof name === 'string' ? name.trim() : '';
    return n ? [...n][0].toUpperCase() : NO_NAME_GLYPH;
  }

  // The shared preset; a failed fetch counts as an empty one.
  function load() {
    if (!loading) {
      loading = (async () => {
        try {
          const res = await root.fetch(PRESET_PATH + '?v=' + Date.now());
          if (res.ok) config = normalise(JSON.parse(await res.text()));
        } catch (err) {
          console.warn('[Avatars] preset not loaded: ' + (err && err.message));
        }
        return config;
      })();
    }
    return loading;
  }

  const current = () => config;

  function drawingUrl(path) {
    return typeof root.apiUrl === 'function' ? root.apiUrl(path) : path;
  }

  // ---- line weight ----

  // Stroke width in drawing units for a drawing shown `drawnPx` wide: a
  // visual thickness of base x (D / 100) ^ curve px, converted to the
  // drawing's units through its view width. null when it is not shown.
  function strokeWidthFor(drawnPx, viewWidth, line) {
    if (!(drawnPx > 0)) return null;
    const l = line && typeof line === 'object' ? line : {};
    const base = typeof l.lineWidth === 'number' && l.lineWidth > 0 ? l.lineWidth : LINE_DEFAULTS.lineWidth;
    const curve = typeof l.curve === 'number' && l.curve >= 0 ? l.curve : LINE_DEFAULTS.curve;
    const view = viewWidth > 0 ? viewWidth : DEFAULT_VIEW_WIDTH;
    return (base * Math.pow(drawnPx / 100, curve) * view) / drawnPx;
  }

  // The width of the drawing's view box, or null when it gives none.
  function viewWidthOf(svgText) {
    const open = /<svg\b[^>]*>/i.exec(svgText || '');
    const box = open && /\bviewBox\s*=\s*["']\s*[-\d.eE+]+[\s,]+[-\d.eE+]+[\s,]+([\d.eE+]+)/i.exec(open[0]);
    const w = box ? parseFloat(box[1]) : NaN;
    return w > 0 ? w : null;
  }

  // The drawing with every line at one width, as a CSS url() for the mask.
  function strokedMask(svgText, width) {
    const rule = '<style>' + SHAPES + '{stroke-width:' + width.toFixed(3) + 'px !important}</style>';
    const text = svgText.replace(/<svg\b[^>]*>/i, (open) => open + rule);
    return 'url("data:image/svg+xml,' + encodeURIComponent(text) + '")';
  }

  // The drawing's text, fetched once per url and sanitised.
  function drawingText(url) {
    if (!drawings.has(url)) {
      const text = typeof root.fetch !== 'function' || !Safety ? Promise.resolve('')
        : root.fetch(url).then((r) => (r.ok ? r.text() : '')).then((t) => Safety.sanitiseSvg(t)).catch(() => '');
      drawings.set(url, text);
    }
    return drawings.get(url);
  }

  // Restrokes one drawing for the width it is shown at now; a hidden one
  // waits for its size watcher.
  function restroke(art) {
    const url = art.dataset.drawing;
    if (!url || !art.isConnected) return Promise.resolve(false);
    return drawingText(url).then((text) => {
      if (!text || art.dataset.drawing !== url) return false;
      const width = strokeWidthFor(art.getBoundingClientRect().width, viewWidthOf(text), root._avatarLineStyle);
      if (width === null) return false;
      art.style.setProperty('--avatar-url', strokedMask(text, width));
      return true;
    });
  }

  // Every avatar on the page, after the theme's line settings changed.
  function restyle() {
    const d = root.document;
    if (!d || typeof d.querySelectorAll !== 'function') return Promise.resolve([]);
    return Promise.all(Array.from(d.querySelectorAll('.avatar-art[data-drawing]')).map(restroke));
  }

  // a drawing shown, resized or revealed (a menu page opening) is restroked
  function watchSize(art) {
    const Observer = root.ResizeObserver;
    if (typeof Observer !== 'function') return;
    if (!sizeWatch) sizeWatch = new Observer((entries) => entries.forEach((e) => restroke(e.target)));
    sizeWatch.observe(art);
  }

  // Paints the avatar now from the loaded preset. opts: {color, name, fallback}.
  function paintNow(el, avatarId, opts) {
    const o = opts || {};
    const entry = avatarId === null && o.noAvatar ? null : resolve(config, avatarId);
    el.replaceChildren();
    el.classList.add('avatar');
    el.style.color = o.color || config.neutralColor;
    if (!entry) {
      const letter = root.document.createElement('span');
      letter.className = 'avatar-initial';
      letter.textContent = o.fallback || initialOf(o.name);
      el.appendChild(letter);
      el.removeAttribute('data-avatar-id');
      el.removeAttribute('title');
      return null;
    }
    const art = root.document.createElement('span');
    art.className = 'avatar-art';
    const url = drawingUrl(entry.path);
    art.style.setProperty('--avatar-url', 'url("' + url + '")');
    art.style.opacity = String(config.opacity);
    art.dataset.drawing = url;
    el.appendChild(art);
    watchSize(art);
    restroke(art);
    el.dataset.avatarId = entry.id;
    el.title = entry.name;
    return entry.id;
  }

  // Paints once the preset is in; a newer request for the same element wins.
  function render(el, avatarId, opts) {
    if (!el || !root.document) return Promise.resolve(null);
    const seq = ++paintSeq;
    el.dataset.avatarSeq = String(seq);
    return load().then(() => (el.dataset.avatarSeq === String(seq) ? paintNow(el, avatarId, opts) : null));
  }

  // The initial only, for pages that have no avatar id yet.
  function renderInitial(el, name, color) {
    if (!el || !root.document) return;
    el.dataset.avatarSeq = String(++paintSeq);
    paintNow(el, null, { name, color, noAvatar: true });
  }

  const ZorvanAvatars = {
    PRESET_PATH, NEUTRAL_DEFAULT, NO_NAME_GLYPH,
    normalise, resolve, initialOf, safePath, load, current, render, renderInitial,
    strokeWidthFor, viewWidthOf, strokedMask, restroke, restyle,
    _setConfig: (raw) => {
      config = normalise(raw);
      loading = Promise.resolve(config);
    },
  };
  root.ZorvanAvatars = ZorvanAvatars;
  // the page-wide names other modules and the theme editors call
  root._restyleAvatars = restyle;
  root._renderAvatar = render;
  root._loadAvatarConfig = load;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanAvatars;
})(globalThis);
