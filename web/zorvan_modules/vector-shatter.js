'use strict';
// The line-art shatter: a destroyed ship's own drawing cut into straight
// fragments that fly apart and spin, with a starburst of radial strokes from
// the same point. Plain strokes in the victim's colour; the overlay that
// ticks it adds the glow. Motion follows elapsed time: velocities decay by
// the per-frame drag integrated exactly over each step, so 30, 60 and 144
// frames a second put a fragment in the same place at the same moment.
(function (root) {
  const Segments = root.ZorvanDrawingSegments || require('./drawing-segments.js');

  const FRAME_MS = 1000 / 60;
  const MAX_STEP_MS = 64; // a stalled frame never throws the pieces across the board

  const STARBURST_DEFAULTS = {
    enabled: true, lineCount: 12, speed: 6.0, speedVariance: 0.25, length: 26, lengthVariance: 0.3, expand: 0.0,
    spin: 0.0, angleJitter: 0.35, duration: 900, fadeSpeed: 1.4, fadeCurve: 'linear', lineWidth: 2.0, drag: 1.0,
    initialOffset: 0,
  };
  const SHATTER_DEFAULTS = {
    enabled: false, fragmentCount: 0, speed: 8.0, speedVariance: 0.55, tangential: 0.55, scatter: 0.65, spin: 14.0,
    drag: 0.998, gravity: 0.0, duration: 2800, fadeSpeed: 0.65, fadeCurve: 'linear', lineWidth: 2.5,
    lineWidthVariance: 0, sizeMin: 1.0, sizeMax: 1.0, initialBurst: 0.0, trailLength: 0, rotateOnly: false,
  };

  const FADE_CURVES = {
    linear: (p) => p,
    easeIn: (p) => p * p,
    easeOut: (p) => 1 - (1 - p) * (1 - p),
    easeInOut: (p) => (p < 0.5 ? 2 * p * p : 1 - Math.pow(-2 * p + 2, 2) / 2),
    exponential: (p) => (p <= 0 ? 0 : p >= 1 ? 1 : 1 - Math.pow(2, -10 * p)),
    logarithmic: (p) => (p <= 0 ? 0 : p >= 1 ? 1 : Math.pow(2, 10 * (p - 1))),
    sine: (p) => 0.5 - 0.5 * Math.cos(Math.PI * p),
    sineIn: (p) => 1 - Math.cos((Math.PI * p) / 2),
    sineOut: (p) => Math.sin((Math.PI * p) / 2),
    quadratic: (p) => p * p * p,
    cubic: (p) => p * p * p * p,
  };

  let random = Math.random;
  let presets = {};
  const cache = new Map(); // drawing text -> segments
  let explosions = [];
  let bounds = null;
  // A soft wide stroke under each line: the neon glow, far cheaper than a
  // blur of the whole overlay on a machine without a graphics card.
  let halo = false;
  const HALO_WIDTH = 3.2;
  const HALO_ALPHA = 0.22;

  const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);

  // A section: each default overridden by a value of the same kind.
  function compose(defaults, ...layers) {
    const out = { ...defaults };
    for (const layer of layers) {
      if (!isObj(layer)) continue;
      for (const key of Object.keys(defaults)) {
        const v = layer[key];
        const d = defaults[key];
        if (typeof d === 'number' ? typeof v === 'number' && Number.isFinite(v) : typeof v === typeof d) out[key] = v;
      }
    }
    return out;
  }

  function alphaOf(section, elapsed) {
    const t = section.duration > 0 ? elapsed / section.duration : 1;
    const curve = FADE_CURVES[section.fadeCurve] || FADE_CURVES.linear;
    return Math.max(0, 1 - curve(Math.min(1, Math.max(0, t * section.fadeSpeed))));
  }

  // Position and velocity after dt frames under per-frame drag and gravity.
  function integrate(pos, vel, drag, gravity, dt) {
    const k = drag > 0 && drag !== 1 ? -Math.log(drag) : 0;
    if (k === 0) {
      return [pos + vel * dt + (gravity * dt * dt) / 2, vel + gravity * dt];
    }
    const e = Math.exp(-k * dt);
    const f = (1 - e) / k;
    return [pos + vel * f + (gravity / k) * (dt - f), vel * e + gravity * f];
  }

  const spread = (variance) => 1 + (random() - 0.5) * 2 * variance;

  function buildStarburst(cfg) {
    const n = Math.max(1, Math.round(cfg.lineCount));
    const strokes = [];
    for (let i = 0; i < n; i++) {
      const angle = (2 * Math.PI * i) / n + (random() - 0.5) * cfg.angleJitter * ((2 * Math.PI) / n);
      const speed = cfg.speed * spread(cfg.speedVariance);
      const length = cfg.length * spread(cfg.lengthVariance);
      const spin = (random() - 0.5) * 2 * cfg.spin;
      strokes.push({
        angle, spin, inner: cfg.initialOffset, outer: cfg.initialOffset + length,
        vIn: speed * (1 - cfg.expand), vOut: speed * (1 + cfg.expand),
      });
    }
    return strokes;
  }

  function buildShatter(cfg, entry, o) {
    const segs = cfg.fragmentCount > entry.segments.length
      ? Segments.splitToCount(entry.segments, Math.round(cfg.fragmentCount)) : entry.segments;
    const drawn = o.drawnSpan > 0 ? o.drawnSpan : (o.sz > 0 ? o.sz : 10) * 2.4;
    const S = drawn / (entry.span || 1);
    const cos = Math.cos(o.rotation || 0);
    const sin = Math.sin(o.rotation || 0);
    const turn = (x, y) => [(x * cos - y * sin) * S, (x * sin + y * cos) * S];
    const frags = [];
    for (const [x0, y0, x1, y1] of segs) {
      const [mx, my] = turn((x0 + x1) / 2 - entry.centre.x, (y0 + y1) / 2 - entry.centre.y);
      const [hx, hy] = turn((x1 - x0) / 2, (y1 - y0) / 2);
      let vx = 0;
      let vy = 0;
      const r = Math.hypot(mx, my);
      if (r > 0) {
        const ux = mx / r;
        const uy = my / r;
        const out = cfg.speed * spread(cfg.speedVariance) + cfg.initialBurst;
        const side = (random() - 0.5) * 2 * cfg.tangential * cfg.speed;
        vx = ux * out - uy * side;
        vy = uy * out + ux * side;
        if (cfg.scatter > 0) {
          const a = (random() - 0.5) * 2 * cfg.scatter;
          const c = Math.cos(a);
          const s = Math.sin(a);
          [vx, vy] = [vx * c - vy * s, vx * s + vy * c];
        }
      }
      const size = cfg.sizeMin + random() * (cfg.sizeMax - cfg.sizeMin);
      let width = cfg.lineWidth;
      if (cfg.lineWidthVariance > 0) width = Math.max(cfg.lineWidth * 0.05, cfg.lineWidth * spread(cfg.lineWidthVariance));
      frags.push({
        x: o.x + mx, y: o.y + my, vx, vy, angle: Math.atan2(hy, hx), spin: (random() - 0.5) * 2 * cfg.spin,
        half: Math.hypot(hx, hy) * size, width, trail: [],
      });
    }
    return frags;
  }

  function buildSegments(text) {
    if (typeof text !== 'string' || !text) return { segments: [], centre: { x: 500, y: 500 }, span: 1000 };
    let entry = cache.get(text);
    if (!entry) {
      entry = Segments.segmentsOf(text);
      cache.set(text, entry);
    }
    return entry;
  }

  // o: {x, y, sz, drawnSpan, rotation, svgText, color, player, pieceType, now, preset}
  function explode(o) {
    if (!o || !Number.isFinite(o.x) || !Number.isFinite(o.y)) return false;
    const stored = isObj(presets[o.pieceType]) ? presets[o.pieceType] : {};
    const call = isObj(o.preset) ? o.preset : {};
    const callHasSections = isObj(call.starburst) || isObj(call.shatter);
    const callShatter = callHasSections ? call.shatter : Object.keys(call).length ? { enabled: true, ...call } : null;
    const sb = compose(STARBURST_DEFAULTS, stored.starburst, callHasSections ? call.starburst : null);
    const sh = compose(SHATTER_DEFAULTS, stored.shatter, callShatter);
    const now = Number.isFinite(o.now) ? o.now : 0;
    const rec = { color: typeof o.color === 'string' && o.color ? o.color : '#ffffff', burst: null, shatter: null, active: true };
    if (sb.enabled) rec.burst = { cfg: sb, start: now, last: now, strokes: buildStarburst(sb), x: o.x, y: o.y };
    if (sh.enabled && o.svgText) {
      const entry = buildSegments(o.svgText);
      if (entry.segments.length) rec.shatter = { cfg: sh, start: now, last: now, frags: buildShatter(sh, entry, o) };
    }
    if (!rec.burst && !rec.shatter) return false;
    rec.start = now;
    rec.duration = Math.max(rec.burst ? sb.duration : 0, rec.shatter ? sh.duration : 0);
    explosions.push(rec);
    return true;
  }

  function grow(x, y, pad) {
    if (!bounds) bounds = { x0: x - pad, y0: y - pad, x1: x + pad, y1: y + pad };
    else {
      if (x - pad < bounds.x0) bounds.x0 = x - pad;
      if (y - pad < bounds.y0) bounds.y0 = y - pad;
      if (x + pad > bounds.x1) bounds.x1 = x + pad;
      if (y + pad > bounds.y1) bounds.y1 = y + pad;
    }
  }

  function stepOf(effect, now) {
    const dt = Math.min(MAX_STEP_MS, Math.max(1, now - effect.last)) / FRAME_MS;
    effect.last = now;
    return dt;
  }

  function advanceBurst(b, dt) {
    const cfg = b.cfg;
    for (const s of b.strokes) {
      [s.inner, s.vIn] = integrate(s.inner, s.vIn, cfg.drag, 0, dt);
      [s.outer, s.vOut] = integrate(s.outer, s.vOut, cfg.drag, 0, dt);
      s.angle += (s.spin * dt) / 60;
    }
  }

  // Strokes the built path, its halo first.
  function strokeLit(ctx, width, alpha) {
    if (halo) {
      ctx.globalAlpha = alpha * HALO_ALPHA;
      ctx.lineWidth = width * HALO_WIDTH;
      ctx.stroke();
    }
    ctx.globalAlpha = alpha;
    ctx.lineWidth = width;
    ctx.stroke();
  }

  const padOf = (width) => (halo ? (width * HALO_WIDTH) / 2 + 1 : width);

  function drawBurst(ctx, b, colour, alpha) {
    const cfg = b.cfg;
    const pad = padOf(cfg.lineWidth);
    ctx.strokeStyle = colour;
    ctx.beginPath();
    for (const s of b.strokes) {
      const c = Math.cos(s.angle);
      const n = Math.sin(s.angle);
      const x0 = b.x + c * s.inner;
      const y0 = b.y + n * s.inner;
      const x1 = b.x + c * s.outer;
      const y1 = b.y + n * s.outer;
      ctx.moveTo(x0, y0);
      ctx.lineTo(x1, y1);
      grow(x0, y0, pad);
      grow(x1, y1, pad);
    }
    strokeLit(ctx, cfg.lineWidth, alpha);
  }

  function advanceShatter(sh, dt) {
    const cfg = sh.cfg;
    for (const f of sh.frags) {
      if (!cfg.rotateOnly) {
        [f.x, f.vx] = integrate(f.x, f.vx, cfg.drag, 0, dt);
        [f.y, f.vy] = integrate(f.y, f.vy, cfg.drag, cfg.gravity, dt);
      }
      f.angle += (f.spin * dt) / 60;
      if (cfg.trailLength > 0) {
        f.trail.push(f.x, f.y, f.angle);
        if (f.trail.length > 3 * cfg.trailLength) f.trail.splice(0, 3);
      }
    }
  }

  function fragmentPath(ctx, x, y, angle, half, pad) {
    const dx = Math.cos(angle) * half;
    const dy = Math.sin(angle) * half;
    ctx.moveTo(x - dx, y - dy);
    ctx.lineTo(x + dx, y + dy);
    grow(x - dx, y - dy, pad);
    grow(x + dx, y + dy, pad);
  }

  function drawShatter(ctx, sh, colour, alpha) {
    const cfg = sh.cfg;
    ctx.strokeStyle = colour;
    const trail = cfg.trailLength > 0;
    if (trail) {
      ctx.lineWidth = cfg.lineWidth;
      const steps = Math.max(...sh.frags.map((f) => f.trail.length / 3));
      for (let i = 0; i < steps - 1; i++) {
        ctx.globalAlpha = alpha * 0.55 * ((i + 1) / (cfg.trailLength + 1));
        ctx.beginPath();
        for (const f of sh.frags) {
          const k = 3 * i;
          if (k + 2 < f.trail.length - 3) fragmentPath(ctx, f.trail[k], f.trail[k + 1], f.trail[k + 2], f.half, f.width);
        }
        ctx.stroke();
      }
    }
    const uniform = sh.frags.every((f) => f.width === sh.frags[0].width);
    if (uniform) {
      const width = sh.frags.length ? sh.frags[0].width : cfg.lineWidth;
      ctx.beginPath();
      for (const f of sh.frags) fragmentPath(ctx, f.x, f.y, f.angle, f.half, padOf(width));
      strokeLit(ctx, width, alpha);
    } else {
      for (const f of sh.frags) {
        ctx.beginPath();
        fragmentPath(ctx, f.x, f.y, f.angle, f.half, padOf(f.width));
        strokeLit(ctx, f.width, alpha);
      }
    }
  }

  // Advances and draws every live explosion onto ctx.
  function tick(ctx, now) {
    bounds = null;
    explosions = explosions.filter((e) => e.active);
    if (!explosions.length) return;
    if (ctx) {
      ctx.save();
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
    }
    for (const e of explosions) {
      if (now - e.start >= e.duration) {
        e.active = false;
        continue;
      }
      const b = e.burst;
      if (b && now - b.start < b.cfg.duration) {
        advanceBurst(b, stepOf(b, now));
        const a = alphaOf(b.cfg, now - b.start);
        if (a > 0 && ctx) drawBurst(ctx, b, e.color, a);
      }
      const sh = e.shatter;
      if (sh && now - sh.start < sh.cfg.duration) {
        advanceShatter(sh, stepOf(sh, now));
        const a = alphaOf(sh.cfg, now - sh.start);
        if (a > 0 && ctx) drawShatter(ctx, sh, e.color, a);
      }
    }
    if (ctx) ctx.restore();
  }

  const ZorvanVectorShatter = {
    STARBURST_DEFAULTS, SHATTER_DEFAULTS, explode, tick, buildSegments,
    isActive: () => explosions.some((e) => e.active),
    getBounds: () => (bounds ? { x: bounds.x0, y: bounds.y0, w: bounds.x1 - bounds.x0, h: bounds.y1 - bounds.y0 } : null),
    setPresets: (map) => {
      presets = isObj(map) ? { ...map } : {};
    },
    setPiecePreset: (type, preset) => {
      if (typeof type === 'string' && isObj(preset)) presets[type] = preset;
    },
    getPreset: (type) => {
      const p = isObj(presets[type]) ? presets[type] : {};
      return { starburst: compose(STARBURST_DEFAULTS, p.starburst), shatter: compose(SHATTER_DEFAULTS, p.shatter) };
    },
    getDefaults: () => ({ starburst: { ...STARBURST_DEFAULTS }, shatter: { ...SHATTER_DEFAULTS } }),
    getFadeCurves: () => Object.keys(FADE_CURVES),
    fadeAlpha: alphaOf,
    setHalo: (on) => {
      halo = !!on;
    },
    integrate,
    reset: () => {
      explosions = [];
      bounds = null;
    },
    clearCache: () => cache.clear(),
    // tests draw the random numbers themselves
    setRandom: (fn) => {
      random = typeof fn === 'function' ? fn : Math.random;
    },
    // the live explosions, for tests and the screenshots
    live: () => explosions,
  };
  root.VectorShatter = ZorvanVectorShatter;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanVectorShatter;
})(globalThis);
