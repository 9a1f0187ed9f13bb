'use strict';
// The end-of-game gathering: every Relicor carrier off the hub flies in to
// the hub, and the winner's Star stands there holding both Relicors.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const { CENTER } = B;

  const ease = (x) => {
    const v = Math.max(0, Math.min(1, x));
    return v < 0.5 ? 2 * v * v : 1 - Math.pow(-2 * v + 2, 2) / 2;
  };
  const other = (side) => (side === 'player1' ? 'player2' : 'player1');

  let clock = {
    now: () => (root.performance && root.performance.now ? root.performance.now() : Date.now()),
    requestFrame: (fn) => (root.requestAnimationFrame ? root.requestAnimationFrame(fn) : setTimeout(fn, 16)),
  };
  let current = null;

  // The carriers that fly in: off the hub, the winner's only, or every
  // side's after a surrender.
  function moversOf(pieces, winner, everySide) {
    return Object.keys(pieces || {}).filter((node) => {
      const p = pieces[node];
      return node !== CENTER && p && (p.player1Relicor || p.player2Relicor) && (everySide || p.player === winner);
    });
  }

  // What the Star on the hub holds and which ship it is. Flags are read as
  // seen from the winner: a loser's own Relicor is the winner's enemy one.
  function settleOf(pieces, winner, movers) {
    let own = false;
    let enemy = false;
    const take = (piece) => {
      if (!piece) return;
      const mine = piece.player === winner;
      if (piece.player1Relicor) mine ? (own = true) : (enemy = true);
      if (piece.player2Relicor) mine ? (enemy = true) : (own = true);
    };
    const hub = pieces[CENTER];
    take(hub);
    for (const node of movers) take(pieces[node]);
    let star = null;
    if (hub && hub.player === winner) star = hub;
    else {
      for (const node of movers) {
        const p = pieces[node];
        if (!star || (star.player !== winner && p.player === winner)) star = p;
      }
      if (!star) star = hub;
    }
    if (!star) return null;
    return { ...star, player: winner, player1Relicor: own, player2Relicor: enemy };
  }

  function settle(run) {
    if (run.done) return;
    run.done = true;
    if (current === run) current = null;
    root._animating = false;
    const s = root.ZorvanState && root.ZorvanState.getState();
    if (s && run.star) {
      for (const node of run.movers) delete s.pieces[node];
      s.pieces[CENTER] = run.star;
    }
    const R = root.ZorvanRenderer;
    if (R && typeof R.draw === 'function') R.draw();
    try {
      run.callback();
    } catch (err) {
      console.error('[ZorvanGather] callback failed', err);
    }
  }

  // A fading streak behind a flying carrier, in its side's colour.
  function streak(c, m, hub, k, x, y) {
    const tail = Math.max(0, k - 0.3);
    const x0 = m.pos.x + (hub.x - m.pos.x) * tail;
    const y0 = m.pos.y + (hub.y - m.pos.y) * tail;
    if (Math.hypot(x - x0, y - y0) < 1) return;
    const g = c.createLinearGradient(x0, y0, x, y);
    g.addColorStop(0, 'rgba(255,255,255,0)');
    g.addColorStop(1, m.colour);
    c.save();
    c.globalAlpha = 0.95;
    c.strokeStyle = g;
    c.lineWidth = 4;
    c.lineCap = 'round';
    c.beginPath();
    c.moveTo(x0, y0);
    c.lineTo(x, y);
    c.stroke();
    c.restore();
  }

  function sideColour(side) {
    const d = root.document;
    let v = '';
    try {
      if (d && root.getComputedStyle) v = root.getComputedStyle(d.documentElement).getPropertyValue('--' + side + '-color').trim();
    } catch (err) {
      v = '';
    }
    return v || '#ffffff';
  }

  function frame(run) {
    if (run.done) return;
    const p = Math.min(1, (clock.now() - run.start) / run.duration);
    const R = root.ZorvanRenderer;
    if (R && typeof R.drawAnimFrame === 'function') {
      const hub = B.nodePos(CENTER);
      const k = ease(p);
      R.drawAnimFrame({
        hide: run.movers,
        painter: (c) => {
          for (const m of run.copies) {
            if (!m.pos || !hub) continue;
            const x = m.pos.x + (hub.x - m.pos.x) * k;
            const y = m.pos.y + (hub.y - m.pos.y) * k;
            streak(c, m, hub, k, x, y);
            R.drawPiece(x, y, m.piece, false, m.node, c);
          }
        },
      });
    }
    if (p >= 1) settle(run);
    else clock.requestFrame(() => frame(run));
  }

  // winner, the carriers that fly in, the flight's length, and what runs
  // once the Star stands on the hub.
  function animateGatherToCenter(winner, movers, duration, callback) {
    const done = typeof callback === 'function' ? callback : () => {};
    const s = root.ZorvanState && root.ZorvanState.getState();
    const list = (movers || []).filter((n) => s && s.pieces[n] && B.nodePos(n));
    const run = {
      movers: list, star: s ? settleOf(s.pieces, winner, list) : null, callback: done, done: false,
      start: clock.now(), duration: Math.max(1, Number(duration) || 1200),
      copies: list.map((node) => ({ node, piece: { ...s.pieces[node] }, pos: B.nodePos(node), colour: sideColour(s.pieces[node].player) })),
    };
    if (current) settle(current);
    current = run;
    if (list.length === 0) {
      settle(run);
      return;
    }
    const sound = root._zorvanSFX;
    if (sound && typeof sound.play === 'function') {
      try {
        sound.play('relicorPickup');
      } catch (err) {
        // a missing cue never stops the gathering
      }
    }
    root._animating = true;
    frame(run);
  }

  function useClock(c) {
    clock = { ...clock, ...c };
  }

  const ZorvanGather = { animateGatherToCenter, moversOf, settleOf, useClock, other, active: () => !!current };
  root.ZorvanGather = ZorvanGather;
  if (root.ZorvanAnim && !root.ZorvanAnim.animateGatherToCenter) root.ZorvanAnim.animateGatherToCenter = animateGatherToCenter;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanGather;
})(globalThis);
