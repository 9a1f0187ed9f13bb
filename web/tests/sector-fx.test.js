'use strict';
// The sector effect player: block timing, colours and lit cells, the
// composition lifecycle (plays, lengths, fades, hooks), the visibility and
// fade records the renderer reads, and the shipped compositions.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const Pat = require('../zorvan_modules/sector-fx-patterns.js');
const FX = require('../zorvan_modules/sector-fx.js');

const SHIPPED = JSON.parse(fs.readFileSync(path.join(__dirname, '../presets/fx-config.json'), 'utf8'))._presets;

// A context that records what is drawn, enough for the frame step.
function recordingContext() {
  const calls = [];
  const gradient = { addColorStop() {} };
  const ctx = new Proxy({ calls }, {
    get(target, key) {
      if (key in target) return target[key];
      if (key === 'createRadialGradient' || key === 'createLinearGradient') return () => gradient;
      if (key === 'canvas') return null;
      if (key === 'measureText') return (text) => ({ width: 10 * String(text).length });
      return (...args) => calls.push([key, ...args]);
    },
    set(target, key, value) {
      target[key] = value;
      return true;
    },
  });
  return ctx;
}
const GEOMETRY = { W: 700, H: 700, CX: 350, CY: 350, RR: [0, 60, 120, 180, 240, 300] };

// The player with its geometry and a set of compositions.
function fresh(presets) {
  FX.stop();
  const fetch = globalThis.fetch;
  globalThis.fetch = async () => ({ ok: false, status: 404 });
  const error = console.error;
  console.error = () => {};
  try {
    FX.init(recordingContext(), () => GEOMETRY, {});
  } finally {
    globalThis.fetch = fetch;
    console.error = error;
  }
  FX.setPresets(presets);
}

const comp = (blocks, extra) => ({ compDuration: 2000, tracks: [{ id: 1, blocks }], ...extra });

test('a block\'s envelope rises over its fade-in and falls over its fade-out', () => {
  const block = { start: 0, duration: 7000, fadeIn: 400, fadeOut: 1450 };
  const cases = [[0, 0], [200, 0.5], [400, 1], [3000, 1], [7000 - 725, 0.5], [7000, 0]];
  for (const [local, want] of cases) assert.ok(Math.abs(Pat.envelope(block, local) - want) < 1e-9, `at ${local}`);
  assert.equal(Pat.envelope({ duration: 1000, blend: 0.5 }, 500), 0.5);
});

test('direction markers turn the flow of pattern time', () => {
  const cases = [
    [[], 1500, 1500],
    [[{ time: 1000, direction: -1 }], 1500, 500],
    [[{ time: 1000, direction: -1 }], 800, 800],
    [[{ time: 1000, direction: -1 }, { time: 1500, direction: 1 }], 2000, 1000],
    // unsorted markers are taken in time order
    [[{ time: 1500, direction: 1 }, { time: 1000, direction: -1 }], 2000, 1000],
  ];
  for (const [markers, local, want] of cases) assert.equal(Pat.directedTime({ directionMarkers: markers }, local), want);
});

test('block colours by mode, with brightness capped at full', () => {
  const cases = [
    [{ colorMode: 'solid', color1: '#ff0000' }, 0, 0, [255, 0, 0]],
    [{ colorMode: 'gradient', gradientColors: ['#000000', '#ffffff'] }, 0, 15, [255, 255, 255]],
    [{ colorMode: 'gradient', gradientColors: ['#000000', '#ffffff'] }, 0, 0, [0, 0, 0]],
    [{ colorMode: 'player' }, 1, 1, [59, 139, 255]],
    [{ colorMode: 'player' }, 1, 2, [57, 255, 20]],
    [{ colorMode: 'whatever' }, 0, 0, [0, 255, 232]],
    [{ colorMode: 'solid', color1: '#808080', brightness: 3 }, 0, 0, [255, 255, 255]],
  ];
  for (const [block, ring, sector, want] of cases) assert.deepEqual(Pat.blockColour(block, ring, sector, 0), want);
  assert.deepEqual(Pat.lighten([0, 100, 255], 0.5), [128, 178, 255]);
});

