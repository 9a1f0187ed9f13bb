'use strict';
// The on-board Relicor pass menu: which options a carrier has, the box in the
// board's bottom-left corner with a leader line to the carrier, and the row
// rectangles the controller hit-tests. Drawn on its own overlay canvas so the
// board's glow never blurs its text.
(function (root) {
  const P = root.ZorvanPieces || require('./pieces.js');

  const STYLE_DEFAULTS = {
    bg: '#000000', frame: 'rgba(212,168,67,0.85)', line: 'rgba(212,168,67,0.9)', highlight: '#ffffff',
    colYour: '#5fe08a', colEnemy: '#ff7a4d', colBoth: '#e3c878', fs: 1, borderWidth: 1.4, glow: true,
  };
  const FONT_FAMILY = '"JetBrains Mono", "DejaVu Sans Mono", monospace';
  const COOLDOWN_LABEL = 'COOL DOWN';
  const OPTIONS = {
    both: { which: 'both', label: 'PASS 2 RELICORS', colour: 'colBoth' },
    p1: { which: 'p1', label: 'PASS YOUR RELICOR', colour: 'colYour' },
    p2: { which: 'p2', label: 'PASS ENEMY RELICOR', colour: 'colEnemy' },
  };

  let style = { ...STYLE_DEFAULTS };
  let rows = []; // hit rectangles of the menu last painted
  let themed; // the theme's record the style was last taken from

  // Theme-supplied style; numbers must be finite and positive to count (a
  // border may be 0: no frame).
  function setStyle(s) {
    style = { ...STYLE_DEFAULTS };
    if (!s || typeof s !== 'object') return;
    for (const key of Object.keys(STYLE_DEFAULTS)) {
      const v = s[key];
      if (typeof STYLE_DEFAULTS[key] === 'number') {
        const least = key === 'borderWidth' ? 0 : Number.MIN_VALUE;
        if (typeof v === 'number' && Number.isFinite(v) && v >= least) style[key] = v;
      } else if (key === 'glow') {
        if (v === false) style.glow = false;
      } else if (typeof v === 'string' && v) {
        style[key] = v;
      }
    }
  }

  // The options of a carrier, by what it holds.
  function optionsFor(piece) {
    if (!piece) return [];
    const own = !!piece.player1Relicor;
    const enemy = !!piece.player2Relicor;
    if (own && enemy) return [OPTIONS.both, OPTIONS.p1, OPTIONS.p2];
    if (own) return [OPTIONS.p1];
    if (enemy) return [OPTIONS.p2];
    return [];
  }

  // What the menu shows for the current selection: null, the cooldown box,
  // or the options.
  function menuFor(state) {
    if (!state || !state.selectedPiece) return null;
    const piece = state.pieces[state.selectedPiece];
    if (!P.isCarrier(piece)) return null;
    if (piece.player === state.turn && state.passCooldown && state.passCooldown[piece.player]) {
      return { cooldown: true, options: [] };
    }
    if (P.getPassTargets(state.selectedPiece).length === 0) return null;
    return { cooldown: false, options: optionsFor(piece) };
  }

  // Box and row rectangles in board units. measure(text, fontPx) gives a
  // label's width.
  function layout(W, menu, measure) {
    const fs = Math.max(9, Math.round(W * 0.0175 * style.fs));
    const rowH = Math.round(fs * 1.95);
    const padX = Math.round(fs * 0.95);
    const padY = Math.round(fs * 0.7);
    const margin = Math.round(W * 0.018);
    const labels = menu.cooldown ? [COOLDOWN_LABEL] : menu.options.map((o) => o.label);
    const widest = Math.max(0, ...labels.map((l) => measure(l, fs)));
    const width = Math.round(widest + 2 * padX) + (menu.cooldown ? Math.round(fs * 1.35) : 0);
    const height = Math.round(rowH * labels.length + 2 * padY);
    const x = margin;
    const y = W - margin - height;
    const rowRects = menu.cooldown ? [] : menu.options.map((o, i) => ({
      which: o.which, label: o.label, colour: o.colour, x, y: y + padY + i * rowH, w: width, h: rowH,
    }));
    return { fs, rowH, padX, padY, margin, x, y, width, height, rows: rowRects, labels };
  }

  function hitTest(x, y) {
    for (const r of rows) {
      if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return { which: r.which };
    }
    return null;
  }

  const clearRows = () => {
    rows = [];
  };

  // The menu theme publishes its record as a page global and redraws the
  // board; the next paint picks it up (a removed record restores the defaults).
  function followTheme() {
    const rec = root._passMenuStyle;
    if (rec === themed) return;
    themed = rec;
    setStyle(rec);
  }

  // Paints the menu for the state onto the overlay context (already
  // transformed to board units). Returns the layout or null.
  function paint(ctx, W, state, carrierPos, pieceRadius, hoverWhich) {
    rows = [];
    followTheme();
    const menu = menuFor(state);
    if (!menu || !ctx) return null;
    const font = (fs) => 'bold ' + fs + 'px ' + FONT_FAMILY;
    const measure = (text, fs) => {
      ctx.font = font(fs);
      return ctx.measureText(text).width;
    };
    const L = layout(W, menu, measure);
    const midY = L.y + L.height / 2;
    const right = L.x + L.width;

    ctx.save();
    if (carrierPos) {
      const kink = { x: right + Math.round(W * 0.045), y: midY };
      const dx = carrierPos.x - kink.x;
      const dy = carrierPos.y - kink.y;
      const len = Math.hypot(dx, dy) || 1;
      const stop = Math.min(len, pieceRadius + 9);
      const start = { x: carrierPos.x - (dx / len) * stop, y: carrierPos.y - (dy / len) * stop };
      ctx.strokeStyle = style.line;
      ctx.lineWidth = 1.5;
      if (style.glow) {
        ctx.shadowColor = style.line;
        ctx.shadowBlur = 6;
      }
      ctx.beginPath();
      ctx.moveTo(start.x, start.y);
      ctx.lineTo(kink.x, kink.y);
      ctx.lineTo(right, midY);
      ctx.stroke();
      ctx.beginPath();
      ctx.arc(start.x, start.y, 2.4, 0, Math.PI * 2);
      ctx.fillStyle = style.line;
      ctx.fill();
    }
    ctx.restore();

    ctx.save();
    ctx.fillStyle = style.bg;
    ctx.fillRect(L.x, L.y, L.width, L.height);
    if (style.borderWidth > 0) {
      ctx.strokeStyle = style.frame;
      ctx.lineWidth = style.borderWidth;
      if (style.glow) {
        ctx.shadowColor = style.frame;
        ctx.shadowBlur = 5;
      }
      ctx.strokeRect(L.x, L.y, L.width, L.height);
    }
    ctx.restore();

    ctx.save();
    ctx.font = font(L.fs);
    ctx.textBaseline = 'middle';
    ctx.textAlign = 'left';
    if (menu.cooldown) {
      ctx.fillStyle = style.colBoth;
      ctx.fillText(COOLDOWN_LABEL, L.x + L.padX, midY);
    } else {
      const active = state.passingRelicor ? state.passWhich || 'both' : null;
      L.rows.forEach((r, i) => {
        if (i > 0) {
          ctx.save();
          ctx.globalAlpha = 0.25;
          ctx.strokeStyle = style.frame;
          ctx.lineWidth = 1;
          ctx.beginPath();
          ctx.moveTo(L.x + L.padX / 2, r.y);
          ctx.lineTo(L.x + L.width - L.padX / 2, r.y);
          ctx.stroke();
          ctx.restore();
        }
        const lit = r.which === hoverWhich || r.which === active;
        ctx.save();
        ctx.fillStyle = lit ? style.highlight : style[r.colour];
        if (lit) {
          ctx.shadowColor = style.highlight;
          ctx.shadowBlur = 6;
        }
        ctx.fillText(r.label, L.x + L.padX, r.y + r.h / 2);
        ctx.restore();
      });
      rows = L.rows;
    }
    ctx.restore();
    return L;
  }

  const ZorvanPassMenu = {
    STYLE_DEFAULTS, COOLDOWN_LABEL, setStyle, style: () => ({ ...style }), optionsFor, menuFor, layout, hitTest, paint,
    clearRows, rows: () => rows.map((r) => ({ ...r })),
  };
  root.ZorvanPassMenu = ZorvanPassMenu;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanPassMenu;
})(globalThis);
