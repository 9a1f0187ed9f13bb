'use strict';
// A captured ship's explosion, started in one call: the capture cues, the
// line-art shatter of the victim's own drawing, the sector burst on its cell
// and the particle blast. They run on their own loop on an overlay over the
// whole board area, so they are not clipped by the board square and keep
// fading after the move that caused them, even while the next move flies.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const Art = root.ZorvanPieceArt || require('./piece-art.js');
  const Blast = root.ZorvanExplosionBlast || require('./explosion-blast.js');
  const Presets = root.ZorvanPresets || require('./presets.js');
  const { CENTER } = B;

  const PICKUP_AFTER_MS = 300;
  const STEAL_AFTER_MS = 200;
  const GEOMETRY_MS = 250;

  let config = {}; // the effect preset: blast entries per type, `_vectorShatter`, `_shatter`
  let blasts = [];
  let loopId = null;
  let overlay = null;
  let octx = null;
  let geometry = null; // {at, dpr, offX, offY, scale, w, h}
  let lastBox = null; // what the shatter painted last frame, in overlay pixels
  let shaking = false;
  let random = Math.random;
  let timers = { setTimeout: (fn, ms) => setTimeout(fn, ms) };

  const nowMs = () => (root.performance && root.performance.now ? root.performance.now() : Date.now());
  const doc = () => root.document || null;
  const shatter = () => root.VectorShatter || null;
  const isCarrier = (p) => !!p && !!(p.player1Relicor || p.player2Relicor);

  function setPresets(cfg) {
    config = cfg && typeof cfg === 'object' && !Array.isArray(cfg) ? cfg : {};
    const vs = shatter();
    if (vs) vs.setPresets(config._vectorShatter);
  }

  async function load() {
    setPresets(await Presets.fetchPreset('fx-config.json'));
  }

  // The side's colour of the board palette, and a lighter tint of it.
  function sideColours(side) {
    const c = Art.playerColour(side);
    const m = /^#([0-9a-f]{6})$/i.exec(c);
    if (!m) return { victim: c, tint: c };
    const n = parseInt(m[1], 16);
    const mix = (v) => Math.round(v + (255 - v) * 0.4);
    const tint = [(n >> 16) & 255, (n >> 8) & 255, n & 255].map(mix);
    return { victim: c, tint: 'rgb(' + tint.join(',') + ')' };
  }

  // ---- the overlay ----

  function board() {
    const d = doc();
    const square = d && d.getElementById('board-square');
    return square ? { square, area: square.parentNode } : null;
  }

  function ensureOverlay() {
    const b = board();
    if (!b || !b.area) return false;
    if (!overlay || overlay.parentNode !== b.area) {
      overlay = doc().createElement('canvas');
      overlay.className = 'capture-fx-overlay';
      overlay.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;pointer-events:none;z-index:6;';
      b.area.appendChild(overlay);
      octx = overlay.getContext('2d');
      geometry = null;
      if (root.addEventListener) root.addEventListener('resize', () => { geometry = null; });
    }
    return true;
  }

  // The overlay's size and the board square's place inside it; a layout
  // read, so kept for a short while.
  function measure(now) {
    if (geometry && now - geometry.at < GEOMETRY_MS) return geometry;
    const b = board();
    const r = root.ZorvanRenderer;
    const m = r && r.metrics ? r.metrics() : null;
    const areaRect = b.area.getBoundingClientRect();
    const sqRect = b.square.getBoundingClientRect();
    const dpr = root.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(areaRect.width * dpr));
    const h = Math.max(1, Math.round(areaRect.height * dpr));
    if (overlay.width !== w || overlay.height !== h) {
      overlay.width = w;
      overlay.height = h;
    }
    geometry = {
      at: now, dpr, w, h, offX: sqRect.left - areaRect.left, offY: sqRect.top - areaRect.top,
      scale: m && m.W > 0 ? sqRect.width / m.W || 1 : 1, areaW: areaRect.width, areaH: areaRect.height,
    };
    return geometry;
  }

  function clearOverlay(box) {
    if (!octx) return;
    octx.setTransform(1, 0, 0, 1, 0, 0);
    if (box) octx.clearRect(box.x, box.y, box.w, box.h);
    else octx.clearRect(0, 0, overlay.width, overlay.height);
  }

  function setShake(s) {
    const b = board();
    if (!b) return;
    if (s && (s.x || s.y || s.turn)) {
      b.square.style.transform = 'translate(' + s.x.toFixed(1) + 'px,' + s.y.toFixed(1) + 'px) rotate(' + s.turn.toFixed(4) + 'rad)';
      shaking = true;
    } else if (shaking) {
      b.square.style.transform = '';
      shaking = false;
    }
  }

  // ---- the loop ----

  function running() {
    return blasts.length > 0 || !!(shatter() && shatter().isActive());
  }

  function stop() {
    if (loopId !== null && root.cancelAnimationFrame) root.cancelAnimationFrame(loopId);
    loopId = null;
    clearOverlay(null);
    lastBox = null;
    setShake(null);
  }

  function ensureLoop() {
    if (loopId === null && root.requestAnimationFrame) loopId = root.requestAnimationFrame(frame);
  }

  function frame() {
    loopId = null;
    try {
      drawFrame(nowMs());
    } catch (err) {
      console.error('[Explosions] frame failed', err);
      reset();
      return;
    }
    if (running()) ensureLoop();
    else stop();
  }

  function drawFrame(now) {
    blasts = blasts.filter((b) => now - b.start < Math.min(b.params.duration, Blast.MAX_LIFE_MS));
    if (!running() || !ensureOverlay()) return;
    const g = measure(now);
    if (blasts.length || !lastBox) clearOverlay(null);
    else clearOverlay(lastBox);
    const k = g.dpr * g.scale;
    // board coordinates onto the board square's place in the overlay
    octx.setTransform(k, 0, 0, k, g.offX * g.dpr, g.offY * g.dpr);
    const area = { x: -g.offX / g.scale, y: -g.offY / g.scale, w: g.areaW / g.scale, h: g.areaH / g.scale };
    let shake = null;
    const newest = blasts[blasts.length - 1];
    for (const b of blasts) {
      const progress = (now - b.start) / b.params.duration;
      const s = Blast.shakeOf(b, progress, now);
      if (b === newest) shake = s;
      octx.save();
      octx.translate(s.x, s.y);
      Blast.drawBlast(octx, b, now, area);
      octx.restore();
    }
    setShake(shake);
    const vs = shatter();
    lastBox = null;
    if (vs && vs.isActive()) {
      // the strokes carry their own soft halo: a blur of the whole overlay
      // each frame costs more than the rest of the effect together
      if (typeof vs.setHalo === 'function') vs.setHalo(root._zorvanGlowEnabled !== false);
      vs.tick(octx, now);
      const bx = vs.getBounds();
      if (bx) {
        const x = Math.floor(bx.x * k + g.offX * g.dpr) - 1;
        const y = Math.floor(bx.y * k + g.offY * g.dpr) - 1;
        lastBox = { x, y, w: Math.ceil(bx.w * k) + 3, h: Math.ceil(bx.h * k) + 3 };
      }
    }
  }

  // ---- starting ----

  function pieceSize() {
    const r = root.ZorvanRenderer;
    const m = r && r.metrics ? r.metrics() : null;
    if (!m) return 10;
    return Math.max(7, Math.min(m.W * 0.022, m.innerSpacing));
  }

  function playCue(name) {
    const sfx = root._zorvanSFX;
    try {
      if (sfx && typeof sfx.play === 'function') sfx.play(name);
    } catch (err) {
      console.error('[Explosions] cue failed', err);
    }
  }

  // The sector burst on the victim's cell; a preset without the type's own
  // burst falls back to the common capture burst.
  function sectorBurst(name, node, side) {
    const fx = root.SectorFX;
    if (!fx || typeof fx.play !== 'function') return;
    const anim = root.ZorvanAnim;
    const focus = anim && typeof anim.fxSectorOf === 'function' ? anim.fxSectorOf(node) : { ring: 0, line: 0 };
    const options = { relicorPlayer: side, node };
    try {
      if (fx.play(name, focus, options) === false && name !== 'user_steals_relicor') fx.play('capture', focus, options);
    } catch (err) {
      console.error('[Explosions] sector burst failed', err);
    }
  }

  // o: {victim, node, variant, silent, now}
  function startCaptureEffects(o) {
    const victim = o && o.victim;
    const pos = victim && B.nodePos(o.node);
    if (!pos) return false;
    const now = Number.isFinite(o.now) ? o.now : nowMs();
    const carrier = isCarrier(victim);
    const side = victim.player === 'player2' ? 'player2' : 'player1';
    const later = (fn, ms) => timers.setTimeout(fn, ms);
    if (!o.silent) {
      playCue('explosion');
      if (carrier) later(() => playCue('relicorPickup'), PICKUP_AFTER_MS);
    }
    const vs = shatter();
    const svgText = Art.svgTextOf ? Art.svgTextOf(victim.type) : null;
    if (vs && svgText) {
      vs.setPresets(config._vectorShatter);
      const all = config._vectorShatter && typeof config._vectorShatter === 'object' ? config._vectorShatter : {};
      const variantKey = o.variant ? victim.type + '_' + o.variant : null;
      const sz = pieceSize();
      const PieceDraw = root.ZorvanPieceDraw;
      vs.explode({
        x: pos.x, y: pos.y, sz, drawnSpan: sz * 2.4,
        rotation: o.node === CENTER || !PieceDraw ? 0 : PieceDraw.nodeOrientation(o.node),
        svgText, color: Art.playerColour(side), player: side,
        pieceType: variantKey && all[variantKey] ? variantKey : victim.type, now,
      });
    }
    if (o.variant !== 'redring') {
      sectorBurst(carrier ? 'relicor_carrier_death' : victim.type + '_death', o.node, side);
      if (carrier) later(() => sectorBurst('user_steals_relicor', o.node, side), STEAL_AFTER_MS);
    }
    const params = Blast.blastParams(victim, config);
    const r = root.ZorvanRenderer;
    const m = r && r.metrics ? r.metrics() : null;
    const blast = Blast.createBlast({ x: pos.x, y: pos.y, W: m ? m.W : 700, now }, params, sideColours(side), random);
    if (blast.particles.length || params.flashPulses || params.shockMult || params.beamCount || params.glowScale) blasts.push(blast);
    if (running()) ensureLoop();
    return true;
  }

  // A silent detonation of a ship (the end of a game's ring by ring blasts).
  function detonatePieceAt(node, piece) {
    return startCaptureEffects({ victim: piece, node, variant: 'redring', silent: true });
  }

  function reset() {
    blasts = [];
    const vs = shatter();
    if (vs) vs.reset();
    stop();
  }

  const ZorvanExplosions = {
    load, setPresets, startCaptureEffects, detonatePieceAt, reset, sideColours,
    presets: () => config,
    isActive: running,
    blasts: () => blasts,
    setRandom: (fn) => {
      random = typeof fn === 'function' ? fn : Math.random;
    },
    // tests run the delayed cues and bursts themselves
    useTimers: (t) => {
      timers = t && typeof t.setTimeout === 'function' ? t : { setTimeout: (fn, ms) => setTimeout(fn, ms) };
    },
  };
  root.ZorvanExplosions = ZorvanExplosions;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanExplosions;

  const d = doc();
  if (d && typeof d.getElementById === 'function' && typeof fetch === 'function') {
    if (d.readyState === 'complete') load();
    else root.addEventListener('load', () => load(), { once: true });
  }
})(globalThis);
