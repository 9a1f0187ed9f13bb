'use strict';
// The free-drawn layers of the sector effects: particles, smoke, vector
// shapes, distortions, text and the recoloured line drawings (the stars and
// the Relicor indicator). Everything is a function of the block's local
// time, so a dropped frame never changes where a spark is; nothing here
// keeps per-frame state but a few reused canvases.
(function (root) {
  const Pat = root.ZorvanSectorPatterns || require('./sector-fx-patterns.js');
  const TAU = Math.PI * 2;
  const { num } = Pat;

  // ---- small deterministic noise ----

  function hash(i, salt) {
    const x = Math.sin(i * 127.1 + salt * 311.7) * 43758.5453;
    return x - Math.floor(x);
  }
  const ease = (x) => (x < 0.5 ? 2 * x * x : 1 - Math.pow(-2 * x + 2, 2) / 2);
  const easeOut = (x) => 1 - Math.pow(1 - Math.max(0, Math.min(1, x)), 3);
  const rgba = (rgb, a) => 'rgba(' + rgb[0] + ',' + rgb[1] + ',' + rgb[2] + ',' + Math.max(0, Math.min(1, a)).toFixed(3) + ')';

  // Where a focal layer is centred: the middle of its focus cell, or the hub.
  function focusPoint(g, block) {
    const ring = Math.round(num(block.focalRing, 0));
    if (!(ring > 0)) return { x: g.CX, y: g.CY };
    const line = num(block.focalLine, 0);
    const r = ring >= 5 ? g.RR[5] : g.RR[ring];
    const a = (TAU * line) / 16 - Math.PI / 2;
    return { x: g.CX + Math.cos(a) * r, y: g.CY + Math.sin(a) * r };
  }

  const colourOf = (block, i) => Pat.parseColour(block['color' + i]) || null;
  function pairOf(block) {
    const c1 = colourOf(block, 1) || [0, 255, 232];
    return [c1, colourOf(block, 2) || Pat.lighten(c1, 0.5)];
  }

  // ---- particles ----

  // A burst of count sparks flying out with drag: distance covered after
  // t seconds is v (1 - e^(-kt)) / k, the closed form of per-frame drag.
  function flight(v, k, t) {
    return (v * (1 - Math.exp(-k * t))) / k;
  }

  function disc(c, x, y, r, colour, a) {
    if (r <= 0.2 || a < 0.005) return;
    c.globalAlpha = a;
    c.fillStyle = colour;
    c.beginPath();
    c.arc(x, y, r, 0, TAU);
    c.fill();
  }

  function drawParticles(c, g, item, fade) {
    const { block, local, env } = item;
    const dur = Math.max(1, num(block.duration, 1000));
    const p = Math.min(1, local / dur);
    const t = local / 1000;
    const sc = g.W / 700;
    const at = focusPoint(g, block);
    const [c1, c2] = pairOf(block);
    const a = Math.min(1, env) * fade * num(block.intensity, 1);
    const spd = num(block.sparkSpeed, 1) * num(block.speed, 1);
    const size = num(block.sparkSize, 1);
    const salt = num(block.id, 1);
    c.save();
    c.globalCompositeOperation = 'lighter';
    c.lineCap = 'round';
    switch (block.pattern) {
      case 'p_shockwave':
      case 'p_ring_burst': {
        const rings = block.pattern === 'p_ring_burst' ? 3 : 1;
        for (let i = 0; i < rings; i++) {
          const q = Math.max(0, Math.min(1, (p - i * 0.12) / 0.7));
          if (q <= 0 || q >= 1) continue;
          const r = easeOut(q) * g.RR[5] * 0.9 * spd;
          const w = (1 - q) * 5 * sc + 0.8;
          c.globalAlpha = a * (1 - q);
          c.strokeStyle = rgba(i === 0 ? c2 : c1, 1);
          c.lineWidth = w;
          c.beginPath();
          c.arc(at.x, at.y, r, 0, TAU);
          c.stroke();
          c.globalAlpha = a * (1 - q) * 0.2;
          c.lineWidth = w * 5;
          c.stroke();
        }
        break;
      }
      case 'p_core_burst': {
        const r = (10 + 40 * easeOut(p)) * sc * size;
        const grad = c.createRadialGradient(at.x, at.y, 0, at.x, at.y, r);
        grad.addColorStop(0, 'rgba(255,255,255,1)');
        grad.addColorStop(0.35, rgba(c1, 0.8));
        grad.addColorStop(1, rgba(c1, 0));
        c.globalAlpha = a * (1 - p);
        c.fillStyle = grad;
        c.beginPath();
        c.arc(at.x, at.y, r, 0, TAU);
        c.fill();
        break;
      }
      case 'p_beams': {
        const count = Math.max(3, Math.round(num(block.sparkCount, 12)));
        for (let i = 0; i < count; i++) {
          const ang = (i / count) * TAU + hash(i, salt) * 0.3;
          const len = g.RR[5] * (0.5 + 0.5 * hash(i, salt + 1)) * easeOut(p * 1.6) * spd;
          const x1 = at.x + Math.cos(ang) * len;
          const y1 = at.y + Math.sin(ang) * len;
          const grad = c.createLinearGradient(at.x, at.y, x1, y1);
          grad.addColorStop(0, rgba(c2, 1));
          grad.addColorStop(1, rgba(c1, 0));
          c.globalAlpha = a * (1 - p);
          c.strokeStyle = grad;
          c.lineWidth = 2.2 * sc * size;
          c.beginPath();
          c.moveTo(at.x, at.y);
          c.lineTo(x1, y1);
          c.stroke();
        }
        break;
      }
      case 'p_screen_flash':
        c.globalAlpha = a * 0.5 * Math.max(0, 1 - p * 2);
        c.fillStyle = rgba(c2, 1);
        c.fillRect(0, 0, g.W, g.H);
        break;
      default: {
        // sparks, debris and fireballs: bodies thrown out with drag
        const fire = block.pattern === 'p_fireballs';
        const debris = block.pattern === 'p_debris';
        const count = Math.max(4, Math.round(num(block.sparkCount, fire ? 10 : 40)));
        for (let i = 0; i < count; i++) {
          const ang = hash(i, salt) * TAU;
          const v = (60 + 260 * hash(i, salt + 2)) * sc * spd * (fire ? 0.4 : 1);
          const d = flight(v, fire ? 2.5 : 3.2, t);
          const x = at.x + Math.cos(ang) * d;
          const y = at.y + Math.sin(ang) * d + (debris ? 40 * sc * t * t : 0);
          const life = Math.max(0, 1 - p * (0.7 + 0.6 * hash(i, salt + 3)));
          const r = (fire ? 7 + 9 * hash(i, salt + 4) : 1.2 + 1.8 * hash(i, salt + 4)) * sc * size * (fire ? life : 1);
          if (fire) {
            const grad = c.createRadialGradient(x, y, 0, x, y, r);
            grad.addColorStop(0, 'rgba(255,255,240,1)');
            grad.addColorStop(0.4, rgba(c1, 0.8));
            grad.addColorStop(1, rgba(c1, 0));
            c.globalAlpha = a * life;
            c.fillStyle = grad;
            c.beginPath();
            c.arc(x, y, r, 0, TAU);
            c.fill();
          } else {
            // a short streak along the flight, with a white core
            const back = Math.min(d, 10 * sc * life);
            c.globalAlpha = a * life;
            c.strokeStyle = rgba(i % 3 === 0 ? c2 : c1, 1);
            c.lineWidth = r;
            c.beginPath();
            c.moveTo(x - Math.cos(ang) * back, y - Math.sin(ang) * back);
            c.lineTo(x, y);
            c.stroke();
            disc(c, x, y, r * 0.3 + 0.4, '#ffffff', a * life);
          }
        }
      }
    }
    c.restore();
  }

  // ---- smoke: soft puffs from one cached sprite per colour ----

  const puffSprites = new Map();
  function puffSprite(rgb) {
    const key = rgb.join(',');
    if (puffSprites.has(key)) return puffSprites.get(key);
    const d = root.document;
    if (!d) return null;
    const cv = d.createElement('canvas');
    cv.width = 64;
    cv.height = 64;
    const pc = cv.getContext('2d');
    const grad = pc.createRadialGradient(32, 32, 0, 32, 32, 32);
    grad.addColorStop(0, rgba(rgb, 1));
    grad.addColorStop(0.4, rgba(rgb, 0.5));
    grad.addColorStop(0.7, rgba(rgb, 0.15));
    grad.addColorStop(1, rgba(rgb, 0));
    pc.fillStyle = grad;
    pc.fillRect(0, 0, 64, 64);
    puffSprites.set(key, cv);
    return cv;
  }

  function drawSmoke(c, g, item, fade) {
    const { block, local, env } = item;
    const [c1] = pairOf(block);
    const sprite = puffSprite(c1);
    if (!sprite) return;
    const sc = g.W / 700;
    const t = local / 1000;
    const dur = Math.max(1, num(block.duration, 1000));
    const p = Math.min(1, local / dur);
    const count = Math.max(3, Math.round(num(block.smokeAmt, 14)));
    const spread = num(block.smokeSpread, 1);
    const opacity = num(block.smokeOpacity, 0.35) * Math.min(1, env) * fade;
    const at = focusPoint(g, block);
    const salt = num(block.id, 7);
    c.save();
    c.beginPath();
    c.arc(g.CX, g.CY, g.RR[5], 0, TAU);
    c.clip();
    for (let i = 0; i < count; i++) {
      const h1 = hash(i, salt);
      const h2 = hash(i, salt + 5);
      let x = at.x;
      let y = at.y;
      const ang = h1 * TAU;
      const drift = (20 + 60 * h2) * sc * spread * t;
      switch (block.pattern) {
        case 's_rising_haze':
          x = g.CX + (h1 - 0.5) * 2 * g.RR[5];
          y = g.CY + g.RR[5] * (0.8 - 1.6 * ((h2 + t * 0.15) % 1));
          break;
        case 's_ring_fog': {
          const r = g.RR[1 + (i % 5)];
          x = g.CX + Math.cos(ang + t * 0.2) * r;
          y = g.CY + Math.sin(ang + t * 0.2) * r;
          break;
        }
        case 's_rolling_cloud':
          x = g.CX - g.RR[5] + ((h1 * 2 * g.RR[5] + t * 60 * sc) % (2 * g.RR[5]));
          y = g.CY + (h2 - 0.5) * g.RR[5];
          break;
        default:
          x += Math.cos(ang) * drift;
          y += Math.sin(ang) * drift - (block.pattern === 's_center_plume' ? 30 * sc * t : 0);
      }
      const size = (30 + 40 * h2) * sc * (0.6 + 0.8 * p) * spread;
      c.globalAlpha = opacity * (1 - p * 0.6);
      c.drawImage(sprite, x - size, y - size, size * 2, size * 2);
    }
    c.restore();
  }

  // ---- page background ----

  // The colour and alpha a background block asks for at this moment.
  function backgroundOf(block, local) {
    const [c1, c2] = pairOf(block);
    const dur = Math.max(1, num(block.duration, 1000));
    const p = local / dur;
    const t = local / 1000;
    const k = num(block.intensity, 1);
    switch (block.pattern) {
      case 'bg_pulse':
        return { rgb: c1, a: (0.5 - 0.5 * Math.cos(TAU * t * num(block.speed, 1))) * 0.5 * k };
      case 'bg_strobe':
        return { rgb: c1, a: Math.sin(t * 40) > 0 ? 0.6 * k : 0 };
      case 'bg_color_cycle':
        return { rgb: Pat.hsl(t * 120, 0.9, 0.3), a: 0.5 * k };
      case 'bg_dual_flash':
        return { rgb: Math.floor(t * 6) % 2 ? c1 : c2, a: 0.45 * k * (1 - p) };
      case 'bg_thunder':
        return { rgb: [220, 230, 255], a: (hash(Math.floor(t * 12), 3) > 0.8 ? 0.7 : 0.05) * k * (1 - p) };
      case 'bg_rave':
        return { rgb: Pat.hsl(Math.floor(t * 8) * 67, 1, 0.4), a: 0.45 * k };
      case 'bg_heartbeat': {
        const beat = (t * 1.2) % 1;
        return { rgb: c1, a: (Math.exp(-beat * 14) + 0.6 * Math.exp(-Math.abs(beat - 0.22) * 14)) * 0.5 * k };
      }
      default:
        return { rgb: c1, a: Math.max(0, 1 - p) * 0.6 * k };
    }
  }

  // ---- vector shapes ----

  function polygon(c, x, y, r, sides, turn) {
    c.beginPath();
    for (let i = 0; i <= sides; i++) {
      const a = turn + (i / sides) * TAU;
      if (i === 0) c.moveTo(x + Math.cos(a) * r, y + Math.sin(a) * r);
      else c.lineTo(x + Math.cos(a) * r, y + Math.sin(a) * r);
    }
  }

  function stroke(c, colour, width, alpha) {
    if (alpha < 0.005) return;
    c.globalAlpha = Math.min(1, alpha);
    c.strokeStyle = colour;
    c.lineWidth = width;
    c.stroke();
  }

  // Neon line shapes on the hub (or, for the focal ones, on the focus);
  // the explosions among them play once over the block.
  function drawVector(c, g, item, fade) {
    const { block, local, env } = item;
    const dur = Math.max(1, num(block.duration, 1000));
    const p = Math.min(1, local / dur);
    const t = (local / 1000) * num(block.speed, 1);
    const sc = g.W / 700;
    const [c1, c2] = pairOf(block);
    const s1 = rgba(c1, 1);
    const s2 = rgba(c2, 1);
    const a = Math.min(1, env) * fade * num(block.intensity, 1);
    const lw = num(block.outlineLineWidth, 1.5) * sc + 0.5;
    const focal = block.pattern.startsWith('vn_') || /shatter|shard|poly_shock|ring_explode|starburst_beams|debris|implode|crosshatch|spark_rays|vortex_collapse|blowup|vector_pulse/.test(block.pattern);
    const at = focal ? focusPoint(g, block) : { x: g.CX, y: g.CY };
    const R = focal ? g.RR[2] * 0.9 : g.RR[5];
    const salt = num(block.id, 3);
    c.save();
    c.globalCompositeOperation = 'lighter';
    c.lineCap = 'round';
    c.lineJoin = 'round';
    const name = block.pattern.replace(/^vn_/, 'v_');
    switch (name) {
      case 'v_tempest_zoom':
      case 'v_polygon_morph':
      case 'v_ring_breathe': {
        // nested polygons zooming outward, each turning a little
        const layers = 6;
        const sides = name === 'v_polygon_morph' ? 3 + Math.floor((t * 1.5) % 6) : name === 'v_ring_breathe' ? 32 : 16;
        for (let i = 0; i < layers; i++) {
          const q = (i / layers + t * 0.4) % 1;
          const r = R * (name === 'v_ring_breathe' ? 0.3 + 0.7 * (i / layers) * (0.85 + 0.15 * Math.sin(t * 3)) : q * q);
          polygon(c, at.x, at.y, r, sides, t * 0.3 + i * 0.05 - Math.PI / 2);
          stroke(c, i % 2 ? s2 : s1, lw, a * (name === 'v_ring_breathe' ? 0.7 : Math.sin(q * Math.PI)));
        }
        break;
      }
      case 'v_ring_rotate_stagger':
      case 'v_ring_dash':
      case 'v_arc_chase': {
        for (let r = 1; r <= 5; r++) {
          const rad = focal ? (R * r) / 5 : g.RR[r];
          const dir = r % 2 ? 1 : -1;
          const arcs = name === 'v_arc_chase' ? 2 : 4;
          c.beginPath();
          for (let k = 0; k < arcs; k++) {
            const a0 = dir * t * (0.6 + r * 0.15) + (k / arcs) * TAU;
            c.moveTo(at.x + Math.cos(a0) * rad, at.y + Math.sin(a0) * rad);
            c.arc(at.x, at.y, rad, a0, a0 + (TAU / arcs) * 0.45);
          }
          stroke(c, r % 2 ? s1 : s2, lw * 1.4, a);
        }
        break;
      }
      case 'v_radar_sweep': {
        const ang = t * 2.4 - Math.PI / 2;
        for (let k = 0; k < 12; k++) {
          const b = ang - k * 0.05;
          c.beginPath();
          c.moveTo(at.x, at.y);
          c.lineTo(at.x + Math.cos(b) * R, at.y + Math.sin(b) * R);
          stroke(c, s1, lw * (k === 0 ? 2 : 1), a * (1 - k / 12) * (k === 0 ? 1 : 0.5));
        }
        break;
      }
      case 'v_hyperspace':
      case 'v_beam_racing':
      case 'v_phosphor_trail': {
        const count = 40;
        c.beginPath();
        for (let i = 0; i < count; i++) {
          const ang = hash(i, salt) * TAU;
          const q = (hash(i, salt + 1) + t * (0.5 + hash(i, salt + 2))) % 1;
          const r0 = R * q * q;
          const r1 = R * Math.min(1, q * q + 0.08 + 0.2 * q);
          c.moveTo(at.x + Math.cos(ang) * r0, at.y + Math.sin(ang) * r0);
          c.lineTo(at.x + Math.cos(ang) * r1, at.y + Math.sin(ang) * r1);
        }
        stroke(c, s2, lw, a * 0.85);
        break;
      }
      case 'v_chord_lattice': {
        const n = 16;
        c.beginPath();
        const step = 5 + Math.floor(t) % 3;
        for (let i = 0; i < n; i++) {
          const a0 = (i / n) * TAU + t * 0.2 - Math.PI / 2;
          const a1 = ((i + step) / n) * TAU + t * 0.2 - Math.PI / 2;
          c.moveTo(at.x + Math.cos(a0) * R, at.y + Math.sin(a0) * R);
          c.lineTo(at.x + Math.cos(a1) * R, at.y + Math.sin(a1) * R);
        }
        stroke(c, s1, lw, a * 0.8);
        break;
      }
      case 'v_rainbow_pulse':
      case 'v_radial_pulse':
      case 'v_radial_wave': {
        for (let i = 0; i < 16; i++) {
          const ang = (i / 16) * TAU - Math.PI / 2;
          const wave = name === 'v_radial_wave' ? 0.5 + 0.5 * Math.sin(t * 4 - i * 0.8) : 0.5 + 0.5 * Math.sin(t * 5);
          const r1 = R * (0.3 + 0.7 * wave);
          c.beginPath();
          c.moveTo(at.x + Math.cos(ang) * R * 0.2, at.y + Math.sin(ang) * R * 0.2);
          c.lineTo(at.x + Math.cos(ang) * r1, at.y + Math.sin(ang) * r1);
          const colour = name === 'v_rainbow_pulse' ? rgba(Pat.hsl(i * 22.5 + t * 90, 1, 0.6), 1) : i % 2 ? s2 : s1;
          stroke(c, colour, lw * 1.5, a);
        }
        break;
      }
      case 'v_implode_flash':
      case 'v_vortex_collapse': {
        // rings closing in on the point, then a white flash there
        for (let i = 0; i < 4; i++) {
          const q = Math.max(0, Math.min(1, p * 1.5 - i * 0.1));
          const r = R * (1 - easeOut(q));
          if (r <= 1) continue;
          polygon(c, at.x, at.y, r, name === 'v_vortex_collapse' ? 6 : 24, q * 3 + i);
          stroke(c, i % 2 ? s2 : s1, lw, a * q);
        }
        if (p > 0.65) disc(c, at.x, at.y, R * 0.25 * (1 - (p - 0.65) / 0.35), '#ffffff', a * (1 - (p - 0.65) / 0.35));
        break;
      }
      default: {
        // the explosions: shards, beams and a polygon shockwave thrown out
        const q = easeOut(p * 1.3);
        const count = name === 'v_starburst_beams' || name === 'v_spark_rays' || name === 'v_starburst' ? 24 : 14;
        c.beginPath();
        for (let i = 0; i < count; i++) {
          const ang = (i / count) * TAU + hash(i, salt) * 0.4;
          const d = R * q * (0.5 + 0.6 * hash(i, salt + 1));
          const len = (name.includes('beam') || name.includes('ray') || name.includes('starburst') ? 26 : 9) * sc * (1 - p * 0.6);
          const spin = hash(i, salt + 2) * 6 * p;
          const x = at.x + Math.cos(ang) * d;
          const y = at.y + Math.sin(ang) * d;
          const da = name.includes('beam') || name.includes('ray') || name.includes('starburst') ? ang : ang + spin;
          c.moveTo(x - (Math.cos(da) * len) / 2, y - (Math.sin(da) * len) / 2);
          c.lineTo(x + (Math.cos(da) * len) / 2, y + (Math.sin(da) * len) / 2);
        }
        stroke(c, s1, lw * 1.3, a * (1 - p));
        polygon(c, at.x, at.y, R * q * 0.8, name.includes('ring') ? 48 : 8, p * 2);
        stroke(c, s2, lw, a * (1 - p) * 0.8);
      }
    }
    c.restore();
  }

  // ---- distortions: the painted picture moved about ----

  let scratch = null;
  function copyOf(canvas) {
    const d = root.document;
    if (!d || !canvas) return null;
    if (!scratch) scratch = d.createElement('canvas');
    if (scratch.width !== canvas.width) scratch.width = canvas.width;
    if (scratch.height !== canvas.height) scratch.height = canvas.height;
    const sc = scratch.getContext('2d');
    sc.setTransform(1, 0, 0, 1, 0, 0);
    sc.clearRect(0, 0, scratch.width, scratch.height);
    sc.drawImage(canvas, 0, 0);
    return scratch;
  }

  function distort(c, g, item, fade) {
    const { block, local, env } = item;
    const canvas = c.canvas;
    const k = Math.min(1, env) * fade * num(block.intensity, 1);
    if (!canvas || k < 0.01) return;
    const src = copyOf(canvas);
    if (!src) return;
    const t = (local / 1000) * num(block.speed, 1);
    const w = canvas.width;
    const h = canvas.height;
    const px = w / g.W; // device pixels per board pixel
    const cx = g.CX * px;
    const cy = g.CY * px;
    c.save();
    c.setTransform(1, 0, 0, 1, 0, 0);
    const whole = (scale, turn, dx) => {
      c.clearRect(0, 0, w, h);
      c.translate(cx + (dx || 0), cy);
      c.rotate(turn);
      c.scale(scale, scale);
      c.drawImage(src, -cx, -cy);
    };
    const slices = (offset) => {
      c.clearRect(0, 0, w, h);
      const band = Math.max(2, Math.round(h / 40));
      for (let y = 0; y < h; y += band) c.drawImage(src, 0, y, w, band, offset(y / h), y, w, band);
    };
    switch (block.pattern) {
      case 'd_zoom_pulse':
      case 'd_fisheye':
        whole(1 + 0.06 * k * Math.sin(t * TAU * 2), 0);
        break;
      case 'd_twist':
      case 'd_vortex':
        whole(1, 0.08 * k * Math.sin(t * TAU));
        break;
      case 'd_shear':
        c.clearRect(0, 0, w, h);
        c.setTransform(1, 0, 0.12 * k * Math.sin(t * TAU), 1, -0.12 * k * Math.sin(t * TAU) * cy, 0);
        c.drawImage(src, 0, 0);
        break;
      case 'd_wobble':
        slices((y) => Math.sin(y * 12 + t * 10) * 8 * k * px);
        break;
      case 'd_glitch':
        slices((y) => (hash(Math.floor(y * 20), Math.floor(t * 12)) > 0.8 ? (hash(Math.floor(y * 20), 9) - 0.5) * 40 * k * px : 0));
        break;
      case 'd_split_rgb':
      case 'd_mirror_pulse':
      case 'd_kaleidoscope':
      default:
        // a faint doubled image beside the real one
        c.globalCompositeOperation = 'lighter';
        c.globalAlpha = 0.35 * k;
        c.drawImage(src, 6 * k * px * Math.sin(t * TAU), 0);
    }
    c.restore();
  }

  // ---- text ----

  function drawText(c, g, item, fade) {
    const { block, local, env } = item;
    const text = String(block.textContent || '');
    if (!text) return;
    const dur = Math.max(1, num(block.duration, 1000));
    const p = Math.min(1, local / dur);
    const sc = g.W / 700;
    const [c1, c2] = pairOf(block);
    let x = g.CX + num(block.x, 0) * sc;
    let y = g.CY + num(block.y, 0) * sc;
    let alpha = Math.min(1, env) * fade;
    let scaleX = 1;
    let scaleY = 1;
    const turn = 0;
    let shown = text.length;
    const inP = easeOut(Math.min(1, p * 3));
    switch (block.pattern) {
      case 't_slide_up': y += (1 - inP) * 60 * sc; break;
      case 't_slide_down': y -= (1 - inP) * 60 * sc; break;
      case 't_slide_left': x += (1 - inP) * 120 * sc; break;
      case 't_slide_right': x -= (1 - inP) * 120 * sc; break;
      case 't_zoom_in': scaleX = scaleY = 0.3 + 0.7 * inP; break;
      case 't_zoom_out': scaleX = scaleY = 2 - inP; break;
      case 't_typewriter': shown = Math.floor(text.length * Math.min(1, p * 2)); break;
      case 't_spin_h': scaleX = Math.cos((1 - inP) * Math.PI); break;
      case 't_spin_v': scaleY = Math.cos((1 - inP) * Math.PI); break;
      case 't_bounce': y -= Math.abs(Math.sin(p * Math.PI * 4)) * (1 - p) * 30 * sc; break;
      case 't_shake': x += Math.sin(local * 0.09) * 4 * sc * (1 - p); break;
      case 't_pulse_glow': alpha *= 0.7 + 0.3 * Math.sin(local / 120); break;
      case 't_dissolve': alpha *= inP; break;
      default: alpha *= inP;
    }
    if (alpha < 0.005 || shown <= 0) return;
    const size = num(block.fontSize, 48) * sc;
    c.save();
    c.translate(x, y);
    c.rotate(turn);
    c.scale(scaleX, scaleY);
    c.font = 'bold ' + size.toFixed(1) + 'px ' + (block.fontFamily ? block.fontFamily + ', sans-serif' : 'sans-serif');
    c.textAlign = 'center';
    c.textBaseline = 'middle';
    const body = text.slice(0, shown);
    c.globalAlpha = alpha;
    c.shadowColor = rgba(c1, 1);
    c.shadowBlur = 10 * sc * num(block.brightness, 1);
    if (block.pattern === 't_glitch_text') {
      const j = (hash(Math.floor(local / 60), 4) - 0.5) * 6 * sc;
      c.fillStyle = 'rgba(255,0,60,0.8)';
      c.fillText(body, j, 0);
      c.fillStyle = 'rgba(0,255,255,0.8)';
      c.fillText(body, -j, 0);
    }
    if (block.pattern === 't_wave') {
      const wdt = c.measureText(body).width;
      let cx0 = -wdt / 2;
      c.textAlign = 'left';
      for (let i = 0; i < body.length; i++) {
        c.fillStyle = rgba(c1, 1);
        c.fillText(body[i], cx0, Math.sin(local / 150 + i * 0.6) * 6 * sc);
        cx0 += c.measureText(body[i]).width;
      }
    } else {
      c.lineWidth = Math.max(1, 1.2 * sc);
      c.strokeStyle = rgba(c2, 1);
      c.strokeText(body, 0, 0);
      c.fillStyle = rgba(c1, 1);
      c.fillText(body, 0, 0);
    }
    c.restore();
  }

  const ZorvanSectorLayers = {
    hash, ease, easeOut, flight, focusPoint, drawParticles, drawSmoke, backgroundOf, drawVector, distort, drawText,
    rgba,
  };
  root.ZorvanSectorLayers = ZorvanSectorLayers;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSectorLayers;
})(globalThis);
