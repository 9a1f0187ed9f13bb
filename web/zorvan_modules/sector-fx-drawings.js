'use strict';
// The line drawings the sector effects show on the hub (the start and end
// Stars, the Relicor indicator): fetched once per file, recoloured by a
// style rule that forces every stroke to one colour and width, rasterised
// once per file, colour and width, and drawn scaled and turned. A drawing
// that cannot be had is replaced by a built-in six-pointed line star.
(function (root) {
  const TAU = Math.PI * 2;

  const svgTexts = new Map(); // file -> text | null (failed) | Promise
  const renderings = new Map(); // file|colour|width -> image | 'pending'

  function recolour(svg, colour, width) {
    const rule = '<style>*{stroke:' + colour + ' !important;stroke-width:' + width + ' !important;fill:none !important}</style>';
    return svg.replace(/<svg\b[^>]*>/i, (open) => open + rule);
  }

  function fetchDrawing(file) {
    if (svgTexts.has(file)) return;
    if (typeof root.fetch !== 'function') {
      svgTexts.set(file, null);
      return;
    }
    svgTexts.set(file, root.fetch(file).then((r) => (r.ok ? r.text() : null)).catch(() => null).then((text) => {
      svgTexts.set(file, typeof text === 'string' && /<svg\b/i.test(text) ? text : null);
    }));
  }

  // The drawing ready to draw, null while it loads, or 'star' when it
  // cannot be had (the built-in star stands in).
  function drawing(file, colour, width) {
    fetchDrawing(file);
    const text = svgTexts.get(file);
    if (text === null) return 'star';
    if (typeof text !== 'string') return null;
    const key = file + '|' + colour + '|' + width;
    const have = renderings.get(key);
    if (have) return have === 'pending' ? null : have;
    if (typeof root.Image !== 'function') return 'star';
    renderings.set(key, 'pending');
    const img = new root.Image();
    // rasterised once: an SVG drawn at a new size every frame would be
    // rasterised again every frame
    img.onload = () => renderings.set(key, raster(img) || img);
    img.onerror = () => renderings.set(key, 'star');
    img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(recolour(text, colour, width));
    return null;
  }

  const RASTER_PX = 512;
  function raster(img) {
    const d = root.document;
    if (!d) return null;
    const cv = d.createElement('canvas');
    cv.width = RASTER_PX;
    cv.height = RASTER_PX;
    cv.getContext('2d').drawImage(img, 0, 0, RASTER_PX, RASTER_PX);
    return cv;
  }

  // Starts fetching and rasterising a drawing before its first frame.
  function prepareDrawing(file, colour, width) {
    drawing(file, colour, width);
  }

  function builtInStar(c, x, y, d, colour, width) {
    const r = d / 2;
    c.beginPath();
    for (let i = 0; i <= 12; i++) {
      const rr = i % 2 ? r * 0.5 : r;
      const a = (i / 12) * TAU - Math.PI / 2;
      if (i === 0) c.moveTo(x + Math.cos(a) * rr, y + Math.sin(a) * rr);
      else c.lineTo(x + Math.cos(a) * rr, y + Math.sin(a) * rr);
    }
    c.strokeStyle = colour;
    c.lineWidth = width;
    c.stroke();
  }

  function drawDrawing(c, file, colour, width, x, y, diameter, turn, alpha) {
    if (!(diameter > 0.5) || alpha < 0.005) return;
    const img = drawing(file, colour, width);
    if (!img) return;
    c.save();
    c.globalAlpha = Math.min(1, alpha);
    c.translate(x, y);
    c.rotate(turn);
    if (img === 'star') builtInStar(c, 0, 0, diameter, colour, width / 2);
    else c.drawImage(img, -diameter / 2, -diameter / 2, diameter, diameter);
    c.restore();
  }

  const ZorvanSectorDrawings = { drawDrawing, prepareDrawing, recolour };
  root.ZorvanSectorDrawings = ZorvanSectorDrawings;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSectorDrawings;
})(globalThis);
