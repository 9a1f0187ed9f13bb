'use strict';
// Account avatars: the avatar preset (fetched once per run), how an account's
// avatar id resolves, and painting one into an element. The line drawing is
// used as a CSS mask over the tint colour, so a drawing fetched from the
// server is never inserted as markup; without a drawing the element shows
// the name's initial.
(function (root) {
  const PRESET_PATH = '/presets/avatar-config.json';
  const NEUTRAL_DEFAULT = '#FFFFFF';
  const NO_NAME_GLYPH = '\u269C';
  // A drawing path: plain segments ending in .svg, nothing that could climb
  // out of the folder or end the CSS url() it is written into.
  const SAFE_PATH = /^\/?(?:[A-Za-z0-9_-][A-Za-z0-9_.-]*\/)*[A-Za-z0-9_-][A-Za-z0-9_.-]*\.svg$/;

  let loading = null;
  let config = normalise(null);
  let paintSeq = 0;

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
    art.style.setProperty('--avatar-url', 'url("' + drawingUrl(entry.path) + '")');
    art.style.opacity = String(config.opacity);
    el.appendChild(art);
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
    _setConfig: (raw) => {
      config = normalise(raw);
      loading = Promise.resolve(config);
    },
  };
  root.ZorvanAvatars = ZorvanAvatars;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanAvatars;
})(globalThis);
