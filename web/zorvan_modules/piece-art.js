'use strict';
// Piece art: the piece preset, the player colours, and the line-art drawings
// of the ships and indicators, each parsed once into one merged vector path
// that is stroked at any size in its side's colour.
(function (root) {
  const Presets = root.ZorvanPresets || require('./presets.js');

  const SHIP_KEYS = ['bear', 'dragon', 'judge', 'cruiser', 'cannon'];
  const INDICATOR_KEYS = ['highlight', 'relicorindicator', 'killindicator', 'supernova', 'superstar',
    'relicor', 'supernovaattack', 'superstarattack'];
  const ART_KEYS = SHIP_KEYS.concat(INDICATOR_KEYS);
  const DEFAULT_VIEWBOX_SIDE = 1419;

  const GLOBAL_DEFAULTS = {
    player1LineColor: '', player2LineColor: '', strokeWidth: 4, opacity: 1, pieceSizeMult: 1,
    capturedPieceSizeMult: 1, capturedPieceRows: 2,
  };
  // Extra fields of the indicator keys, with their built-in values.
  const KEY_DEFAULTS = {
    highlight: { sizeMult: 1 },
    relicorindicator: { sizeMult: 1, spinSpeed: 0, secondRot: 30 },
    killindicator: { sizeMult: 1 },
    supernova: { sizeMult: 1, opacity: 1, growMs: 1600, spinSpeed: 0 },
    superstar: { sizeMult: 1, opacity: 1, growMs: 1600, spinSpeed: 0 },
  };
  const BASE_PLAYER_COLOURS = { player1: '#39FF14', player2: '#3B8BFF' };

  let pieceConfig = {};
  let globalCfg = { ...GLOBAL_DEFAULTS };
  let playerColours = { ...BASE_PLAYER_COLOURS };
  const prepared = new Map(); // key -> prepared art (or a failure record)
  let loadGeneration = 0;

  // ---- a small XML reader, enough for authored line art ----

  function parseAttributes(text) {
    const attrs = {};
    const re = /([^\s=/>]+)\s*=\s*("([^"]*)"|'([^']*)')/g;
    let m;
    while ((m = re.exec(text))) attrs[m[1]] = m[3] !== undefined ? m[3] : m[4];
    return attrs;
  }

  // Elements as {name, attrs, children}; comments, declarations and text are dropped.
  function parseXml(text) {
    if (typeof text !== 'string') throw new Error('not a text');
    const rootNode = { name: '#document', attrs: {}, children: [] };
    const stack = [rootNode];
    const re = /<!--[\s\S]*?-->|<!\[CDATA\[[\s\S]*?\]\]>|<![^>]*>|<\?[\s\S]*?\?>|<\/\s*([^\s>]+)\s*>|<([^\s/>!?]+)((?:"[^"]*"|'[^']*'|[^'">])*)>/g;
    let m;
    while ((m = re.exec(text))) {
      if (m[1]) {
        const name = m[1];
        let i = stack.length - 1;
        while (i > 0 && stack[i].name !== name) i--;
        if (i === 0) throw new Error('unexpected </' + name + '>');
        stack.length = i;
      } else if (m[2]) {
        let rest = m[3] || '';
        const selfClosing = /\/\s*$/.test(rest);
        if (selfClosing) rest = rest.replace(/\/\s*$/, '');
        const node = { name: m[2], attrs: parseAttributes(rest), children: [] };
        stack[stack.length - 1].children.push(node);
        if (!selfClosing) stack.push(node);
      }
    }
    const svg = rootNode.children.find((n) => localName(n.name) === 'svg');
    if (!svg) throw new Error('no <svg> element');
    return svg;
  }

  const localName = (name) => name.slice(name.indexOf(':') + 1);

  // ---- transforms ([a, b, c, d, e, f] as in SVG) ----

  const IDENTITY = [1, 0, 0, 1, 0, 0];

  function multiply(m, n) {
    return [
      m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1],
      m[0] * n[2] + m[2] * n[3], m[1] * n[2] + m[3] * n[3],
      m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5],
    ];
  }

  const numbers = (text) => (String(text).match(/[-+]?(?:\d*\.\d+|\d+\.?)(?:[eE][-+]?\d+)?/g) || []).map(Number);

  // A transform list, left to right; null when it cannot be read.
  function parseTransform(text) {
    if (!text) return IDENTITY.slice();
    let m = IDENTITY.slice();
    const re = /(matrix|translate|scale|rotate|skewX|skewY)\s*\(([^)]*)\)/g;
    let hit;
    let consumed = '';
    while ((hit = re.exec(text))) {
      consumed += hit[0];
      const v = numbers(hit[2]);
      const rad = (deg) => (deg * Math.PI) / 180;
      let t;
      switch (hit[1]) {
        case 'matrix':
          if (v.length !== 6) return null;
          t = v;
          break;
        case 'translate':
          t = [1, 0, 0, 1, v[0] || 0, v[1] || 0];
          break;
        case 'scale':
          t = [v[0] === undefined ? 1 : v[0], 0, 0, v[1] === undefined ? (v[0] === undefined ? 1 : v[0]) : v[1], 0, 0];
          break;
        case 'rotate': {
          const a = rad(v[0] || 0);
          const r = [Math.cos(a), Math.sin(a), -Math.sin(a), Math.cos(a), 0, 0];
          // a rotation about a point is a rotation between two translations
          t = v.length >= 3 ? multiply(multiply([1, 0, 0, 1, v[1], v[2]], r), [1, 0, 0, 1, -v[1], -v[2]]) : r;
          break;
        }
        case 'skewX':
          t = [1, 0, Math.tan(rad(v[0] || 0)), 1, 0, 0];
          break;
        default:
          t = [1, Math.tan(rad(v[0] || 0)), 0, 1, 0, 0];
      }
      if (t.some((x) => !Number.isFinite(x))) return null;
      m = multiply(m, t);
    }
    if (consumed.length === 0 && text.trim() !== '') return null;
    return m;
  }

  // The uniform scale a transform applies to lengths.
  const uniformScale = (m) => Math.sqrt(Math.abs(m[0] * m[3] - m[1] * m[2])) || 1;

  // ---- shapes as path data ----

  const num = (attrs, key, dflt = 0) => {
    const v = parseFloat(attrs[key]);
    return Number.isFinite(v) ? v : dflt;
  };

  function pointsPath(text, close) {
    const v = numbers(text || '');
    if (v.length < 4) return null;
    let d = 'M' + v[0] + ' ' + v[1];
    for (let i = 2; i + 1 < v.length; i += 2) d += ' L' + v[i] + ' ' + v[i + 1];
    return close ? d + ' Z' : d;
  }

  function ellipsePath(cx, cy, rx, ry) {
    if (!(rx > 0 && ry > 0)) return null;
    return 'M' + (cx - rx) + ' ' + cy + ' A' + rx + ' ' + ry + ' 0 1 0 ' + (cx + rx) + ' ' + cy +
      ' A' + rx + ' ' + ry + ' 0 1 0 ' + (cx - rx) + ' ' + cy + ' Z';
  }

  function rectPath(a) {
    const x = num(a, 'x');
    const y = num(a, 'y');
    const w = num(a, 'width');
    const h = num(a, 'height');
    if (!(w > 0 && h > 0)) return null;
    let rx = num(a, 'rx', NaN);
    let ry = num(a, 'ry', NaN);
    if (!Number.isFinite(rx)) rx = Number.isFinite(ry) ? ry : 0;
    if (!Number.isFinite(ry)) ry = rx;
    rx = Math.min(Math.max(rx, 0), w / 2);
    ry = Math.min(Math.max(ry, 0), h / 2);
    if (rx === 0 || ry === 0) return 'M' + x + ' ' + y + ' H' + (x + w) + ' V' + (y + h) + ' H' + x + ' Z';
    const arc = (ex, ey) => ' A' + rx + ' ' + ry + ' 0 0 1 ' + ex + ' ' + ey;
    return 'M' + (x + rx) + ' ' + y + ' H' + (x + w - rx) + arc(x + w, y + ry) + ' V' + (y + h - ry) +
      arc(x + w - rx, y + h) + ' H' + (x + rx) + arc(x, y + h - ry) + ' V' + (y + ry) + arc(x + rx, y) + ' Z';
  }

  function shapePath(node) {
    const a = node.attrs;
    switch (localName(node.name)) {
      case 'path':
        return typeof a.d === 'string' && /^\s*[Mm]/.test(a.d) ? a.d.trim() : null;
      case 'line':
        return 'M' + num(a, 'x1') + ' ' + num(a, 'y1') + ' L' + num(a, 'x2') + ' ' + num(a, 'y2');
      case 'polyline':
        return pointsPath(a.points, false);
      case 'polygon':
        return pointsPath(a.points, true);
      case 'circle':
        return ellipsePath(num(a, 'cx'), num(a, 'cy'), num(a, 'r'), num(a, 'r'));
      case 'ellipse':
        return ellipsePath(num(a, 'cx'), num(a, 'cy'), num(a, 'rx'), num(a, 'ry'));
      case 'rect':
        return rectPath(a);
      default:
        return null;
    }
  }

  const SHAPES = new Set(['path', 'line', 'polyline', 'polygon', 'circle', 'ellipse', 'rect']);
  const SKIPPED = new Set(['defs', 'clipPath', 'mask', 'pattern', 'symbol', 'marker', 'style',
    'title', 'desc', 'metadata', 'linearGradient', 'radialGradient', 'filter', 'use', 'text']);

  function parseViewBox(svg) {
    const v = numbers(svg.attrs.viewBox || '');
    if (v.length === 4 && v[2] > 0 && v[3] > 0) return { x: v[0], y: v[1], w: v[2], h: v[3], valid: true };
    const w = num(svg.attrs, 'width', DEFAULT_VIEWBOX_SIDE);
    const h = num(svg.attrs, 'height', DEFAULT_VIEWBOX_SIDE);
    return { x: 0, y: 0, w: w > 0 ? w : DEFAULT_VIEWBOX_SIDE, h: h > 0 ? h : DEFAULT_VIEWBOX_SIDE, valid: false };
  }

  // Turns a drawing's text into {viewBox, sw, items: [{d, matrix, scale}]}:
  // every shape with its accumulated transform, shrunk about the centre so a
  // stroke of width sw stays inside the viewBox. Throws on unreadable text.
  function prepareDrawing(text, strokeWidth) {
    const svg = parseXml(text);
    const vb = parseViewBox(svg);
    const side = vb.valid ? Math.max(vb.w, vb.h) : DEFAULT_VIEWBOX_SIDE;
    const sw = strokeWidth * (side / 100);
    let base = IDENTITY.slice();
    if (vb.valid) {
      const pad = sw / 2 + 1;
      const f = Math.min((vb.w - 2 * pad) / vb.w, (vb.h - 2 * pad) / vb.h);
      if (f > 0 && f < 1) {
        const cx = vb.x + vb.w / 2;
        const cy = vb.y + vb.h / 2;
        base = multiply(multiply([1, 0, 0, 1, cx, cy], [f, 0, 0, f, 0, 0]), [1, 0, 0, 1, -cx, -cy]);
      }
    }
    const items = [];
    const walk = (node, m) => {
      for (const child of node.children) {
        const name = localName(child.name);
        if (SKIPPED.has(name)) continue;
        const own = parseTransform(child.attrs.transform);
        if (!own) continue; // a transform we cannot read: skip the shape
        const acc = multiply(m, own);
        if (SHAPES.has(name)) {
          const d = shapePath(child);
          if (d) items.push({ d, matrix: acc, scale: uniformScale(acc) });
        } else {
          walk(child, acc);
        }
      }
    };
    walk(svg, base);
    return { viewBox: { x: vb.x, y: vb.y, w: vb.w, h: vb.h }, sw, items, tree: svg };
  }

  // ---- recoloured bitmap, for a drawing whose vector merge failed ----

  const escapeAttr = (v) => String(v).replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;');

  function serialise(node, colour, opacity, sw, scaleOf) {
    const name = localName(node.name);
    if (name === 'style') return '';
    const attrs = { ...node.attrs };
    if (SHAPES.has(name)) {
      delete attrs.style;
      delete attrs.class;
      Object.assign(attrs, {
        fill: 'none', stroke: colour, 'stroke-opacity': opacity, 'stroke-linejoin': 'round',
        'stroke-linecap': 'round', 'stroke-width': sw / (scaleOf(node) || 1),
      });
    }
    if (name === 'svg' && !attrs.xmlns) attrs.xmlns = 'http://www.w3.org/2000/svg';
    const head = '<' + node.name + Object.keys(attrs).map((k) => ' ' + k + '="' + escapeAttr(attrs[k]) + '"').join('');
    const inner = node.children.map((c) => serialise(c, colour, opacity, sw, scaleOf)).join('');
    return head + '>' + inner + '</' + node.name + '>';
  }

  function recolouredSvgText(drawing, colour, opacity) {
    const scales = new Map();
    const note = (node, m) => {
      for (const child of node.children) {
        const acc = multiply(m, parseTransform(child.attrs.transform) || IDENTITY);
        scales.set(child, uniformScale(acc));
        note(child, acc);
      }
    };
    note(drawing.tree, IDENTITY);
    return serialise(drawing.tree, colour, opacity, drawing.sw, (n) => scales.get(n));
  }

  // ---- the piece preset and player colours ----

  function setPieceConfig(config) {
    pieceConfig = config && typeof config === 'object' ? config : {};
    const g = pieceConfig.global && typeof pieceConfig.global === 'object' ? pieceConfig.global : {};
    globalCfg = Presets.pickKnown(GLOBAL_DEFAULTS, g);
    if (!(globalCfg.pieceSizeMult > 0)) globalCfg.pieceSizeMult = 1;
    if (!(globalCfg.strokeWidth > 0)) globalCfg.strokeWidth = GLOBAL_DEFAULTS.strokeWidth;
    applyPlayerColoursFromConfigs();
  }

  const keyEntry = (key) => {
    const p = pieceConfig.pieces;
    const e = p && typeof p === 'object' ? p[key] : null;
    return e && typeof e === 'object' ? e : {};
  };

  // An indicator's extra field: the preset's finite number, else the built-in value.
  function keyField(key, field) {
    const v = keyEntry(key)[field];
    const dflt = KEY_DEFAULTS[key] ? KEY_DEFAULTS[key][field] : undefined;
    return typeof v === 'number' && Number.isFinite(v) ? v : dflt;
  }

  function applyPlayerColoursFromConfigs() {
    const colours = { ...BASE_PLAYER_COLOURS };
    for (const side of ['player1', 'player2']) {
      const line = Presets.resolveColour(globalCfg[side + 'LineColor'], '');
      if (line) colours[side] = line;
      const pal = Presets.palettePlayerColours()[side];
      if (pal) colours[side] = pal;
    }
    playerColours = colours;
    const doc = root.document;
    if (doc && doc.documentElement) {
      doc.documentElement.style.setProperty('--player1-color', colours.player1);
      doc.documentElement.style.setProperty('--player2-color', colours.player2);
    }
    return { ...colours };
  }

  const playerColour = (side) => playerColours[side === 'player2' ? 'player2' : 'player1'];

  // The colour a drawing is stroked in for a side: the key's own override,
  // else the side's player colour.
  function artColour(key, side) {
    const own = keyEntry(key)[side === 'player2' ? 'player2Color' : 'player1Color'];
    return Presets.resolveColour(own, '') || playerColour(side);
  }

  function strokeWidthFor(key) {
    const v = keyEntry(key).strokeWidth;
    return typeof v === 'number' && v > 0 ? v : globalCfg.strokeWidth;
  }

  const svgFileFor = (key) => {
    const f = keyEntry(key).svgFile;
    return typeof f === 'string' && f ? f : 'images/' + key + '/' + key + '.svg';
  };

  // ---- loading ----

  function buildPath(items) {
    if (typeof root.Path2D !== 'function' || typeof root.DOMMatrix !== 'function') return null;
    const merged = new root.Path2D();
    if (typeof merged.addPath !== 'function') return null;
    for (const item of items) merged.addPath(new root.Path2D(item.d), new root.DOMMatrix(item.matrix));
    return merged;
  }

  function makeBitmaps(key, drawing, art) {
    if (typeof root.Image !== 'function') return;
    art.bitmaps = {};
    for (const side of ['player1', 'player2']) {
      const img = new root.Image();
      const text = recolouredSvgText(drawing, artColour(key, side), globalCfg.opacity);
      img.onload = () => root.ZorvanRenderer && root.ZorvanRenderer.draw && root.ZorvanRenderer.draw();
      img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(text);
      art.bitmaps[side] = img;
    }
  }

  async function loadOne(key, generation) {
    const file = svgFileFor(key);
    try {
      const res = await fetch(file);
      if (!res.ok) throw new Error('HTTP ' + res.status);
      const text = await res.text();
      const drawing = prepareDrawing(text, strokeWidthFor(key));
      if (generation !== loadGeneration) return;
      // the text is kept for the shatter, which cuts a destroyed ship's own strokes
      const art = { key, viewBox: drawing.viewBox, sw: drawing.sw, path: null, bitmaps: null, svgText: text };
      try {
        art.path = buildPath(drawing.items);
      } catch (err) {
        console.warn('[PieceArt] vector merge failed for ' + key + ', drawing it as a bitmap', err);
      }
      if (!art.path) makeBitmaps(key, drawing, art);
      prepared.set(key, art);
    } catch (err) {
      if (generation === loadGeneration) console.warn('[PieceArt] ' + key + ' not loaded from ' + file + ': ' + err.message);
    }
  }

  // Loads every drawing; resolves once all have settled.
  async function loadAllSVGs() {
    if (typeof fetch !== 'function') return;
    const generation = ++loadGeneration;
    prepared.clear();
    await Promise.all(ART_KEYS.map((k) => loadOne(k, generation)));
  }

  // Whether the preset names a drawing for the key (so a missing one is
  // still loading rather than absent).
  const presetNamesDrawing = (key) => typeof keyEntry(key).svgFile === 'string';

  const getArt = (key) => prepared.get(key) || null;
  const svgTextOf = (key) => (prepared.get(key) ? prepared.get(key).svgText : null);

  // Strokes prepared art into a box of diameter d centred on the origin.
  function drawArt(ctx, art, side, d, alpha) {
    if (!art || !(d > 0)) return false;
    const vb = art.viewBox;
    const scale = Math.min(d / vb.w, d / vb.h);
    ctx.save();
    ctx.globalAlpha *= globalCfg.opacity * (alpha === undefined ? 1 : alpha);
    if (art.path) {
      ctx.scale(scale, scale);
      ctx.translate(-(vb.x + vb.w / 2), -(vb.y + vb.h / 2));
      ctx.lineWidth = art.sw;
      ctx.lineJoin = 'round';
      ctx.lineCap = 'round';
      ctx.strokeStyle = artColour(art.key, side);
      ctx.stroke(art.path);
    } else if (art.bitmaps && art.bitmaps[side] && art.bitmaps[side].complete) {
      const w = vb.w * scale;
      const h = vb.h * scale;
      ctx.drawImage(art.bitmaps[side], -w / 2, -h / 2, w, h);
    }
    ctx.restore();
    return true;
  }

  const ZorvanPieceArt = {
    SHIP_KEYS, ART_KEYS, KEY_DEFAULTS, BASE_PLAYER_COLOURS,
    parseXml, parseTransform, multiply, prepareDrawing, recolouredSvgText,
    setPieceConfig, keyField, applyPlayerColoursFromConfigs, playerColour, artColour,
    strokeWidthFor, svgFileFor, loadAllSVGs, getArt, svgTextOf, drawArt, presetNamesDrawing,
    pieceSizeMult: () => globalCfg.pieceSizeMult,
    globalConfig: () => ({ ...globalCfg }),
    pieceConfig: () => pieceConfig,
  };
  root.ZorvanPieceArt = ZorvanPieceArt;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanPieceArt;
})(globalThis);
