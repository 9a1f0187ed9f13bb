'use strict';
// Header patterns (the motifs beside section titles and back buttons) and the
// rating graph's area fills. The five diagonal hatches are bitmap tiles at
// the display's pixel ratio, so every line is a whole number of device pixels
// and reads at one brightness; the other motifs are small SVG tiles. Tiles
// are white on transparent: the stylesheet uses them as masks over the
// element's text colour.
(function (root) {
  // pitch / weight in CSS px, and the directions drawn
  const HATCHES = {
    'diag-right': { pitch: 8, weight: 1, dirs: [1] },
    'diag-left': { pitch: 8, weight: 1, dirs: [-1] },
    'cross-hatch': { pitch: 10, weight: 1, dirs: [1, -1] },
    'dense-diag': { pitch: 4, weight: 1, dirs: [1] },
    'wide-diag': { pitch: 17, weight: 3, dirs: [1] },
  };
  const W = 'fill="#fff"';
  const S = 'fill="none" stroke="#fff" stroke-width="1.4"';
  // 14 x 14 tiles repeated in one row
  const MOTIFS = {
    vertical: `<rect x="6" y="0" width="2" height="14" ${W}/>`,
    horizontal: `<rect x="0" y="6" width="14" height="2" ${W}/>`,
    vbars: `<rect x="3" y="1" width="4" height="12" ${W}/>`,
    grid: `<path d="M7 0V14M0 7H14" ${S}/>`,
    'grid-wide': `<path d="M0 0V14M0 7H14" ${S}/>`,
    dots: `<circle cx="7" cy="7" r="1.6" ${W}/>`,
    'dots-wide': `<circle cx="3" cy="7" r="1.6" ${W}/>`,
    dashes: `<rect x="2" y="6" width="8" height="2" ${W}/>`,
    'dashed-line': `<rect x="0" y="6" width="10" height="2" ${W}/>`,
    checker: `<rect x="0" y="0" width="7" height="7" ${W}/><rect x="7" y="7" width="7" height="7" ${W}/>`,
    plus: `<path d="M7 3V11M3 7H11" ${S}/>`,
    'x-marks': `<path d="M4 4L10 10M10 4L4 10" ${S}/>`,
    stars: `<path d="M7 2L8.2 5.8 12 7 8.2 8.2 7 12 5.8 8.2 2 7 5.8 5.8Z" ${W}/>`,
    asterisks: `<path d="M7 3V11M3.5 5L10.5 9M10.5 5L3.5 9" ${S}/>`,
    'tri-up': `<path d="M7 3L11 11H3Z" ${W}/>`,
    'tri-down': `<path d="M3 3H11L7 11Z" ${W}/>`,
    diamonds: `<path d="M7 2L11 7 7 12 3 7Z" ${W}/>`,
    'diamond-outline': `<path d="M7 2.5L11 7 7 11.5 3 7Z" ${S}/>`,
    circles: `<circle cx="7" cy="7" r="3.5" ${S}/>`,
    'circles-fill': `<circle cx="7" cy="7" r="3.5" ${W}/>`,
    'squares-open': `<rect x="3.5" y="3.5" width="7" height="7" ${S}/>`,
    'arrows-right': `<path d="M4 3L9 7 4 11" ${S}/>`,
    'arrows-left': `<path d="M10 3L5 7 10 11" ${S}/>`,
    zigzag: `<path d="M0 10L3.5 4 7 10 10.5 4 14 10" ${S}/>`,
    wave: `<path d="M0 7C3.5 2 3.5 12 7 7S10.5 2 14 7" ${S}/>`,
    'arrow-l-chev': `<path d="M9 3L5 7 9 11" ${S}/>`,
    'arrow-l-chev-double': `<path d="M7 3L3 7 7 11M11 3L7 7 11 11" ${S}/>`,
    'arrow-l-chev-triple': `<path d="M5 4L2 7 5 10M9 4L6 7 9 10M13 4L10 7 13 10" ${S}/>`,
    'arrow-l-tri-fill': `<path d="M4 7L10 3V11Z" ${W}/>`,
    'arrow-l-tri-open': `<path d="M4 7L10 3V11Z" ${S}/>`,
    'arrow-l-line': `<path d="M0 7H14" ${S}/>`,
    'arrow-l-tail': `<path d="M3 7H14M6 4L3 7 6 10" ${S}/>`,
    'arrow-l-block': `<path d="M2 7L7 3V5.5H12V8.5H7V11Z" ${W}/>`,
    'arrow-l-sparse': `<path d="M6 5L4 7 6 9" ${S}/>`,
    'arrow-l-shaft': `<path d="M0 7H14" stroke="#fff" stroke-width="2"/>`,
  };

  const svgUrl = (body, side) => 'url("data:image/svg+xml,' + encodeURIComponent(
    `<svg xmlns="http://www.w3.org/2000/svg" width="${side}" height="${side}" viewBox="0 0 ${side} ${side}">${body}</svg>`) + '")';

  let hatchRatio = 0;
  const hatchTiles = {};

  // A hatch tile: side round(pitch * ratio) device pixels (at least 2), line
  // weight round(weight * ratio) (at least 1), lines drawn with their wrapped
  // copies so the tiling is seamless.
  function drawHatch(doc, hatch, ratio) {
    const side = Math.max(2, Math.round(hatch.pitch * ratio));
    const weight = Math.max(1, Math.round(hatch.weight * ratio));
    const canvas = doc.createElement('canvas');
    canvas.width = side;
    canvas.height = side;
    const ctx = canvas.getContext && canvas.getContext('2d');
    if (!ctx) return null;
    ctx.fillStyle = '#fff';
    for (const dir of hatch.dirs) {
      for (let i = 0; i < side; i++) {
        // one device pixel row at a time: the line crosses row i at column x
        const x = dir > 0 ? side - 1 - i : i;
        for (const shift of [-side, 0, side]) ctx.fillRect(x + shift - Math.floor((weight - 1) / 2), i, weight, 1);
      }
    }
    return { url: 'url("' + canvas.toDataURL('image/png') + '")', size: side / ratio };
  }

  // {image, size} of a header pattern, or null for "none" and unknown keys.
  function headerPattern(key, doc) {
    const d = doc || root.document;
    if (HATCHES[key]) {
      const ratio = (root.devicePixelRatio > 0 && root.devicePixelRatio) || 1;
      if (ratio !== hatchRatio) {
        for (const k of Object.keys(hatchTiles)) delete hatchTiles[k];
        hatchRatio = ratio;
      }
      if (!(key in hatchTiles)) {
        try {
          hatchTiles[key] = d ? drawHatch(d, HATCHES[key], ratio) : null;
        } catch (err) {
          hatchTiles[key] = null;
        }
      }
      const t = hatchTiles[key];
      return t ? { image: t.url, size: t.size + 'px ' + t.size + 'px', hatch: true } : null;
    }
    if (MOTIFS[key]) return { image: svgUrl(MOTIFS[key], 14), size: 'auto 100%', hatch: false };
    return null;
  }

  // Rating graph area fills: the drawing of one tile of side s.
  const AREA_HATCH = 7;
  const AREA_MOTIF = 14;
  const AREA_FILLS = {
    vertical: [AREA_HATCH, (c, s) => c.fillRect(Math.floor(s / 2), 0, 1, s)],
    horizontal: [AREA_HATCH, (c, s) => c.fillRect(0, Math.floor(s / 2), s, 1)],
    scanlines: [AREA_HATCH, (c, s) => c.fillRect(0, 0, s, 1)],
    'diag-right': [AREA_HATCH, (c, s) => { for (let i = 0; i < s; i++) c.fillRect(s - 1 - i, i, 1, 1); }],
    'diag-left': [AREA_HATCH, (c, s) => { for (let i = 0; i < s; i++) c.fillRect(i, i, 1, 1); }],
    cross: [AREA_HATCH, (c, s) => { for (let i = 0; i < s; i++) { c.fillRect(i, i, 1, 1); c.fillRect(s - 1 - i, i, 1, 1); } }],
    grid: [AREA_HATCH, (c, s) => { c.fillRect(0, 0, s, 1); c.fillRect(0, 0, 1, s); }],
    dots: [AREA_HATCH, (c, s) => c.fillRect(Math.floor(s / 2), Math.floor(s / 2), 1, 1)],
    'dots-dense': [AREA_HATCH, (c) => { c.fillRect(1, 1, 1, 1); c.fillRect(4, 4, 1, 1); }],
    dashes: [AREA_HATCH, (c, s) => c.fillRect(1, Math.floor(s / 2), Math.max(1, s - 3), 1)],
    vbars: [AREA_HATCH, (c, s) => c.fillRect(1, 0, 2, s)],
    plus: [AREA_MOTIF, (c, s) => { c.fillRect(Math.floor(s / 2), 3, 1, s - 6); c.fillRect(3, Math.floor(s / 2), s - 6, 1); }],
    'x-marks': [AREA_MOTIF, (c, s) => { for (let i = 3; i < s - 3; i++) { c.fillRect(i, i, 1, 1); c.fillRect(s - 1 - i, i, 1, 1); } }],
    'squares-open': [AREA_MOTIF, (c, s) => c.strokeRect(3.5, 3.5, s - 7, s - 7)],
    circles: [AREA_MOTIF, (c, s) => { c.beginPath(); c.arc(s / 2, s / 2, s / 4, 0, Math.PI * 2); c.stroke(); }],
    diamonds: [AREA_MOTIF, (c, s) => {
      c.beginPath(); c.moveTo(s / 2, 2); c.lineTo(s - 2, s / 2); c.lineTo(s / 2, s - 2); c.lineTo(2, s / 2); c.fill();
    }],
    'tri-up': [AREA_MOTIF, (c, s) => { c.beginPath(); c.moveTo(s / 2, 3); c.lineTo(s - 3, s - 3); c.lineTo(3, s - 3); c.fill(); }],
    'tri-down': [AREA_MOTIF, (c, s) => { c.beginPath(); c.moveTo(3, 3); c.lineTo(s - 3, 3); c.lineTo(s / 2, s - 3); c.fill(); }],
  };

  // The tiling pattern of a rating graph's area, or null for "solid",
  // "none" and keys it does not know.
  function makeEloAreaPattern(ctx, colour, key, scale) {
    const fill = AREA_FILLS[key];
    if (!fill || !ctx || typeof ctx.createPattern !== 'function') return null;
    const k = typeof scale === 'number' && Number.isFinite(scale) && scale > 0 ? scale : 1;
    const side = Math.max(3, Math.round(fill[0] * k));
    const doc = (ctx.canvas && ctx.canvas.ownerDocument) || root.document;
    const tile = doc ? doc.createElement('canvas') : null;
    const c = tile && tile.getContext && tile.getContext('2d');
    if (!c) return null;
    tile.width = side;
    tile.height = side;
    c.fillStyle = colour;
    c.strokeStyle = colour;
    c.lineWidth = 1;
    fill[1](c, side);
    return ctx.createPattern(tile, 'repeat');
  }

  const ZorvanHeaderPatterns = {
    HATCHES, MOTIF_KEYS: Object.keys(MOTIFS), headerPattern, makeEloAreaPattern,
    hatchTileSide: (key, ratio) => (HATCHES[key] ? Math.max(2, Math.round(HATCHES[key].pitch * ratio)) : 0),
  };
  root.ZorvanHeaderPatterns = ZorvanHeaderPatterns;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanHeaderPatterns;
})(globalThis);
