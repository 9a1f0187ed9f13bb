'use strict';
// The menu preset: result-screen timings, the node readout's delays and the
// widths of the two draggable side panels. Every value falls back to its
// built-in default when absent, negative or not a number, so a broken preset
// never stops a game from ending properly.
(function (root) {
  const PATH = '/presets/menu-config.json';
  const DEFAULTS = {
    resultCircle: { nextGameSec: 10, preMenuDelayMs: 2000, eloDelayMs: 0, eloHoldMs: 3000, eloRatingHoldMs: 0, fadeMs: 280 },
    gameHud: { tooltipDelayMs: 0, tooltipHoldMs: 0, panelWidthPct: 20, panelMinPct: 14, panelMaxPct: 45, panelSlideMs: 280 },
    lobbyPanelWidthPct: 18, lobbyPanelMinPct: 18, lobbyPanelMaxPct: 40,
  };
  // widths in pixels are held between these, whatever the percentages say
  const GAME_PANEL_PX = { floor: 120, ceiling: 900 };
  const LOBBY_PANEL_PX = { floor: 140, ceiling: 800 };
  const BOARD_GUTTER_PX = 16;
  const PERCENT_KEYS = ['panelWidthPct', 'panelMinPct', 'panelMaxPct', 'lobbyPanelWidthPct', 'lobbyPanelMinPct', 'lobbyPanelMaxPct'];

  const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

  // A timing must be a number of at least 0; a percentage above 0.
  function pick(src, key, dflt) {
    const v = isObj(src) ? src[key] : undefined;
    const ok = typeof v === 'number' && Number.isFinite(v) && (PERCENT_KEYS.includes(key) ? v > 0 : v >= 0);
    return ok ? v : dflt;
  }

  function normalise(raw) {
    const src = isObj(raw) ? raw : {};
    const out = { resultCircle: {}, gameHud: {} };
    for (const group of ['resultCircle', 'gameHud']) {
      for (const [k, d] of Object.entries(DEFAULTS[group])) out[group][k] = pick(src[group], k, d);
    }
    for (const k of ['lobbyPanelWidthPct', 'lobbyPanelMinPct', 'lobbyPanelMaxPct']) out[k] = pick(src, k, DEFAULTS[k]);
    return out;
  }

  let config = normalise(null);
  let loading = null;

  // The menu theme applies the same preset (and is the one that fetches it):
  // every preset it applies is adopted here, so both read one copy.
  function adopt(raw) {
    config = normalise(raw);
    loading = Promise.resolve(config);
    if (root.ZorvanEvents) root.ZorvanEvents.emit('menuConfigApplied', config);
    return config;
  }

  // Fetched once; a failed or malformed preset keeps the built-in values.
  function load() {
    const theme = root.MenuTheme;
    if (!loading && theme && typeof theme.load === 'function') {
      loading = theme.load().then(() => config);
    }
    if (!loading) {
      loading = (async () => {
        try {
          const url = typeof root.apiUrl === 'function' ? root.apiUrl(PATH) : PATH;
          const res = await root.fetch(url + '?v=' + Date.now());
          if (res.ok) config = normalise(JSON.parse(await res.text()));
        } catch (err) {
          console.warn('[MenuConfig] preset not loaded: ' + (err && err.message));
        }
        if (root.ZorvanEvents) root.ZorvanEvents.emit('menuConfigApplied', config);
        return config;
      })();
    }
    return loading;
  }

  // Percentages of the window width (1000 px when unreadable) to pixels,
  // held between the floor and the ceiling; the maximum never below the minimum.
  function widthsFromPct(defPct, minPct, maxPct, windowW, px) {
    const w = typeof windowW === 'number' && Number.isFinite(windowW) && windowW > 0 ? windowW : 1000;
    const toPx = (pct) => Math.min(px.ceiling, Math.max(px.floor, Math.round((pct / 100) * w)));
    const min = toPx(minPct);
    const max = Math.max(min, toPx(maxPct));
    return { def: Math.min(max, Math.max(min, toPx(defPct))), min, max };
  }

  // The game panel may never cover the board: its largest width leaves the
  // board's square and a gutter free, but is never below the minimum.
  function gamePanelWidths(cfg, windowW, boardSide) {
    const h = (cfg || config).gameHud;
    const r = widthsFromPct(h.panelWidthPct, h.panelMinPct, h.panelMaxPct, windowW, GAME_PANEL_PX);
    if (typeof windowW === 'number' && windowW > 0 && typeof boardSide === 'number' && boardSide >= 0) {
      r.max = Math.max(r.min, Math.min(r.max, Math.round(windowW - boardSide - BOARD_GUTTER_PX)));
      r.def = Math.min(r.def, r.max);
    }
    return r;
  }

  function lobbyPanelWidths(cfg, windowW) {
    const c = cfg || config;
    return widthsFromPct(c.lobbyPanelWidthPct, c.lobbyPanelMinPct, c.lobbyPanelMaxPct, windowW, LOBBY_PANEL_PX);
  }

  // A drag: the width at the press minus the pointer's travel (the panels
  // sit on the right), held between the minimum and the largest width.
  function dragWidth(startWidth, travelX, limits) {
    return Math.min(limits.max, Math.max(limits.min, Math.round(startWidth - travelX)));
  }

  const ZorvanMenuConfig = {
    PATH, DEFAULTS, GAME_PANEL_PX, LOBBY_PANEL_PX, BOARD_GUTTER_PX,
    normalise, load, adopt, gamePanelWidths, lobbyPanelWidths, dragWidth,
    get: () => config,
    resultCircle: () => config.resultCircle,
    gameHud: () => config.gameHud,
    _set: (raw) => {
      config = normalise(raw);
      loading = Promise.resolve(config);
    },
  };
  root.ZorvanMenuConfig = ZorvanMenuConfig;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanMenuConfig;
})(globalThis);
