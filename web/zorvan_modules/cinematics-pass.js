'use strict';
// Passing a Relicor: the rings gather into a cyan core on the carrier, the
// core charges blue, a beam runs along the board to the receiving ship and
// the rings bloom there. The pass itself is applied at the start, so the
// turn changes at once; the picture catches up over the cinematic.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const Motion = root.ZorvanAnimMotion || require('./anim-motion.js');
  const Art = root.ZorvanPieceArt || require('./piece-art.js');
  const PieceDraw = root.ZorvanPieceDraw || require('./renderer-pieces.js');
  const Cine = root.ZorvanMoveCinematics || require('./cinematics-move.js');
  const { ease, clamp } = Motion;

  const CYAN = '#00FFFF';
  const BLUE = '#2B6BFF';
  const DEFAULT_MS = 1500;
  // beats, as fractions of the length: gather, charge, fly, bloom
  const BEATS = { gather: 0.3, charge: 0.4, fly: 0.7 };

  const seg = (p, a, b) => clamp((p - a) / (b - a), 0, 1);
  const renderer = () => root.ZorvanRenderer || null;

  function passDuration() {
    const cfg = typeof Art.pieceConfig === 'function' ? Art.pieceConfig() : null;
    const v = cfg && cfg.movementAnim && cfg.movementAnim.relicorPass ? cfg.movementAnim.relicorPass.durationMs : undefined;
    return Math.max(200, typeof v === 'number' && Number.isFinite(v) ? v : DEFAULT_MS);
  }

  // The rings that travel: {captured} for each, in its owner's colour.
  function travellingRings(which, flags) {
    const w = which || 'both';
    const rings = [];
    if ((w === 'both' || w === 'p1') && flags.player1Relicor) rings.push({ captured: false });
    if ((w === 'both' || w === 'p2') && flags.player2Relicor) rings.push({ captured: true });
    if (!rings.length) rings.push({ captured: false });
    return rings;
  }

  function mixHex(a, b, t) {
    const pa = parseInt(a.slice(1), 16);
    const pb = parseInt(b.slice(1), 16);
    const ch = (s) => Math.round(((pa >> s) & 255) + (((pb >> s) & 255) - ((pa >> s) & 255)) * t);
    return 'rgb(' + ch(16) + ',' + ch(8) + ',' + ch(0) + ')';
  }

  function core(ctx, at, radius, fill, alpha) {
    if (!(radius > 0.2)) return;
    ctx.save();
    ctx.globalAlpha = clamp(alpha, 0, 1);
    ctx.beginPath();
    ctx.arc(at.x, at.y, radius, 0, Math.PI * 2);
    ctx.fillStyle = fill;
    ctx.fill();
    ctx.lineWidth = Math.max(1.5, 0.32 * radius);
    ctx.strokeStyle = '#FFFFFF';
    ctx.stroke();
    ctx.restore();
  }

  // One frame of the pass at progress p.
  function paintPass(ctx, o, p) {
    const carrierIsP1 = o.carrierSide !== 'player2';
    const ringsAt = (at, scale) => {
      for (const r of o.rings) PieceDraw.drawRelicorRing(at.x, at.y, scale, { carrierIsP1, captured: r.captured }, ctx);
    };
    const c = o.coreRadius;
    if (p < BEATS.gather) {
      const g = ease(seg(p, 0, BEATS.gather));
      ringsAt(o.fromPos, 1 - 0.9 * g);
      core(ctx, o.fromPos, c * g, CYAN, g);
    } else if (p < BEATS.charge) {
      const e = ease(seg(p, BEATS.gather, BEATS.charge));
      core(ctx, o.fromPos, c * (1 + 0.12 * Math.sin(e * Math.PI)), mixHex(CYAN, BLUE, e), 1);
    } else {
      const grow = p < BEATS.fly ? ease(seg(p, BEATS.charge, BEATS.fly)) : 1;
      const b = p < BEATS.fly ? 0 : ease(seg(p, BEATS.fly, 1));
      ctx.save();
      ctx.strokeStyle = 'rgb(43,107,255)';
      ctx.lineWidth = Math.max(2, c / 2);
      ctx.lineCap = 'round';
      ctx.lineJoin = 'round';
      ctx.globalAlpha = p < BEATS.fly ? 0.9 : 0.9 * (1 - b);
      ctx.beginPath();
      for (let i = 0; i <= 28; i++) {
        const q = o.sample((grow * i) / 28);
        if (i === 0) ctx.moveTo(q.x, q.y);
        else ctx.lineTo(q.x, q.y);
      }
      ctx.stroke();
      // a hot core along the beam, so it reads as light rather than paint
      ctx.strokeStyle = 'rgb(190,225,255)';
      ctx.lineWidth = Math.max(1, c / 6);
      ctx.stroke();
      ctx.restore();
      if (p >= BEATS.fly) ringsAt(o.toPos, 0.1 + 0.9 * b);
    }
  }

  // deps: {clock: {now, requestFrame}, isCurrent (), movementOn}
  function play(from, to, which, flagsBefore, atEnd, atStart, deps) {
    const end = typeof atEnd === 'function' ? atEnd : () => {};
    const start = typeof atStart === 'function' ? atStart : () => {};
    const fromPos = B.nodePos(from);
    const toPos = B.nodePos(to);
    const s = root.ZorvanState ? root.ZorvanState.getState() : null;
    const carrier = s && s.pieces[from];
    if (!deps.movementOn || !fromPos || !toPos || !carrier) {
      start();
      end();
      return;
    }
    const flags = flagsBefore || { player1Relicor: !!carrier.player1Relicor, player2Relicor: !!carrier.player2Relicor };
    const o = {
      fromPos, toPos, carrierSide: carrier.player, rings: travellingRings(which, flags),
      coreRadius: Math.max(4, 0.55 * PieceDraw.baseSize()), sample: Cine.pathSampler([from, to]),
    };
    const duration = passDuration();
    const suppress = root._passRingSuppress && typeof root._passRingSuppress === 'object' ? root._passRingSuppress : {};
    root._passRingSuppress = suppress;
    suppress[from] = true;
    suppress[to] = true;
    root._animating = true;
    const clock = deps.clock;
    try {
      start();
    } catch (err) {
      console.error('[PassCinematic] applying the pass failed', err);
    }
    const t0 = clock.now();
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      delete suppress[from];
      delete suppress[to];
      root._animating = false;
      const r = renderer();
      if (r && typeof r.draw === 'function') r.draw();
      end();
    };
    const frame = () => {
      if (done) return;
      if (!deps.isCurrent()) {
        finish();
        return;
      }
      const p = Math.min(1, (clock.now() - t0) / duration);
      try {
        const r = renderer();
        if (r && typeof r.drawInk === 'function') r.drawInk((ctx) => paintPass(ctx, o, p));
      } catch (err) {
        console.error('[PassCinematic] frame failed', err);
        finish();
        return;
      }
      if (p >= 1) finish();
      else clock.requestFrame(frame);
    };
    frame();
  }

  const ZorvanPassCinematic = { BEATS, play, travellingRings, passDuration };
  root.ZorvanPassCinematic = ZorvanPassCinematic;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanPassCinematic;
})(globalThis);