test('radial bands: "radial_in" starts at the hub and moves out, "radial_out" the reverse', () => {
  const brightestRing = (pattern, cp) => {
    const sums = new Array(6).fill(0);
    Pat.cellPattern({ pattern }, cp, cp, 0, (r, s, a) => { sums[r] += a; });
    return sums.indexOf(Math.max(...sums));
  };
  assert.deepEqual([0, 0.34, 0.67].map((cp) => brightestRing('radial_in', cp)), [0, 2, 4]);
  assert.deepEqual([0, 0.34, 0.67].map((cp) => brightestRing('radial_out', cp)), [5, 3, 1]);
});

test('a clockwise sweep lights its head full and its trail fading behind it', () => {
  const lit = new Map();
  Pat.cellPattern({ pattern: 'cw_sweep', width: 1, trail: 2, ringMode: 'inner' }, 5 / 16, 0, 0, (r, s, a) => {
    if (r === 0) lit.set(s, Math.round(a * 1000) / 1000);
  });
  assert.deepEqual([...lit.entries()].sort((a, b) => a[0] - b[0]), [[3, 0.333], [4, 0.667], [5, 1]]);
});

test('compositions: off when their length is 0, 3000 ms when it is absent, refused when unknown', () => {
  fresh({ off: comp([{ pattern: 'full_flash', start: 0, duration: 100 }], { compDuration: 0 }),
    plain: { tracks: [{ blocks: [{ pattern: 'full_flash', start: 0, duration: 100 }] }] }, empty: { tracks: [] } });
  const warn = console.warn;
  console.warn = () => {};
  try {
    assert.equal(FX.play('off', null, null, 0), false);
    assert.equal(FX.play('missing', null, null, 0), false);
    assert.equal(FX.play('empty', null, null, 0), false);
  } finally {
    console.warn = warn;
  }
  assert.equal(FX.play('plain', null, null, 0), true);
  assert.equal(FX.running()[0].duration, 3000);
});

test('a block is active from its start until its end, and compositions overlap', () => {
  fresh({
    a: comp([{ id: 1, pattern: 'cw_sweep', start: 100, duration: 200 }]),
    b: comp([{ id: 2, pattern: 'cw_sweep', start: 0, duration: 50 }], { compDuration: 500 }),
  });
  FX.play('a', null, null, 0);
  FX.play('b', null, null, 1000);
  const lights = (t) => {
    const ctx = recordingContext();
    FX.setContext(ctx);
    FX.tick(t);
    return ctx.calls.filter((c) => c[0] === 'fill').length;
  };
  assert.equal(lights(99), 0);
  assert.ok(lights(100) > 0);
  assert.ok(lights(299) > 0);
  assert.equal(lights(300), 0);
  // the second composition runs on its own clock
  assert.ok(lights(1020) > 0);
  assert.equal(lights(1060), 0);
  // each composition is dropped by the first frame after its time
  FX.tick(2100);
  assert.deepEqual(FX.running().map((r) => r.name), []);
});

test('two blocks lighting one cell in full red and full blue give magenta at full strength', () => {
  fresh({ m: comp([
    { pattern: 'full_flash', start: 0, duration: 2000, colorMode: 'solid', color1: '#ff0000', pulses: 2 },
    { pattern: 'full_flash', start: 0, duration: 2000, colorMode: 'solid', color1: '#0000ff', pulses: 2 },
  ]) });
  FX.play('m', null, null, 0);
  // the fill style and alpha in force at each fill
  const fills = [];
  const state = {};
  FX.setContext(new Proxy(recordingContext(), {
    set(target, key, value) {
      state[key] = value;
      return true;
    },
    get(target, key) {
      if (key === 'fill') return () => fills.push([state.fillStyle, state.globalAlpha]);
      return key in state ? state[key] : target[key];
    },
  }));
  FX.tick(1000); // pattern phase 0.5: the flash at its peak
  assert.equal(fills.length, 80, 'every cell of the five rings, once');
  assert.deepEqual(fills[0], ['rgb(255,0,255)', 0.75]);
});

