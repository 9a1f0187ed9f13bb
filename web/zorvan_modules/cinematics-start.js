'use strict';
// The game-start delivery: the start effect's Star on the hub sends each
// Relicor down a blue line to its Judge, the Judge's ring blooms, then the
// line is eaten from the hub outward while the Star fades. Started once by
// the start effect's transfer block through the page-global
// _gsRelicorTransfer (duration, block).
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const { CENTER } = B;
  const BLUE = 'rgb(43,107,255)';
  const FLY_SHARE = 0.68;

  const ease = (x) => {
    const v = Math.max(0, Math.min(1, x));
    return v < 0.5 ? 2 * v * v : 1 - Math.pow(-2 * v + 2, 2) / 2;
  };

  let clock = {
    now: () => (root.performance && root.performance.now ? root.performance.now() : Date.now()),
    requestFrame: (fn) => (root.requestAnimationFrame ? root.requestAnimationFrame(fn) : setTimeout(fn, 16)),
  };
  let current = null;

  // The ships off the hub that carry a Relicor, with the colour of each.
  function targetsOf(pieces) {
    const out = [];
    for (const node of Object.keys(pieces || {})) {
      const piece = pieces[node];
      if (node === CENTER || !piece || !(piece.player1Relicor || piece.player2Relicor)) continue;
      out.push({ node, side: piece.player, enemy: !piece.player1Relicor && !!piece.player2Relicor });
    }
    return out;
  }

  // The timeline of one delivery: phase and progress at t ms from its start.
  function timeline(duration, retractMs) {
    const dur = Math.max(200, Number.isFinite(duration) ? duration : 900);
    const tail = Math.max(0, Math.min(4000, Number.isFinite(retractMs) ? retractMs : 1200));
    return {
      dur, tail, total: dur + tail,
      at(t) {
        if (t < dur * FLY_SHARE) return { phase: 'fly', k: ease(t / (dur * FLY_SHARE)) };
        if (t < dur) return { phase: 'bloom', k: ease((t - dur * FLY_SHARE) / (dur * (1 - FLY_SHARE))) };
        if (t < dur + tail) return { phase: 'tail', k: tail > 0 ? (t - dur) / tail : 1 };
        return { phase: 'done', k: 1 };
      },
    };
  }

  function finish(run) {
    if (!run || run.done) return;
    run.done = true;
    if (current === run) current = null;
    root._animating = false;
    root._gsRelicorSuppress = false;
    root._gsStarFade = 1;
    const R = root.ZorvanRenderer;
    if (R && typeof R.draw === 'function') R.draw();
  }

  function paint(run, t) {
    const R = root.ZorvanRenderer;
    if (!R || typeof R.drawInk !== 'function') return;
    const at = run.line.at(t);
    if (at.phase === 'tail') root._gsStarFade = 1 - ease(at.k);
    if (at.phase !== 'fly' && root._gsRelicorSuppress && at.phase !== 'bloom') root._gsRelicorSuppress = false;
    R.drawInk((c) => {
      const hub = B.nodePos(CENTER);
      const sz = typeof R.getBoardPieceRadius === 'function' ? R.getBoardPieceRadius() : 10;
      const core = Math.max(4, 0.5 * sz);
      c.save();
      c.lineCap = 'round';
      c.strokeStyle = BLUE;
      c.lineWidth = Math.max(2, core / 2);
      for (const target of run.targets) {
        const to = B.nodePos(target.node);
        if (!hub || !to) continue;
        let from = 0;
        let upto = 1;
        let alpha = 0.9;
        if (at.phase === 'fly') upto = at.k;
        if (at.phase === 'tail') {
          from = ease(at.k);
          alpha = 0.9 * Math.min(1, 4 * (1 - at.k));
        }
        if (at.phase === 'done') continue;
        const x0 = hub.x + (to.x - hub.x) * from;
        const y0 = hub.y + (to.y - hub.y) * from;
        const x1 = hub.x + (to.x - hub.x) * upto;
        const y1 = hub.y + (to.y - hub.y) * upto;
        c.globalAlpha = alpha;
        c.beginPath();
        c.moveTo(x0, y0);
        c.lineTo(x1, y1);
        c.stroke();
        if (at.phase === 'fly') {
          c.globalAlpha = 1;
          c.fillStyle = '#2B6BFF';
          c.beginPath();
          c.arc(x1, y1, core, 0, Math.PI * 2);
          c.fill();
          c.strokeStyle = '#ffffff';
          c.lineWidth = Math.max(1.5, 0.32 * core);
          c.stroke();
          c.strokeStyle = BLUE;
          c.lineWidth = Math.max(2, core / 2);
        }
        if (at.phase === 'bloom' && typeof R.drawRelicorRing === 'function') {
          R.drawRelicorRing(to.x, to.y, 0.1 + 0.9 * at.k, { carrierIsP1: target.side === 'player1', captured: target.enemy }, c);
        }
      }
      c.restore();
    });
  }

  function frame(run) {
    if (run.done) return;
    // a newer move animation takes the board over
    if (root.ZorvanAnim && root.ZorvanAnim.animating) {
      finish(run);
      return;
    }
    const t = clock.now() - run.start;
    if (t >= run.line.total) {
      finish(run);
      return;
    }
    try {
      paint(run, t);
    } catch (err) {
      console.error('[ZorvanStartDelivery] frame failed', err);
      finish(run);
      return;
    }
    clock.requestFrame(() => frame(run));
  }

  // The transfer hook: duration from the effect's block (900 ms without).
  function deliver(duration, block) {
    if (current) finish(current);
    const s = root.ZorvanState && root.ZorvanState.getState();
    const targets = targetsOf(s && s.pieces);
    if (targets.length === 0) {
      root._gsRelicorSuppress = false;
      const R = root.ZorvanRenderer;
      if (R && typeof R.draw === 'function') R.draw();
      return false;
    }
    const retract = block && typeof block.gsRetractMs === 'number' ? block.gsRetractMs : 1200;
    const run = { start: clock.now(), targets, line: timeline(duration, retract), done: false };
    current = run;
    root._gsRelicorSuppress = true;
    root._gsStarFade = 1;
    root._animating = true;
    frame(run);
    return true;
  }

  function useClock(c) {
    clock = { ...clock, ...c };
  }

  const ZorvanStartDelivery = {
    deliver, targetsOf, timeline, useClock,
    active: () => !!current,
    cancel: () => finish(current),
  };
  root._gsRelicorTransfer = deliver;
  root.ZorvanStartDelivery = ZorvanStartDelivery;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanStartDelivery;
})(globalThis);
