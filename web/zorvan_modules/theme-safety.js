'use strict';
// Guards for preset values that reach the page: links must be http(s) or
// root-relative paths, font families plain names, and SVG fetched from the
// server is rebuilt from an allow-list before it is inserted (no scripts,
// event handlers, foreign content or references outside the drawing).
(function (root) {
  // "/images/x.svg" or "http(s)://host/..."; never "//host", "javascript:",
  // "data:", or anything with control characters or backslashes.
  function isSafeUrl(text) {
    if (typeof text !== 'string') return false;
    const s = text.trim();
    if (s === '' || s.length > 2048 || /[\s\\]/.test(s) || [...s].some((ch) => ch.charCodeAt(0) < 0x20 || ch.charCodeAt(0) === 0x7f)) {
      return false;
    }
    if (s.startsWith('/')) return !s.startsWith('//');
    return /^https?:\/\/[^/?#]+/i.test(s);
  }

  // Letters, digits, spaces, quotes, commas and hyphens: enough for any
  // font stack, never enough to close the declaration it is written into.
  function isSafeFamily(text) {
    return typeof text === 'string' && text.trim() !== '' && text.length <= 200 && /^[A-Za-z0-9 '",-]+$/.test(text);
  }

  const SVG_NS = 'http://www.w3.org/2000/svg';
  const ELEMENTS = new Set([
    'svg', 'g', 'path', 'line', 'polyline', 'polygon', 'circle', 'ellipse', 'rect', 'defs', 'use',
    'symbol', 'title', 'desc', 'lineargradient', 'radialgradient', 'stop', 'clippath', 'mask', 'text', 'tspan',
  ]);
  const ATTRIBUTES = new Set([
    'viewbox', 'width', 'height', 'x', 'y', 'x1', 'y1', 'x2', 'y2', 'cx', 'cy', 'r', 'rx', 'ry', 'd',
    'points', 'fill', 'fill-opacity', 'fill-rule', 'stroke', 'stroke-width', 'stroke-linecap',
    'stroke-linejoin', 'stroke-miterlimit', 'stroke-dasharray', 'stroke-dashoffset', 'stroke-opacity',
    'opacity', 'transform', 'id', 'class', 'offset', 'stop-color', 'stop-opacity', 'gradientunits',
    'gradienttransform', 'clip-path', 'clip-rule', 'mask', 'preserveaspectratio', 'vector-effect',
    'version', 'font-size', 'font-family', 'text-anchor', 'dominant-baseline', 'href', 'xlink:href',
  ]);
  // a value that points outside the drawing (url(http...), url(javascript:...))
  const urlOutside = (v) => /url\s*\(\s*['"]?\s*(?!#)/i.test(v) || /javascript:|data:/i.test(v);

  function cleanAttributes(src, dst) {
    for (const attr of Array.from(src.attributes)) {
      const name = attr.name.toLowerCase();
      const value = attr.value;
      if (!ATTRIBUTES.has(name) || name.startsWith('on')) continue;
      if (name === 'href' || name === 'xlink:href') {
        if (/^#[A-Za-z_][\w.-]*$/.test(value.trim())) dst.setAttribute('href', value.trim());
        continue;
      }
      if (urlOutside(value)) continue;
      dst.setAttribute(attr.name, value);
    }
  }

  function cleanNode(src, doc) {
    const name = (src.localName || src.nodeName || '').toLowerCase();
    if (!ELEMENTS.has(name)) return null;
    const dst = doc.createElementNS(SVG_NS, src.localName);
    cleanAttributes(src, dst);
    for (const child of Array.from(src.childNodes)) {
      if (child.nodeType === 3) {
        if (name === 'text' || name === 'tspan' || name === 'title' || name === 'desc') {
          dst.appendChild(doc.createTextNode(child.nodeValue));
        }
      } else if (child.nodeType === 1) {
        const kept = cleanNode(child, doc);
        if (kept) dst.appendChild(kept);
      }
    }
    return dst;
  }

  // The SVG text parsed as image/svg+xml and rebuilt element by element from
  // the allow-list, as markup; '' when it is not an SVG drawing at all.
  function sanitiseSvg(text, DOMParserImpl) {
    const Parser = DOMParserImpl || root.DOMParser;
    if (typeof text !== 'string' || typeof Parser !== 'function') return '';
    let parsed;
    try {
      parsed = new Parser().parseFromString(text, 'image/svg+xml');
    } catch (err) {
      return '';
    }
    const top = parsed && parsed.documentElement;
    if (!top || top.localName !== 'svg' || parsed.getElementsByTagName('parsererror').length) return '';
    const out = parsed.implementation.createDocument(SVG_NS, 'svg', null);
    const clean = cleanNode(top, out);
    if (!clean) return '';
    const Serializer = root.XMLSerializer || (parsed.defaultView && parsed.defaultView.XMLSerializer);
    if (typeof Serializer === 'function') return new Serializer().serializeToString(clean);
    return clean.outerHTML || '';
  }

  const ZorvanThemeSafety = { isSafeUrl, isSafeFamily, sanitiseSvg };
  root.ZorvanThemeSafety = ZorvanThemeSafety;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanThemeSafety;
})(globalThis);
