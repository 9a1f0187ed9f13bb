'use strict';
// Drawing a move in flight: the trail still ahead of the ship, the ship with
// its mode's extras (thruster streaks, blink rings and rays, the spin's wake,
// the charge's triangle stack), the captured ship's burst.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const Motion = root.ZorvanAnimMotion || require('./anim-motion.js');
  const PieceDraw = root.ZorvanPieceDraw || require('./renderer-pieces.js');
  const { clamp, curve, jitter, seedOf } = Motion;

  const renderer = () => root.ZorvanRenderer || null;

  function glowLine(ctx, colour, width, alpha, build) {
    if (!(alpha > 0.02)) return;
    ctx.save();
    ctx.globalAlpha *= Math.min(1, alpha);
    ctx.strokeStyle = colour;
    ctx.lineWidth = width;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.shadowColor = colour;
    ctx.shadowBlur = width * 2;
    ctx.beginPath();
    build();
    ctx.stroke();
    ctx.restore();
  }

  // The rest of the path from the ship's head to the destination: a ring
  // step as that ring's arc, any other step straight.
  function trail(ctx, m, move, pose) {
    const r = renderer();
    if (!r || !pose.head || !m) return;
    const style = r.moveTrajectorySettings();
    if (!style.enabled) return;
    const kill = !!move.victim;
    const n = move.path.length - 1;
    const seg = Math.min(n - 1, Math.floor(clamp(pose.travel, 0, 1) * n));
    const steps = r.pathSegments(move.path);
    const head = pose.head;
    ctx.save();
    ctx.beginPath();
    ctx.moveTo(head.x, head.y);
    for (let i = Math.max(0, seg); i < steps.length; i++) {
      const s = steps[i];
      if (s.type === 'arc') {
        let start = s.start;
        if (i === seg) {
          // the head's angle projected on the ring, kept inside the step
          const a = Math.atan2(head.y - m.CY, head.x - m.CX);
          const d = Motion.wrap(a - s.start);
          const span = s.end - s.start;
          start = s.start + clamp(d, Math.min(0, span), Math.max(0, span));
        }
        ctx.arc(m.CX, m.CY, m.RR[s.ring], start, s.end, s.ccw);
      } else {
        ctx.lineTo(s.x1, s.y1);
      }
    }
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    ctx.strokeStyle = root.ZorvanPresets
      ? root.ZorvanPresets.withOpacity(kill ? style.killLineColor : style.lineColor, style.lineOpacity)
      : style.lineColor;
    ctx.lineWidth = kill ? style.killLineWidth : style.lineWidth;
    ctx.stroke();
    ctx.restore();
    const end = move.points[move.points.length - 1];
    const hover = r.hoverSettings();
    if (kill) {
      ctx.save();
      ctx.translate(end.x, end.y);
      ctx.scale(hover.killIndicatorSize, hover.killIndicatorSize);
      ctx.translate(-end.x, -end.y);
      r.drawKillIndicators(ctx, [move.to], m.pR, m.innerSpacing, move.mover.player);
      ctx.restore();
    } else {
      const board = r.boardSettings();
      ctx.save();
      ctx.beginPath();
      ctx.arc(end.x, end.y, m.pR * 0.7 * board.moveHighlightSize * hover.ringSize, 0, Math.PI * 2);
      ctx.strokeStyle = root.ZorvanPresets ? root.ZorvanPresets.withOpacity(hover.ringColor, hover.ringOpacity) : hover.ringColor;
      ctx.lineWidth = hover.ringLineWidth;
      ctx.stroke();
      ctx.restore();
    }
  }

  // The captured ship: at its node, then shrinking, fading and shaking once its burst starts.
  function victim(ctx, move, explosion, now) {
    const p = move.points[move.points.length - 1];
    if (!explosion) {
      PieceDraw.drawPiece(p.x, p.y, move.victim, false, move.to, ctx);
      return;
    }
    const e = clamp((now - explosion.start) / explosion.durationMs, 0, 1);
    if (e >= 0.4) return;
    const shrink = Math.max(0, 1 - 2.5 * e);
    const fade = Math.max(0, 1 - 3 * e);
    if (!(shrink > 0 && fade > 0)) return;
    const shake = e < 0.15 ? 3 * Math.sin(200 * e) : 0;
    ctx.save();
    ctx.globalAlpha *= fade;
    PieceDraw.drawPiece(p.x + shake, p.y, move.victim, false, move.to, ctx, { scale: shrink, rot: 0 });
    ctx.restore();
  }

  // A ring of light and sparks where the victim was.
  function burst(ctx, move, explosion, now) {
    const p = move.points[move.points.length - 1];
    const e = clamp((now - explosion.start) / explosion.durationMs, 0, 1);
    const sz = move.sz;
    const alpha = 1 - e;
    glowLine(ctx, '#ffb040', 3, alpha, () => ctx.arc(p.x, p.y, sz * (0.6 + 2.4 * curve('decel', e)), 0, Math.PI * 2));
    const seed = seedOf(p);
    glowLine(ctx, '#ffe080', 2, alpha, () => {
      for (let i = 0; i < 8; i++) {
        const a = (i / 8) * Math.PI * 2 + jitter(seed, i, 7) * 0.6;
        const r0 = sz * (0.5 + 2 * e);
        const r1 = r0 + sz * 0.8 * (1 - e);
        ctx.moveTo(p.x + Math.cos(a) * r0, p.y + Math.sin(a) * r0);
        ctx.lineTo(p.x + Math.cos(a) * r1, p.y + Math.sin(a) * r1);
      }
    });
  }

  function landedShip(ctx, move) {
    const p = move.points[move.points.length - 1];
    PieceDraw.drawPiece(p.x, p.y, move.mover, false, move.to, ctx, { rot: 0, scale: 1 });
  }

  // ---- the modes' extras ----

  function propulsion(ctx, move, t) {
    const cfg = move.cfg;
    const sz = move.sz;
    const a = move.points[0];
    const b = move.points[move.points.length - 1];
    const back = Math.atan2(a.y - b.y, a.x - b.x);
    const pad = 1.1 * sz + cfg.prPad * sz;
    const o = { x: a.x + Math.cos(back) * pad, y: a.y + Math.sin(back) * pad };
    const w = cfg.prLineWidth;
    const ignite = Math.max(0, 1 - t / 0.32) * Math.min(1, 12 * t);
    if (ignite > 0.02) {
      const rr = Math.max(1, cfg.prDotSize * sz * (1 + 2.5 * t));
      glowLine(ctx, cfg.prColor, w, ignite, () => {
        ctx.moveTo(o.x + rr, o.y);
        ctx.arc(o.x, o.y, rr, 0, Math.PI * 2);
        for (const da of [0, 0.45, -0.45]) {
          const ang = back + da;
          const r0 = rr + w;
          ctx.moveTo(o.x + Math.cos(ang) * r0, o.y + Math.sin(ang) * r0);
          ctx.lineTo(o.x + Math.cos(ang) * (r0 + 0.7 * sz), o.y + Math.sin(ang) * (r0 + 0.7 * sz));
        }
      });
    }
    const count = clamp(Math.round(cfg.prCount), 1, 8);
    const seed = seedOf(a);
    const frac = clamp(cfg.prExtendFrac, 0.05, 1);
    for (let i = 0; i < count; i++) {
      const start = 0.08 + 0.05 * i;
      if (t <= start) continue;
      const spread = count === 1 ? 0 : -cfg.prSpread + (2 * cfg.prSpread * i) / (count - 1);
      const ang = back + spread + (jitter(seed, i, 1) * 2 - 1) * cfg.prSpreadJitter;
      const u = Math.min(1, (t - start) / frac);
      const dist = pad + cfg.prReach * sz * curve(cfg.prExtendCurve, u);
      const len = cfg.prStreakLen * sz * (1 + (jitter(seed, i, 2) * 2 - 1) * cfg.prStreakLenJitter);
      const alpha = Math.min(1, 8 * (t - start)) * clamp(1.15 - 0.7 * u, 0, 1) * (1 - Math.max(0, (t - 0.8) / 0.2));
      const cx = a.x + Math.cos(ang) * dist;
      const cy = a.y + Math.sin(ang) * dist;
      glowLine(ctx, cfg.prColor, w, alpha, () => {
        ctx.moveTo(cx - (Math.cos(ang) * len) / 2, cy - (Math.sin(ang) * len) / 2);
        ctx.lineTo(cx + (Math.cos(ang) * len) / 2, cy + (Math.sin(ang) * len) / 2);
      });
    }
  }

  function warpRings(ctx, move, pose, t) {
    const cfg = move.cfg;
    const sz = move.sz;
    const rings = clamp(Math.round(cfg.wpRings), 1, 4);
    const base = pose.half === 'out' ? Math.min(1, t / 0.06) : Math.min(1, (1 - t) / 0.06);
    for (let i = 0; i < rings; i++) {
      const o = rings === 1 ? 0 : (0.35 * i) / rings;
      const radius = (pose.ringFrac - o) * cfg.wpRingSize * sz;
      if (radius <= 0) continue;
      glowLine(ctx, cfg.wpColor, cfg.wpLineWidth, base * Math.max(0, 1 - 1.5 * o),
        () => ctx.arc(pose.x, pose.y, radius, 0, Math.PI * 2));
    }
  }

  function warpRays(ctx, move, pose, t) {
    const cfg = move.cfg;
    if (!cfg.wpRays || pose.half !== 'out') return;
    const sz = move.sz;
    const count = clamp(Math.round(cfg.wpRayCount), 1, 24);
    const seed = seedOf(move.points[0]);
    for (let i = 0; i < count; i++) {
      const ang = (i / count) * Math.PI * 2 + (jitter(seed, i, 3) * 2 - 1) * cfg.wpRaySpread;
      const delay = clamp(jitter(seed, i, 4) * cfg.wpRayStagger, 0, 0.9);
      const u = clamp((pose.local - delay) / Math.max(0.05, 1 - delay), 0, 1);
      const ext = 1 - curve(cfg.wpRayCurve || cfg.wpCurve, u);
      const outer = cfg.wpRayReach * sz * ext;
      const inner = Math.max(0, outer - cfg.wpRayLen * sz * (1 + (jitter(seed, i, 5) * 2 - 1) * cfg.wpRayLenJitter) * ext);
      const alpha = Math.min(1, t / 0.06) * Math.min(1, 3 * ext);
      glowLine(ctx, cfg.wpRayColor, cfg.wpRayLineWidth, alpha, () => {
        ctx.moveTo(pose.x + Math.cos(ang) * inner, pose.y + Math.sin(ang) * inner);
        ctx.lineTo(pose.x + Math.cos(ang) * outer, pose.y + Math.sin(ang) * outer);
      });
    }
  }

  function livelyWake(ctx, move, pose, t) {
    const cfg = move.cfg;
    const sz = move.sz;
    const s = clamp(cfg.lvSpinFrac, 0, 0.95);
    const ext = curve(cfg.lvLineExtendCurve, clamp((t - s) / Math.max(0.01, Math.min(1, cfg.lvLineExtendFrac)), 0, 1));
    const len = cfg.lvLineLen * sz * ext * (pose.travel <= 0.9 ? 1 : (1 - pose.travel) / 0.1);
    if (!(len > 0.5)) return;
    const back = pose.heading + Math.PI;
    const tip = 0.55 * sz + len;
    const side = cfg.lvLineSpread * 0.866 * 1.1 * sz;
    const end = (dx) => ({
      x: pose.x + Math.cos(back) * tip - Math.sin(back) * dx, y: pose.y + Math.sin(back) * tip + Math.cos(back) * dx,
    });
    glowLine(ctx, cfg.lvLineColor, cfg.lvLineWidth, 1, () => {
      for (const [da, dx] of [[Math.PI / 3, side], [-Math.PI / 3, -side]]) {
        const a = back + da;
        const e = end(dx);
        ctx.moveTo(pose.x + Math.cos(a) * 1.1 * sz, pose.y + Math.sin(a) * 1.1 * sz);
        ctx.lineTo(e.x, e.y);
      }
      const e = end(0);
      ctx.moveTo(pose.x, pose.y);
      ctx.lineTo(e.x, e.y);
    });
  }

  // The charge's stack of outlined triangles pointing from the start node to
  // the destination; strength in 0..1 per triangle.
  function triangleStack(ctx, move, strengthOf) {
    const cfg = move.cfg;
    const sz = move.sz;
    const a = move.points[0];
    const b = move.points[move.points.length - 1];
    const dir = Math.atan2(b.y - a.y, b.x - a.x);
    const count = clamp(Math.round(cfg.tvCount), 1, 6);
    const len = cfg.tvTriLen * sz;
    const wide = cfg.tvTriWide * sz;
    for (let i = 0; i < count; i++) {
      const alpha = strengthOf(i, count);
      const d = len / 2 + cfg.tvGap * sz - i * cfg.tvSpacing * sz;
      const cx = a.x + Math.cos(dir) * d;
      const cy = a.y + Math.sin(dir) * d;
      const px = -Math.sin(dir);
      const py = Math.cos(dir);
      glowLine(ctx, cfg.tvColor, cfg.tvLineWidth, alpha, () => {
        ctx.moveTo(cx + (Math.cos(dir) * len) / 2, cy + (Math.sin(dir) * len) / 2);
        ctx.lineTo(cx - (Math.cos(dir) * len) / 2 + (px * wide) / 2, cy - (Math.sin(dir) * len) / 2 + (py * wide) / 2);
        ctx.lineTo(cx - (Math.cos(dir) * len) / 2 - (px * wide) / 2, cy - (Math.sin(dir) * len) / 2 - (py * wide) / 2);
        ctx.closePath();
      });
    }
  }

  // Strength of the stack over time: full through the charge and the first
  // fifth of the spurt, then a fade over tvFadeFrac seconds.
  function stackFade(cfg, duration, elapsedMs) {
    const c = clamp(cfg.tvChargeFrac, 0.05, 0.95);
    const fadeFrom = duration * (c + (1 - c) * 0.2);
    const fadeMs = clamp(cfg.tvFadeFrac, 0.05, 6) * 1000;
    const f = clamp((elapsedMs - fadeFrom) / fadeMs, 0, 1);
    return 1 - curve(cfg.tvFadeCurve, f);
  }

  function terminal(ctx, move, t, duration, elapsedMs) {
    const c = clamp(move.cfg.tvChargeFrac, 0.05, 0.95);
    const fade = stackFade(move.cfg, duration, elapsedMs);
    triangleStack(ctx, move, (i, n) => clamp((t - (c * i) / n) / (c / n), 0, 1) * fade);
  }

  // A landed terminal move's stack, still fading; false once it is gone.
  function lingeringStack(ctx, linger, now) {
    const elapsed = linger.duration + (now - linger.landedAt);
    const fade = stackFade(linger.move.cfg, linger.duration, elapsed);
    if (fade <= 0.02) return false;
    // anchored on its node pair, so a resize moves it along
    const move = { ...linger.move, points: [B.nodePos(linger.move.from), B.nodePos(linger.move.to)] };
    if (!move.points[0] || !move.points[1]) return false;
    triangleStack(ctx, move, () => fade);
    return true;
  }

  function ship(ctx, m, move, pose, t, now) {
    const cfg = move.cfg;
    const rec = root.ZorvanAnim && root.ZorvanAnim.anim;
    const duration = rec ? rec.duration : 1000;
    const elapsed = rec ? now - rec.startAt : 0;
    if (pose.mode === 'warping') warpRings(ctx, move, pose, t);
    if (pose.mode === 'propulsion') propulsion(ctx, move, t);
    if (pose.mode === 'livelyvector') livelyWake(ctx, move, pose, t);
    const node = pose.visibleAt === 'source' ? move.from : move.to;
    ctx.save();
    ctx.globalAlpha *= clamp(pose.alpha, 0, 1);
    if (pose.alpha > 0.01) PieceDraw.drawPiece(pose.x, pose.y, move.mover, false, node, ctx, { rot: pose.rot, scale: pose.scale });
    ctx.restore();
    if (pose.mode === 'warping') warpRays(ctx, move, pose, t);
    if (pose.mode === 'terminal') terminal(ctx, move, t, duration, elapsed);
    return cfg;
  }

  const ZorvanAnimDraw = { trail, victim, burst, ship, landedShip, lingeringStack, stackFade };
  root.ZorvanAnimDraw = ZorvanAnimDraw;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanAnimDraw;
})(globalThis);