test('hooks fire once per block of each play, and a failing hook is ignored', () => {
  fresh({ end: comp([
    { id: 1, pattern: 'eg_explode', start: 0, duration: 500, egRing: 4 },
    { id: 2, pattern: 'eg_explode', start: 200, duration: 500 },
    { id: 3, pattern: 'gs_relicor_transfer', start: 0, duration: 0 },
  ]) });
  const seen = [];
  globalThis._egExplode = (ring) => {
    seen.push(ring);
    throw new Error('ignored');
  };
  globalThis._gsRelicorTransfer = () => seen.push('never: a block of length 0 is never active');
  FX.play('end', null, null, 0);
  for (const t of [0, 50, 250, 400]) FX.tick(t);
  assert.deepEqual(seen, [4, 0]);
  FX.play('end', null, null, 1000); // a replay fires them again
  FX.tick(1300);
  assert.deepEqual(seen, [4, 0, 4, 0]);
  delete globalThis._egExplode;
  delete globalThis._gsRelicorTransfer;
});

test('fading out lowers every running composition and a new play drops the fading ones', () => {
  fresh({ a: comp([{ pattern: 'full_flash', start: 0, duration: 100000 }], { compDuration: 100000 }) });
  const realNow = performance.now;
  let now = 0;
  performance.now = () => now;
  try {
    FX.play('a');
    FX.fadeOut(1000);
    now = 500;
    assert.equal(FX.isPlaying(), true);
    FX.play('a');
    assert.equal(FX.running().length, 1, 'the fading composition went at once');
    FX.fadeOut(1000);
    now = 1600;
    FX.tick(now);
    assert.equal(FX.isPlaying(), false);
  } finally {
    performance.now = realNow;
  }
});

test('visibility: hidden until a block raises it; kinds not present draw fully', () => {
  const realNow = performance.now;
  let now = 0;
  performance.now = () => now;
  try {
    fresh({
      muted: { compDuration: 1000, tracks: [{ muted: true, blocks: [{ pattern: 'v_grid_reveal', start: 0, duration: 1000, vRings: [1, 1, 1, 1, 1] }] }] },
      chunks: comp([
        { pattern: 'gs_chunk_reveal', start: 0, duration: 2000, fadeIn: 400, vSectors: [true] },
        { pattern: 'gs_piece_fly', start: 0, duration: 2000, fadeIn: 1000, gsFlyDist: 1.4, vPieces: [false, true] },
      ]),
    });
    FX.play('muted');
    now = 500;
    const muted = FX.getGridVisibility();
    assert.equal(FX.ringArcAlpha(muted, 1, 0), 0, 'the grid starts hidden under a muted reveal');
    assert.equal(FX.spokeAlpha(muted, 3), 1, 'spokes are not a kind present');
    assert.equal(FX.hubAlpha(muted), 1);
    FX.stop();
    now = 0;
    FX.play('chunks');
    now = 200;
    const v = FX.getGridVisibility();
    const cases = [
      [FX.ringArcAlpha(v, 3, 0), 0.5, 'the revealed wedge'],
      [FX.ringArcAlpha(v, 3, 1), 0, 'a wedge not yet revealed'],
      [FX.lineAlpha(v, 0), 0.5, 'the wedge\'s first bounding line'],
      [FX.lineAlpha(v, 1), 0.5, 'its second bounding line'],
      [FX.lineAlpha(v, 2), 0, 'a line of no revealed wedge'],
      [FX.pieceVisibility(v, 0).alpha, 0, 'a ship not flagged'],
      [FX.pieceVisibility(v, 1).alpha, 0.2, 'a flying ship'],
    ];
    for (const [got, want, what] of cases) assert.ok(Math.abs(got - want) < 1e-9, `${what}: ${got}`);
    assert.ok(Math.abs(FX.pieceVisibility(v, 1).fly - 1.4 * 0.8) < 1e-9);
    assert.equal(FX.gridFullyShown(v), false);
    now = 1000;
    assert.equal(FX.gridFullyShown(FX.getGridVisibility()), false, 'fifteen wedges are never revealed');
    now = 3000;
    assert.equal(FX.getGridVisibility(), null, 'an ended composition hides nothing');
  } finally {
    performance.now = realNow;
    FX.stop();
  }
});

