'use strict';
// The sector effect player: authored compositions of timed blocks on tracks
// that light the board's cells, nodes and outlines, throw particles and
// smoke, draw vector shapes and text, flash the background, distort the
// picture, fade or reveal the grid and the ships, and fire the game's two
// hooks (the game-start Relicor delivery and the end's ring detonations).
// The renderer calls tick between the grid and the ships and tickText after
// the ships; several compositions may run at once.
(function (root) {
  const Pat = root.ZorvanSectorPatterns || require('./sector-fx-patterns.js');
  const Layers = root.ZorvanSectorLayers || require('./sector-fx-layers.js');
  const Reveal = root.ZorvanSectorReveal || require('./sector-fx-reveal.js');
  const Drawings = root.ZorvanSectorDrawings || require('./sector-fx-drawings.js');
  const { num } = Pat;
  const TAU = Math.PI * 2;
  const DEFAULT_LENGTH_MS = 3000;
  const PRESET_URL = '/presets/fx-config.json';
  const GS_STAR = '/images/gamestart-star/star.svg';
  const EG_STAR = '/images/endgame-star/star.svg';
  const GS_IND = '/images/relicorindicator/relicorindicator.svg';
  const CELLS = 5 * 16;
  const NODES = 1 + 5 * 16;

  let ctx = null;
  let geometry = () => null;
  let presets = {};
  let running = []; // {comp, start, duration, fired:Set}
  let fade = null; // {start, length}
  let texts = []; // text layers deferred to the text step
  let setBackground = () => {};
  let onPlay = () => {};
  let lastBackground = null;

  // per-frame sums, reused: cells (r,g,b,a), outlines and fills (+ width or
  // steps), nodes (+ size)
  const cellSum = new Float32Array(CELLS * 4);
  const outlineSum = new Float32Array(CELLS * 5);
  const fillSum = new Float32Array(CELLS * 5);
  const nodeSum = new Float32Array(NODES * 5);
  const lists = { particle: [], smoke: [], vector: [], distortion: [], text: [], egRing: [], egStar: [], gsInd: [], gsStar: [] };

  const nowMs = () => (root.performance && root.performance.now ? root.performance.now() : Date.now());

  // ---- set-up and presets ----

  // options: {setBackground (css colour | null), onPlay ()}
  function init(context, geometryFn, options) {
    ctx = context || null;
    geometry = typeof geometryFn === 'function' ? geometryFn : () => null;
    const o = options || {};
    if (typeof o.setBackground === 'function') setBackground = o.setBackground;
    if (typeof o.onPlay === 'function') onPlay = o.onPlay;
    return reload();
  }

  function setContext(context) {
    ctx = context || null;
  }

  function setPresets(set) {
    presets = set && typeof set === 'object' ? set : {};
  }

  async function reload() {
    if (typeof root.fetch !== 'function') return false;
    try {
      const res = await root.fetch(PRESET_URL);
      if (!res.ok) throw new Error('HTTP ' + res.status);
      const json = await res.json();
      if (!json || typeof json._presets !== 'object' || json._presets === null) {
        console.warn('[SectorFX] No _presets found in fx-config.json');
        return false;
      }
      presets = json._presets;
      return true;
    } catch (err) {
      console.error('[SectorFX] could not load ' + PRESET_URL, err);
      return false;
    }
  }

  // ---- playing ----

  function readPlayerColour(player) {
    const d = root.document;
    let v = '';
    try {
      if (d && root.getComputedStyle) v = root.getComputedStyle(d.documentElement).getPropertyValue('--' + player + '-color').trim();
    } catch (err) {
      v = '';
    }
    if (Pat.parseColour(v)) return v;
    return player === 'player1' ? '#00ffff' : '#ff00ff';
  }

  function relicorColourOf(options) {
    const o = options || {};
    if (typeof o.relicorColor === 'string' && Pat.parseColour(o.relicorColor)) return o.relicorColor;
    if (o.relicorPlayer === 'player1' || o.relicorPlayer === 'player2') return readPlayerColour(o.relicorPlayer);
    return readPlayerColour('player2');
  }

  function play(name, focus, options, at) {
    const comp = presets[name];
    if (!comp || !Array.isArray(comp.tracks) || comp.tracks.length === 0) {
      console.warn('[SectorFX] No preset found for "' + name + '" (available: ' + Object.keys(presets).join(', ') + ')');
      return false;
    }
    if (comp.compDuration === 0) return false;
    if (fade) {
      running = [];
      fade = null;
    }
    root._gsStarFade = 1;
    const copy = JSON.parse(JSON.stringify(comp));
    const relicor = Pat.parseColour(relicorColourOf(options)) || [255, 0, 255];
    for (const track of copy.tracks) {
      if (!track || !Array.isArray(track.blocks)) continue;
      for (const block of track.blocks) {
        if (!block || typeof block !== 'object') continue;
        if (!block.pattern && track.pattern) block.pattern = track.pattern;
        const family = Pat.familyOf(block.pattern);
        if (focus && Pat.takesFocus(block.pattern)) {
          block.focalRing = focus.ring;
          block.focalLine = focus.line;
        }
        if (block.pattern === 'gs_relicor_ind') {
          // the two Relicors in the two sides' own colours unless authored
          if (!block.gsIndColor1) block.gsIndColor1 = readPlayerColour('player1');
          if (!block.gsIndColor2) block.gsIndColor2 = readPlayerColour('player2');
        }
        if (family === 'vector' && block.colorMode === 'player') {
          block.color1 = Pat.hex(relicor);
          block.color2 = Pat.hex(Pat.lighten(relicor, 0.5));
        }
      }
    }
    prepareDrawings(copy);
    const duration = typeof comp.compDuration === 'number' && comp.compDuration > 0 ? comp.compDuration : DEFAULT_LENGTH_MS;
    running.push({ comp: copy, name, start: typeof at === 'number' ? at : nowMs(), duration, fired: new Set() });
    try {
      onPlay(name);
    } catch (err) {
      console.error('[SectorFX] play listener failed', err);
    }
    return true;
  }

  // The stars and indicators of a composition are fetched and rasterised
  // when it starts, not on their first frame.
  function prepareDrawings(copy) {
    for (const track of copy.tracks) {
      for (const b of (track && track.blocks) || []) {
        if (!b) continue;
        const colour = () => Pat.hex(Pat.blockColour(b, 0, 0, 0));
        if (b.pattern === 'gs_star') Drawings.prepareDrawing(b.gsSvgFile || GS_STAR, colour(), num(b.gsLineWidth, 6));
        if (b.pattern === 'eg_star') Drawings.prepareDrawing(b.egSvgFile || EG_STAR, colour(), num(b.egLineWidth, 6));
        if (b.pattern === 'gs_relicor_ind') {
          for (const c of [b.gsIndColor1 || '#00ffff', b.gsIndColor2 || '#ff00ff']) Drawings.prepareDrawing(b.gsIndSvgFile || GS_IND, c, num(b.gsLineWidth, 4));
        }
      }
    }
  }

  function fadeOut(ms) {
    if (running.length === 0) return;
    fade = { start: nowMs(), length: typeof ms === 'number' && ms > 0 ? ms : 300 };
  }

  function stop() {
    running = [];
    fade = null;
    texts = [];
    restoreBackground();
  }

  function restoreBackground() {
    if (lastBackground === null) return;
    lastBackground = null;
    setBackground(null);
  }

  // Drops the compositions whose time is up; a frame must never be drawn
  // for one that has ended (its visibility blocks would hide the board).
  function prune(now) {
    const before = running.length;
    running = running.filter((run) => now - run.start < run.duration);
    if (before > 0 && running.length === 0) {
      fade = null;
      restoreBackground();
    }
  }

  function isPlaying() {
    prune(nowMs());
    return running.length > 0;
  }

  // ---- blocks ----

  // Every active block of a running composition: {block, local, env, track}.
  function activeBlocks(run, t, includeMuted) {
    const out = [];
    for (const track of run.comp.tracks) {
      if (!track || !Array.isArray(track.blocks) || (track.muted && !includeMuted)) continue;
      for (const block of track.blocks) {
        if (!block || typeof block !== 'object') continue;
        const start = num(block.start, 0);
        const duration = num(block.duration, 0);
        if (!(t >= start && t < start + duration)) continue;
        const local = t - start;
        out.push({ block, local, env: Pat.envelope(block, local), track });
      }
    }
    return out;
  }

  function blockPhase(block, local) {
    const ts = Pat.directedTime(block, local) / 1000;
    return { ts, cp: Pat.cyclePhase(block, ts), p: local / Math.max(1, num(block.duration, 1)) };
  }

  function fireHook(run, item, name, args) {
    const key = (item.track.id === undefined ? '' : item.track.id) + '/' + (item.block.id === undefined ? run.comp.tracks.indexOf(item.track) + ':' + item.track.blocks.indexOf(item.block) : item.block.id);
    if (run.fired.has(key)) return;
    run.fired.add(key);
    const fn = root[name];
    if (typeof fn !== 'function') return;
    try {
      fn(...args);
    } catch (err) {
      // a failing hook never stops the effect
    }
  }

  // ---- the frame step ----

  function fadeMultiplier(now) {
    if (!fade) return 1;
    return Math.max(0, 1 - (now - fade.start) / fade.length);
  }

  function tick(now) {
    texts = [];
    const at = typeof now === 'number' ? now : nowMs();
    if (running.length === 0) {
      restoreBackground();
      fade = null;
      return;
    }
    const fm = fadeMultiplier(at);
    if (fm <= 0) {
      stop();
      return;
    }
    prune(at);
    let background = null;
    for (let i = running.length - 1; i >= 0; i--) {
      const bg = drawComposition(running[i], at - running[i].start, fm);
      if (bg) background = bg;
    }
    if (background && background.a > 0.01) {
      const css = Layers.rgba(background.rgb, background.a);
      if (css !== lastBackground) {
        lastBackground = css;
        setBackground(css);
      }
    } else restoreBackground();
  }

  function clearLists() {
    for (const k of Object.keys(lists)) lists[k].length = 0;
    cellSum.fill(0);
    outlineSum.fill(0);
    fillSum.fill(0);
    nodeSum.fill(0);
  }

  function addTo(sum, stride, index, rgb, a, extra) {
    const o = index * stride;
    sum[o] = Math.min(255, sum[o] + rgb[0] * a);
    sum[o + 1] = Math.min(255, sum[o + 1] + rgb[1] * a);
    sum[o + 2] = Math.min(255, sum[o + 2] + rgb[2] * a);
    sum[o + 3] = Math.min(1, sum[o + 3] + a);
    if (stride > 4) sum[o + 4] = Math.max(sum[o + 4], extra);
  }

  // Collects one composition's blocks and draws them; returns its
  // background wish.
  function drawComposition(run, t, fm) {
    clearLists();
    let background = null;
    for (const item of activeBlocks(run, t, false)) {
      const { block, local, env } = item;
      const family = Pat.familyOf(block.pattern);
      const { ts, cp, p } = blockPhase(block, local);
      const cellLight = (sum, stride, extra) => (r, s, a) => {
        if (r >= 5) return;
        const alpha = a * env;
        if (alpha < 0.01) return;
        addTo(sum, stride, r * 16 + s, Pat.blockColour(block, r, s, t), alpha, extra);
      };
      switch (family) {
        case 'gs_relicor_transfer':
          fireHook(run, item, '_gsRelicorTransfer', [num(block.duration, 900) || 900, block]);
          break;
        case 'eg_explode':
          fireHook(run, item, '_egExplode', [num(block.egRing, 0), block]);
          break;
        case 'eg_red_ring': lists.egRing.push(item); break;
        case 'eg_star': lists.egStar.push(item); break;
        case 'gs_star': lists.gsStar.push(item); break;
        case 'gs_relicor_ind': lists.gsInd.push(item); break;
        case 'cell': Pat.cellPattern(block, cp, p, ts, cellLight(cellSum, 4)); break;
        case 'focal': Pat.focalPattern(block, cp, p, ts, cellLight(cellSum, 4)); break;
        case 'audio': Pat.likeCellPattern(block, cp, p, ts, cellLight(cellSum, 4)); break;
        case 'outline': Pat.likeCellPattern(block, cp, p, ts, cellLight(outlineSum, 5, num(block.outlineLineWidth, 1.5))); break;
        case 'fill': Pat.likeCellPattern(block, cp, p, ts, cellLight(fillSum, 5, num(block.minterSteps, 4))); break;
        case 'node': {
          const size = num(block.nodeSize, 1);
          Pat.nodePattern(block, cp, (r, l, a) => {
            const alpha = a * env;
            if (alpha < 0.01) return;
            addTo(nodeSum, 5, r === 0 ? 0 : 1 + (r - 1) * 16 + l, Pat.blockColour(block, r, r === 0 ? 0 : l, t), alpha, size);
          });
          break;
        }
        case 'background': {
          const bg = Layers.backgroundOf(block, local);
          background = { rgb: bg.rgb, a: bg.a * Math.min(1, env) };
          break;
        }
        case 'particle': lists.particle.push(item); break;
        case 'smoke': lists.smoke.push(item); break;
        case 'vector': lists.vector.push(item); break;
        case 'distortion': lists.distortion.push(item); break;
        case 'text': texts.push(item); break;
        default: // visibility and fades are read by the renderer; unknown patterns light nothing
      }
    }
    const g = geometry();
    if (ctx && g && g.W > 0) paintComposition(g, t, fm);
    return background;
  }

  // ---- painting ----

  function wedge(c, g, r, s) {
    const a0 = (TAU * s) / 16 - Math.PI / 2;
    const a1 = a0 + TAU / 16;
    const inner = r === 0 ? 0 : g.RR[r];
    const outer = g.RR[r + 1];
    c.beginPath();
    c.arc(g.CX, g.CY, outer, a0, a1);
    if (inner > 0) c.arc(g.CX, g.CY, inner, a1, a0, true);
    else c.lineTo(g.CX, g.CY);
    c.closePath();
  }

  function nodePoint(g, index) {
    if (index === 0) return { x: g.CX, y: g.CY };
    const r = 1 + Math.floor((index - 1) / 16);
    const l = (index - 1) % 16;
    const a = (TAU * l) / 16 - Math.PI / 2;
    return { x: g.CX + Math.cos(a) * g.RR[r], y: g.CY + Math.sin(a) * g.RR[r] };
  }

  // a lit cell's colour is its summed light (each block's colour times its
  // alpha), so full red and full blue meet as magenta
  function cellColour(sum, o) {
    return [Math.round(sum[o]), Math.round(sum[o + 1]), Math.round(sum[o + 2])];
  }

  function paintComposition(g, t, fm) {
    const c = ctx;
    const sc = g.W / 700;
    c.save();
    c.globalCompositeOperation = 'screen';
    for (let i = 0; i < CELLS; i++) {
      const a = cellSum[i * 4 + 3];
      if (a < 0.01) continue;
      const rgb = cellColour(cellSum, i * 4);
      c.globalAlpha = Math.min(1, a * 0.75 * fm);
      c.fillStyle = 'rgb(' + rgb[0] + ',' + rgb[1] + ',' + rgb[2] + ')';
      wedge(c, g, Math.floor(i / 16), i % 16);
      c.fill();
    }
    paintFills(c, g, t, fm);
    paintNodes(c, g, sc, fm);
    c.restore();
    paintEnd(c, g, sc, fm);
    paintStart(c, g, sc, fm);
    paintOutlines(c, g, fm);
    for (const item of lists.smoke) Layers.drawSmoke(c, g, item, fm);
    for (const item of lists.particle) Layers.drawParticles(c, g, item, fm);
    for (const item of lists.vector) Layers.drawVector(c, g, item, fm);
    for (const item of lists.distortion) Layers.distort(c, g, item, fm);
  }

  function paintFills(c, g, t, fm) {
    for (let i = 0; i < CELLS; i++) {
      const o = i * 5;
      const a = fillSum[o + 3];
      if (a < 0.01) continue;
      const [r, gr, b] = cellColour(fillSum, o);
      const steps = Math.max(1, Math.round(fillSum[o + 4] || 4));
      const ring = Math.floor(i / 16);
      const inner = ring === 0 ? 0 : g.RR[ring];
      const outer = g.RR[ring + 1];
      c.save();
      wedge(c, g, ring, i % 16);
      c.clip();
      for (let k = steps - 1; k >= 0; k--) {
        const h = (k / steps) * 120 + t * 0.06;
        const ch = (v) => Math.max(0, Math.min(255, Math.round(v)));
        const rr = ch(r * (0.5 + 0.5 * Math.sin(h)) + gr * 0.3 * Math.cos(1.3 * h));
        const gg = ch(gr * (0.5 + 0.5 * Math.sin(h + 2.1)) + b * 0.3 * Math.cos(0.7 * h));
        const bb = ch(b * (0.5 + 0.5 * Math.sin(h + 4.2)) + r * 0.3 * Math.cos(1.1 * h));
        c.globalAlpha = Math.min(1, a * fm);
        c.fillStyle = 'rgb(' + rr + ',' + gg + ',' + bb + ')';
        c.beginPath();
        c.arc(g.CX, g.CY, inner + ((outer - inner) * (k + 1)) / steps, 0, TAU);
        c.fill();
      }
      const lineH = Math.max(2, g.W / 200);
      c.globalAlpha = Math.min(1, a * 0.15 * fm);
      c.fillStyle = '#000';
      for (let y = g.CY - outer; y < g.CY + outer; y += lineH * 2) c.fillRect(g.CX - outer, y, outer * 2, lineH * 0.7);
      c.restore();
    }
  }

  function paintNodes(c, g, sc, fm) {
    for (let i = 0; i < NODES; i++) {
      const o = i * 5;
      const a = nodeSum[o + 3] * fm;
      if (a < 0.01) continue;
      const b = (nodeSum[o + 4] || 1) * 6 * sc;
      const { x, y } = nodePoint(g, i);
      const rgb = cellColour(nodeSum, o);
      const glow = c.createRadialGradient(x, y, 0, x, y, 3 * b);
      glow.addColorStop(0, Layers.rgba(rgb, a * 0.5));
      glow.addColorStop(0.4, Layers.rgba(rgb, a * 0.2));
      glow.addColorStop(1, Layers.rgba(rgb, 0));
      c.globalAlpha = 1;
      c.fillStyle = glow;
      c.beginPath();
      c.arc(x, y, 3 * b, 0, TAU);
      c.fill();
      c.globalAlpha = Math.min(1, a);
      c.fillStyle = Layers.rgba(rgb, 1);
      c.beginPath();
      c.arc(x, y, b, 0, TAU);
      c.fill();
      c.globalAlpha = Math.min(1, a * 0.8);
      c.fillStyle = '#ffffff';
      c.beginPath();
      c.arc(x, y, 0.4 * b, 0, TAU);
      c.fill();
    }
  }

  function paintOutlines(c, g, fm) {
    let any = false;
    for (let i = 0; i < CELLS && !any; i++) any = outlineSum[i * 5 + 3] >= 0.01;
    if (!any) return;
    c.save();
    c.globalCompositeOperation = 'screen';
    c.lineJoin = 'round';
    for (let i = 0; i < CELLS; i++) {
      const o = i * 5;
      const a = outlineSum[o + 3];
      if (a < 0.01) continue;
      const rgb = cellColour(outlineSum, o);
      const width = outlineSum[o + 4] || 1.5;
      wedge(c, g, Math.floor(i / 16), i % 16);
      c.globalAlpha = Math.min(1, a * fm);
      c.strokeStyle = Layers.rgba(rgb, 1);
      c.lineWidth = width;
      c.stroke();
      if (a > 0.3) {
        c.globalAlpha = Math.min(1, a * 0.3 * fm);
        c.strokeStyle = Layers.rgba(rgb, 0.2);
        c.lineWidth = width + 3;
        c.stroke();
      }
    }
    c.restore();
  }

  function paintEnd(c, g, sc, fm) {
    for (const item of lists.egRing) {
      const { block } = item;
      const alpha = Math.min(1, item.env) * fm;
      const ring = Math.max(1, Math.min(5, Math.round(num(block.egRing, 5))));
      const rgb = Pat.blockColour(block, ring, 0, 0);
      const colour = Layers.rgba(rgb, 1);
      const width = num(block.egLineWidth, 4) * sc;
      c.save();
      c.strokeStyle = colour;
      c.beginPath();
      c.arc(g.CX, g.CY, g.RR[ring], 0, TAU);
      if (block.egGlow) {
        c.globalAlpha = 0.3 * alpha;
        c.lineWidth = width + 8 * sc;
        c.stroke();
      }
      c.globalAlpha = alpha;
      c.lineWidth = width;
      c.stroke();
      c.restore();
      if (alpha >= 0.5) burnRing(ring, colour, num(block.egLineWidth, 5), !!block.egGlow);
    }
    for (const item of lists.egStar) {
      const { block, local, env } = item;
      const e = Math.min(1, env);
      const d = num(block.egStarSize, 1) * g.RR[1] * 1.9 * (0.12 + 0.88 * e);
      const colour = Pat.hex(Pat.blockColour(block, 0, 0, 0));
      Drawings.drawDrawing(c, block.egSvgFile || EG_STAR, colour, num(block.egLineWidth, 6), g.CX, g.CY, d,
        num(block.egSpin, 0) * (local / 1000), e * fm);
    }
  }

  // A red ring whose light passed half strength stays burned into the board
  // until the next game.
  function burnRing(ring, colour, width, glow) {
    if (!(root._egRedRings instanceof Set)) root._egRedRings = new Set();
    const isNew = !root._egRedRings.has(ring);
    root._egRedRings.add(ring);
    root._egRedRingColor = colour;
    root._egRedRingWidth = width;
    root._egRedRingGlow = glow;
    if (isNew && root.ZorvanRenderer && typeof root.requestAnimationFrame === 'function') {
      root.requestAnimationFrame(() => root.ZorvanRenderer.draw());
    }
  }

  function paintStart(c, g, sc, fm) {
    const starFade = Math.max(0, Math.min(1, num(root._gsStarFade, 1)));
    for (const item of lists.gsInd) {
      const { block, local, env } = item;
      const a = Math.min(1, env) * fm * starFade;
      const d = num(block.gsIndSize, 1) * g.RR[1] * 1.9;
      const turn = num(block.gsIndSpin, 0) * (local / 1000);
      const file = block.gsIndSvgFile || GS_IND;
      const width = num(block.gsLineWidth, 4);
      Drawings.drawDrawing(c, file, block.gsIndColor1 || '#00ffff', width, g.CX, g.CY, d, turn, a);
      Drawings.drawDrawing(c, file, block.gsIndColor2 || '#ff00ff', width, g.CX, g.CY, d * 0.82, -turn, a);
    }
    for (const item of lists.gsStar) {
      const { block, local, env } = item;
      const e = Math.min(1, env);
      const sec = local / 1000;
      const amt = num(block.gsPulseAmt, 0);
      const speed = num(block.gsPulseSpeed, 0);
      const pulse = amt > 0 && speed > 0 ? 1 + amt * Math.sin(TAU * speed * sec) : 1;
      const d = num(block.gsStarSize, 1) * g.RR[1] * 1.9 * (0.12 + 0.88 * e) * pulse;
      const colour = Pat.hex(Pat.blockColour(block, 0, 0, 0));
      Drawings.drawDrawing(c, block.gsSvgFile || GS_STAR, colour, num(block.gsLineWidth, 6), g.CX, g.CY, d,
        num(block.gsSpin, 0) * sec, e * fm * starFade);
    }
  }

  // The text step, after the ships.
  function tickText() {
    const g = geometry();
    if (!ctx || !g || texts.length === 0) return;
    const fm = fadeMultiplier(nowMs());
    for (const item of texts) Layers.drawText(ctx, g, item, fm);
  }

  // ---- what the renderer asks every frame ----

  function eachActive(fn, includeMuted) {
    const now = nowMs();
    for (const run of running) {
      const t = now - run.start;
      if (t >= run.duration) continue;
      for (const item of activeBlocks(run, t, includeMuted)) fn(item, run);
    }
  }

  // The active blocks of every running composition.
  function activeItems(includeMuted) {
    const out = [];
    eachActive((item) => out.push(item), includeMuted);
    return out;
  }

  const fadeState = (target) => Reveal.fadeState(activeItems(false), target);
  const getBoardAlpha = () => fadeState('board').alpha;
  const getPiecesAlpha = () => fadeState('pieces').alpha;
  // whether a layer needs drawing apart this frame (faded or dissolving)
  function layerTouched(target) {
    if (running.length === 0) return false;
    const f = fadeState(target);
    return f.alpha < 1 || f.passes.length > 0;
  }

  // Erases a layer's dissolve passes (the renderer's grid or ship layer).
  function applyDissolveMask(layer, target) {
    Reveal.eraseDissolves(layer, geometry(), fadeState(target).passes);
  }

  // Which grid elements and ships show, or null when no running
  // composition holds a visibility block (then everything shows).
  function getGridVisibility() {
    prune(nowMs());
    return Reveal.visibility(running, activeItems(false));
  }

  const SectorFX = {
    init, reload, setContext, setPresets, getPresets: () => presets, play, isPlaying, fadeOut, stop, tick, tickText,
    getBoardAlpha, getPiecesAlpha, applyDissolveMask, getGridVisibility, layerTouched,
    ringArcAlpha: Reveal.ringArcAlpha, lineAlpha: Reveal.lineAlpha, spokeAlpha: Reveal.spokeAlpha, hubAlpha: Reveal.hubAlpha,
    pieceVisibility: Reveal.pieceVisibility, gridFullyShown: Reveal.gridFullyShown,
    // the running compositions (their played copies), for tests and tools
    running: () => running.map((r) => ({ name: r.name, start: r.start, duration: r.duration, comp: r.comp })),
    DEFAULT_LENGTH_MS,
  };
  root.SectorFX = SectorFX;
  if (typeof module === 'object' && module.exports) module.exports = SectorFX;
})(globalThis);
