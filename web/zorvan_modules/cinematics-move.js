'use strict';
// The moves played as short cinematics instead of the ordinary flight: a
// Cannon's capture (a bubble rides to the ship it jumps, a kill line runs on
// to the target, the Cannon blinks across), a capture launched from the hub
// by a Relicor carrier (the supernova attack) and any move of a Star. Each
// frame is drawn from copies taken before the move, through the board's own
// paint, so every stroke gets the board's glow.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const P = root.ZorvanPieces || require('./pieces.js');
  const Motion = root.ZorvanAnimMotion || require('./anim-motion.js');
  const Art = root.ZorvanPieceArt || require('./piece-art.js');
  const PieceDraw = root.ZorvanPieceDraw || require('./renderer-pieces.js');
  const Hatch = root.ZorvanBubbleHatch || require('./bubble-hatch.js');
  const { CENTER } = B;
  const { ease, clamp, jitter } = Motion;

  const BUBBLE_WARP_MS = 2000;
  const BUBBLE_DEFAULTS = {
    bwBubbleColor: '#FF0000', bwBubbleLineWidth: 2.5, bwBubbleSize: 0.95, bwBubbleAspect: 0.6, bwHatch: 'none',
    bwHatchSize: 0.3, bwHatchLineWidth: 1.5, bwHatchColor: '', bwHatchOpacity: 1, bwCircleColor: '#FF0000',
    bwCircleLineWidth: 2.5, bwCircleSize: 1.5, bwRays: true, bwRayColor: '#FF0000', bwRayLineWidth: 2.5,
    bwRayLen: 1.7, bwRaySpread: 0.5, bwRayCount: 8,
  };
  const ATTACK_DEFAULTS = {
    supernovaattack: {
      enabled: true, opacity: 1, sizeMult: 1.5, lengthMult: 2.5, arrowOffset: 0.25, aimFrac: 0.2, flyFrac: 0.6,
      impactFrac: 0.2, propCount: 3, propColor: '#FFFF00', propLineWidth: 2, propLen: 9, propSpread: 0.8, rayCount: 8,
      rayLen: 2.6, rayLineWidth: 3, raySpread: 0.5, player1Color: '', player2Color: '',
    },
    superstarattack: {
      enabled: true, opacity: 1, sizeMult: 2.3, lengthMult: 0.9, arrowOffset: 0.56, aimFrac: 0.33, flyFrac: 0.5,
      impactFrac: 0.17, propCount: 4, propColor: '#FFFF00', propLineWidth: 1.6, propLen: 6, propSpread: 1.0, rayCount: 8,
      rayLen: 3.1, rayLineWidth: 1.4, raySpread: 0.7, player1Color: '', player2Color: '',
    },
  };

  const seg = (p, a, b) => clamp((p - a) / (b - a), 0, 1);
  const renderer = () => root.ZorvanRenderer || null;
  const explosionsOn = () => root._zorvanExplosionsEnabled !== false;

  function pick(defaults, src) {
    const out = { ...defaults };
    if (!src || typeof src !== 'object') return out;
    for (const key of Object.keys(defaults)) {
      const v = src[key];
      if (typeof defaults[key] === 'number' ? typeof v === 'number' && Number.isFinite(v) : typeof v === typeof defaults[key]) out[key] = v;
    }
    return out;
  }

  function attackBlock(key) {
    const cfg = typeof Art.pieceConfig === 'function' ? Art.pieceConfig() : null;
    return pick(ATTACK_DEFAULTS[key], cfg && cfg.pieces ? cfg.pieces[key] : null);
  }

  const attackReady = (key) => !!Art.getArt(key) && attackBlock(key).enabled !== false;

  // Which cinematic a move plays, or null for the ordinary flight.
  function kindFor(move) {
    const mover = move.mover;
    if (mover.type === 'cannon' && move.victim && move.cfg && move.cfg.mode === 'bublewarp') return 'bubblewarp';
    if (P.hasSuperMovement(mover) && attackReady('superstarattack')) return 'star';
    if (move.from === CENTER && move.victim && P.isCarrier(mover) && attackReady('supernovaattack')) return 'supernova';
    return null;
  }

  // ---- sampling a node path along the board's own arcs and chords ----

  function pathSampler(path) {
    const r = renderer();
    const bm = B.getBoardMetrics();
    const m = { CX: bm.cx, CY: bm.cy, RR: bm.radius };
    const steps = r && typeof r.pathSegments === 'function' ? r.pathSegments(path) : [];
    const lens = steps.map((s) => (s.type === 'arc' ? (m.RR[s.ring] || 0) * Math.abs(s.end - s.start) : Math.hypot(s.x1 - s.x0, s.y1 - s.y0)));
    const total = lens.reduce((a, b) => a + b, 0);
    const fallback = B.nodePos(path[0]) || { x: 0, y: 0 };
    return (u) => {
      if (!steps.length || !(total > 0)) return { x: fallback.x, y: fallback.y, angle: 0 };
      let d = clamp(u, 0, 1) * total;
      let i = 0;
      while (i < steps.length - 1 && d > lens[i]) d -= lens[i++];
      const s = steps[i];
      const f = lens[i] > 0 ? clamp(d / lens[i], 0, 1) : 0;
      if (s.type === 'arc') {
        const a = s.start + (s.end - s.start) * f;
        const R = m.RR[s.ring];
        const dir = s.end >= s.start ? 1 : -1;
        return { x: m.CX + Math.cos(a) * R, y: m.CY + Math.sin(a) * R, angle: a + (dir * Math.PI) / 2 };
      }
      return { x: s.x0 + (s.x1 - s.x0) * f, y: s.y0 + (s.y1 - s.y0) * f, angle: Math.atan2(s.y1 - s.y0, s.x1 - s.x0) };
    };
  }

  // Strokes the path from 0 to u as straight pieces.
  function strokePartial(ctx, sample, u, pieces) {
    if (!(u > 0)) return;
    ctx.beginPath();
    for (let i = 0; i <= pieces; i++) {
      const q = sample((u * i) / pieces);
      if (i === 0) ctx.moveTo(q.x, q.y);
      else ctx.lineTo(q.x, q.y);
    }
    ctx.stroke();
  }

  // Rays around a point: ray i at its even angle turned by its jitter.
  function rays(ctx, at, o) {
    const seed = Math.floor(o.seedX + 3.7 * o.seedY);
    ctx.beginPath();
    for (let i = 0; i < o.count; i++) {
      const j = jitter(seed, i, 0);
      const a = (i / o.count) * Math.PI * 2 - Math.PI / 2 + (j - 0.5) * o.spread;
      const r0 = o.start(j);
      const r1 = r0 + o.length * (1 - (o.spread / 2) * j) * o.grow;
      ctx.moveTo(at.x + Math.cos(a) * r0, at.y + Math.sin(a) * r0);
      ctx.lineTo(at.x + Math.cos(a) * r1, at.y + Math.sin(a) * r1);
    }
    ctx.stroke();
  }

  function lineStyle(ctx, colour, width, alpha) {
    ctx.strokeStyle = colour;
    ctx.lineWidth = width;
    ctx.globalAlpha = clamp(alpha, 0, 1);
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
  }

  // ---- preparing ----

  function prepare(kind, move, pieces, duration) {
    const c = { kind, duration, impacted: false, sz: PieceDraw.baseSize() };
    const at = (n) => B.nodePos(n) || { x: 0, y: 0 };
    c.fromPos = at(move.from);
    c.toPos = at(move.to);
    if (kind === 'bubblewarp') {
      c.duration = BUBBLE_WARP_MS;
      c.cfg = pick(BUBBLE_DEFAULTS, move.cfg);
      const inner = move.path.slice(1, -1);
      let k = inner.findIndex((n) => pieces && pieces[n]);
      if (k < 0) k = Math.floor((inner.length - 1) / 2);
      const platformIndex = Math.max(1, Math.min(move.path.length - 2, k + 1));
      c.platform = move.path[platformIndex] || move.to;
      c.platformPos = at(c.platform);
      c.bubble = pathSampler(move.path.slice(0, platformIndex + 1));
      c.kill = pathSampler(move.path.slice(platformIndex));
      c.impactAt = 0.82;
      return c;
    }
    c.key = kind === 'star' ? 'superstarattack' : 'supernovaattack';
    c.cfg = attackBlock(c.key);
    const a = Math.max(0, c.cfg.aimFrac);
    const f = Math.max(0.01, c.cfg.flyFrac);
    const i = Math.max(0, c.cfg.impactFrac);
    c.flyAt = a / (a + f + i);
    c.impactAt = (a + f) / (a + f + i);
    c.path = pathSampler(move.path);
    c.heading = c.path(0).angle;
    c.holdFlag = kind === 'star' ? '_ssAtkHold' : '_snAtkHoldHub';
    root[c.holdFlag] = true;
    return c;
  }

  // The moment of the hit: the victim leaves the picture and explodes.
  function impact(c, move) {
    if (c.impacted) return;
    c.impacted = true;
    if (!move.victim) return;
    // the blast is heard at the hit, not at the landing a moment later
    const Events = root.ZorvanEvents;
    if (Events) Events.emit('captureStruck', { atNode: move.to, capturedPiece: { ...move.victim } });
    const fx = root.ZorvanExplosions;
    if (explosionsOn() && fx) fx.startCaptureEffects({ victim: move.victim, node: move.to, silent: true });
  }

  // ---- painting ----

  function bubbleWarp(ctx, m, c, move, p) {
    const cfg = c.cfg;
    const sz = c.sz;
    const side = move.mover.player;
    if (p < c.impactAt && move.victim) PieceDraw.drawPiece(c.toPos.x, c.toPos.y, move.victim, false, move.to, ctx);
    if (p >= 0.14 && p < 0.5) {
      const q = c.bubble(ease(seg(p, 0.14, 0.5)));
      const rx = cfg.bwBubbleSize * sz;
      const ry = rx * cfg.bwBubbleAspect;
      ctx.save();
      ctx.translate(q.x, q.y);
      ctx.rotate(q.angle);
      Hatch.fill(ctx, cfg.bwHatch, rx, ry, {
        spacing: Math.max(1.5, cfg.bwHatchSize * rx), width: cfg.bwHatchLineWidth,
        colour: cfg.bwHatchColor || cfg.bwBubbleColor, alpha: cfg.bwHatchOpacity,
      });
      lineStyle(ctx, cfg.bwBubbleColor, cfg.bwBubbleLineWidth, 1);
      ctx.beginPath();
      ctx.ellipse(0, 0, rx, ry, 0, 0, Math.PI * 2);
      ctx.stroke();
      ctx.restore();
    }
    if (p >= 0.5) {
      const snap = ease(seg(p, 0.5, 0.56));
      ctx.save();
      lineStyle(ctx, cfg.bwCircleColor, cfg.bwCircleLineWidth, snap * (1 - seg(p, 0.95, 1)));
      ctx.beginPath();
      ctx.arc(c.platformPos.x, c.platformPos.y, cfg.bwCircleSize * sz * (0.55 + 0.45 * snap), 0, Math.PI * 2);
      ctx.stroke();
      ctx.restore();
    }
    if (p >= 0.5 && p < c.impactAt) {
      const style = renderer().moveTrajectorySettings();
      ctx.save();
      lineStyle(ctx, style.killLineColor, style.killLineWidth, 1);
      strokePartial(ctx, c.kill, ease(seg(p, 0.5, 0.8)), 28);
      ctx.restore();
      renderer().drawKillIndicators(ctx, [move.to], m.pR, m.innerSpacing, side);
    }
    if (p < c.impactAt) {
      ctx.save();
      ctx.globalAlpha *= 1 - seg(p, 0.7, 0.82);
      PieceDraw.drawPiece(c.fromPos.x, c.fromPos.y, move.mover, false, move.from, ctx, { rot: 0, scale: 1 });
      ctx.restore();
      return;
    }
    impact(c, move);
    if (cfg.bwRays !== false) {
      ctx.save();
      lineStyle(ctx, cfg.bwRayColor, cfg.bwRayLineWidth, 1 - seg(p, 0.95, 1));
      rays(ctx, c.toPos, {
        count: Math.max(1, Math.round(cfg.bwRayCount)), spread: cfg.bwRaySpread, length: cfg.bwRayLen * sz,
        grow: ease(seg(p, 0.82, 0.92)), start: (j) => sz * (0.7 + 0.4 * j), seedX: c.fromPos.x, seedY: c.toPos.y,
      });
      ctx.restore();
    }
    ctx.save();
    ctx.globalAlpha *= ease(seg(p, 0.82, 0.9));
    PieceDraw.drawPiece(c.toPos.x, c.toPos.y, move.mover, false, move.to, ctx, { rot: 0, scale: 1 });
    ctx.restore();
  }

  // The launch arrow, its tip ahead of the ship along the heading.
  function arrow(ctx, c, side, x, y, heading, grow, alpha) {
    const art = Art.getArt(c.key);
    if (!art || !(grow > 0.01)) return;
    const len = 5 * c.sz * c.cfg.lengthMult * grow;
    const wide = 2 * c.sz * c.cfg.sizeMult;
    const d = Math.max(len, wide);
    ctx.save();
    ctx.translate(x, y);
    ctx.rotate(heading + Math.PI / 2);
    ctx.translate(0, -c.cfg.arrowOffset * len + len / 2);
    ctx.scale(wide / d, len / d);
    Art.drawArt(ctx, art, side, d, clamp(alpha, 0, 1));
    ctx.restore();
  }

  function streaks(ctx, c, x, y, heading, grow) {
    const cfg = c.cfg;
    const n = Math.max(1, Math.round(cfg.propCount));
    if (!(grow > 0.01)) return;
    const back = heading + Math.PI;
    ctx.save();
    lineStyle(ctx, cfg.propColor, cfg.propLineWidth, cfg.opacity);
    ctx.beginPath();
    for (let i = 0; i < n; i++) {
      const f = n === 1 ? 0 : -1 + (2 * i) / (n - 1);
      const off = f * cfg.propSpread * c.sz;
      const ox = x - Math.sin(heading) * off;
      const oy = y + Math.cos(heading) * off;
      const len = cfg.propLen * c.sz * grow * (1 - 0.25 * Math.abs(f));
      ctx.moveTo(ox, oy);
      ctx.lineTo(ox + Math.cos(back) * len, oy + Math.sin(back) * len);
    }
    ctx.stroke();
    ctx.restore();
  }

  function attack(ctx, m, c, move, p) {
    const cfg = c.cfg;
    const side = move.mover.player;
    if (move.victim && p < c.impactAt) PieceDraw.drawPiece(c.toPos.x, c.toPos.y, move.victim, false, move.to, ctx);
    if (p < c.flyAt) {
      const e = ease(c.flyAt > 0 ? p / c.flyAt : 1);
      const base = move.from === CENTER ? 0 : PieceDraw.nodeOrientation(move.from);
      const turn = Motion.wrap(c.heading + Math.PI / 2 - base) * e;
      streaks(ctx, c, c.fromPos.x, c.fromPos.y, c.heading, e);
      ctx.save();
      ctx.translate(c.fromPos.x, c.fromPos.y);
      ctx.rotate(turn);
      PieceDraw.drawPiece(0, 0, move.mover, false, move.from, ctx);
      ctx.restore();
      arrow(ctx, c, side, c.fromPos.x, c.fromPos.y, c.heading, e, e * cfg.opacity);
      return;
    }
    // the hub's burst shrinks out behind the departing ship
    if (c.kind === 'supernova') root._snAtkHoldHub = false;
    if (p < c.impactAt) {
      const q = c.path(ease(seg(p, c.flyAt, c.impactAt)));
      streaks(ctx, c, q.x, q.y, q.angle, 1);
      PieceDraw.drawPiece(q.x, q.y, move.mover, false, null, ctx, { rot: q.angle + Math.PI / 2, scale: 1 });
      arrow(ctx, c, side, q.x, q.y, q.angle, 1, cfg.opacity);
      return;
    }
    impact(c, move);
    const colour = Art.playerColour(side);
    const own = side === 'player2' ? cfg.player2Color : cfg.player1Color;
    ctx.save();
    lineStyle(ctx, own || colour || '#FFFF00', cfg.rayLineWidth, cfg.opacity * (1 - seg(p, 0.85, 1)));
    rays(ctx, c.toPos, {
      count: Math.max(1, Math.round(cfg.rayCount)), spread: cfg.raySpread, length: cfg.rayLen * c.sz,
      grow: ease(seg(p, c.impactAt, c.impactAt + (1 - c.impactAt) * 0.35)), start: (j) => c.sz * (1.15 + 0.45 * j),
      seedX: c.toPos.x, seedY: c.toPos.y,
    });
    ctx.restore();
    PieceDraw.drawPiece(c.toPos.x, c.toPos.y, move.mover, false, move.to, ctx);
  }

  // One frame at progress p (0..1 of the cinematic's length).
  function paint(rec, p) {
    const c = rec.cine;
    const move = rec.move;
    // the hit keeps its time even when nothing is drawn (a hidden board)
    if (p >= c.impactAt) impact(c, move);
    const r = renderer();
    if (!r || typeof r.drawAnimFrame !== 'function') return;
    r.drawAnimFrame({
      hide: [move.from, move.to],
      painter: (ctx, m) => (c.kind === 'bubblewarp' ? bubbleWarp(ctx, m, c, move, p) : attack(ctx, m, c, move, p)),
    });
  }

  // The end: on a landing the hit happens if the frames skipped it; the held
  // bursts run on either way.
  function end(rec, landing) {
    const c = rec.cine;
    if (!c) return;
    if (landing) impact(c, rec.move);
    if (c.holdFlag) root[c.holdFlag] = false;
  }

  const ZorvanMoveCinematics = { BUBBLE_WARP_MS, BUBBLE_DEFAULTS, ATTACK_DEFAULTS, kindFor, prepare, paint, end, pathSampler };
  root.ZorvanMoveCinematics = ZorvanMoveCinematics;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanMoveCinematics;
})(globalThis);