test('fade blocks: off forces 0, a fade lowers by its progress, targets are kept apart', () => {
  const realNow = performance.now;
  let now = 0;
  performance.now = () => now;
  try {
    fresh({
      f: comp([
        { pattern: 'f_fade', start: 0, duration: 1000, fadeTarget: 'pieces' },
        { pattern: 'bf_fade', start: 0, duration: 1000, fadeDirection: 'in' },
        { pattern: 'f_dither', start: 0, duration: 1000, fadeTarget: 'board' },
      ]),
      o: comp([{ pattern: 'pf_fade', start: 0, duration: 1000 }, { pattern: 'f_off', start: 0, duration: 1000, fadeTarget: 'board' }]),
    });
    FX.play('f');
    now = 250;
    assert.ok(Math.abs(FX.getPiecesAlpha() - 0.75) < 1e-9);
    assert.ok(Math.abs(FX.getBoardAlpha() - 0.25) < 1e-9, 'a fade "in" is reversed');
    assert.equal(FX.layerTouched('board'), true);
    FX.stop();
    now = 0;
    FX.play('o');
    now = 500;
    assert.equal(FX.getBoardAlpha(), 0);
    assert.equal(FX.getPiecesAlpha(), 0.5);
  } finally {
    performance.now = realNow;
    FX.stop();
  }
});

test('playing with a focus and a Relicor colour fills in the focal and player blocks', () => {
  fresh({ c: comp([
    { pattern: 'f_shockwave', start: 0, duration: 500 },
    { pattern: 'vn_starburst', start: 0, duration: 500, colorMode: 'player' },
    { pattern: 'cw_sweep', start: 0, duration: 500 },
  ]) });
  FX.play('c', { ring: 3, line: 9 }, { relicorColor: '#3B8BFF' }, 0);
  const [focal, vector, sweep] = FX.running()[0].comp.tracks[0].blocks;
  assert.deepEqual([focal.focalRing, focal.focalLine], [3, 9]);
  assert.deepEqual([vector.color1, vector.color2], ['#3b8bff', '#9dc5ff']);
  assert.equal(sweep.focalRing, undefined);
  // the loaded composition itself is left as authored
  assert.equal(FX.getPresets().c.tracks[0].blocks[0].focalRing, undefined);
});

test('the shipped compositions: the game plays them by name and each block is well formed', () => {
  for (const name of ['game_start', 'game_start2', 'destroy_fleet', 'destroy_relicor', 'capture']) {
    const c = SHIPPED[name];
    assert.ok(c && c.compDuration > 0 && c.tracks.length > 0, name);
    for (const track of c.tracks) {
      for (const b of track.blocks) {
        assert.ok(Pat.familyOf(b.pattern), `${name}: ${b.pattern} belongs to a family`);
        assert.ok(b.start >= 0 && b.duration > 0 && b.start + b.duration <= c.compDuration, `${name}: ${b.pattern} fits`);
      }
    }
  }
  // the end burns the rings from the rim inward, each detonation with its ring
  const order = (name) => SHIPPED[name].tracks.flatMap((t) => t.blocks).filter((b) => b.pattern === 'eg_explode')
    .sort((a, b) => a.start - b.start).map((b) => b.egRing);
  assert.deepEqual(order('destroy_fleet'), [5, 4, 3, 2, 1]);
  assert.deepEqual(order('destroy_relicor'), [5, 4, 3, 2, 1]);
  // the start delivery and every reveal end before the game begins
  const gs = SHIPPED.game_start2;
  const transfer = gs.tracks.flatMap((t) => t.blocks).find((b) => b.pattern === 'gs_relicor_transfer');
  assert.ok(transfer.start + transfer.duration + transfer.gsRetractMs <= gs.compDuration);
});

