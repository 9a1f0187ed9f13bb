'use strict';
// What the sector effects hide and fade: the visibility record of the grid's
// rings, lines, spokes, wedges and hub and of each ship (with its fly-in),
// the fade multipliers of the grid and the ships, and the dissolve passes
// erased from their layers. Pure functions over the running compositions
// and their active blocks.
(function (root) {
  const Pat = root.ZorvanSectorPatterns || require('./sector-fx-patterns.js');
  const Layers = root.ZorvanSectorLayers || require('./sector-fx-layers.js');
  const { num } = Pat;
  const TAU = Math.PI * 2;

  // The fade blocks' alpha and dissolve passes for "board" or "pieces".
  function fadeState(items, target) {
    let alpha = 1;
    const passes = [];
    for (const item of items) {
      const name = item.block.pattern || '';
      if (Pat.familyOf(name) !== 'fade') continue;
      let aims;
      if (name.startsWith('bf_')) aims = target === 'board';
      else if (name.startsWith('pf_')) aims = target === 'pieces';
      else {
        const ft = item.block.fadeTarget || 'both';
        aims = ft === 'both' || ft === target;
      }
      if (!aims) continue;
      const kind = name.replace(/^(bf|pf|f)_/, '');
      if (kind === 'off') {
        alpha = 0;
        continue;
      }
      if (kind === 'on') continue;
      const dur = Math.max(1, num(item.block.duration, 1));
      let amount = Math.max(0, Math.min(1, Pat.directedTime(item.block, item.local) / dur));
      if (item.block.fadeDirection === 'in') amount = 1 - amount;
      const blend = num(item.block.blend, 1);
      if (kind === 'fade') alpha *= 1 - amount * blend;
      else passes.push({ kind, amount: amount * blend, block: item.block });
    }
    return { alpha: Math.max(0, Math.min(1, alpha)), passes };
  }

  // Erases a layer's dissolve passes (the renderer's grid or ship layer).
  function eraseDissolves(layer, g, passes) {
    if (!layer || !g || passes.length === 0) return;
    layer.save();
    layer.globalCompositeOperation = 'destination-out';
    layer.fillStyle = '#000';
    for (const pass of passes) erasePass(layer, g, pass);
    layer.restore();
  }

  function erasePass(c, g, pass) {
    const amt = pass.amount;
    const R = g.RR[5] * 1.15;
    const b = pass.block;
    const invert = b.dissolveInvert === 'yes' || b.dissolveInvert === true;
    switch (pass.kind) {
      case 'sector':
      case 'sweep': {
        const a0 = num(b.dissolveAngle, 0) * (Math.PI / 180) - Math.PI / 2;
        c.beginPath();
        c.moveTo(g.CX, g.CY);
        c.arc(g.CX, g.CY, R, a0, a0 + TAU * amt, invert);
        c.closePath();
        c.fill();
        return;
      }
      case 'ring':
      case 'radial': {
        c.beginPath();
        if (invert) {
          c.arc(g.CX, g.CY, R, 0, TAU);
          c.arc(g.CX, g.CY, R * (1 - amt), 0, TAU, true);
        } else c.arc(g.CX, g.CY, R * amt, 0, TAU);
        c.fill();
        return;
      }
      default: {
        // dither and grain: a fixed scatter of small squares, more of them
        // as the amount grows
        const cell = Math.max(3, num(b.dissolveGrain, 6) * (g.W / 700));
        const cols = Math.ceil(g.W / cell);
        for (let y = 0; y < cols; y++) {
          for (let x = 0; x < cols; x++) {
            if (Layers.hash(x + y * cols, pass.kind === 'grain' ? 5 : 9) < amt) c.fillRect(x * cell, y * cell, cell, cell);
          }
        }
      }
    }
  }

  // Which grid elements and ships show, or null when no running
  // composition holds a visibility block (then everything shows).
  // runs: the running compositions; items: their active blocks.
  function visibility(runs, items) {
    if (runs.length === 0) return null;
    let present = false;
    for (const run of runs) {
      for (const track of run.comp.tracks) {
        if (!track || !Array.isArray(track.blocks)) continue;
        if (track.blocks.some((b) => b && Pat.familyOf(b.pattern) === 'visibility')) present = true;
      }
    }
    if (!present) return null;
    const vis = {
      rings: new Array(5).fill(0), lines: new Array(16).fill(0), spokes: new Array(16).fill(0),
      sectors: new Array(16).fill(0), pieces: new Array(18).fill(0), hub: 0, fly: null,
      kinds: { grid: false, spokes: false, pieces: false, hub: false, chunks: false },
    };
    for (const run of runs) {
      for (const track of run.comp.tracks) {
        for (const b of (track && track.blocks) || []) {
          const n = b && b.pattern;
          if (n === 'v_grid_reveal') vis.kinds.grid = true;
          if (n === 'v_spoke_reveal') vis.kinds.spokes = true;
          if (n === 'v_piece_reveal' || n === 'gs_piece_fly') vis.kinds.pieces = true;
          if (n === 'v_center_reveal') vis.kinds.hub = true;
          if (n === 'gs_chunk_reveal') vis.kinds.chunks = true;
        }
      }
    }
    const raise = (arr, flags, e) => {
      if (!Array.isArray(flags)) return;
      for (let i = 0; i < arr.length; i++) if (flags[i]) arr[i] = Math.max(arr[i], e);
    };
    for (const item of items) {
      const { block } = item;
      const e = Math.max(0, Math.min(1, item.env));
      switch (block.pattern) {
        case 'v_grid_reveal':
        case 'v_spoke_reveal':
        case 'v_piece_reveal':
          raise(vis.rings, block.vRings, e);
          raise(vis.lines, block.vLines, e);
          raise(vis.spokes, block.vSpokes, e);
          raise(vis.pieces, block.vPieces, e);
          break;
        case 'v_center_reveal':
          vis.hub = Math.max(vis.hub, e);
          break;
        case 'gs_chunk_reveal':
          raise(vis.sectors, block.vSectors, e);
          break;
        case 'gs_piece_fly': {
          if (!vis.fly) vis.fly = new Array(18).fill(null);
          const dist = num(block.gsFlyDist, 1.4);
          for (let i = 0; i < 18; i++) {
            if (!Array.isArray(block.vPieces) || !block.vPieces[i] || e < vis.pieces[i]) continue;
            vis.pieces[i] = e;
            vis.fly[i] = dist * (1 - e);
          }
          break;
        }
        default:
      }
    }
    return vis;
  }

  // How visible one grid element is under a visibility record: the largest
  // raise among the kinds that are present; a kind that is absent leaves
  // its elements fully drawn.
  function ringArcAlpha(vis, ring, sector) {
    if (!vis || !(vis.kinds.grid || vis.kinds.chunks)) return 1;
    return Math.max(vis.kinds.grid ? vis.rings[ring - 1] || 0 : 0, vis.kinds.chunks ? vis.sectors[sector] || 0 : 0);
  }
  function lineAlpha(vis, line) {
    if (!vis || !(vis.kinds.grid || vis.kinds.chunks)) return 1;
    const chunk = vis.kinds.chunks ? Math.max(vis.sectors[line] || 0, vis.sectors[(line + 15) % 16] || 0) : 0;
    return Math.max(vis.kinds.grid ? vis.lines[line] || 0 : 0, chunk);
  }
  function spokeAlpha(vis, line) {
    if (!vis || !(vis.kinds.spokes || vis.kinds.chunks)) return 1;
    const chunk = vis.kinds.chunks ? Math.max(vis.sectors[line] || 0, vis.sectors[(line + 15) % 16] || 0) : 0;
    return Math.max(vis.kinds.spokes ? vis.spokes[line] || 0 : 0, chunk);
  }
  // Whether a record leaves the whole grid fully drawn (a reveal that has
  // finished), so the renderer may use its cached board.
  function gridFullyShown(vis) {
    if (!vis) return true;
    const full = (arr) => arr.every((v) => v >= 0.999);
    const k = vis.kinds;
    return (!k.grid || (full(vis.rings) && full(vis.lines))) && (!k.chunks || full(vis.sectors)) &&
      (!k.spokes || full(vis.spokes)) && (!k.hub || vis.hub >= 0.999);
  }
  const hubAlpha = (vis) => (!vis || !vis.kinds.hub ? 1 : vis.hub);
  function pieceVisibility(vis, slot) {
    if (!vis || !vis.kinds.pieces || !(slot >= 0 && slot < 18)) return { alpha: 1, fly: 0 };
    return { alpha: vis.pieces[slot] || 0, fly: (vis.fly && vis.fly[slot]) || 0 };
  }

  const ZorvanSectorReveal = {
    fadeState, eraseDissolves, visibility, ringArcAlpha, lineAlpha, spokeAlpha, hubAlpha, pieceVisibility, gridFullyShown,
  };
  root.ZorvanSectorReveal = ZorvanSectorReveal;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSectorReveal;
})(globalThis);
