'use strict';
// The rating graph of the statistics pages: the history's points, the range
// filter, the scales and the drawing on a canvas. Everything up to the
// drawing is plain arithmetic on the points, so it can be checked alone.
(function (root) {
  const DAY_MS = 86400000;
  const RANGE_MS = { day: DAY_MS, week: 7 * DAY_MS, month: 30 * DAY_MS, year: 365 * DAY_MS };
  const RANGES = ['day', 'week', 'month', 'year', 'all'];
  const MARGIN = { left: 30, right: 8, top: 10, bottom: 18 };
  const UNLAID_SIZE = { width: 320, height: 130 };
  const GRID_BANDS = 4;
  const LABEL_PX = 9;
  const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  const STYLE_DEFAULTS = {
    grid: 'rgba(255,255,255,0.07)',
    axisLabel: 'rgba(200,200,220,0.55)',
    line: 'rgba(212,168,67,0.9)',
    area: 'rgba(212,168,67,0.12)',
    point: 'rgba(212,168,67,0.95)',
    bg: null,
    plot: null,
    lineWidth: 1.6,
    pointSize: 2.2,
    areaScale: 1,
    fontScale: 1,
    areaFill: 'solid',
    font: '',
  };

  // {t, rating, isStart} from the server's history; points whose time does
  // not parse to a positive number (or whose rating is no number) are dropped.
  function historyPoints(eloHistory) {
    if (!Array.isArray(eloHistory)) return [];
    const out = [];
    for (const h of eloHistory) {
      if (!h || typeof h !== 'object') continue;
      const t = typeof h.playedAt === 'string' ? Date.parse(h.playedAt) : NaN;
      const rating = Number(h.rating);
      if (!(t > 0) || !Number.isFinite(rating) || h.rating === null) continue;
      out.push({ t, rating, isStart: h.isStart === true });
    }
    return out.sort((a, b) => a.t - b.t);
  }

  // The points of one range. A range that keeps fewer than two points starts
  // at the cut-off with the rating that was current then, when one was.
  function filterRange(points, range, now) {
    const span = RANGE_MS[range];
    if (!span) return points.slice();
    const cut = now - span;
    const kept = points.filter((p) => p.t >= cut);
    if (kept.length < 2) {
      const before = points.filter((p) => p.t < cut);
      if (before.length) kept.unshift({ t: cut, rating: before[before.length - 1].rating, isStart: false, synthetic: true });
    }
    return kept;
  }

  // Time and rating spans of the plot.
  function scales(points, now) {
    let tMin;
    let tMax;
    let rMin;
    let rMax;
    if (points.length === 0) {
      tMin = now - DAY_MS;
      tMax = now;
      rMin = 1000;
      rMax = 1000;
    } else {
      tMin = Math.min(...points.map((p) => p.t));
      tMax = Math.max(...points.map((p) => p.t));
      rMin = Math.min(...points.map((p) => p.rating));
      rMax = Math.max(...points.map((p) => p.rating));
    }
    if (tMin === tMax) {
      tMin -= 1;
      tMax += 1;
    }
    if (rMin === rMax) {
      rMin -= 10;
      rMax += 10;
    }
    const pad = Math.max(5, 0.15 * (rMax - rMin));
    return { tMin, tMax, rMin: Math.floor(rMin - pad), rMax: Math.ceil(rMax + pad) };
  }

  function plotArea(width, height) {
    return { x: MARGIN.left, y: MARGIN.top, w: width - MARGIN.left - MARGIN.right, h: height - MARGIN.top - MARGIN.bottom };
  }

  // Ratings at the five grid lines, bottom to top.
  function gridRatings(sc) {
    const out = [];
    for (let i = 0; i <= GRID_BANDS; i++) out.push(sc.rMin + ((sc.rMax - sc.rMin) * i) / GRID_BANDS);
    return out;
  }

  function project(point, sc, area) {
    return {
      x: area.x + ((point.t - sc.tMin) / (sc.tMax - sc.tMin)) * area.w,
      y: area.y + area.h - ((point.rating - sc.rMin) / (sc.rMax - sc.rMin)) * area.h,
    };
  }

  function dateLabel(t) {
    const d = new Date(t);
    return MONTHS[d.getMonth()] + ' ' + d.getDate();
  }

  // The theme's graph style over the built-in values.
  function graphStyle(theme) {
    const out = { ...STYLE_DEFAULTS };
    if (!theme || typeof theme !== 'object') return out;
    for (const key of Object.keys(STYLE_DEFAULTS)) {
      const v = theme[key];
      if (typeof STYLE_DEFAULTS[key] === 'number') {
        if (typeof v === 'number' && Number.isFinite(v) && v >= 0) out[key] = v;
      } else if (typeof v === 'string' && v.trim()) {
        out[key] = v.trim();
      }
    }
    return out;
  }

  // A tile of line hatches in the area colour; other patterns fill solid.
  const HATCHES = {
    vertical: [[0.5, 0, 0.5, 1]],
    horizontal: [[0, 0.5, 1, 0.5]],
    'diag-right': [[0, 1, 1, 0], [-0.5, 0.5, 0.5, -0.5], [0.5, 1.5, 1.5, 0.5]],
    'diag-left': [[0, 0, 1, 1], [-0.5, 0.5, 0.5, 1.5], [0.5, -0.5, 1.5, 0.5]],
    cross: [[0, 1, 1, 0], [0, 0, 1, 1]],
    grid: [[0.5, 0, 0.5, 1], [0, 0.5, 1, 0.5]],
  };

  function areaPaint(ctx, style) {
    const lines = HATCHES[style.areaFill];
    const doc = root.document;
    if (!lines || !doc || typeof doc.createElement !== 'function') return style.area;
    const side = Math.max(3, Math.round(7 * style.areaScale));
    const tile = doc.createElement('canvas');
    tile.width = side;
    tile.height = side;
    const t = tile.getContext('2d');
    if (!t) return style.area;
    t.strokeStyle = style.area;
    t.lineWidth = 1;
    t.beginPath();
    for (const [x1, y1, x2, y2] of lines) {
      t.moveTo(x1 * side, y1 * side);
      t.lineTo(x2 * side, y2 * side);
    }
    t.stroke();
    return ctx.createPattern(tile, 'repeat') || style.area;
  }

  // Draws the points on the canvas; returns whether there was anything to draw.
  function draw(canvas, points, options) {
    if (!canvas || typeof canvas.getContext !== 'function') return false;
    const opts = options || {};
    const style = graphStyle(opts.style !== undefined ? opts.style : root._eloGraphStyle);
    const now = opts.now !== undefined ? opts.now : Date.now();
    const width = canvas.clientWidth || UNLAID_SIZE.width;
    const height = canvas.clientHeight || UNLAID_SIZE.height;
    const ratio = root.devicePixelRatio || 1;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const ctx = canvas.getContext('2d');
    if (!ctx) return false;
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, width, height);
    const area = plotArea(width, height);
    const sc = scales(points, now);

    if (style.bg) {
      ctx.fillStyle = style.bg;
      ctx.fillRect(0, 0, width, height);
    }
    if (style.plot) {
      ctx.fillStyle = style.plot;
      ctx.fillRect(area.x, area.y, area.w, area.h);
    }

    const fonts = root.ZorvanFontTheme;
    const compensation = Number(opts.fontCompensation) ||
      (fonts && typeof fonts.fontScaleFor === 'function' ? Number(fonts.fontScaleFor(style.font)) : 0) || 1;
    const fontPx = LABEL_PX * style.fontScale * compensation;
    ctx.font = fontPx + 'px ' + (style.font || 'monospace');
    ctx.lineWidth = 1;
    ctx.strokeStyle = style.grid;
    ctx.fillStyle = style.axisLabel;
    ctx.textAlign = 'right';
    ctx.textBaseline = 'middle';
    for (const rating of gridRatings(sc)) {
      const y = project({ t: sc.tMin, rating }, sc, area).y;
      ctx.beginPath();
      ctx.moveTo(area.x, y);
      ctx.lineTo(area.x + area.w, y);
      ctx.stroke();
      ctx.fillText(String(Math.round(rating)), area.x - 4, y);
    }
    if (points.length === 0) return false;

    const xy = points.map((p) => project(p, sc, area));
    if (style.areaFill !== 'none') {
      ctx.beginPath();
      ctx.moveTo(xy[0].x, area.y + area.h);
      for (const p of xy) ctx.lineTo(p.x, p.y);
      ctx.lineTo(xy[xy.length - 1].x, area.y + area.h);
      ctx.closePath();
      ctx.fillStyle = areaPaint(ctx, style);
      ctx.fill();
    }
    ctx.beginPath();
    xy.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
    ctx.strokeStyle = style.line;
    ctx.lineWidth = style.lineWidth;
    ctx.stroke();
    ctx.fillStyle = style.point;
    for (const p of xy) {
      ctx.beginPath();
      ctx.arc(p.x, p.y, style.pointSize, 0, Math.PI * 2);
      ctx.fill();
    }
    ctx.fillStyle = style.axisLabel;
    ctx.textBaseline = 'top';
    ctx.textAlign = 'left';
    ctx.fillText(dateLabel(points[0].t), area.x, area.y + area.h + 4);
    ctx.textAlign = 'right';
    ctx.fillText(dateLabel(points[points.length - 1].t), area.x + area.w, area.y + area.h + 4);
    return true;
  }

  const ZorvanEloGraph = {
    RANGES, RANGE_MS, MARGIN, UNLAID_SIZE, STYLE_DEFAULTS,
    historyPoints, filterRange, scales, plotArea, gridRatings, project, dateLabel, graphStyle, draw,
  };
  root.ZorvanEloGraph = ZorvanEloGraph;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanEloGraph;
})(globalThis);
