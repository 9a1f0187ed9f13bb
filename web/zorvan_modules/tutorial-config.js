'use strict';
// The tutorial's preset: fetching tutorial-config.json, checking every
// screen, and falling back to the built-in lessons when the file is missing
// or malformed. A preset is taken whole or not at all: one broken screen
// would leave a hole in the lessons, so it leaves the built-in ones instead.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const P = root.ZorvanPieces || require('./pieces.js');
  const Screens = root.ZorvanTutorialScreens || require('./tutorial-screens.js');

  const PRESET_NAME = 'tutorial-config.json';
  const PUZZLE_KINDS = ['free', 'reach', 'captureAll', 'win', 'pass', 'bot'];
  const BOT_LEVELS = { easy: 1, normal: 2 };

  // Top-level values and what they fall back to.
  const DEFAULTS = {
    typeSpeedMs: 32,
    narrator: 'ADA',
    avatar: 'relicortails',
    avatarGapVmin: 2,
    arrowScale: 1,
    arrowGapVmin: 2,
    menuBtnHoverColor: '#ffffff',
  };

  const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const finiteAtLeast = (v, min) => typeof v === 'number' && Number.isFinite(v) && v >= min;
  const positiveInt = (v) => Number.isInteger(v) && v > 0;
  const text = (v) => typeof v === 'string' && v.trim() !== '';
  // hex, rgb()/rgba() or a plain colour name; nothing that could close the rule
  const isColour = (v) => typeof v === 'string' && /^(#[0-9a-fA-F]{3,8}|rgba?\([\d\s.,%]+\)|[a-zA-Z]+)$/.test(v.trim());
  // an avatar id, or a root-relative picture path (never another origin)
  const isAvatar = (v) => typeof v === 'string' && (/^[\w-]{1,64}$/.test(v) || /^\/(?!\/)[\w\-./]+\.(svg|png|jpe?g|webp)$/i.test(v));

  function checkHighlight(h, where, errors) {
    if (h === undefined || h === null) return;
    if (!isObject(h)) return errors.push(where + ': highlight is not an object');
    const ints = (key, lo, hi) => {
      if (h[key] === undefined) return;
      if (!Array.isArray(h[key]) || !h[key].every((n) => Number.isInteger(n) && n >= lo && n <= hi)) errors.push(where + ': bad ' + key);
    };
    ints('rings', 1, B.RINGS);
    ints('lines', 0, B.LINES - 1);
    if (h.nodes !== undefined && (!Array.isArray(h.nodes) || !h.nodes.every(B.isNode))) errors.push(where + ': unknown node in highlight');
    if (h.moveFrom !== undefined && !B.isNode(h.moveFrom)) errors.push(where + ': unknown moveFrom node');
  }

  function checkPiece(ship, where, seen, errors) {
    if (!isObject(ship)) return errors.push(where + ': piece is not an object');
    if (!B.isNode(ship.node)) errors.push(where + ': unknown node ' + JSON.stringify(ship.node));
    else if (seen.has(ship.node)) errors.push(where + ': two ships on ' + ship.node);
    else seen.add(ship.node);
    if (!P.PIECE_TYPES.includes(ship.type)) errors.push(where + ': unknown ship type ' + JSON.stringify(ship.type));
    if (ship.player !== undefined && ship.player !== P.PLAYER1 && ship.player !== P.PLAYER2) errors.push(where + ': unknown player');
  }

  function checkPuzzle(pz, where, errors) {
    if (pz === undefined || pz === null) return;
    if (!isObject(pz) || !PUZZLE_KINDS.includes(pz.kind)) return errors.push(where + ': unknown puzzle kind');
    if (pz.count !== undefined && !positiveInt(pz.count)) errors.push(where + ': bad count');
    if (pz.moveLimit !== undefined && !positiveInt(pz.moveLimit)) errors.push(where + ': bad moveLimit');
    if (pz.target !== undefined && !B.isNode(pz.target)) errors.push(where + ': unknown target node');
    if (pz.kind === 'bot' && pz.difficulty !== undefined && !(pz.difficulty in BOT_LEVELS)) errors.push(where + ': unknown bot difficulty');
  }

  function checkScreen(screen, i, errors) {
    const where = 'screen ' + i;
    if (!isObject(screen)) return errors.push(where + ': not an object');
    if (!Array.isArray(screen.beats) || screen.beats.length === 0) errors.push(where + ': no beats');
    else {
      screen.beats.forEach((b, j) => {
        if (!isObject(b) || typeof b.text !== 'string') errors.push(where + ' beat ' + j + ': no text');
        else checkHighlight(b.highlight, where + ' beat ' + j, errors);
      });
    }
    if (screen.board !== undefined && screen.board !== null) {
      if (!isObject(screen.board) || !Array.isArray(screen.board.pieces)) errors.push(where + ': board without a pieces list');
      else {
        const seen = new Set();
        screen.board.pieces.forEach((ship, j) => checkPiece(ship, where + ' piece ' + j, seen, errors));
      }
    }
    checkPuzzle(screen.puzzle, where, errors);
  }

  // {config, errors}: config is the usable tutorial (top-level values
  // defaulted one by one) or null when the screens cannot be trusted.
  function validate(raw) {
    const errors = [];
    if (!isObject(raw)) return { config: null, errors: ['not a JSON object'] };
    if (!Array.isArray(raw.screens) || raw.screens.length === 0) return { config: null, errors: ['no screens'] };
    raw.screens.forEach((screen, i) => checkScreen(screen, i, errors));
    if (errors.length > 0) return { config: null, errors };
    const config = { ...DEFAULTS, screens: raw.screens };
    const take = (key, ok) => {
      if (raw[key] !== undefined && ok(raw[key])) config[key] = typeof raw[key] === 'string' ? raw[key].trim() : raw[key];
    };
    take('typeSpeedMs', (v) => finiteAtLeast(v, 0));
    take('narrator', text);
    take('avatar', isAvatar);
    take('avatarGapVmin', (v) => finiteAtLeast(v, 0));
    take('arrowScale', (v) => finiteAtLeast(v, 0.1));
    take('arrowGapVmin', (v) => finiteAtLeast(v, 0));
    take('menuBtnHoverColor', isColour);
    return { config, errors };
  }

  // The preset if it is sound, else the built-in lessons; null only when
  // neither can be used. source: 'preset' | 'built-in' | null.
  function choose(raw, builtIn) {
    const fromPreset = raw === null || raw === undefined ? { config: null, errors: ['not loaded'] } : validate(raw);
    if (fromPreset.config) return { config: fromPreset.config, source: 'preset', errors: [] };
    const fallback = validate(builtIn === undefined ? Screens.builtIn() : builtIn);
    if (fallback.config) return { config: fallback.config, source: 'built-in', errors: fromPreset.errors };
    return { config: null, source: null, errors: fromPreset.errors.concat(fallback.errors) };
  }

  // Fetches the preset (cache-busted, so an edited file shows at once).
  async function fetchRaw() {
    if (typeof fetch !== 'function') return null;
    try {
      const res = await fetch('/presets/' + PRESET_NAME + '?v=' + Date.now(), { cache: 'no-store' });
      if (!res.ok) return null;
      return JSON.parse(await res.text());
    } catch (err) {
      return null;
    }
  }

  async function load(builtIn) {
    const chosen = choose(await fetchRaw(), builtIn);
    if (chosen.source !== 'preset') console.warn('[Tutorial] ' + PRESET_NAME + ' not used: ' + chosen.errors.slice(0, 5).join('; '));
    return chosen;
  }

  const ZorvanTutorialConfig = { PRESET_NAME, PUZZLE_KINDS, BOT_LEVELS, DEFAULTS, validate, choose, load, isColour, isAvatar };
  root.ZorvanTutorialConfig = ZorvanTutorialConfig;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanTutorialConfig;
})(globalThis);