// Every pattern name of every family, as authored compositions name them.
const ALL_PATTERNS = `cw_sweep ccw_sweep ping_pong radial_in radial_out spiral_cw spiral_ccw full_flash checker random_pop cross
chase_duo strobe wave_sine pinball_multi minter_blast n_ring_cw n_ring_ccw n_ripple_out n_ripple_in n_all_flash n_spiral
n_center_burst n_radial_line n_radial_spin n_scatter n_ring_expand n_alternating f_radial_burst f_spiral_out f_spiral_in
f_ring_ripple f_sector_fan f_shockwave f_node_cascade f_converge f_scatter_burst f_cross_blast f_diamond_wave f_ring_cascade
f_starburst f_radial_lines f_pulse_rings f_fill_outward f_fill_inward f_zigzag p_shockwave p_core_burst p_debris p_fireballs
p_beams p_screen_flash p_sparks_burst p_ring_burst s_center_plume s_rising_haze s_ring_fog s_scatter_puffs s_rolling_cloud
s_explosion_smoke bg_flash bg_pulse bg_strobe bg_color_cycle bg_dual_flash bg_thunder bg_rave bg_heartbeat d_zoom_pulse d_twist
d_wobble d_shear d_split_rgb d_mirror_pulse d_kaleidoscope d_glitch d_fisheye d_vortex v_tempest_zoom v_polygon_morph
v_ring_rotate_stagger v_phosphor_trail v_rainbow_pulse v_beam_racing v_radar_sweep v_hyperspace v_ring_breathe v_radial_pulse
v_ring_dash v_radial_wave v_chord_lattice v_arc_chase vn_polygon_morph vn_ring_breathe vn_radial_pulse vn_radial_wave
vn_chord_lattice vn_arc_chase vn_starburst v_relicor_shatter v_shard_burst v_poly_shockwave v_ring_explode v_starburst_beams
v_debris_field v_implode_flash v_crosshatch_blast v_spark_rays v_vortex_collapse v_vector_blowup v_vector_pulse a_bass_pulse
a_freq_rings a_beat_flash a_spectrum_fan a_waveform_ring a_bass_shockwave a_mid_spiral a_high_sparkle a_eq_bars
a_reactive_fill t_fade_in t_slide_up t_slide_down t_slide_left t_slide_right t_zoom_in t_zoom_out t_typewriter t_dissolve
t_glitch_text t_spin_h t_spin_v t_bounce t_wave t_shake t_pulse_glow o_cw_trace o_ccw_trace o_ripple_out o_ripple_in
o_all_flash o_ring_pulse o_scatter o_spiral o_strobe o_chase_dual o_breathe o_cascade m_rainbow_bands m_plasma m_heat_wave
m_neon_rings m_acid_wash m_pixel_rain m_color_cycle m_tempest m_llamatron m_grid_flash eg_red_ring eg_star gs_star
gs_relicor_ind`.split(/\s+/);

test('every pattern of every family draws with finite numbers, even from a block with few fields', () => {
  for (const name of ALL_PATTERNS) assert.ok(Pat.familyOf(name), `${name} belongs to a family`);
  const blocks = ALL_PATTERNS.map((pattern, i) => ({ id: i, pattern, start: 0, duration: 1000, textContent: 'ZORVAN', colorMode: 'rainbow' }));
  fresh({ every: comp(blocks), sparse: comp(ALL_PATTERNS.map((pattern) => ({ pattern, start: 0, duration: 1000 }))) });
  for (const name of ['every', 'sparse']) {
    FX.stop();
    FX.play(name, { ring: 2, line: 5 }, { relicorColor: '#39FF14' }, 0);
    for (const t of [0, 16, 333, 500, 999]) {
      const ctx = recordingContext();
      FX.setContext(ctx);
      FX.tick(t);
      FX.tickText();
      const bad = ctx.calls.filter((c) => c.slice(1).some((v) => typeof v === 'number' && !Number.isFinite(v)));
      assert.deepEqual(bad.slice(0, 3), [], `${name} at ${t} ms`);
      assert.ok(ctx.calls.length > 0);
    }
  }
  FX.stop();
});
