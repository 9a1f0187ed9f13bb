'use strict';
// The arithmetic of the sector effects: block timing (envelope, directed
// time, cycle phase), block colours, and which cells and nodes each pattern
// lights at a moment. Pure functions; the player and its layers draw.
(function (root) {
  const TAU = Math.PI * 2;

  const FOCAL = new Set(['f_radial_burst', 'f_spiral_out', 'f_spiral_in', 'f_ring_ripple', 'f_sector_fan',
    'f_shockwave', 'f_node_cascade', 'f_converge', 'f_scatter_burst', 'f_cross_blast', 'f_diamond_wave',
    'f_ring_cascade', 'f_starburst', 'f_radial_lines', 'f_pulse_rings', 'f_fill_outward', 'f_fill_inward', 'f_zigzag']);
  const FADES = new Set(['f_fade', 'f_dither', 'f_grain', 'f_sector', 'f_ring', 'f_radial', 'f_sweep', 'f_off', 'f_on']);
  const VISIBILITY = new Set(['v_grid_reveal', 'v_spoke_reveal', 'v_piece_reveal', 'v_center_reveal', 'gs_piece_fly',
    'gs_chunk_reveal']);
  const CELL = new Set(['cw_sweep', 'ccw_sweep', 'ping_pong', 'radial_in', 'radial_out', 'spiral_cw', 'spiral_ccw',
    'full_flash', 'checker', 'random_pop', 'cross', 'chase_duo', 'strobe', 'wave_sine', 'pinball_multi', 'minter_blast']);
  const FOCAL_VECTOR = new Set(['vn_polygon_morph', 'vn_ring_breathe', 'vn_radial_pulse', 'vn_radial_wave',
    'vn_chord_lattice', 'vn_arc_chase', 'vn_starburst']);
  const PREFIX_FAMILIES = [
    ['n_', 'node'], ['o_', 'outline'], ['m_', 'fill'], ['p_', 'particle'], ['s_', 'smoke'], ['bg_', 'background'],
    ['d_', 'distortion'], ['t_', 'text'], ['a_', 'audio'], ['v_', 'vector'],
  ];

  // The family a pattern belongs to; null for a name no family knows.
  function familyOf(name) {
    const n = typeof name === 'string' ? name : '';
    if (VISIBILITY.has(n)) return 'visibility';
    if (FADES.has(n) || /^(bf|pf)_(fade|dither|grain|sector|ring|radial|sweep)$/.test(n)) return 'fade';
    if (FOCAL.has(n)) return 'focal';
    if (FOCAL_VECTOR.has(n)) return 'vector';
    if (n === 'gs_relicor_transfer' || n === 'gs_star' || n === 'gs_relicor_ind') return n;
    if (n === 'eg_gather' || n === 'eg_explode' || n === 'eg_red_ring' || n === 'eg_star') return n;
    if (CELL.has(n)) return 'cell';
    for (const [prefix, family] of PREFIX_FAMILIES) if (n.startsWith(prefix)) return family;
    return null;
  }

  // Patterns that take the focus of a play (a capture's cell).
  const takesFocus = (name) => FOCAL.has(name) || FOCAL_VECTOR.has(name) || /^(p_|a_)/.test(name || '');

  const num = (v, dflt) => (typeof v === 'number' && Number.isFinite(v) ? v : dflt);

  // ---- timing ----

  function envelope(block, local) {
    const dur = num(block.duration, 0);
    const fin = num(block.fadeIn, 0);
    const fout = num(block.fadeOut, 0);
    let e = 1;
    if (fin > 0 && local < fin) e = local / Math.max(1, fin);
    if (fout > 0 && local > dur - fout) e = Math.min(e, (dur - local) / Math.max(1, fout));
    return Math.max(0, e) * num(block.blend, 1);
  }

  // Pattern time after the direction markers: each marker sets the flow
  // (forward or backward) of the stretch after it.
  function directedTime(block, local) {
    const marks = Array.isArray(block.directionMarkers) ? block.directionMarkers : [];
    if (marks.length === 0) return local;
    const sorted = marks.filter((m) => m && Number.isFinite(m.time)).sort((a, b) => a.time - b.time);
    let t = 0;
    let at = 0;
    let dir = 1;
    for (const m of sorted) {
      if (m.time >= local) break;
      t += (Math.max(at, m.time) - at) * dir;
      at = Math.max(at, m.time);
      dir = m.direction === -1 ? -1 : 1;
    }
    return t + (local - at) * dir;
  }

  function cyclePhase(block, ts) {
    const pulses = num(block.pulses, 3) || 3;
    const v = (ts * num(block.speed, 1)) % pulses;
    return (v < 0 ? v + pulses : v) / pulses;
  }

  // ---- colours ----

  function parseColour(text) {
    const s = typeof text === 'string' ? text.trim() : '';
    let m = /^#([0-9a-f]{6})$/i.exec(s);
    if (m) return [0, 2, 4].map((i) => parseInt(m[1].slice(i, i + 2), 16));
    m = /^#([0-9a-f]{3})$/i.exec(s);
    if (m) return [0, 1, 2].map((i) => parseInt(m[1][i] + m[1][i], 16));
    m = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)/i.exec(s);
    if (m) return [1, 2, 3].map((i) => Math.min(255, Math.round(Number(m[i]))));
    return null;
  }

  function hsl(h, s, l) {
    const hue = (((h % 360) + 360) % 360) / 360;
    const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const p = 2 * l - q;
    const ch = (t) => {
      let x = t;
      if (x < 0) x += 1;
      if (x > 1) x -= 1;
      if (x < 1 / 6) return p + (q - p) * 6 * x;
      if (x < 1 / 2) return q;
      if (x < 2 / 3) return p + (q - p) * (2 / 3 - x) * 6;
      return p;
    };
    return [ch(hue + 1 / 3), ch(hue), ch(hue - 1 / 3)].map((v) => Math.round(v * 255));
  }

  const FALLBACK = [0, 255, 232];

  function gradientStops(block) {
    if (Array.isArray(block.gradientColors) && block.gradientColors.length >= 2) return block.gradientColors;
    return [block.color1, block.color2, block.color3, block.color4].filter((c) => typeof c === 'string');
  }

  function rawColour(block, ring, sector, t) {
    switch (block.colorMode) {
      case 'solid':
        return parseColour(block.color1) || FALLBACK;
      case 'gradient': {
        const stops = gradientStops(block).map((c) => parseColour(c) || FALLBACK);
        if (stops.length === 0) return FALLBACK;
        if (stops.length === 1) return stops[0];
        const x = (sector / 15) * (stops.length - 1);
        const i = Math.max(0, Math.min(stops.length - 2, Math.floor(x)));
        const f = x - i;
        return [0, 1, 2].map((k) => Math.round(stops[i][k] + (stops[i + 1][k] - stops[i][k]) * f));
      }
      case 'rainbow':
        return hsl((sector / 16) * 360 + (ring / 7) * 60 + t * 0.15, 1, 0.55);
      case 'random':
        return hsl(((ring * 16 + sector) * 137.508) % 360 + Math.floor(t * 0.003) * 60, 0.9, 0.55);
      case 'player':
        return (ring + sector) % 2 === 0 ? [59, 139, 255] : [57, 255, 20];
      default:
        return parseColour(block.color1) || FALLBACK;
    }
  }

  function blockColour(block, ring, sector, t) {
    const b = num(block.brightness, 1);
    return rawColour(block, ring, sector, t).map((v) => Math.min(255, Math.max(0, Math.round(v * b))));
  }

  const lighten = (rgb, f) => rgb.map((v) => Math.round(v + (255 - v) * f));
  const hex = (rgb) => '#' + rgb.map((v) => v.toString(16).padStart(2, '0')).join('');

  // ---- cells ----

  const RING_SETS = { inner: [0, 1, 2, 3], outer: [4, 5, 6], even: [0, 2, 4, 6], odd: [1, 3, 5] };
  const ALL_RINGS = [0, 1, 2, 3, 4, 5, 6];
  const ringSet = (mode) => RING_SETS[mode] || ALL_RINGS;
  function ringAdmitted(mode, r) {
    if (mode === 'inner') return r <= 3;
    if (mode === 'outer') return r >= 4;
    if (mode === 'even') return r % 2 === 0;
    if (mode === 'odd') return r % 2 === 1;
    return true;
  }
  const mod16 = (s) => ((Math.floor(s) % 16) + 16) % 16;
  const frac = (x) => x - Math.floor(x);

  // Calls light (ring, sector, alpha) for every cell a default-family
  // pattern lights; cp is the cycle phase, p the block progress, ts the
  // directed time in seconds.
  function cellPattern(block, cp, p, ts, light) {
    const k = num(block.intensity, 1);
    const w = Math.max(1, Math.round(num(block.width, 2)));
    const n = Math.max(0, Math.round(num(block.trail, 3)));
    const R = ringSet(block.ringMode);
    const sector = (s, a) => {
      for (const r of R) light(r, mod16(s), Math.min(1, a * k));
    };
    const every = (a, rings) => {
      for (const r of rings || [0, 1, 2, 3, 4, 5]) for (let s = 0; s < 16; s++) light(r, s, a);
    };
    const trailA = (i) => 1 - i / (n + 1);
    switch (block.pattern) {
      case 'cw_sweep': {
        const h = Math.floor(16 * cp);
        for (let i = 0; i < w; i++) sector(h - i, 1);
        for (let i = 1; i <= n; i++) sector(h - w - i + 1, trailA(i));
        return;
      }
      case 'ccw_sweep': {
        const h = Math.floor(16 * (1 - cp));
        for (let i = 0; i < w; i++) sector(h + i, 1);
        for (let i = 1; i <= n; i++) sector(h + w + i - 1, trailA(i));
        return;
      }
      case 'ping_pong': {
        const pp = cp < 0.5 ? 2 * cp : 2 - 2 * cp;
        const h = Math.floor(pp * (16 - w));
        for (let i = 0; i < w; i++) sector(h + i, 1);
        for (let i = 1; i <= n; i++) {
          sector(h - i, trailA(i) * 0.6);
          sector(h + w + i - 1, trailA(i) * 0.6);
        }
        return;
      }
      case 'radial_in':
      case 'radial_out': {
        const q = block.pattern === 'radial_in' ? 6 * cp : 5 - 6 * cp;
        for (let r = 0; r <= 5; r++) {
          const d = Math.abs(r - q);
          if (d < 2) for (let s = 0; s < 16; s++) light(r, s, Math.max(0, 1 - 0.5 * d) * k);
        }
        return;
      }
      case 'spiral_cw':
      case 'spiral_ccw': {
        const a = block.pattern === 'spiral_cw' ? 32 * cp : 32 * (1 - cp);
        for (let r = 0; r <= 5; r++) {
          const s = Math.floor(a + 2.5 * r);
          for (let i = 0; i < Math.min(w, 3); i++) light(r, mod16(s + i), k);
          for (let i = 1; i <= n; i++) {
            const at = block.pattern === 'spiral_cw' ? s - i : s + w + i - 1;
            light(r, mod16(at), trailA(i) * 0.7 * k);
          }
        }
        return;
      }
      case 'full_flash':
        every(Math.pow(Math.max(0, Math.sin(Math.PI * cp)), 0.4) * k);
        return;
      case 'checker': {
        const ph = Math.floor(2 * cp);
        const a = (0.7 + 0.3 * Math.sin(6 * Math.PI * cp)) * k;
        for (let r = 0; r <= 5; r++) for (let s = 0; s < 16; s++) if ((s + r + ph) % 2 === 0) light(r, s, a);
        return;
      }
      case 'random_pop': {
        const kk = ts * num(block.speed, 1) * 12;
        const seed = Math.floor(kk);
        const a = (1 - (kk - seed)) * k;
        const count = Math.max(6, 4 * w);
        for (let i = 0; i < count; i++) light((((3 * seed + 7 * i) % 6) + 6) % 6, mod16(7 * seed + 13 * i), a);
        return;
      }
      case 'cross': {
        const f = Math.pow(Math.max(0, Math.sin(Math.PI * cp)), 0.3);
        for (const s of [0, 4, 8, 12]) {
          sector(s, f);
          if (w > 1) {
            sector(s - 1, f * 0.5);
            sector(s + 1, f * 0.5);
          }
        }
        return;
      }
      case 'chase_duo':
        for (const h0 of [16 * cp, 16 * cp + 8]) {
          const h = Math.floor(h0);
          for (let i = 0; i < w; i++) sector(h + i, 1);
          for (let i = 1; i <= n; i++) sector(h - i, trailA(i));
        }
        return;
      case 'strobe':
        if (Math.sin(8 * Math.PI * cp) > 0) every(k);
        return;
      case 'wave_sine':
        for (let s = 0; s < 16; s++) {
          const v = Math.sin((s / 16 - cp) * 4 * Math.PI);
          if (v <= 0) continue;
          for (let r = 0; r <= 5; r++) {
            const a = v * (0.5 + 0.5 * Math.sin((Math.PI * r) / 5 + TAU * cp)) * k;
            if (a > 0) light(r, s, a);
          }
        }
        return;
      case 'pinball_multi':
        pinball(p, k, light, every);
        return;
      case 'minter_blast': {
        const q = frac(4 * p) * 6;
        for (let r = 0; r <= 5; r++) {
          const d = Math.abs(r - q);
          if (d < 1.5) for (let s = 0; s < 16; s++) light(r, s, Math.max(0, 1 - 0.7 * d) * 0.6 * k);
          light(r, mod16(frac(3 * p) * 32 + 2 * r), 0.8 * k);
        }
        if (p > 0.85) every(Math.pow((p - 0.85) / 0.15, 0.5) * 0.7 * k);
        return;
      }
      default:
    }
  }

  function pinball(p, k, light, every) {
    if (p < 0.25) {
      const s0 = Math.floor((48 * p) / 0.25);
      for (let i = 0; i < 4; i++) for (const r of [5, 6]) light(r, mod16(s0 + i), k);
    } else if (p < 0.45) {
      const a = Math.abs(Math.sin(((p - 0.25) / 0.2) * 6 * Math.PI)) * k;
      for (let s = 0; s < 16; s++) {
        light(2, s, a);
        light(3, s, a * 0.8);
      }
    } else if (p < 0.7) {
      for (let r = 0; r <= 3; r++) light(r, mod16(((p - 0.45) / 0.25) * 48 + 3 * r), k);
    } else {
      every(Math.pow(Math.max(0, Math.sin(((p - 0.7) / 0.3) * 3 * Math.PI)), 0.3) * k, [0, 1, 2, 3, 4, 5, 6]);
    }
  }

  // Focal patterns: shapes around the focus cell (a capture's), driven by
  // the block's progress so one burst plays out over the block.
  function focalPattern(block, cp, p, ts, light) {
    const k = num(block.intensity, 1);
    const fr = Math.max(0, Math.min(4, Math.round(num(block.focalRing, 0))));
    const fl = mod16(num(block.focalLine, 0));
    // distance of a cell from the focus: rings apart plus sectors apart
    // (the two wedges either side of the focal line count as distance 0)
    const sectorGap = (s) => {
      const d = Math.min(mod16(s - fl), mod16(fl - 1 - s));
      return d;
    };
    const front = p * 5;
    const each = (fn) => {
      for (let r = 0; r <= 5; r++) for (let s = 0; s < 16; s++) {
        const a = fn(r, s, Math.abs(r - fr), sectorGap(s));
        if (a > 0.005) light(r, s, Math.min(1, a * k));
      }
    };
    const fade = Math.max(0, 1 - p);
    switch (block.pattern) {
      case 'f_ring_ripple':
      case 'f_pulse_rings':
      case 'f_ring_cascade':
        each((r, s, dr, ds) => (ds <= 2 + 4 * p ? Math.max(0, 1 - Math.abs(dr - front * 0.7) * 0.8) * fade : 0));
        return;
      case 'f_sector_fan':
      case 'f_radial_lines':
      case 'f_cross_blast':
        each((r, s, dr, ds) => Math.max(0, 1 - Math.abs(ds - front) * 0.6) * fade * (r <= 4 ? 1 : 0));
        return;
      case 'f_converge':
      case 'f_spiral_in':
      case 'f_fill_inward':
        each((r, s, dr, ds) => Math.max(0, 1 - Math.abs(dr + ds - (8 - front)) * 0.7) * Math.min(1, p * 3));
        return;
      case 'f_zigzag':
      case 'f_scatter_burst':
      case 'f_node_cascade':
        each((r, s, dr, ds) => ((r * 7 + s * 3 + Math.floor(ts * 14)) % 5 === 0 && dr + ds < front + 1 ? fade : 0));
        return;
      default:
        // the burst: a diamond front spreading from the focus, bright at its
        // edge and glowing behind
        each((r, s, dr, ds) => {
          const d = dr + ds * 1.6;
          const edge = Math.max(0, 1 - Math.abs(d - front * 0.7) * 1.1);
          const inside = d < front * 0.7 ? 0.2 * Math.max(0, 1 - (front * 0.7 - d) / 2) : 0;
          return (edge + inside) * fade;
        });
    }
  }

  // Outline and cell-fill patterns light cells like their cell cousins.
  const LIKE_CELL = {
    o_cw_trace: 'cw_sweep', o_ccw_trace: 'ccw_sweep', o_ripple_out: 'radial_in', o_ripple_in: 'radial_out',
    o_all_flash: 'full_flash', o_ring_pulse: 'radial_in', o_scatter: 'random_pop', o_spiral: 'spiral_cw',
    o_strobe: 'strobe', o_chase_dual: 'chase_duo', o_breathe: 'full_flash', o_cascade: 'wave_sine',
    m_rainbow_bands: 'full_flash', m_plasma: 'wave_sine', m_heat_wave: 'radial_out', m_neon_rings: 'radial_in',
    m_acid_wash: 'cw_sweep', m_pixel_rain: 'random_pop', m_color_cycle: 'full_flash', m_tempest: 'spiral_cw',
    m_llamatron: 'chase_duo', m_grid_flash: 'checker',
    a_bass_pulse: 'full_flash', a_freq_rings: 'radial_in', a_beat_flash: 'strobe', a_spectrum_fan: 'cw_sweep',
    a_waveform_ring: 'wave_sine', a_bass_shockwave: 'radial_in', a_mid_spiral: 'spiral_cw',
    a_high_sparkle: 'random_pop', a_eq_bars: 'ping_pong', a_reactive_fill: 'full_flash',
  };

  function likeCellPattern(block, cp, p, ts, light) {
    const as = LIKE_CELL[block.pattern];
    if (as) cellPattern({ ...block, pattern: as }, cp, p, ts, light);
  }

  // ---- nodes ----

  // Calls light (ring, line, alpha); the hub is ring 0.
  function nodePattern(block, cp, light) {
    const k = num(block.intensity, 1);
    const w = Math.max(1, Math.round(num(block.width, 2)));
    const n = Math.max(0, Math.round(num(block.trail, 3)));
    const mode = block.ringMode;
    const rings = [1, 2, 3, 4, 5].filter((r) => ringAdmitted(mode, r));
    const trailA = (i) => 1 - i / (n + 1);
    switch (block.pattern) {
      case 'n_ring_cw': {
        const h = Math.floor(16 * cp);
        for (const r of rings) {
          for (let i = 0; i < w; i++) light(r, mod16(h - i), k);
          for (let i = 1; i <= n; i++) light(r, mod16(h - w - i + 1), trailA(i) * k);
        }
        return;
      }
      case 'n_ring_ccw': {
        const h = Math.floor(16 * (1 - cp));
        for (const r of rings) for (let i = 0; i < w; i++) light(r, mod16(h + i), k);
        return;
      }
      case 'n_ripple_out':
      case 'n_ripple_in': {
        const q = block.pattern === 'n_ripple_out' ? 6 * cp : 5 - 6 * cp;
        for (let r = 0; r <= 5; r++) {
          const d = Math.abs(r - q);
          if (d > 1.5) continue;
          const a = Math.max(0, 1 - 0.6 * d) * k;
          if (r === 0) light(0, 0, a);
          else if (ringAdmitted(mode, r)) for (let l = 0; l < 16; l++) light(r, l, a);
        }
        return;
      }
      case 'n_all_flash': {
        const a = Math.pow(Math.max(0, Math.sin(Math.PI * cp)), 0.4) * k;
        light(0, 0, a);
        for (let r = 1; r <= 5; r++) for (let l = 0; l < 16; l++) light(r, l, a);
        return;
      }
      case 'n_spiral': {
        const a = 32 * cp;
        light(0, 0, k);
        for (let r = 1; r <= 5; r++) {
          const l = Math.floor(a + 2.5 * r);
          light(r, mod16(l), k);
          for (let i = 1; i <= n; i++) light(r, mod16(l - i), trailA(i) * 0.7 * k);
        }
        return;
      }
      case 'n_center_burst': {
        const q = 7 * cp;
        light(0, 0, Math.max(0, 1 - 0.3 * q) * k);
        for (const r of rings) {
          const d = Math.abs(r - q);
          if (d <= 1.5) for (let l = 0; l < 16; l++) light(r, l, Math.max(0, 1 - 0.6 * d) * k);
        }
        return;
      }
      default:
        for (const r of rings) light(r, mod16(16 * cp), k);
    }
  }

  const ZorvanSectorPatterns = {
    familyOf, takesFocus, envelope, directedTime, cyclePhase, parseColour, hsl, blockColour, lighten, hex,
    ringSet, ringAdmitted, cellPattern, focalPattern, likeCellPattern, nodePattern, num,
  };
  root.ZorvanSectorPatterns = ZorvanSectorPatterns;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSectorPatterns;
})(globalThis);
