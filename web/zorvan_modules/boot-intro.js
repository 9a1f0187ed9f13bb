'use strict';
// The start-up intro's timeline player: a starfield, the logo and wordmark
// fading and glowing in, a skip hint. A configuration holds `blocks`, each a
// target ("stars", "logo", "tagline", "skip") with timed steps ({at, opacity,
// scale, glow, easing}); between two steps a value eases from one to the next.
(function (root) {
  const TARGETS = ['stars', 'logo', 'tagline', 'skip'];
  const PROPS = { opacity: [0, 1], scale: [0.1, 4], glow: [0, 80] };
  const EASE = {
    linear: (t) => t,
    ease: (t) => t * t * (3 - 2 * t),
    'ease-in': (t) => t * t,
    'ease-out': (t) => 1 - (1 - t) * (1 - t),
    'ease-in-out': (t) => (t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t)),
  };
  const MAX_AT_MS = 20000; // a step later than this is a mistake, not an intro
  const DEFAULTS = {
    fadeOut: { ms: 450, easing: 'ease-out' },
    skipHint: { text: 'CLICK OR PRESS ANY KEY TO SKIP', color: '#8fa3c9', fontSize: 12 },
    stars: { count: 160, color: '#cfe3ff', driftPxPerSec: 12 },
  };

  const isHexColour = (v) => typeof v === 'string' && /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.test(v);
  const num = (v, lo, hi, dflt) => (typeof v === 'number' && Number.isFinite(v) ? Math.min(hi, Math.max(lo, v)) : dflt);

  function normaliseSteps(steps) {
    if (!Array.isArray(steps)) return [];
    const out = [];
    for (const step of steps) {
      if (!step || typeof step !== 'object' || typeof step.at !== 'number' || !Number.isFinite(step.at)) continue;
      const clean = { at: num(step.at, 0, MAX_AT_MS, 0), easing: EASE[step.easing] ? step.easing : 'linear' };
      for (const [prop, [lo, hi]] of Object.entries(PROPS)) {
        if (typeof step[prop] === 'number' && Number.isFinite(step[prop])) clean[prop] = num(step[prop], lo, hi, lo);
      }
      out.push(clean);
    }
    return out.sort((a, b) => a.at - b.at);
  }

  // The configuration as the player uses it, or null when it has nothing to
  // play (no non-empty `blocks` list). Values that would reach the page's
  // style are checked: colours as #hex, easings from a fixed list.
  function normaliseConfig(raw) {
    if (!raw || typeof raw !== 'object' || !Array.isArray(raw.blocks) || raw.blocks.length === 0) return null;
    const blocks = [];
    for (const block of raw.blocks) {
      if (!block || !TARGETS.includes(block.target)) continue;
      const steps = normaliseSteps(block.steps);
      if (steps.length > 0) blocks.push({ target: block.target, steps });
    }
    if (blocks.length === 0) return null;
    const fo = raw.fadeOut && typeof raw.fadeOut === 'object' ? raw.fadeOut : {};
    const sh = raw.skipHint && typeof raw.skipHint === 'object' ? raw.skipHint : {};
    const st = raw.stars && typeof raw.stars === 'object' ? raw.stars : {};
    const lastStep = Math.max(...blocks.map((b) => b.steps[b.steps.length - 1].at));
    return {
      blocks,
      durationMs: num(raw.durationMs, 0, MAX_AT_MS, lastStep),
      fadeOut: {
        ms: num(fo.ms, 0, 5000, DEFAULTS.fadeOut.ms),
        easing: EASE[fo.easing] ? fo.easing : DEFAULTS.fadeOut.easing,
      },
      skipHint: {
        text: typeof sh.text === 'string' ? sh.text.slice(0, 80) : DEFAULTS.skipHint.text,
        color: isHexColour(sh.color) ? sh.color : DEFAULTS.skipHint.color,
        fontSize: num(sh.fontSize, 8, 32, DEFAULTS.skipHint.fontSize),
      },
      stars: {
        count: Math.round(num(st.count, 0, 600, DEFAULTS.stars.count)),
        color: isHexColour(st.color) ? st.color : DEFAULTS.stars.color,
        driftPxPerSec: num(st.driftPxPerSec, 0, 200, DEFAULTS.stars.driftPxPerSec),
      },
    };
  }

  // A property's value at time t: held before the first step that sets it
  // and after the last; eased between two, by the later step's easing.
  function valueAt(steps, prop, t, dflt) {
    const keyed = steps.filter((s) => prop in s);
    if (keyed.length === 0) return dflt;
    if (t <= keyed[0].at) return keyed[0][prop];
    for (let i = 1; i < keyed.length; i++) {
      const a = keyed[i - 1];
      const b = keyed[i];
      if (t <= b.at) {
        const span = b.at - a.at;
        const k = span > 0 ? EASE[b.easing]((t - a.at) / span) : 1;
        return a[prop] + (b[prop] - a[prop]) * k;
      }
    }
    return keyed[keyed.length - 1][prop];
  }

  // Every target's values at time t.
  function frameAt(config, t) {
    const frame = {};
    for (const block of config.blocks) {
      frame[block.target] = {
        opacity: valueAt(block.steps, 'opacity', t, 1),
        scale: valueAt(block.steps, 'scale', t, 1),
        glow: valueAt(block.steps, 'glow', t, 0),
      };
    }
    return frame;
  }

  // Star positions from a fixed seed, so every launch shows the same sky.
  function starField(count) {
    let seed = 0x2f6b1d;
    const next = () => {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      return seed / 0x7fffffff;
    };
    const stars = [];
    for (let i = 0; i < count; i++) stars.push({ x: next(), y: next(), r: 0.4 + next() * 1.3, a: 0.35 + next() * 0.65, depth: 0.3 + next() * 0.7 });
    return stars;
  }

  function createPlayer() {
    let overlay = null;
    let logo = null;
    let config = null;
    let stars = [];
    let raf = 0;
    let startedAt = 0;
    const part = (sel) => (overlay && typeof overlay.querySelector === 'function' ? overlay.querySelector(sel) : null);
    const now = () => (root.performance && typeof root.performance.now === 'function' ? root.performance.now() : Date.now());

    function drawStars(t, opacity) {
      const canvas = part('canvas.boot-stars');
      if (!canvas || typeof canvas.getContext !== 'function') return;
      const w = canvas.clientWidth || 0;
      const h = canvas.clientHeight || 0;
      if (canvas.width !== w) canvas.width = w;
      if (canvas.height !== h) canvas.height = h;
      const ctx = canvas.getContext('2d');
      if (!ctx) return;
      ctx.clearRect(0, 0, w, h);
      ctx.fillStyle = config.stars.color;
      const drift = (config.stars.driftPxPerSec * t) / 1000;
      for (const s of stars) {
        ctx.globalAlpha = s.a * opacity;
        const x = (((s.x * w - drift * s.depth) % w) + w) % w;
        ctx.beginPath();
        ctx.arc(x, s.y * h, s.r, 0, Math.PI * 2);
        ctx.fill();
      }
      ctx.globalAlpha = 1;
    }

    function style(el, v) {
      if (!el || !el.style) return;
      el.style.opacity = String(v.opacity);
      if (el === logo) el.style.transform = 'translate(-50%, -50%) scale(' + v.scale + ')';
      el.style.filter = v.glow > 0 ? 'drop-shadow(0 0 ' + v.glow.toFixed(1) + 'px rgba(56, 232, 255, 0.85))' : 'none';
    }

    const api = {
      init(overlayEl, logoEl) {
        overlay = overlayEl || null;
        logo = logoEl || null;
        return !!overlay;
      },
      // false when the configuration has nothing to play
      load(raw) {
        config = normaliseConfig(raw);
        stars = config ? starField(config.stars.count) : [];
        return !!config;
      },
      applySkipHintStyle() {
        const hint = part('.boot-skip');
        if (!hint || !config) return;
        hint.textContent = config.skipHint.text;
        hint.style.color = config.skipHint.color;
        hint.style.fontSize = config.skipHint.fontSize + 'px';
      },
      renderFrame(t = 0) {
        if (!config) return null;
        const frame = frameAt(config, t);
        if (frame.stars) drawStars(t, frame.stars.opacity);
        if (frame.logo) style(logo, frame.logo);
        if (frame.tagline) style(part('.boot-tagline'), frame.tagline);
        if (frame.skip) style(part('.boot-skip'), { ...frame.skip, glow: 0 });
        return frame;
      },
      play(onEnd) {
        api.stop();
        if (!config) return;
        startedAt = now();
        const tick = () => {
          const t = now() - startedAt;
          api.renderFrame(Math.min(t, config.durationMs));
          if (t >= config.durationMs) {
            raf = 0;
            if (typeof onEnd === 'function') onEnd();
            return;
          }
          raf = root.requestAnimationFrame(tick);
        };
        raf = root.requestAnimationFrame(tick);
      },
      stop() {
        if (raf && typeof root.cancelAnimationFrame === 'function') root.cancelAnimationFrame(raf);
        raf = 0;
      },
      duration: () => (config ? config.durationMs : 0),
      fadeOut: () => (config ? { ...config.fadeOut } : null),
      config: () => config,
    };
    return api;
  }

  const ZorvanBootIntro = { TARGETS, normaliseConfig, valueAt, frameAt, createPlayer, player: createPlayer() };
  root.ZorvanBootIntro = ZorvanBootIntro;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanBootIntro;
})(globalThis);
