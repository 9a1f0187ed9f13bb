'use strict';
// A ship's line drawing cut into straight segments: every stroke of the
// drawing is walked along its length, mapped through its transforms into
// view-box units, and runs of nearly collinear points are merged, so a
// straight stroke stays one segment however finely it was walked. The
// shatter flings these segments apart when a ship is destroyed.
(function (root) {
  const Art = root.ZorvanPieceArt || require('./piece-art.js');

  const SKIPPED = new Set(['defs', 'clipPath', 'mask', 'pattern', 'symbol', 'marker', 'style', 'title', 'desc',
    'metadata', 'linearGradient', 'radialGradient', 'filter', 'use', 'text']);
  const DEFAULT_SIDE = 1000;

  const localName = (name) => name.slice(name.indexOf(':') + 1);
  const numbers = (text) => (String(text || '').match(/[-+]?(?:\d*\.\d+|\d+\.?)(?:[eE][-+]?\d+)?/g) || []).map(Number);
  const attrNum = (a, key, dflt = 0) => {
    const v = parseFloat(a[key]);
    return Number.isFinite(v) ? v : dflt;
  };

  // ---- path data into polylines ----

  // Splits path data into [command, numbers] pairs; repeated argument groups
  // become repeated commands (a moveto's extra pairs are linetos).
  function pathCommands(d) {
    const out = [];
    const re = /([MmLlHhVvCcSsQqTtAaZz])([^MmLlHhVvCcSsQqTtAaZz]*)/g;
    const arity = { m: 2, l: 2, h: 1, v: 1, c: 6, s: 4, q: 4, t: 2, a: 7, z: 0 };
    let m;
    while ((m = re.exec(d))) {
      const cmd = m[1];
      const n = arity[cmd.toLowerCase()];
      const args = arcAwareNumbers(m[2], cmd);
      if (n === 0) {
        out.push([cmd, []]);
        continue;
      }
      for (let i = 0; i + n <= args.length; i += n) {
        let c = cmd;
        if (i > 0 && cmd === 'M') c = 'L';
        if (i > 0 && cmd === 'm') c = 'l';
        out.push([c, args.slice(i, i + n)]);
      }
    }
    return out;
  }

  // Arc flags may be written without separators ("a5 5 0 011 1").
  function arcAwareNumbers(text, cmd) {
    if (cmd !== 'A' && cmd !== 'a') return numbers(text);
    const out = [];
    const re = /[-+]?(?:\d*\.\d+|\d+\.?)(?:[eE][-+]?\d+)?/y;
    let i = 0;
    const s = String(text);
    while (i < s.length) {
      if (/[\s,]/.test(s[i])) {
        i++;
        continue;
      }
      const slot = out.length % 7;
      if ((slot === 3 || slot === 4) && (s[i] === '0' || s[i] === '1')) {
        out.push(Number(s[i]));
        i++;
        continue;
      }
      re.lastIndex = i;
      const m = re.exec(s);
      if (!m) break;
      out.push(Number(m[0]));
      i = re.lastIndex;
    }
    return out;
  }

  // Points along an elliptical arc given in endpoint form.
  function arcPoints(x0, y0, rx, ry, phiDeg, large, sweep, x1, y1, stepsOf) {
    rx = Math.abs(rx);
    ry = Math.abs(ry);
    if (!(rx > 0 && ry > 0) || (x0 === x1 && y0 === y1)) return [[x1, y1]];
    const phi = (phiDeg * Math.PI) / 180;
    const cos = Math.cos(phi);
    const sin = Math.sin(phi);
    const dx = (x0 - x1) / 2;
    const dy = (y0 - y1) / 2;
    const x1p = cos * dx + sin * dy;
    const y1p = -sin * dx + cos * dy;
    const lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    if (lambda > 1) {
      rx *= Math.sqrt(lambda);
      ry *= Math.sqrt(lambda);
    }
    const num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    let k = den > 0 ? Math.sqrt(Math.max(0, num / den)) : 0;
    if (large === sweep) k = -k;
    const cxp = (k * rx * y1p) / ry;
    const cyp = (-k * ry * x1p) / rx;
    const cx = cos * cxp - sin * cyp + (x0 + x1) / 2;
    const cy = sin * cxp + cos * cyp + (y0 + y1) / 2;
    const angle = (ux, uy, vx, vy) => Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    const t0 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
    let dt = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    if (!sweep && dt > 0) dt -= 2 * Math.PI;
    if (sweep && dt < 0) dt += 2 * Math.PI;
    const n = stepsOf(Math.abs(dt) * Math.max(rx, ry));
    const pts = [];
    for (let i = 1; i <= n; i++) {
      const t = t0 + (dt * i) / n;
      const ex = rx * Math.cos(t);
      const ey = ry * Math.sin(t);
      pts.push([cos * ex - sin * ey + cx, sin * ex + cos * ey + cy]);
    }
    return pts;
  }

  // Polylines of a path's data; stepsOf(length) gives the sample count of a curve.
  function pathPolylines(d, stepsOf) {
    const lines = [];
    let line = null;
    let x = 0;
    let y = 0;
    let sx = 0;
    let sy = 0;
    let ctrl = null; // last control point, for the smooth curves
    let prev = '';
    const to = (px, py) => {
      if (!line) {
        line = [[x, y]];
        lines.push(line);
      }
      line.push([px, py]);
      x = px;
      y = py;
    };
    const curve = (pts, at) => {
      const len = pts.reduce((acc, p, i) => (i ? acc + Math.hypot(p[0] - pts[i - 1][0], p[1] - pts[i - 1][1]) : 0), 0);
      const n = stepsOf(len);
      for (let i = 1; i <= n; i++) {
        const p = at(i / n);
        to(p[0], p[1]);
      }
    };
    for (const [cmd, a] of pathCommands(d)) {
      const rel = cmd === cmd.toLowerCase();
      const ox = rel ? x : 0;
      const oy = rel ? y : 0;
      const C = cmd.toUpperCase();
      if (C === 'M') {
        x = a[0] + ox;
        y = a[1] + oy;
        sx = x;
        sy = y;
        line = null;
        ctrl = null;
      } else if (C === 'L') to(a[0] + ox, a[1] + oy);
      else if (C === 'H') to(a[0] + ox, y);
      else if (C === 'V') to(x, a[0] + oy);
      else if (C === 'Z') {
        if (line) to(sx, sy);
        line = null;
      } else if (C === 'C' || C === 'S') {
        let p1;
        let p2;
        let p3;
        if (C === 'C') {
          p1 = [a[0] + ox, a[1] + oy];
          p2 = [a[2] + ox, a[3] + oy];
          p3 = [a[4] + ox, a[5] + oy];
        } else {
          p1 = ctrl && /[CcSs]/.test(prev) ? [2 * x - ctrl[0], 2 * y - ctrl[1]] : [x, y];
          p2 = [a[0] + ox, a[1] + oy];
          p3 = [a[2] + ox, a[3] + oy];
        }
        const p0 = [x, y];
        curve([p0, p1, p2, p3], (t) => {
          const u = 1 - t;
          return [0, 1].map((k) => u * u * u * p0[k] + 3 * u * u * t * p1[k] + 3 * u * t * t * p2[k] + t * t * t * p3[k]);
        });
        ctrl = p2;
      } else if (C === 'Q' || C === 'T') {
        const p1 = C === 'Q' ? [a[0] + ox, a[1] + oy]
          : ctrl && /[QqTt]/.test(prev) ? [2 * x - ctrl[0], 2 * y - ctrl[1]] : [x, y];
        const p2 = C === 'Q' ? [a[2] + ox, a[3] + oy] : [a[0] + ox, a[1] + oy];
        const p0 = [x, y];
        curve([p0, p1, p2], (t) => {
          const u = 1 - t;
          return [0, 1].map((k) => u * u * p0[k] + 2 * u * t * p1[k] + t * t * p2[k]);
        });
        ctrl = p1;
      } else if (C === 'A') {
        for (const p of arcPoints(x, y, a[0], a[1], a[2], !!a[3], !!a[4], a[5] + ox, a[6] + oy, stepsOf)) to(p[0], p[1]);
      }
      if (!/[CcSsQqTt]/.test(cmd)) ctrl = null;
      prev = cmd;
    }
    return lines.filter((l) => l.length >= 2);
  }

  function ellipsePolyline(cx, cy, rx, ry, stepsOf) {
    if (!(rx > 0 && ry > 0)) return [];
    const n = Math.max(8, stepsOf(2 * Math.PI * Math.max(rx, ry)));
    const pts = [];
    for (let i = 0; i <= n; i++) {
      const t = (i / n) * 2 * Math.PI;
      pts.push([cx + rx * Math.cos(t), cy + ry * Math.sin(t)]);
    }
    return [pts];
  }

  function pointsPolyline(text, close) {
    const v = numbers(text);
    const pts = [];
    for (let i = 0; i + 1 < v.length; i += 2) pts.push([v[i], v[i + 1]]);
    if (close && pts.length > 2) pts.push(pts[0].slice());
    return pts.length >= 2 ? [pts] : [];
  }

  // Polylines of one shape element, in its own units.
  function shapePolylines(node, stepsOf) {
    const a = node.attrs;
    switch (localName(node.name)) {
      case 'path': return typeof a.d === 'string' ? pathPolylines(a.d, stepsOf) : [];
      case 'line': return [[[attrNum(a, 'x1'), attrNum(a, 'y1')], [attrNum(a, 'x2'), attrNum(a, 'y2')]]];
      case 'polyline': return pointsPolyline(a.points, false);
      case 'polygon': return pointsPolyline(a.points, true);
      case 'circle': return ellipsePolyline(attrNum(a, 'cx'), attrNum(a, 'cy'), attrNum(a, 'r'), attrNum(a, 'r'), stepsOf);
      case 'ellipse': return ellipsePolyline(attrNum(a, 'cx'), attrNum(a, 'cy'), attrNum(a, 'rx'), attrNum(a, 'ry'), stepsOf);
      case 'rect': {
        const x = attrNum(a, 'x');
        const y = attrNum(a, 'y');
        const w = attrNum(a, 'width');
        const h = attrNum(a, 'height');
        if (!(w > 0 && h > 0)) return [];
        return [[[x, y], [x + w, y], [x + w, y + h], [x, y + h], [x, y]]];
      }
      default: return null;
    }
  }

  // Walks a polyline at a fixed step so every stretch has sample points.
  function resample(line, step) {
    const out = [line[0]];
    for (let i = 1; i < line.length; i++) {
      const [x0, y0] = line[i - 1];
      const [x1, y1] = line[i];
      const n = Math.max(1, Math.ceil(Math.hypot(x1 - x0, y1 - y0) / step));
      for (let k = 1; k <= n; k++) out.push([x0 + ((x1 - x0) * k) / n, y0 + ((y1 - y0) * k) / n]);
    }
    return out;
  }

  function distanceToLine(p, a, b) {
    const dx = b[0] - a[0];
    const dy = b[1] - a[1];
    const len = Math.hypot(dx, dy);
    if (len === 0) return Math.hypot(p[0] - a[0], p[1] - a[1]);
    return Math.abs((p[0] - a[0]) * dy - (p[1] - a[1]) * dx) / len;
  }

  // Keeps a point only where the stroke turns by more than the tolerance.
  function collapse(points, tolerance) {
    if (points.length <= 2) return points.slice();
    const kept = [points[0]];
    for (let i = 1; i < points.length - 1; i++) {
      if (distanceToLine(points[i], kept[kept.length - 1], points[i + 1]) > tolerance) kept.push(points[i]);
    }
    kept.push(points[points.length - 1]);
    return kept;
  }

  const apply = (m, p) => [m[0] * p[0] + m[2] * p[1] + m[4], m[1] * p[0] + m[3] * p[1] + m[5]];

  // {segments: [[x0, y0, x1, y1]], centre: {x, y}, span} of a drawing's text;
  // a text without a drawing gives no segments.
  function segmentsOf(text) {
    let svg;
    try {
      svg = Art.parseXml(text);
    } catch (err) {
      return { segments: [], centre: { x: DEFAULT_SIDE / 2, y: DEFAULT_SIDE / 2 }, span: DEFAULT_SIDE };
    }
    const vb = numbers(svg.attrs.viewBox);
    const box = vb.length === 4 && vb[2] > 0 && vb[3] > 0
      ? { x: vb[0], y: vb[1], w: vb[2], h: vb[3] } : { x: 0, y: 0, w: DEFAULT_SIDE, h: DEFAULT_SIDE };
    const span = Math.max(box.w, box.h);
    const step = Math.max(4, span / 200);
    const stepsOf = (len) => Math.max(2, Math.ceil(len / step));
    const segments = [];
    const walk = (node, m) => {
      for (const child of node.children) {
        const name = localName(child.name);
        if (SKIPPED.has(name)) continue;
        const own = Art.parseTransform(child.attrs.transform);
        if (!own) continue;
        const acc = Art.multiply(m, own);
        let lines;
        try {
          lines = shapePolylines(child, stepsOf);
        } catch (err) {
          lines = []; // a shape that cannot be walked is left out
        }
        if (lines === null) {
          walk(child, acc);
          continue;
        }
        for (const line of lines) {
          const pts = collapse(resample(line.map((p) => apply(acc, p)), step), span * 0.005);
          for (let i = 1; i < pts.length; i++) {
            const [x0, y0] = pts[i - 1];
            const [x1, y1] = pts[i];
            if (Math.hypot(x1 - x0, y1 - y0) >= span * 0.0002) segments.push([x0, y0, x1, y1]);
          }
        }
      }
    };
    walk(svg, [1, 0, 0, 1, 0, 0]);
    return { segments, centre: { x: box.x + box.w / 2, y: box.y + box.h / 2 }, span };
  }

  // Halves the longest segment (the first on ties) until there are `count`.
  function splitToCount(segments, count) {
    const out = segments.map((s) => s.slice());
    if (out.length === 0) return out;
    const len = (s) => Math.hypot(s[2] - s[0], s[3] - s[1]);
    while (out.length < count) {
      let best = 0;
      for (let i = 1; i < out.length; i++) if (len(out[i]) > len(out[best])) best = i;
      const [x0, y0, x1, y1] = out[best];
      const mx = (x0 + x1) / 2;
      const my = (y0 + y1) / 2;
      out.splice(best, 1, [x0, y0, mx, my], [mx, my, x1, y1]);
    }
    return out;
  }

  const ZorvanDrawingSegments = { segmentsOf, splitToCount, pathPolylines, collapse };
  root.ZorvanDrawingSegments = ZorvanDrawingSegments;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanDrawingSegments;
})(globalThis);
