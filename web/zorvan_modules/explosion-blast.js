'use strict';
// The particle blast of a captured ship: its size grows with the victim's
// worth (a Bear's is small, a Relicor carrier's the largest, in gold). Every
// particle's place is a closed form of the elapsed time (velocity decaying
// by a per-frame drag, gravity added per frame, both integrated exactly), so
// the blast looks the same at 30, 60 or 144 frames a second and a dropped
// frame shifts nothing.
(function (root) {
  const FRAME_MS = 1000 / 60;
  const TRAIL_FRAMES = 3; // the streak behind a particle: where it was this long ago
  const MAX_LIFE_MS = 30000;

  // Built-in blast of each tier, used where the preset has no entry or no value.
  const TIERS = {
    1: { duration: 1200, particleMult: 2.0, flashMult: 0.5, shockMult: 0.3, speedMult: 1.5, sizeMult: 1.2, screenShake: 4, flashPulses: 1, fireballs: 4, detonationRing: 0, flameChunks: 0, goldParticles: 0, beamCount: 0, beamWidth: 4, glowScale: 1.5 },
    2: { duration: 1600, particleMult: 3.5, flashMult: 0.7, shockMult: 0.5, speedMult: 2.2, sizeMult: 1.8, screenShake: 10, flashPulses: 1, fireballs: 10, detonationRing: 0, flameChunks: 0, goldParticles: 0, beamCount: 0, beamWidth: 4, glowScale: 2.5 },
    3: { duration: 2200, particleMult: 5.5, flashMult: 0.9, shockMult: 0.7, speedMult: 3.0, sizeMult: 2.5, screenShake: 25, flashPulses: 3, fireballs: 20, detonationRing: 50, flameChunks: 0, goldParticles: 0, beamCount: 0, beamWidth: 4, glowScale: 4 },
    4: { duration: 3000, particleMult: 9.0, flashMult: 1.0, shockMult: 0.9, speedMult: 4.0, sizeMult: 3.5, screenShake: 50, flashPulses: 4, fireballs: 35, detonationRing: 80, flameChunks: 40, goldParticles: 0, beamCount: 8, beamWidth: 4, glowScale: 6 },
    5: { duration: 4000, particleMult: 16.0, flashMult: 1.0, shockMult: 1.2, speedMult: 5.5, sizeMult: 5.0, screenShake: 80, flashPulses: 5, fireballs: 60, detonationRing: 120, flameChunks: 80, goldParticles: 200, beamCount: 24, beamWidth: 12, glowScale: 9 },
  };
  const TYPE_TIER = { bear: 1, dragon: 2, cruiser: 2, cannon: 3, judge: 4 };

  // Each wave: gravity per frame (to vy), drag per frame on x and y, life fall rate.
  const WAVES = {
    core: { g: 0.12, dx: 0.985, dy: 0.985, fall: 0.85 },
    debris: { g: 0.08, dx: 0.98, dy: 0.98, fall: 0.85 },
    sparks: { g: 0.05, dx: 0.992, dy: 1, fall: 0.85 },
    fireballs: { g: 0, dx: 0.96, dy: 0.96, fall: 0.5, halo: 2.5 },
    ring: { g: 0, dx: 0.98, dy: 0.98, fall: 0.85 },
    flames: { g: -0.03, dx: 0.965, dy: 0.965, fall: 0.45, halo: 3 },
    gold: { g: 0.04, dx: 0.988, dy: 0.988, fall: 0.55, shimmer: true },
    ejecta: { g: 0.05, dx: 0.992, dy: 1, fall: 0.85 },
  };

  const isCarrier = (p) => !!p && !!(p.player1Relicor || p.player2Relicor);

  function tierOf(victim) {
    if (isCarrier(victim)) return 5;
    return TYPE_TIER[victim && victim.type] || 1;
  }

  // The blast of a victim: the preset's entry for its type (or `relicor` for a
  // carrier), every field it lacks or spoils taken from the tier's row.
  function blastParams(victim, presets) {
    const tier = tierOf(victim);
    const row = TIERS[tier];
    const src = presets && typeof presets === 'object' ? presets[isCarrier(victim) ? 'relicor' : victim && victim.type] : null;
    const out = { tier };
    for (const key of Object.keys(row)) {
      const v = src && typeof src === 'object' ? src[key] : undefined;
      out[key] = typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : row[key];
    }
    if (!(out.glowScale > 0)) out.glowScale = row.glowScale;
    out.duration = Math.min(MAX_LIFE_MS, Math.max(1, out.duration));
    return out;
  }

  // Distance travelled and velocity after t frames under per-frame drag d
  // and per-frame gravity g.
  function travel(v0, d, g, t) {
    const k = d > 0 && d !== 1 ? -Math.log(d) : 0;
    if (k === 0) return v0 * t + (g * t * t) / 2;
    const f = (1 - Math.exp(-k * t)) / k;
    return v0 * f + (g / k) * (t - f);
  }

  // colours: {victim, tint} of the victim's side.
  function createBlast(o, params, colours, rand) {
    const r = rand || Math.random;
    const pick = (list) => list[Math.min(list.length - 1, Math.floor(r() * list.length))];
    const particles = [];
    const add = (wave, count, speedOf, radiusOf, colourOf, opts) => {
      const n = Math.max(0, Math.round(count));
      for (let i = 0; i < n; i++) {
        const a = opts && opts.even ? (i / n) * Math.PI * 2 : r() * Math.PI * 2;
        const speed = speedOf();
        const jitter = opts && opts.jitter ? opts.jitter : 0;
        particles.push({
          wave, x0: o.x + (r() - 0.5) * 2 * jitter, y0: o.y + (r() - 0.5) * 2 * jitter,
          vx: Math.cos(a) * speed, vy: Math.sin(a) * speed + (opts && opts.lift ? opts.lift : 0),
          radius: radiusOf(), colour: colourOf(), x: 0, y: 0, px: 0, py: 0,
        });
      }
    };
    const p = params;
    add('core', 30 * p.particleMult, () => (3 + 10 * r()) * p.speedMult, () => (5 + 10 * r()) * p.sizeMult,
      () => (r() < 0.7 ? '#ffffff' : pick(['#ffee66', '#ff8800'])));
    add('debris', 35 * p.particleMult, () => (2 + 8 * r()) * p.speedMult, () => (4 + 8 * r()) * p.sizeMult,
      () => (r() < 0.6 ? colours.victim : pick([colours.tint, '#ffcc00'])), { jitter: 5 });
    add('sparks', 50 * p.particleMult, () => (5 + 14 * r()) * p.speedMult, () => (1.5 + 3 * r()) * p.sizeMult,
      () => pick(['#ff6030', '#ffaa00']));
    add('fireballs', p.fireballs, () => (0.8 + 3 * r()) * p.speedMult * 0.5, () => (10 + 18 * r()) * p.sizeMult,
      () => pick(['#ff6600', '#ff4400']));
    add('ring', p.detonationRing, () => (4 + 4 * r()) * p.speedMult * 0.7, () => (2 + 4 * r()) * p.sizeMult * 0.6,
      () => pick(['#ffffff', '#ffffaa']), { even: true });
    add('flames', p.flameChunks, () => (1 + 5 * r()) * p.speedMult * 0.6, () => (12 + 20 * r()) * p.sizeMult * 0.7,
      () => pick(['#ff2200', '#ff6600', '#ff8800', '#ffaa00', '#ffcc00']), { lift: -2 });
    add('gold', p.goldParticles, () => (3 + 16 * r()) * p.speedMult, () => (4 + 12 * r()) * p.sizeMult,
      () => (r() < 0.7 ? '#ffd700' : pick(['#fff5b0', '#ffaa00'])));
    // the white ejecta keep pace with the blast's own speed (the gold tier's at full)
    if (p.goldParticles > 0) add('ejecta', 100, () => (15 + 20 * r()) * (p.speedMult / TIERS[5].speedMult), () => 1 + 2 * r(), () => '#ffffff');

    const beams = [];
    const gold = p.tier === 5;
    for (let i = 0; i < Math.round(p.beamCount); i++) {
      beams.push({
        angle: (i / p.beamCount) * Math.PI * 2 + r() * 0.15, length: o.W * (0.6 + 0.3 * r()), delay: r() * 0.1,
        colour: gold ? pick(['rgba(255,215,0,', 'rgba(255,255,200,']) : pick(['rgba(255,150,50,', 'rgba(255,100,30,']),
      });
    }
    return {
      x: o.x, y: o.y, W: o.W, start: o.now, params: p, tier: p.tier, particles, beams,
      shakeFreq: p.tier <= 2 ? 12 : p.tier === 3 ? 20 : 30, warm: 'rgb(255,' + (200 + Math.floor(r() * 55)) + ',' + (150 + Math.floor(r() * 100)) + ')',
      rand: r,
    };
  }

  // Places every particle at `elapsed` ms (x, y) and TRAIL_FRAMES earlier (px, py).
  function placeParticles(blast, elapsed) {
    const t = Math.max(0, elapsed) / FRAME_MS;
    const tp = Math.max(0, t - TRAIL_FRAMES);
    for (const q of blast.particles) {
      const w = WAVES[q.wave];
      q.x = q.x0 + travel(q.vx, w.dx, 0, t);
      q.y = q.y0 + travel(q.vy, w.dy, w.g, t);
      q.px = q.x0 + travel(q.vx, w.dx, 0, tp);
      q.py = q.y0 + travel(q.vy, w.dy, w.g, tp);
    }
  }

  const lifeOf = (wave, progress) => Math.max(0, 1 - progress * WAVES[wave].fall);

  // Flash strength: the strongest of the pulses still fading.
  function flashOf(progress, pulses) {
    let f = 0;
    for (let k = 0; k < Math.max(0, Math.round(pulses)); k++) {
      const off = progress - 0.06 * k;
      if (off >= 0 && off <= 0.2) f = Math.max(f, 1 - 5 * off);
    }
    return f;
  }

  // The shake at `now`: {x, y, turn} in px and radians.
  function shakeOf(blast, progress, now) {
    const decay = Math.max(0, 1 - 2 * progress);
    const amount = blast.params.screenShake * decay;
    if (!(amount > 0)) return { x: 0, y: 0, turn: 0 };
    const r = blast.rand;
    const f = blast.shakeFreq / 1000;
    const turnMax = blast.tier === 4 ? 0.005 : blast.tier === 5 ? 0.0125 : 0;
    return {
      x: Math.sin(now * f) * amount + (r() - 0.5) * (amount / 2),
      y: Math.cos(now * f * 1.3) * amount + (r() - 0.5) * (amount / 2),
      turn: turnMax ? (r() - 0.5) * 2 * turnMax * decay : 0,
    };
  }

  // ---- drawing one blast on the overlay (board coordinates) ----

  function ring(ctx, x, y, radius, width, style) {
    if (!(radius > 0) || !(width > 0)) return;
    ctx.strokeStyle = style;
    ctx.lineWidth = width;
    ctx.beginPath();
    ctx.arc(x, y, radius, 0, Math.PI * 2);
    ctx.stroke();
  }

  function drawFlash(ctx, blast, progress, area) {
    const p = blast.params;
    const flash = flashOf(progress, p.flashPulses);
    if (!(flash > 0) || !(p.flashMult > 0)) return;
    ctx.globalAlpha = Math.min(1, flash * p.flashMult);
    ctx.fillStyle = blast.tier === 5 ? '#ffd700' : blast.tier >= 3 ? blast.warm : '#ffffff';
    ctx.fillRect(area.x, area.y, area.w, area.h);
    if (blast.tier >= 3 && flash > 0.3) {
      ctx.globalAlpha = Math.min(1, (flash - 0.3) * 0.5 * p.flashMult);
      ctx.fillStyle = '#ff6600';
      ctx.fillRect(area.x, area.y, area.w, area.h);
    }
  }

  function drawBeams(ctx, blast, progress) {
    if (progress >= 0.7 || !blast.beams.length) return;
    const overall = ((0.7 - progress) / 0.7) * 0.9;
    const width = blast.params.beamWidth;
    ctx.lineCap = 'round';
    for (const b of blast.beams) {
      if (progress < b.delay) continue;
      const own = (progress - b.delay) / Math.max(0.01, 0.7 - b.delay);
      const len = b.length * Math.min(1, own * 4);
      const a = b.angle + progress * 0.8;
      const fade = overall * (1 - 0.4 * Math.min(1, own));
      const dx = Math.cos(a) * len;
      const dy = Math.sin(a) * len;
      ctx.globalAlpha = fade * 0.15;
      ctx.strokeStyle = b.colour + '1)';
      ctx.lineWidth = 4 * width;
      ctx.beginPath();
      ctx.moveTo(blast.x - dx, blast.y - dy);
      ctx.lineTo(blast.x + dx, blast.y + dy);
      ctx.stroke();
      const g = ctx.createLinearGradient(blast.x - dx, blast.y - dy, blast.x + dx, blast.y + dy);
      g.addColorStop(0, b.colour + '0)');
      g.addColorStop(0.4, b.colour + '0.7)');
      g.addColorStop(0.5, b.colour + '0.95)');
      g.addColorStop(0.6, b.colour + '0.7)');
      g.addColorStop(1, b.colour + '0)');
      ctx.globalAlpha = fade;
      ctx.strokeStyle = g;
      ctx.lineWidth = width;
      ctx.stroke();
    }
  }

  function drawShockwave(ctx, blast, progress) {
    const a = (1 - progress) * 0.8;
    if (!(a > 0) || !(blast.params.shockMult > 0)) return;
    const tier = blast.tier;
    const radius = progress * blast.W * blast.params.shockMult;
    // drawn as fine neon lines: a fifth of the classic blast's band
    const width = (4 + 10 * (1 - progress)) * (tier >= 3 ? 2.5 : tier === 2 ? 1.8 : 1.2) * 0.2;
    const hue = tier === 5 ? '255,215,0' : '255,200,100';
    ctx.globalAlpha = 1;
    ring(ctx, blast.x, blast.y, radius, width, 'rgba(' + hue + ',' + a + ')');
    ring(ctx, blast.x, blast.y, radius * 0.65, width * 0.5, 'rgba(255,255,255,' + a + ')');
    if (tier >= 2) ring(ctx, blast.x, blast.y, radius * 1.15, width * 0.6, 'rgba(255,140,40,' + a * 0.6 + ')');
    if (tier >= 3 && progress > 0.08) ring(ctx, blast.x, blast.y, (progress - 0.08) * blast.W * blast.params.shockMult, width * 0.6, 'rgba(' + hue + ',' + a * 0.7 + ')');
    if (tier >= 4 && progress > 0.15) ring(ctx, blast.x, blast.y, (progress - 0.15) * blast.W * blast.params.shockMult, width * 0.5, 'rgba(' + hue + ',' + a * 0.5 + ')');
  }

  function drawGlow(ctx, blast, progress, now) {
    const p = blast.params;
    const window = p.glowScale >= 4 ? 0.7 : 0.5;
    if (progress >= window) return;
    const g = progress / window;
    const radius = (20 + 40 * (1 - g)) * p.glowScale;
    const hue = blast.tier === 5 ? '255,215,80' : blast.tier >= 3 ? '255,120,40' : '255,230,200';
    const grad = ctx.createRadialGradient(blast.x, blast.y, 0, blast.x, blast.y, radius);
    // a soft light, strongest at the heart, so the ships and strokes read through it
    grad.addColorStop(0, 'rgba(' + hue + ',0.8)');
    grad.addColorStop(0.25, 'rgba(' + hue + ',0.3)');
    grad.addColorStop(0.6, 'rgba(' + hue + ',0.08)');
    grad.addColorStop(1, 'rgba(' + hue + ',0)');
    ctx.globalAlpha = (1 - g * g) * 0.7;
    ctx.fillStyle = grad;
    ctx.beginPath();
    ctx.arc(blast.x, blast.y, radius, 0, Math.PI * 2);
    ctx.fill();
    if (blast.tier >= 3) {
      const pulse = 0.5 + 0.5 * Math.sin(now * 0.02);
      ctx.globalAlpha = (1 - g) * 0.3 * pulse;
      ctx.beginPath();
      ctx.arc(blast.x, blast.y, radius * 0.3, 0, Math.PI * 2);
      ctx.fill();
    }
  }

  // Particles of one wave and colour share their strokes and fills: a few
  // draw calls per blast, however many particles.
  function drawParticles(ctx, blast, progress, now) {
    const groups = new Map();
    for (const q of blast.particles) {
      const key = q.wave + '|' + q.colour;
      let list = groups.get(key);
      if (!list) groups.set(key, (list = []));
      list.push(q);
    }
    ctx.lineCap = 'round';
    for (const list of groups.values()) {
      const wave = list[0].wave;
      const w = WAVES[wave];
      const life = lifeOf(wave, progress);
      if (!(life > 0.005)) continue;
      const colour = list[0].colour;
      let shimmer = 1;
      if (w.shimmer) shimmer = 0.6 + 0.4 * Math.sin(now * 0.015 + list[0].x * 0.1 + list[0].y * 0.07);
      // the streak behind each particle
      ctx.globalAlpha = life * 0.5 * shimmer;
      ctx.strokeStyle = colour;
      let mean = 0;
      for (const q of list) mean += q.radius;
      ctx.lineWidth = Math.max(0.5, (mean / list.length) * life * 0.6);
      ctx.beginPath();
      for (const q of list) {
        ctx.moveTo(q.px, q.py);
        ctx.lineTo(q.x, q.y);
      }
      ctx.stroke();
      if (w.halo) {
        ctx.globalAlpha = life * 0.12;
        ctx.fillStyle = colour;
        ctx.beginPath();
        for (const q of list) {
          const rr = q.radius * w.halo * Math.max(0.3, life);
          ctx.moveTo(q.x + rr, q.y);
          ctx.arc(q.x, q.y, rr, 0, Math.PI * 2);
        }
        ctx.fill();
      }
      ctx.globalAlpha = life * shimmer;
      ctx.fillStyle = colour;
      ctx.beginPath();
      for (const q of list) {
        const rr = q.radius * Math.max(0.3, life) * 0.5;
        ctx.moveTo(q.x + rr, q.y);
        ctx.arc(q.x, q.y, rr, 0, Math.PI * 2);
      }
      ctx.fill();
      if (life > 0.25) {
        ctx.fillStyle = '#ffffff';
        ctx.beginPath();
        for (const q of list) {
          if (q.radius <= 4) continue;
          const rr = q.radius * Math.max(0.3, life) * 0.5 * 0.45;
          ctx.moveTo(q.x + rr, q.y);
          ctx.arc(q.x, q.y, rr, 0, Math.PI * 2);
        }
        ctx.fill();
      }
    }
  }

  // One frame of a blast; area is the overlay's whole box in board coordinates.
  function drawBlast(ctx, blast, now, area) {
    const elapsed = now - blast.start;
    const progress = Math.min(1, Math.max(0, elapsed / blast.params.duration));
    placeParticles(blast, elapsed);
    ctx.save();
    drawFlash(ctx, blast, progress, area);
    ctx.globalCompositeOperation = 'lighter';
    drawBeams(ctx, blast, progress);
    drawShockwave(ctx, blast, progress);
    drawGlow(ctx, blast, progress, now);
    drawParticles(ctx, blast, progress, now);
    ctx.restore();
  }

  const ZorvanExplosionBlast = {
    TIERS, TYPE_TIER, WAVES, FRAME_MS, MAX_LIFE_MS, tierOf, blastParams, travel, createBlast, placeParticles, lifeOf,
    flashOf, shakeOf, drawBlast,
  };
  root.ZorvanExplosionBlast = ZorvanExplosionBlast;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanExplosionBlast;
})(globalThis);
