'use strict';
// The hatching inside the Cannon's bubble: drawn in the bubble's own frame
// (centred, its long axis along x) and clipped to the ellipse.
(function (root) {
  // pattern -> draws into the current path; s = spacing, R = reach
  function lines(ctx, R, s, angle) {
    const c = Math.cos(angle);
    const n = Math.sin(angle);
    for (let d = -R; d <= R; d += s) {
      ctx.moveTo(-n * d - c * R, c * d - n * R);
      ctx.lineTo(-n * d + c * R, c * d + n * R);
    }
  }

  const PATTERNS = {
    'diag-right': (ctx, R, s) => lines(ctx, R, s, -Math.PI / 4),
    'diag-left': (ctx, R, s) => lines(ctx, R, s, Math.PI / 4),
    'cross-hatch': (ctx, R, s) => {
      lines(ctx, R, s, -Math.PI / 4);
      lines(ctx, R, s, Math.PI / 4);
    },
    'dense-diag': (ctx, R, s) => lines(ctx, R, s / 2, -Math.PI / 4),
    'wide-diag': (ctx, R, s) => lines(ctx, R, s * 2, -Math.PI / 4),
    vertical: (ctx, R, s) => lines(ctx, R, s, Math.PI / 2),
    horizontal: (ctx, R, s) => lines(ctx, R, s, 0),
    grid: (ctx, R, s) => {
      lines(ctx, R, s, 0);
      lines(ctx, R, s, Math.PI / 2);
    },
    dashes: (ctx, R, s) => {
      for (let y = -R; y <= R; y += s) {
        for (let x = -R; x <= R; x += s * 1.1) {
          ctx.moveTo(x, y);
          ctx.lineTo(x + s * 0.55, y);
        }
      }
    },
    chevron: (ctx, R, s) => {
      for (let y = -R; y <= R + s; y += s) {
        for (let x = -R; x <= R; x += s) {
          ctx.moveTo(x, y);
          ctx.lineTo(x + s / 2, y - s / 2);
          ctx.lineTo(x + s, y);
        }
      }
    },
    concentric: (ctx, R, s, rx, ry) => {
      for (let k = s; k <= rx; k += s) {
        ctx.moveTo(k, 0);
        ctx.ellipse(0, 0, k, (k * ry) / rx, 0, 0, Math.PI * 2);
      }
    },
    radial: (ctx, R, s, rx) => {
      const n = Math.max(4, Math.round((2 * Math.PI * rx) / s));
      for (let i = 0; i < n; i++) {
        const a = (i / n) * Math.PI * 2;
        ctx.moveTo(0, 0);
        ctx.lineTo(Math.cos(a) * R, Math.sin(a) * R);
      }
    },
  };
  const FILLED = {
    dots: (ctx, R, s, width) => {
      const r = Math.max(0.5, 0.7 * width);
      for (let y = -R; y <= R; y += s) {
        for (let x = -R; x <= R; x += s) {
          ctx.moveTo(x + r, y);
          ctx.arc(x, y, r, 0, Math.PI * 2);
        }
      }
    },
    checker: (ctx, R, s) => {
      let row = 0;
      for (let y = -R; y <= R; y += s, row++) {
        let col = 0;
        for (let x = -R; x <= R; x += s, col++) if ((row + col) % 2 === 0) ctx.rect(x, y, s, s);
      }
    },
  };

  // o: {spacing, width, colour, alpha}; an unknown pattern draws nothing.
  function fill(ctx, pattern, rx, ry, o) {
    const stroked = PATTERNS[pattern];
    const filled = FILLED[pattern];
    if (!stroked && !filled) return false;
    const R = Math.max(rx, ry);
    const s = Math.max(1.5, o.spacing);
    ctx.save();
    ctx.beginPath();
    ctx.ellipse(0, 0, rx, ry, 0, 0, Math.PI * 2);
    ctx.clip();
    ctx.globalAlpha *= Math.max(0, Math.min(1, o.alpha));
    ctx.beginPath();
    if (filled) {
      filled(ctx, R, s, o.width);
      ctx.fillStyle = o.colour;
      ctx.fill();
    } else {
      stroked(ctx, R, s, rx, ry);
      ctx.strokeStyle = o.colour;
      ctx.lineWidth = o.width;
      ctx.stroke();
    }
    ctx.restore();
    return true;
  }

  const ZorvanBubbleHatch = { PATTERNS: Object.keys(PATTERNS).concat(Object.keys(FILLED)), fill };
  root.ZorvanBubbleHatch = ZorvanBubbleHatch;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanBubbleHatch;
})(globalThis);
