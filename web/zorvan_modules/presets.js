'use strict';
// Preset files and colours: fetching a preset (a missing or malformed file
// gives null, never an exception), the active palette that resolves every
// "p:" colour reference, and small colour helpers shared by the drawing code.
(function (root) {
  const UNRESOLVED_COLOUR = '#888888';
  const UNPARSED_RGB = { r: 80, g: 180, b: 255, a: 1 };

  let paletteColours = [];
  let palettePlayers = { player1: null, player2: null };

  // Fetches presets/<name> with a cache-busting query; null when it cannot be
  // fetched or is not a JSON object.
  async function fetchPreset(name) {
    if (typeof fetch !== 'function') return null;
    try {
      // root-relative, so the desktop program reads the server's live copy
      const res = await fetch('/presets/' + name + '?v=' + Date.now(), { cache: 'no-store' });
      if (!res.ok) {
        console.warn('[Presets] ' + name + ' not loaded (HTTP ' + res.status + ')');
        return null;
      }
      const parsed = JSON.parse(await res.text());
      if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) {
        console.warn('[Presets] ' + name + ' is not a JSON object');
        return null;
      }
      return parsed;
    } catch (err) {
      console.warn('[Presets] ' + name + ' not loaded: ' + (err && err.message));
      return null;
    }
  }

  const isHex6 = (v) => typeof v === 'string' && /^#[0-9a-fA-F]{6}$/.test(v);

  // Format 2 keeps palettes "A", "B", "C" and names the active one; the older
  // format is a plain colour list.
  function setPaletteConfig(config) {
    paletteColours = [];
    palettePlayers = { player1: null, player2: null };
    if (!config || typeof config !== 'object') return;
    if (config.palettes && typeof config.palettes === 'object') {
      const key = typeof config.activePalette === 'string' ? config.activePalette : 'A';
      const pal = config.palettes[key];
      if (!pal || typeof pal !== 'object') return;
      if (Array.isArray(pal.colours)) paletteColours = pal.colours.slice();
      palettePlayers = {
        player1: isHex6(pal.player1) ? pal.player1 : null,
        player2: isHex6(pal.player2) ? pal.player2 : null,
      };
    } else if (Array.isArray(config.colours)) {
      paletteColours = config.colours.slice();
    }
  }

  // A CSS colour passes through; "p:N" is looked up in the active palette and
  // gives the neutral grey when it does not resolve.
  function resolveColour(value, fallback) {
    if (typeof value !== 'string' || value.trim() === '') return fallback;
    const v = value.trim();
    if (!v.startsWith('p:')) return v;
    const index = Number(v.slice(2));
    const c = Number.isInteger(index) ? paletteColours[index] : undefined;
    return typeof c === 'string' && c ? c : UNRESOLVED_COLOUR;
  }

  const NAMED = {
    white: [255, 255, 255], black: [0, 0, 0], red: [255, 0, 0], lime: [0, 255, 0],
    blue: [0, 0, 255], cyan: [0, 255, 255], aqua: [0, 255, 255], magenta: [255, 0, 255],
    fuchsia: [255, 0, 255], yellow: [255, 255, 0], orange: [255, 165, 0], gray: [128, 128, 128],
    grey: [128, 128, 128], green: [0, 128, 0],
  };

  // {r, g, b, a} for hex, rgb()/rgba() and a few names; null otherwise.
  function parseColour(text) {
    if (typeof text !== 'string') return null;
    const s = text.trim().toLowerCase();
    if (NAMED[s]) return { r: NAMED[s][0], g: NAMED[s][1], b: NAMED[s][2], a: 1 };
    let m = /^#([0-9a-f]{3,8})$/.exec(s);
    if (m) {
      const h = m[1];
      if (h.length === 3 || h.length === 4) {
        const n = [...h].map((c) => parseInt(c + c, 16));
        return { r: n[0], g: n[1], b: n[2], a: h.length === 4 ? n[3] / 255 : 1 };
      }
      if (h.length === 6 || h.length === 8) {
        const n = [0, 2, 4, 6].map((i) => parseInt(h.slice(i, i + 2), 16));
        return { r: n[0], g: n[1], b: n[2], a: h.length === 8 ? n[3] / 255 : 1 };
      }
      return null;
    }
    m = /^rgba?\(([^)]*)\)$/.exec(s);
    if (!m) return null;
    const parts = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    if (parts.length < 3 || parts.slice(0, 3).some((n) => !Number.isFinite(n))) return null;
    const a = parts.length > 3 && Number.isFinite(parts[3]) ? parts[3] : 1;
    return { r: parts[0], g: parts[1], b: parts[2], a };
  }

  // The colour at an opacity, as an rgba text; an unparsable colour counts
  // as the move-highlight blue.
  function withOpacity(colour, opacity) {
    const c = parseColour(colour) || UNPARSED_RGB;
    const o = Number.isFinite(opacity) ? Math.max(0, Math.min(1, opacity)) : 1;
    const a = Math.round(c.a * o * 1000) / 1000;
    return 'rgba(' + Math.round(c.r) + ',' + Math.round(c.g) + ',' + Math.round(c.b) + ',' + a + ')';
  }

  // Copies finite numbers, booleans and texts of known keys over defaults.
  function pickKnown(defaults, source, checks) {
    const out = { ...defaults };
    if (!source || typeof source !== 'object') return out;
    for (const key of Object.keys(defaults)) {
      if (!(key in source)) continue;
      const v = source[key];
      const check = checks && checks[key];
      if (check) {
        if (check(v)) out[key] = v;
      } else if (typeof defaults[key] === 'number') {
        if (typeof v === 'number' && Number.isFinite(v)) out[key] = v;
      } else if (typeof defaults[key] === 'boolean') {
        if (typeof v === 'boolean') out[key] = v;
      } else if (typeof v === typeof defaults[key]) {
        out[key] = v;
      }
    }
    return out;
  }

  // Applies a preset to a later module when it is there.
  const applyTo = (root.ZorvanLater || require('./later.js')).callerFor('[Presets]');

  // The appearance presets: palette first (it resolves the others' colours),
  // then board, general settings and pieces; then the art is (re)loaded.
  // Anything missing or malformed leaves the built-in values in force.
  async function loadAppearance() {
    const [palette, boardCfg, general, piece] = await Promise.all([
      fetchPreset('palette-config.json'), fetchPreset('board-config.json'),
      fetchPreset('general-config.json'), fetchPreset('piece-config.json'),
    ]);
    setPaletteConfig(palette);
    if (general) root.__zorvanGeneralConfig = general;
    applyTo('ZorvanRenderer', 'applyBoardConfig', boardCfg);
    applyTo('ZorvanRenderer', 'applyGeneralConfig', general);
    applyTo('ZorvanPieceArt', 'setPieceConfig', piece);
    const renderer = root.ZorvanRenderer;
    if (renderer && typeof renderer.loadAllSVGs === 'function') await renderer.loadAllSVGs();
    return { palette, board: boardCfg, general, piece };
  }

  // The board and palette presets are read again when the window regains focus.
  async function reloadBoardAppearance() {
    const [palette, boardCfg] = await Promise.all([
      fetchPreset('palette-config.json'), fetchPreset('board-config.json'),
    ]);
    setPaletteConfig(palette);
    applyTo('ZorvanRenderer', 'applyBoardConfig', boardCfg);
    applyTo('ZorvanPieceArt', 'applyPlayerColoursFromConfigs');
    applyTo('ZorvanRenderer', 'resize');
  }

  const ZorvanPresets = {
    UNRESOLVED_COLOUR, loadAppearance, reloadBoardAppearance,
    fetchPreset, setPaletteConfig, resolveColour, parseColour, withOpacity, pickKnown,
    paletteColours: () => paletteColours.slice(),
    palettePlayerColours: () => ({ ...palettePlayers }),
  };
  root.ZorvanPresets = ZorvanPresets;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanPresets;
})(globalThis);
