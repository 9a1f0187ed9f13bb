'use strict';
// Colours of the theme presets: a strict CSS colour reader (anything it does
// not know is refused, so a preset value can never smuggle more CSS into a
// style), the active palette of a palette preset, and the colour slots of
// the menu preset ("p:N" palette references, a level that fades towards
// transparent, the text dim).
(function (root) {
  // the CSS named colours, name:rrggbb
  const NAMED_TEXT =
    'aliceblue:f0f8ff antiquewhite:faebd7 aqua:00ffff aquamarine:7fffd4 azure:f0ffff beige:f5f5dc ' +
    'bisque:ffe4c4 black:000000 blanchedalmond:ffebcd blue:0000ff blueviolet:8a2be2 brown:a52a2a ' +
    'burlywood:deb887 cadetblue:5f9ea0 chartreuse:7fff00 chocolate:d2691e coral:ff7f50 ' +
    'cornflowerblue:6495ed cornsilk:fff8dc crimson:dc143c cyan:00ffff darkblue:00008b darkcyan:008b8b ' +
    'darkgoldenrod:b8860b darkgray:a9a9a9 darkgreen:006400 darkgrey:a9a9a9 darkkhaki:bdb76b ' +
    'darkmagenta:8b008b darkolivegreen:556b2f darkorange:ff8c00 darkorchid:9932cc darkred:8b0000 ' +
    'darksalmon:e9967a darkseagreen:8fbc8f darkslateblue:483d8b darkslategray:2f4f4f ' +
    'darkslategrey:2f4f4f darkturquoise:00ced1 darkviolet:9400d3 deeppink:ff1493 deepskyblue:00bfff ' +
    'dimgray:696969 dimgrey:696969 dodgerblue:1e90ff firebrick:b22222 floralwhite:fffaf0 ' +
    'forestgreen:228b22 fuchsia:ff00ff gainsboro:dcdcdc ghostwhite:f8f8ff gold:ffd700 ' +
    'goldenrod:daa520 gray:808080 green:008000 greenyellow:adff2f grey:808080 honeydew:f0fff0 ' +
    'hotpink:ff69b4 indianred:cd5c5c indigo:4b0082 ivory:fffff0 khaki:f0e68c lavender:e6e6fa ' +
    'lavenderblush:fff0f5 lawngreen:7cfc00 lemonchiffon:fffacd lightblue:add8e6 lightcoral:f08080 ' +
    'lightcyan:e0ffff lightgoldenrodyellow:fafad2 lightgray:d3d3d3 lightgreen:90ee90 lightgrey:d3d3d3 ' +
    'lightpink:ffb6c1 lightsalmon:ffa07a lightseagreen:20b2aa lightskyblue:87cefa ' +
    'lightslategray:778899 lightslategrey:778899 lightsteelblue:b0c4de lightyellow:ffffe0 lime:00ff00 ' +
    'limegreen:32cd32 linen:faf0e6 magenta:ff00ff maroon:800000 mediumaquamarine:66cdaa ' +
    'mediumblue:0000cd mediumorchid:ba55d3 mediumpurple:9370db mediumseagreen:3cb371 ' +
    'mediumslateblue:7b68ee mediumspringgreen:00fa9a mediumturquoise:48d1cc mediumvioletred:c71585 ' +
    'midnightblue:191970 mintcream:f5fffa mistyrose:ffe4e1 moccasin:ffe4b5 navajowhite:ffdead ' +
    'navy:000080 oldlace:fdf5e6 olive:808000 olivedrab:6b8e23 orange:ffa500 orangered:ff4500 ' +
    'orchid:da70d6 palegoldenrod:eee8aa palegreen:98fb98 paleturquoise:afeeee palevioletred:db7093 ' +
    'papayawhip:ffefd5 peachpuff:ffdab9 peru:cd853f pink:ffc0cb plum:dda0dd powderblue:b0e0e6 ' +
    'purple:800080 rebeccapurple:663399 red:ff0000 rosybrown:bc8f8f royalblue:4169e1 ' +
    'saddlebrown:8b4513 salmon:fa8072 sandybrown:f4a460 seagreen:2e8b57 seashell:fff5ee sienna:a0522d ' +
    'silver:c0c0c0 skyblue:87ceeb slateblue:6a5acd slategray:708090 slategrey:708090 snow:fffafa ' +
    'springgreen:00ff7f steelblue:4682b4 tan:d2b48c teal:008080 thistle:d8bfd8 tomato:ff6347 ' +
    'turquoise:40e0d0 violet:ee82ee wheat:f5deb3 white:ffffff whitesmoke:f5f5f5 yellow:ffff00 ' +
    'yellowgreen:9acd32';
  const NAMED = new Map(NAMED_TEXT.split(' ').map((pair) => pair.split(':')));

  const NUMBER = '[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:e[+-]?\\d+)?';
  const ARG = '(' + NUMBER + ')(%|deg|turn|rad|grad)?';
  // rgb()/rgba()/hsl()/hsla(): three numbers, an optional alpha, separated
  // by commas or (modern form) spaces with a slash before the alpha
  const FUNCTION_RE = new RegExp('^(rgba?|hsla?)\\(\\s*' + ARG + '(?:\\s*,\\s*|\\s+)' + ARG +
    '(?:\\s*,\\s*|\\s+)' + ARG + '(?:(?:\\s*,\\s*|\\s*/\\s*)' + ARG + ')?\\s*\\)$');

  const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

  function channel(value, unit) {
    if (unit === '%') return clamp((value / 100) * 255, 0, 255);
    if (unit) return NaN;
    return clamp(value, 0, 255);
  }

  function alpha(value, unit) {
    if (value === undefined) return 1;
    if (unit === '%') return clamp(value / 100, 0, 1);
    if (unit) return NaN;
    return clamp(value, 0, 1);
  }

  function hue(value, unit) {
    const perTurn = { deg: 360, turn: 1, rad: 2 * Math.PI, grad: 400 };
    if (unit === '%') return NaN;
    return (((value / (perTurn[unit || 'deg'] / 360)) % 360) + 360) % 360;
  }

  function hslToRgb(h, s, l) {
    const a = s * Math.min(l, 1 - l);
    const f = (n) => {
      const k = (n + h / 30) % 12;
      return 255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1)));
    };
    return [f(0), f(8), f(4)];
  }

  function fromHex(h) {
    const n = h.length <= 4 ? [...h].map((c) => parseInt(c + c, 16)) : h.match(/../g).map((p) => parseInt(p, 16));
    return { r: n[0], g: n[1], b: n[2], a: n.length === 4 ? n[3] / 255 : 1 };
  }

  // {r, g, b, a} of a CSS colour (hex, rgb()/rgba()/hsl()/hsla() with
  // numbers, a named colour, "transparent"); null for anything else.
  function parseCssColour(text) {
    if (typeof text !== 'string' || text.length > 100) return null;
    const s = text.trim().toLowerCase();
    if (s === 'transparent') return { r: 0, g: 0, b: 0, a: 0 };
    if (NAMED.has(s)) return fromHex(NAMED.get(s));
    const hex = /^#([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/.exec(s);
    if (hex) return fromHex(hex[1]);
    const m = FUNCTION_RE.exec(s);
    if (!m) return null;
    const [, fn, v1, u1, v2, u2, v3, u3, v4, u4] = m;
    const a = alpha(v4 === undefined ? undefined : Number(v4), u4);
    let rgb;
    if (fn.startsWith('rgb')) {
      rgb = [channel(Number(v1), u1), channel(Number(v2), u2), channel(Number(v3), u3)];
    } else {
      if (u2 !== '%' || u3 !== '%') return null;
      const h = hue(Number(v1), u1);
      rgb = hslToRgb(h, clamp(Number(v2) / 100, 0, 1), clamp(Number(v3) / 100, 0, 1));
    }
    if (![...rgb, a].every(Number.isFinite)) return null;
    return { r: rgb[0], g: rgb[1], b: rgb[2], a };
  }

  const isCssColour = (text) => parseCssColour(text) !== null;

  const round4 = (v) => Math.round(v * 10000) / 10000;
  const rgbaText = (c, a) =>
    'rgba(' + Math.round(c.r) + ',' + Math.round(c.g) + ',' + Math.round(c.b) + ',' + round4(a) + ')';

  // The 8 colours of a palette preset: version 2 (or the older "format" 2)
  // with a `palettes` map gives the active palette's colours ("A" when none
  // is named); otherwise a top-level `colours` list; otherwise none.
  function paletteFrom(preset) {
    if (Array.isArray(preset)) return preset.slice(0, 8);
    if (!preset || typeof preset !== 'object') return null;
    if (preset.palettes && typeof preset.palettes === 'object') {
      const key = typeof preset.activePalette === 'string' ? preset.activePalette : 'A';
      const pal = preset.palettes[key];
      return pal && Array.isArray(pal.colours) ? pal.colours.slice(0, 8) : null;
    }
    return Array.isArray(preset.colours) ? preset.colours.slice(0, 8) : null;
  }

  // A colour slot to the colour to paint, or null (the stylesheet keeps the
  // channel). A slot is a string ("p:N" or a CSS colour) or {c, d}, d being
  // a level that fades the colour towards transparent. Text that is not a
  // colour is refused: it would reach an inline style.
  function resolveSlot(slot, palette) {
    let text = slot;
    let level = 1;
    if (slot && typeof slot === 'object' && !Array.isArray(slot)) {
      text = slot.c;
      if (typeof slot.d === 'number' && Number.isFinite(slot.d)) level = Math.max(0, slot.d);
    }
    if (typeof text !== 'string' || text.trim() === '') return null;
    text = text.trim();
    const ref = /^p:(\d+)$/.exec(text);
    if (ref) {
      const c = Array.isArray(palette) ? palette[Number(ref[1])] : undefined;
      text = typeof c === 'string' ? c.trim() : '';
    }
    const parsed = parseCssColour(text);
    if (!parsed) return null;
    if (level >= 1) return text;
    return rgbaText(parsed, parsed.a * level);
  }

  // The text colour with red, green and blue times the dim, alpha kept.
  function dimColour(colour, dim) {
    const c = parseCssColour(colour) || parseComputed(colour);
    if (!c || typeof dim !== 'number' || !Number.isFinite(dim)) return colour;
    const d = clamp(dim, 0, 1);
    return rgbaText({ r: c.r * d, g: c.g * d, b: c.b * d }, c.a);
  }

  // computed styles report colours as "rgb(r, g, b)" or "rgba(...)", and
  // newer engines sometimes as "color(srgb r g b / a)"
  function parseComputed(text) {
    const m = typeof text === 'string' && /^color\(srgb ([\d.]+) ([\d.]+) ([\d.]+)(?: \/ ([\d.]+))?\)$/.exec(text.trim());
    if (!m) return null;
    return { r: m[1] * 255, g: m[2] * 255, b: m[3] * 255, a: m[4] === undefined ? 1 : Number(m[4]) };
  }

  const ZorvanThemeColour = { parseCssColour, isCssColour, paletteFrom, resolveSlot, dimColour, rgbaText };
  root.ZorvanThemeColour = ZorvanThemeColour;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanThemeColour;
})(globalThis);
