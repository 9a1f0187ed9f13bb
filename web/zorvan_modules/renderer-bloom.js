'use strict';
// The glow ("bloom") added over the finished board: either additive blurred
// copies drawn on the canvas itself, or two half-resolution copies shown
// through style blurs above it. Released when the board is idle or hidden.
(function (root) {
  const MODES = ['canvas', 'css', 'auto', 'off'];

  const settings = { enabled: false, mode: 'canvas', strength: 1, refreshMs: 32 };
  let scratch = null; // canvas mode: copy of the finished board
  // canvas mode: each pass's blurred copy at a quarter of the size, kept so
  // that an idle frame can reuse the last whole paint's glow
  const passCopies = [];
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

  // Draws a blurred copy of a source region into a small canvas. Engines
  // whose 2D canvas has no blur filter (WebKitGTK's) get the same soft glow
  // by halving the region step by step (each halving averages 2x2 pixels,
  // so thin lines fade rather than break into dots) until the radius is
  // about two pixels, then scaling it back up smoothly.
  const halves = [null, null];
  function blurredCopy(mctx, source, sx, sy, sw, sh, dw, dh, radius) {
    mctx.clearRect(0, 0, mctx.canvas.width, mctx.canvas.height);
    if (supportsFilter()) {
      mctx.filter = 'blur(' + Math.max(0.5, radius) + 'px)';
      mctx.drawImage(source, sx, sy, sw, sh, 0, 0, dw, dh);
      mctx.filter = 'none';
      return;
    }
    const shrink = Math.max(1, radius / 2);
    const tw = Math.max(1, Math.round(dw / shrink));
    const th = Math.max(1, Math.round(dh / shrink));
    let from = source;
    let box = { x: sx, y: sy, w: sw, h: sh };
    let turn = 0;
    while (box.w > tw || box.h > th) {
      const w = Math.max(tw, Math.ceil(box.w / 2));
      const h = Math.max(th, Math.ceil(box.h / 2));
      const to = (halves[turn] = ensureCanvas(halves[turn], Math.max(w, halves[turn] ? halves[turn].width : 0),
        Math.max(h, halves[turn] ? halves[turn].height : 0)));
      const tctx = to.getContext('2d');
      tctx.clearRect(0, 0, w, h);
      tctx.imageSmoothingEnabled = true;
      tctx.drawImage(from, box.x, box.y, box.w, box.h, 0, 0, w, h);
      from = to;
      box = { x: 0, y: 0, w, h };
      turn = 1 - turn;
    }
    mctx.imageSmoothingEnabled = true;
    mctx.imageSmoothingQuality = 'high';
    mctx.drawImage(from, box.x, box.y, box.w, box.h, 0, 0, dw, dh);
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
    const passes = canvasPasses(W, settings.strength);
    const sw = Math.max(1, Math.round(w / q));
    const sh = Math.max(1, Math.round(h / q));
    const sctx = scratch.getContext('2d');
    sctx.clearRect(0, 0, w, h);
    sctx.drawImage(canvas, 0, 0);
    const dpr = w / W;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalCompositeOperation = 'lighter';
    passes.forEach((pass, i) => {
      const copy = (passCopies[i] = ensureCanvas(passCopies[i], sw, sh));
      blurredCopy(copy.getContext('2d'), scratch, 0, 0, w, h, sw, sh, (pass.radius * dpr) / q);
      for (const alpha of pass.draws) {
        ctx.globalAlpha = alpha;
        ctx.drawImage(copy, 0, 0, w, h);
      }
    });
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
    const mode = effectiveMode(glowSwitchOn, true);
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
    if (effectiveMode(glowSwitchOn, true) !== 'canvas') return 0;
    return Math.ceil(2.5 * canvasPasses(W, settings.strength)[1].radius);
  }

  // Light added inside one region (device px) of ctx by `paint`.
  function lightInside(ctx, rect, paint) {
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath();
    ctx.rect(rect.x, rect.y, rect.w, rect.h);
    ctx.clip();
    ctx.globalCompositeOperation = 'lighter';
    paint();
    ctx.restore();
  }

  // An idle frame's glow: the last whole paint's blurred copies, drawn into
  // the region. A slowly spinning ring's blurred glow hardly changes, and
  // blurring again would cost most of the frame in a web view without a GPU.
  function reuseGlow(ctx, source, W, rect, q) {
    const passes = canvasPasses(W, settings.strength);
    const sw = Math.max(1, Math.round(source.width / q));
    const sh = Math.max(1, Math.round(source.height / q));
    if (passCopies.length < passes.length || passCopies.some((c) => c.width !== sw || c.height !== sh)) return false;
    const kx = sw / source.width;
    const ky = sh / source.height;
    lightInside(ctx, rect, () => passes.forEach((pass, i) => {
      for (const alpha of pass.draws) {
        ctx.globalAlpha = alpha;
        ctx.drawImage(passCopies[i], rect.x * kx, rect.y * ky, rect.w * kx, rect.h * ky, rect.x, rect.y, rect.w, rect.h);
      }
    }));
    return true;
  }

  // The glow of one region (device px) of the finished picture `source`,
  // added to ctx inside that region; its blur reads the source around it, so
  // the result matches the whole board's glow there.
  function applyRegion(ctx, source, W, rect, reachPx, glowSwitchOn) {
    // the style blurs (a chosen "css" glow) keep the last whole paint's glow
    if (effectiveMode(glowSwitchOn, true) !== 'canvas') return;
    const q = 4;
    if (reuseGlow(ctx, source, W, rect, q)) return;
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
    lightInside(ctx, rect, () => {
      for (const pass of canvasPasses(W, settings.strength)) {
        blurredCopy(mctx, source, sx, sy, sw, sh, smw, smh, (pass.radius * dpr) / q);
        for (const alpha of pass.draws) {
          ctx.globalAlpha = alpha;
          ctx.drawImage(regionSmall, 0, 0, smw, smh, sx, sy, sw, sh);
        }
      }
    });
  }

  // Frees every glow canvas (idle or hidden board); rebuilt on the next paint.
  function release() {
    for (const host of layers.keys()) hideCss(host);
    if (scratch) scratch.width = scratch.height = 0;
    for (const copy of passCopies) copy.width = copy.height = 0;
    if (regionSmall) regionSmall.width = regionSmall.height = 0;
    for (const c of halves) if (c) c.width = c.height = 0;
  }

  const ZorvanBloom = {
    MODES, settings, setEnabled, setMode, setStrength, setRefreshMs, effectiveMode, canvasPasses,
    apply, applyRegion, regionReach, release, hideCss, supportsFilter,
  };
  root.ZorvanBloom = ZorvanBloom;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanBloom;
})(globalThis);
