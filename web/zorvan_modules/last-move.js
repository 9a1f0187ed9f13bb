'use strict';
// The last-move marker: the previous action's from and to nodes, kept until
// the next action and forgotten with a new game. Set from the event bus.
(function (root) {
  const Events = root.ZorvanEvents || require('./events.js');
  const B = root.ZorvanBoard || require('./board.js');

  const COLOUR = 'rgba(255,205,90,';
  let last = null;

  Events.on('moveStart', (d) => {
    if (d && d.fid && d.tid) last = { from: d.fid, to: d.tid, kind: 'move' };
  });
  Events.on('relicorPassed', (d) => {
    if (d && d.fromNode && d.toNode) last = { from: d.fromNode, to: d.toNode, kind: 'pass' };
  });

  function clear() {
    last = null;
  }

  // Under the pieces: a dashed ring where the ship left, a solid one where it went.
  function draw(ctx, radius) {
    if (!last || !ctx) return;
    const a = B.nodePos(last.from);
    const b = B.nodePos(last.to);
    ctx.save();
    ctx.lineWidth = 2;
    if (a) {
      ctx.setLineDash([4, 4]);
      ctx.strokeStyle = COLOUR + '0.6)';
      ctx.beginPath();
      ctx.arc(a.x, a.y, radius * 0.9, 0, Math.PI * 2);
      ctx.stroke();
      ctx.setLineDash([]);
    }
    if (b) {
      ctx.strokeStyle = COLOUR + '0.85)';
      ctx.fillStyle = COLOUR + '0.12)';
      ctx.beginPath();
      ctx.arc(b.x, b.y, radius * 1.25, 0, Math.PI * 2);
      ctx.fill();
      ctx.stroke();
    }
    ctx.restore();
  }

  const ZorvanLastMove = { draw, clear, get: () => (last ? { ...last } : null) };
  root.ZorvanLastMove = ZorvanLastMove;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanLastMove;
})(globalThis);
