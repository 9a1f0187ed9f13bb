'use strict';
// ADA's preset: the think time and display name of each difficulty and the
// stuck-worker timeout. Every key is checked on its own; a missing file or a
// value that fails its test keeps the built-in value.
(function (root) {
  const LEVEL_KEYS = { 1: 'easy', 2: 'normal', 3: 'hard' };

  const DEFAULTS = {
    thinkMs: { easy: 1500, normal: 3500, hard: 7500 },
    names: { easy: 'ADA (EASY)', normal: 'ADA (STANDARD)', hard: 'ADA (EXPERT)' },
    safetyTimeoutMult: 5,
    safetyTimeoutMinMs: 15000,
  };

  let preset = copyDefaults();

  function copyDefaults() {
    return {
      thinkMs: { ...DEFAULTS.thinkMs },
      names: { ...DEFAULTS.names },
      safetyTimeoutMult: DEFAULTS.safetyTimeoutMult,
      safetyTimeoutMinMs: DEFAULTS.safetyTimeoutMinMs,
    };
  }

  const finiteAtLeast = (v, min) => typeof v === 'number' && Number.isFinite(v) && v >= min;
  const isObject = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

  // Builds the preset from a parsed file; returns it and the keys refused.
  function readPreset(source) {
    const out = copyDefaults();
    const refused = [];
    if (!isObject(source)) return { preset: out, refused };
    for (const level of Object.values(LEVEL_KEYS)) {
      if (isObject(source.thinkMs) && level in source.thinkMs) {
        const v = source.thinkMs[level];
        if (finiteAtLeast(v, 100)) out.thinkMs[level] = Math.round(v);
        else refused.push('thinkMs.' + level);
      }
      if (isObject(source.names) && level in source.names) {
        const v = source.names[level];
        if (typeof v === 'string' && v.trim() !== '') out.names[level] = v.trim();
        else refused.push('names.' + level);
      }
    }
    if ('safetyTimeoutMult' in source) {
      if (finiteAtLeast(source.safetyTimeoutMult, 1)) out.safetyTimeoutMult = source.safetyTimeoutMult;
      else refused.push('safetyTimeoutMult');
    }
    if ('safetyTimeoutMinMs' in source) {
      if (finiteAtLeast(source.safetyTimeoutMinMs, 1000)) out.safetyTimeoutMinMs = Math.round(source.safetyTimeoutMinMs);
      else refused.push('safetyTimeoutMinMs');
    }
    return { preset: out, refused };
  }

  function applyPreset(source) {
    const read = readPreset(source);
    preset = read.preset;
    return read.refused;
  }

  // Read once at start-up; the fetch adds the cache-busting query.
  async function load() {
    const presets = root.ZorvanPresets;
    const source = presets && typeof presets.fetchPreset === 'function' ? await presets.fetchPreset('ada-config.json') : null;
    return applyPreset(source);
  }

  const levelKey = (difficulty) => LEVEL_KEYS[difficulty] || null;

  // An unknown difficulty reads as STANDARD.
  function thinkMs(difficulty) {
    return preset.thinkMs[levelKey(difficulty)] || preset.thinkMs.normal;
  }

  function displayName(difficulty) {
    return preset.names[levelKey(difficulty)] || 'ADA';
  }

  // The stuck-worker timeout: the think time times the multiplier, never
  // below the floor.
  function safetyTimeoutMs(difficulty) {
    return Math.max(preset.safetyTimeoutMinMs, thinkMs(difficulty) * preset.safetyTimeoutMult);
  }

  const ZorvanBotPreset = {
    DEFAULTS, LEVEL_KEYS, readPreset, applyPreset, load, thinkMs, displayName, safetyTimeoutMs,
    reset: () => {
      preset = copyDefaults();
    },
    current: () => JSON.parse(JSON.stringify(preset)),
  };
  root.ZorvanBotPreset = ZorvanBotPreset;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanBotPreset;
})(globalThis);
