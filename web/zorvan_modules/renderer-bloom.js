'use strict';
// The glow ("bloom") added over the finished board: either additive blurred
// copies drawn on the canvas itself, or two half-resolution copies shown
// through style blurs above it. Released when the board is idle or hidden.
(function (root) {
  const MODES = ['canvas', 'css', 'auto', 'off'];

  const settings = { enabled: false, mode: 'canvas', strength: 1, refreshMs: 32 };
  let scratch = null; // canvas mode: copy of the finished board
  let small = null; // canvas mode: the copy at a quarter of the size
  let regionSmall = null; // canvas mode: a quarter-size copy of one region
  const layers = new Map(); // host canvas -> {a, b, last}
  let filterSupport = null;

  function supportsFilter() {
    if (filterSupport !== null) return filterSupport;
    try {
      const c = root.document.createElement('canvas').getContext('2d');
      filterSupport = !!c && 'filter' in c;
    } catch (err) {
      filterSupport = false;
    }
    return filterSupport;
  }

  function setEnabled(v) {
    if (typeof v === 'boolean') settings.enabled = v;
  }
  function setMode(v) {
    if (typeof v === 'string' && MODES.includes(v)) settings.mode = v;
  }
  function setStrength(v) {
    if (typeof v === 'number' && Number.isFinite(v) && v >= 0) settings.strength = v;
  }
  function setRefreshMs(v) {
    if (typeof v === 'number' && Number.isFinite(v) && v >= 0) settings.refreshMs = v;
  }

  // off, "canvas" or "css", after the switch, the strength and the engine's
  // support for blur filters.
  function effectiveMode(glowSwitchOn, filterSupported) {
    if (!settings.enabled || settings.mode === 'off' || !glowSwitchOn || !(settings.strength > 0)) return 'off';
    if (settings.mode === 'css') return 'css';
    if (settings.mode === 'auto') return filterSupported ? 'canvas' : 'css';
    return filterSupported ? 'canvas' : 'off';
  }

  // Two passes of (blur radius px, opacity), each opacity split into draws
  // of at most 1, at most 12 per pass.
  function canvasPasses(W, strength) {
    const split = (opacity) => {
      const draws = [];
      let left = opacity;
      while (left > 1e-6 && draws.length < 12) {
        draws.push(Math.min(1, left));
        left -= 1;
      }
      return draws;
    };
    return [
      { radius: Math.max(1, Math.round(W * 0.012)), draws: split(0.65 * strength) },
      { radius: Math.max(2, Math.round(W * 0.035)), draws: split(0.45 * strength) },
    ];
  }

  function ensureCanvas(c, w, h) {
    const canvas = c || root.document.createElement('canvas');
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
    return canvas;
  }

  // The blur runs on a quarter-size copy: a wide blur of a downscaled image
  // looks the same once scaled back up and costs a sixteenth of the pixels.
  function applyCanvas(canvas, ctx, W) {
    const w = canvas.width;
    const h = canvas.height;
    const q = 4;
    scratch = ensureCanvas(scratch, w, h);
    small = ensureCanvas(small, Math.max(1, Math.round(w / q)), Math.max(1, Math.round(h / q)));
    const sctx = scratch.getContext('2d');
    sctx.clearRect(0, 0, w, h);
    sctx.drawImage(canvas, 0, 0);
    const mctx = small.getContext('2d');
    const dpr = w / W;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalCompositeOperation = 'lighter';
    for (const pass of canvasPasses(W, settings.strength)) {
      mctx.clearRect(0, 0, small.width, small.height);
      mctx.filter = 'blur(' + Math.max(0.5, (pass.radius * dpr) / q) + 'px)';
      mctx.drawImage(scratch, 0, 0, small.width, small.height);
      mctx.filter = 'none';
      for (const alpha of pass.draws) {
        ctx.globalAlpha = alpha;
        ctx.drawImage(small, 0, 0, w, h);
      }
    }
    ctx.restore();
  }

  function cssLayers(host) {
    let l = layers.get(host);
    if (l) return l;
    const parent = host.parentNode;
    if (!parent) return null;
    const make = (cls) => {
      const c = root.document.createElement('canvas');
      c.className = 'board-bloom ' + cls;
      c.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;pointer-events:none;mix-blend-mode:screen;';
      parent.insertBefore(c, host.nextSibling);
      return c;
    };
    l = { a: make('bloom-near'), b: make('bloom-far'), last: -Infinity };
    layers.set(host, l);
    return l;
  }

  function applyCss(host, W, force) {
    const l = cssLayers(host);
    if (!l) return;
    const t = root.performance.now();
    if (!force && t - l.last < settings.refreshMs) return;
    l.last = t;
    const w = Math.max(1, Math.round(host.width / 2));
    const h = Math.max(1, Math.round(host.height / 2));
    ensureCanvas(l.a, w, h);
    ensureCanvas(l.b, Math.max(1, Math.round(w / 2)), Math.max(1, Math.round(h / 2)));
    const actx = l.a.getContext('2d');
    actx.clearRect(0, 0, w, h);
    actx.drawImage(host, 0, 0, w, h);
    const bctx = l.b.getContext('2d');
    bctx.clearRect(0, 0, l.b.width, l.b.height);
    bctx.drawImage(l.a, 0, 0, l.b.width, l.b.height);
    const bright = settings.strength !== 1 ? ' brightness(' + settings.strength + ')' : '';
    const fa = 'blur(' + Math.round(W * 0.012) + 'px)' + bright;
    const fb = 'blur(' + Math.round(W * 0.035) + 'px)' + bright;
    if (l.a.style.filter !== fa) l.a.style.filter = fa;
    if (l.b.style.filter !== fb) l.b.style.filter = fb;
    l.a.style.opacity = '0.65';
    l.b.style.opacity = '0.45';
    l.a.style.display = '';
    l.b.style.display = '';
  }

  // Adds the glow to a finished picture. force: refresh the css copies now
  // (a move or the game start is playing).
  function apply(canvas, ctx, W, glowSwitchOn, force) {
    const mode = effectiveMode(glowSwitchOn, supportsFilter());
    if (mode !== 'css') hideCss(canvas);
    if (mode === 'canvas') applyCanvas(canvas, ctx, W);
    else if (mode === 'css') applyCss(canvas, W, force);
    return mode;
  }

  function hideCss(host) {
    const l = layers.get(host);
    if (!l) return;
    for (const c of [l.a, l.b]) {
      c.width = 0;
      c.height = 0;
      c.style.display = 'none';
    }
    l.last = -Infinity;
  }

  // How far (CSS px) a change spreads its glow; 0 when the glow is not drawn on the canvas.
  function regionReach(W, glowSwitchOn) {
    if (effectiveMode(glowSwitchOn, supportsFilter()) !== 'canvas') return 0;
    return Math.ceil(2.5 * canvasPasses(W, settings.strength)[1].radius);
  }

  // The glow of one region (device px) of the finished picture `source`,
  // added to ctx inside that region; its blur reads the source around it, so
  // the result matches the whole board's glow there.
  function applyRegion(ctx, source, W, rect, reachPx, glowSwitchOn) {
    const mode = effectiveMode(glowSwitchOn, supportsFilter());
    if (mode === 'css') applyCss(ctx.canvas, W, false);
    if (mode !== 'canvas') return;
    const q = 4;
    const dpr = source.width / W;
    const sx = Math.max(0, Math.floor((rect.x - reachPx) / q) * q);
    const sy = Math.max(0, Math.floor((rect.y - reachPx) / q) * q);
    const sw = Math.min(source.width - sx, Math.ceil((rect.w + 2 * reachPx) / q) * q);
    const sh = Math.min(source.height - sy, Math.ceil((rect.h + 2 * reachPx) / q) * q);
    if (!(sw > 0 && sh > 0)) return;
    const smw = Math.max(1, sw / q);
    const smh = Math.max(1, sh / q);
    regionSmall = ensureCanvas(regionSmall, Math.ceil(smw), Math.ceil(smh));
    const mctx = regionSmall.getContext('2d');
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath();
    ctx.rect(rect.x, rect.y, rect.w, rect.h);
    ctx.clip();
    ctx.globalCompositeOperation = 'lighter';
    for (const pass of canvasPasses(W, settings.strength)) {
      mctx.clearRect(0, 0, regionSmall.width, regionSmall.height);
      mctx.filter = 'blur(' + Math.max(0.5, (pass.radius * dpr) / q) + 'px)';
      mctx.drawImage(source, sx, sy, sw, sh, 0, 0, smw, smh);
      mctx.filter = 'none';
      for (const alpha of pass.draws) {
        ctx.globalAlpha = alpha;
        ctx.drawImage(regionSmall, 0, 0, smw, smh, sx, sy, sw, sh);
      }
    }
    ctx.restore();
  }

  // Frees every glow canvas (idle or hidden board); rebuilt on the next paint.
  function release() {
    for (const host of layers.keys()) hideCss(host);
    if (scratch) scratch.width = scratch.height = 0;
    if (small) small.width = small.height = 0;
    if (regionSmall) regionSmall.width = regionSmall.height = 0;
  }

  const ZorvanBloom = {
    MODES, settings, setEnabled, setMode, setStrength, setRefreshMs, effectiveMode, canvasPasses,
    apply, applyRegion, regionReach, release, hideCss, supportsFilter,
  };
  root.ZorvanBloom = ZorvanBloom;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanBloom;
})(globalThis);
