'use strict';
// The game's cues as recipes: each renders variant k of its folder from a
// seeded random source. Variants move the pitch, the timing and the timbre
// around one idea, so they differ audibly but belong together. `volume` is
// the preset's level for the cue's files (100 = as rendered).
const D = require('./dsp.js');
const V = require('./voices.js');

const { mix, shape, svf, curve, swell, perc, ahr, semis, midiHz } = D;

// A pitch spread that walks outward from the centre: 0, +2, -2, +4, …
const spread = (k, step) => (k % 2 === 0 ? 1 : -1) * Math.ceil(k / 2) * step;

const RECIPES = [
  {
    folder: 'select', variants: 8, volume: 60,
    // a soft UI tick: a short sine blip, its octave below and a tiny click
    render(r, k) {
      const out = D.buffer(0.09);
      const f = 1480 * semis([0, 2, 4, 7, 9, -3, 5, 12][k % 8]) * r.range(0.995, 1.005);
      mix(out, shape(D.osc('sine', f, 0.09), perc(0.0012, 0.016)), 0, 1);
      mix(out, shape(D.osc('sine', f / 2, 0.09), perc(0.0015, 0.028)), 0, 0.35);
      const click = svf(D.whiteNoise(0.01, r), 'bp', r.range(4200, 6000), 1.3);
      mix(out, shape(click, perc(0.0004, 0.0025)), 0, 0.4);
      return { samples: out, fadeOut: 0.012 };
    },
  },
  {
    folder: 'move', variants: 1, volume: 80,
    // the fallback of every movement: a soft whoosh with a light touch-down
    render(r) {
      const out = D.buffer(0.5);
      const air = V.sweep(r, 0.38, curve([[0, 500], [0.18, 1800], [0.38, 800]]), 1.1);
      mix(out, shape(air, swell(0.16, 0.38)), 0, 1.4);
      mix(out, V.thump(r, 0.2, { low: 70, drop: 60, tau: 0.04, crunch: 0.2, knock: 0.8, knockHz: 420 }), 0.28, 0.35);
      return { samples: out };
    },
  },
  {
    folder: 'bear-move', variants: 6, volume: 110,
    // heavy: a short servo whirr, then the thud of a big hull setting down
    render(r, k) {
      const out = D.buffer(0.62);
      const p = semis(spread(k, 1)) * r.range(0.98, 1.02);
      const land = 0.19 + (k % 3) * 0.025;
      const whirr = V.servo(curve([[0, 85 * p], [land * 0.6, 135 * p], [land, 105 * p]]), land + 0.03, { cutoff: 650 + 60 * (k % 4) });
      mix(out, shape(whirr, swell(land * 0.45, land + 0.03)), 0, 0.32);
      mix(out, V.thump(r, 0.3, { low: 40 + 3 * (k % 4), drop: 95, tau: 0.085, drive: 1.8, knock: 1.6, knockHz: 260 + 25 * (k % 4) }), land, 1);
      const clank = V.bell(r.range(380, 460), 0.2, { partials: [[1, 1], [2.41, 0.6], [3.93, 0.3]], tau: 0.09 });
      mix(out, clank, land + 0.004, 0.12);
      D.reverb(out, 0.3, 0.12, r);
      return { samples: out };
    },
  },
  {
    folder: 'bear-fly', variants: 6, volume: 100,
    // the two-node first leap: servos spin up, a rush of air, a heavier landing
    render(r, k) {
      const out = D.buffer(1.0);
      const p = semis(spread(k, 1)) * r.range(0.98, 1.02);
      const land = 0.5 + (k % 3) * 0.03;
      const whirr = V.servo(curve([[0, 80 * p], [0.3, 260 * p], [0.42, 230 * p]]), 0.44, { cutoff: 1400, ripple: 34 + k });
      mix(out, shape(whirr, swell(0.28, 0.44)), 0, 0.3);
      const rush = V.sweep(r, 0.42, curve([[0, 500], [0.22, 2600 * p], [0.42, 700]]), 1.2);
      mix(out, shape(rush, swell(0.2, 0.42)), 0.12, 1.3);
      mix(out, V.thump(r, 0.34, { low: 36, drop: 120, tau: 0.13, crunchHz: 1300, crunch: 0.75, drive: 2.2, knock: 1.8, knockHz: 220 + 20 * (k % 4) }), land, 1);
      const clank = V.bell(r.range(300, 380), 0.25, { partials: [[1, 1], [2.41, 0.6], [3.93, 0.3]], tau: 0.12 });
      mix(out, clank, land + 0.005, 0.14);
      D.reverb(out, 0.45, 0.18, r);
      return { samples: out };
    },
  },
  {
    folder: 'dragon-move', variants: 6, volume: 80,
    // airy wing beats: band-passed breath swelling with each flap, a faint growl
    render(r, k) {
      const out = D.buffer(0.78);
      const flaps = k % 3 === 2 ? 3 : 2;
      const gap = flaps === 3 ? 0.14 : 0.2 + 0.02 * (k % 2);
      const lift = semis(spread(k, 1.5));
      for (let i = 0; i < flaps; i++) {
        const len = 0.26;
        const wing = V.sweep(r, len, curve([[0, 450 * lift], [0.09, 2300 * lift * r.range(0.9, 1.1)], [len, 700 * lift]]), 0.9);
        mix(out, shape(wing, swell(0.08, len)), i * gap, 1.5 * (1 - 0.15 * i));
      }
      const air = svf(D.pinkNoise(0.7, r), 'lp', 1400, 0.7);
      mix(out, shape(air, swell(0.3, 0.7)), 0.02, 0.35);
      const growl = svf(D.osc('saw', curve([[0, 105 * lift], [0.5, 78 * lift]]), 0.5), 'lp', 320, 1.2);
      mix(out, shape(growl, (t) => swell(0.2, 0.5)(t) * (1 + 0.4 * Math.sin(D.TAU * 11 * t))), 0.05, 0.1);
      D.reverb(out, 0.5, 0.2, r);
      return { samples: out };
    },
  },
  {
    folder: 'judge-ring', variants: 6, volume: 55,
    // one step round the ring: two clean glass notes a step apart
    render(r, k) {
      const out = D.buffer(0.75);
      const base = midiHz([84, 86, 83, 88, 81, 85, 87, 89][k % 8]);
      const step = [2, -2, 3, 2, -3, 2, -2, 3][k % 8];
      const gap = 0.065 + 0.01 * (k % 3);
      mix(out, V.glass(base, 0.5, { tau: 0.28 }), 0, 0.8);
      mix(out, V.glass(base * semis(step), 0.45, { tau: 0.3 }), gap, 0.9);
      D.echo(out, 0.095, 0.28, 0.22, 0.4);
      D.reverb(out, 0.5, 0.25, r);
      return { samples: out };
    },
  },
  {
    folder: 'judge-line', variants: 6, volume: 55,
    // a slide along a line: a quick glass arpeggio over a rising beam
    render(r, k) {
      const out = D.buffer(1.05);
      const root = [76, 78, 74, 79, 77, 75, 80, 73][k % 8];
      const shapes = [[0, 4, 7, 12], [0, 7, 12, 16], [0, 5, 9, 12], [0, 4, 9, 14]];
      const notes = shapes[k % shapes.length];
      const gap = 0.045 + 0.008 * (k % 3);
      notes.forEach((n, i) => mix(out, V.glass(midiHz(root + n), 0.6, { tau: 0.3 + 0.05 * i }), i * gap, 0.75));
      const f0 = midiHz(root - 12);
      const beam = D.osc('sine', (t) => f0 * Math.pow(2, Math.min(1, t / 0.3)), 0.45);
      mix(out, shape(beam, swell(0.2, 0.45)), 0, 0.18);
      D.echo(out, 0.11, 0.3, 0.2, 0.4);
      D.reverb(out, 0.6, 0.3, r);
      return { samples: out };
    },
  },
  {
    folder: 'cannon-move', variants: 6, volume: 100,
    // charge and zap: a rising whine that snaps into a falling laser chirp
    render(r, k) {
      const out = D.buffer(0.5);
      const charge = 0.17 + 0.02 * (k % 3);
      const top = 900 * semis(spread(k, 1));
      const whine = D.osc('sine', (t) => 180 * Math.pow(top / 180, Math.min(1, t / charge)), charge);
      mix(whine, D.osc('square', (t) => 90 * Math.pow(top / 180, Math.min(1, t / charge)), charge), 0, 0.12);
      mix(out, shape(whine, (t) => Math.pow(t / charge, 2) * (1 + 0.3 * Math.sin(D.TAU * 32 * t))), 0, 0.35);
      const zapLen = 0.16;
      const hi = 1900 * r.range(0.9, 1.1);
      const zap = D.osc('saw', (t) => 110 + hi * Math.exp(-t / 0.035), zapLen);
      mix(out, shape(svf(zap, 'lp', (t) => 600 + 5000 * Math.exp(-t / 0.04), 1.4), perc(0.001, 0.055)), charge, 0.9);
      const crack = svf(D.whiteNoise(0.03, r), 'hp', 2500, 0.7);
      mix(out, shape(crack, perc(0.0004, 0.008)), charge, 0.4);
      D.reverb(out, 0.35, 0.14, r);
      return { samples: out };
    },
  },
  {
    folder: 'cannon-kill', variants: 6, volume: 100,
    // a longer charge, a fat double zap and a blast with a low boom
    render(r, k) {
      const out = D.buffer(1.2);
      const charge = 0.26 + 0.02 * (k % 3);
      const top = 1300 * semis(spread(k, 1));
      const whine = D.osc('saw', (t) => 200 * Math.pow(top / 200, Math.min(1, t / charge)), charge);
      const whineF = svf(whine, 'lp', (t) => 800 + 4000 * (t / charge), 2);
      mix(out, shape(whineF, (t) => Math.pow(t / charge, 2.2) * (1 + 0.35 * Math.sin(D.TAU * 40 * t))), 0, 0.3);
      for (const det of [1, 1.013]) {
        const zap = D.osc('saw', (t) => 55 + 1500 * det * Math.exp(-t / 0.05), 0.25);
        mix(out, shape(svf(zap, 'lp', (t) => 400 + 6000 * Math.exp(-t / 0.05), 1.2), perc(0.001, 0.08)), charge, 0.5);
      }
      mix(out, V.thump(r, 0.7, { low: 30 + 2 * (k % 4), drop: 70, dropTau: 0.06, tau: 0.2, crunchHz: 3000, crunch: 0.8, drive: 2.6, knock: 1.2, knockHz: 180 }), charge, 1);
      const burst = svf(D.whiteNoise(0.5, r), 'lp', (t) => 250 + 6000 * Math.exp(-t / 0.08), 0.7);
      mix(out, shape(burst, perc(0.001, 0.12)), charge, 0.6);
      D.reverb(out, 0.65, 0.25, r);
      return { samples: out };
    },
  },
  {
    folder: 'cruiser-ring', variants: 6, volume: 110,
    // cruising round the ring: an engine hum that swells, arcs in pitch and
    // wobbles as it circles
    render(r, k) {
      const out = D.buffer(0.85);
      const f0 = 72 * semis(spread(k, 1)) * r.range(0.99, 1.01);
      const arc = curve([[0, f0 * 0.95], [0.36, f0 * 1.07], [0.72, f0 * 0.97]]);
      const pitch = (t) => arc(t) * (1 + 0.018 * Math.sin(D.TAU * 3.2 * t));
      const engine = V.hum(pitch, 0.72, curve([[0, 280], [0.36, 1000 + 80 * (k % 4)], [0.72, 360]]), { beat: 20 + (k % 4) * 2 });
      mix(out, shape(engine, ahr(0.12, 0.3, 0.3)), 0, 0.5);
      const hiss = V.sweep(r, 0.7, 3200, 0.8, false);
      mix(out, shape(hiss, swell(0.36, 0.7)), 0, 0.05);
      D.reverb(out, 0.35, 0.12, r);
      return { samples: out };
    },
  },
  {
    folder: 'cruiser-line', variants: 6, volume: 110,
    // a straight run: the engine climbs, the filter opens, a Doppler drop
    render(r, k) {
      const out = D.buffer(0.9);
      const f0 = 78 * semis(spread(k, 1)) * r.range(0.99, 1.01);
      const pitch = curve([[0, f0], [0.45, f0 * 1.85], [0.62, f0 * 1.3], [0.78, f0 * 1.2]]);
      const engine = V.hum(pitch, 0.78, curve([[0, 300], [0.45, 3000], [0.78, 600]]), { beat: 28 + (k % 3) * 3 });
      mix(out, shape(engine, swell(0.42, 0.78)), 0, 0.5);
      const thrust = V.sweep(r, 0.75, curve([[0, 600], [0.45, 4200], [0.75, 1200]]), 1.0);
      mix(out, shape(thrust, swell(0.45, 0.75)), 0, 0.5);
      D.reverb(out, 0.35, 0.12, r);
      return { samples: out };
    },
  },
  {
    folder: 'supernova', variants: 5, volume: 90,
    // a rising bloom: a detuned chord whose filter opens, air and sparkles
    render(r, k) {
      const out = D.buffer(1.5);
      const root = [50, 48, 51, 53, 46, 49][k % 6];
      const chord = k % 2 === 0 ? [0, 7, 12, 16, 19] : [0, 7, 12, 14, 19];
      const open = curve([[0, 180], [0.45, 900], [0.95, 7000], [1.5, 2500]]);
      const pad = D.buffer(1.5);
      for (const n of chord) {
        const f = midiHz(root + n);
        for (const det of [0.996, 1.004]) mix(pad, D.osc('saw', (t) => f * det * (1 + 0.025 * Math.min(1, t)), 1.5, r()), 0, 0.12);
      }
      mix(out, shape(svf(pad, 'lp', open, 1.3), swell(0.95, 1.45)), 0, 1);
      const air = svf(D.pinkNoise(1.5, r), 'hp', 1800, 0.7);
      mix(out, shape(air, swell(0.9, 1.4)), 0, 0.35);
      const sparkle = [0, 2, 4, 7, 9, 12, 14, 16];
      for (let i = 0; i < 9; i++) {
        const at = 0.5 + 0.08 * i + r.range(0, 0.035);
        mix(out, V.bell(midiHz(root + 36 + r.pick(sparkle)), 0.4, { tau: 0.2 }), at, 0.08 + 0.01 * i);
      }
      D.reverb(out, 0.8, 0.35, r);
      return { samples: out };
    },
  },
  {
    folder: 'explosion', variants: 4, volume: 100,
    // a real blast: a noise burst closing from bright to dark, crackle, and
    // a long low rumble
    render(r, k) {
      const out = D.buffer(1.5);
      const bright = [7000, 5500, 8000, 6200][k % 4];
      const tau = [0.14, 0.18, 0.12, 0.16][k % 4];
      const burst = svf(D.whiteNoise(1.2, r), 'lp', (t) => 180 + bright * Math.exp(-t / tau), 0.8);
      mix(out, shape(burst, perc(0.0015, 0.2 + 0.03 * k)), 0, 0.9);
      const body = svf(D.pinkNoise(1.4, r), 'lp', 380, 0.9);
      mix(out, shape(body, perc(0.006, 0.42)), 0, 1.4);
      const rumble = D.osc('sine', (t) => 28 + 32 * Math.exp(-t / 0.12), 1.45);
      mix(out, shape(rumble, perc(0.004, 0.5)), 0, 0.85);
      const crackle = D.buffer(0.9);
      for (let i = 0; i < crackle.length; i++) {
        const t = i / D.SR;
        if (r() < 0.004 * Math.exp(-t / 0.25)) crackle[i] = r.bipolar();
      }
      mix(out, shape(svf(crackle, 'bp', 2400 + 400 * k, 1.5), (t) => 1 - t / 0.9), 0.03, 2.5);
      D.saturate(out, 1.8);
      D.reverb(out, 0.75, 0.25, r);
      return { samples: out };
    },
  },
  {
    folder: 'relicor-pickup', variants: 6, volume: 70,
    // shimmering chimes: a quick rising arpeggio that rings on in echoes
    render(r, k) {
      const out = D.buffer(1.2);
      const root = [79, 81, 78, 83, 76, 80, 82, 77][k % 8];
      const scale = [0, 2, 4, 7, 9, 12, 14, 16];
      const start = k % 3;
      for (let i = 0; i < 5; i++) {
        const n = scale[start + i];
        mix(out, V.bell(midiHz(root + n), 0.7, { tau: 0.35, detune: 0.0008 }), i * (0.048 + 0.004 * (k % 3)), 0.55);
      }
      const shimmer = D.fm(midiHz(root + 24), 7.01, (t) => 1.2 * Math.exp(-t / 0.3), 0.7);
      mix(out, shape(shimmer, swell(0.15, 0.7)), 0.05, 0.06);
      D.echo(out, 0.12, 0.35, 0.25, 0.35);
      D.reverb(out, 0.65, 0.3, r);
      return { samples: out };
    },
  },
  {
    folder: 'relicor-pass', variants: 6, volume: 70,
    // a handover: an airy swoosh carries a chime from one ship to the next
    render(r, k) {
      const out = D.buffer(1.1);
      const root = [76, 78, 74, 79, 77, 75, 80, 73][k % 8];
      const swoosh = V.sweep(r, 0.32, curve([[0, 900], [0.2, 4200], [0.32, 2000]]), 1.3);
      mix(out, shape(swoosh, swell(0.18, 0.32)), 0, 0.9);
      const leap = [7, 5, 12, 9][k % 4];
      const gliss = D.osc('sine', (t) => midiHz(root) * Math.pow(2, (leap / 12) * Math.min(1, t / 0.16)), 0.3);
      mix(out, shape(gliss, swell(0.1, 0.3)), 0.05, 0.12);
      mix(out, V.bell(midiHz(root), 0.5, { tau: 0.25 }), 0.04, 0.45);
      mix(out, V.bell(midiHz(root + leap), 0.6, { tau: 0.4 }), 0.2 + 0.01 * (k % 3), 0.6);
      D.echo(out, 0.1, 0.3, 0.22, 0.35);
      D.reverb(out, 0.6, 0.28, r);
      return { samples: out };
    },
  },
  {
    folder: 'victory', variants: 3, volume: 110,
    // a short brass fanfare ending on a held chord, a timpani hit and a
    // cymbal shimmer
    render(r, k) {
      const out = D.buffer(2.9);
      const key = [60, 62, 63, 58, 65][k % 5];
      const motifs = [
        [[-5, 0, 0.12], [0, 0.14, 0.12], [4, 0.28, 0.12], [7, 0.42, 0.24], [4, 0.7, 0.12], [7, 0.84, 1.1]],
        [[0, 0, 0.1], [0, 0.12, 0.1], [0, 0.24, 0.1], [4, 0.36, 0.28], [2, 0.68, 0.12], [4, 0.82, 0.12], [7, 0.96, 1.0]],
        [[0, 0, 0.14], [4, 0.16, 0.14], [7, 0.32, 0.14], [12, 0.48, 1.15]],
        [[7, 0, 0.11], [7, 0.13, 0.11], [9, 0.26, 0.11], [11, 0.39, 0.11], [12, 0.52, 1.1]],
        [[0, 0, 0.16], [7, 0.2, 0.16], [5, 0.4, 0.1], [7, 0.52, 0.1], [12, 0.66, 1.05]],
      ];
      const motif = motifs[k % motifs.length];
      for (const [n, at, len] of motif) mix(out, V.brass(midiHz(key + n), len, { bright: 7 }), at, 0.45);
      const [, lastAt, lastLen] = motif[motif.length - 1];
      for (const n of [-12, -8, -5, 0]) mix(out, V.brass(midiHz(key + n), lastLen, { attack: 0.06, bright: 4 }), lastAt, 0.2);
      mix(out, V.thump(r, 0.9, { low: 62, drop: 30, dropTau: 0.08, tau: 0.35, crunchHz: 500, crunch: 0.3, drive: 1.2 }), lastAt, 0.7);
      const cymbal = svf(D.whiteNoise(1.4, r), 'hp', 6500, 0.7);
      mix(out, shape(cymbal, perc(0.003, 0.5)), lastAt, 0.1);
      D.reverb(out, 0.7, 0.3, r);
      return { samples: out };
    },
  },
  {
    folder: 'surrender', variants: 4, volume: 60,
    // a falling tone: two voices sliding down together as the filter closes
    render(r, k) {
      const out = D.buffer(1.3);
      const f0 = midiHz([69, 67, 71, 66, 72, 68][k % 6]);
      const depth = [1, 1.25, 0.85, 1.1, 1.4, 0.95][k % 6];
      const fall = (t) => Math.pow(2, -depth * Math.pow(Math.min(1, t / 1.1), 1.3) * 1.6);
      const vib = (t) => 1 + 0.006 * Math.sin(D.TAU * (5.5 - 3 * Math.min(1, t)) * t);
      const lead = D.osc('tri', (t) => f0 * fall(t) * vib(t), 1.25);
      const under = D.osc('saw', (t) => f0 * semis(-3 - (k % 2) * 2) * fall(t), 1.25, 0.2);
      mix(lead, svf(under, 'lp', (t) => 2500 * Math.exp(-t / 0.4) + 200, 0.9), 0, 0.35);
      mix(out, shape(lead, ahr(0.03, 0.55, 0.65)), 0, 0.8);
      D.reverb(out, 0.6, 0.25, r);
      return { samples: out };
    },
  },
  {
    folder: 'countdown', variants: 6, volume: 100,
    // a clock tick: a dry click ringing two small wooden resonances; the
    // variants alternate tick and tock
    render(r, k) {
      const out = D.buffer(0.12);
      const tock = k % 2 === 1 ? 0.8 : 1;
      const hit = D.whiteNoise(0.003, r);
      const exc = D.buffer(0.12);
      mix(exc, hit, 0, 1);
      const f1 = 2300 * tock * r.range(0.97, 1.03);
      mix(out, shape(svf(exc, 'bp', f1, 22), perc(0.0003, 0.02)), 0, 2.2);
      mix(out, shape(svf(exc, 'bp', f1 * 1.71, 30), perc(0.0003, 0.012)), 0, 1.2);
      mix(out, shape(D.osc('sine', 620 * tock, 0.05), perc(0.001, 0.01)), 0, 0.35);
      return { samples: out, fadeOut: 0.015, fadeIn: 0.0005 };
    },
  },
  {
    folder: 'myturn', variants: 6, volume: 50,
    // a gentle two-note call on a soft electric piano
    render(r, k) {
      const out = D.buffer(0.95);
      const first = [76, 74, 72, 77, 79, 71][k % 6];
      const up = [5, 7, 4, 5, 3, 7][k % 6];
      const gap = 0.12 + 0.015 * (k % 3);
      mix(out, V.epiano(midiHz(first), 0.6, { tau: 0.3 }), 0, 0.6);
      mix(out, V.epiano(midiHz(first + up), 0.62, { tau: 0.38 }), gap, 0.7);
      D.reverb(out, 0.55, 0.22, r);
      return { samples: out };
    },
  },
  // Named cues that no moment of the game plays yet: a few variants each, so
  // that the page finds a file for every cue it knows.
  {
    folder: 'capture', variants: 3, volume: 85,
    // an impact: a crunch of noise, a metal clank and a short low hit
    render(r, k) {
      const out = D.buffer(0.6);
      mix(out, V.thump(r, 0.3, { low: 55 + 8 * k, drop: 80, tau: 0.07, crunchHz: 2500, crunch: 1, drive: 2, knock: 1.2, knockHz: 400 }), 0, 1);
      mix(out, V.bell(r.range(520, 640), 0.35, { partials: [[1, 1], [2.41, 0.7], [3.93, 0.4], [5.2, 0.2]], tau: 0.12 }), 0.003, 0.25);
      D.reverb(out, 0.4, 0.15, r);
      return { samples: out };
    },
  },
  {
    folder: 'turn-change', variants: 3, volume: 50,
    // a soft swish ending on one glass note
    render(r, k) {
      const out = D.buffer(0.6);
      mix(out, shape(V.sweep(r, 0.2, curve([[0, 700], [0.2, 2600]]), 1.2), swell(0.15, 0.2)), 0, 0.6);
      mix(out, V.glass(midiHz([79, 81, 76][k % 3]), 0.3, { tau: 0.18 }), 0.15, 0.6);
      D.reverb(out, 0.4, 0.2, r);
      return { samples: out };
    },
  },
  {
    folder: 'missturn', variants: 3, volume: 55,
    // a muted falling pair on the soft piano
    render(r, k) {
      const out = D.buffer(0.7);
      const first = [74, 72, 76][k % 3];
      mix(out, V.epiano(midiHz(first), 0.4, { tau: 0.2 }), 0, 0.6);
      mix(out, V.epiano(midiHz(first - 5), 0.42, { tau: 0.25 }), 0.14, 0.6);
      D.reverb(out, 0.4, 0.15, r);
      return { samples: out };
    },
  },
  {
    folder: 'click', variants: 3, volume: 50,
    // a dry button click
    render(r, k) {
      const out = D.buffer(0.05);
      mix(out, shape(D.osc('sine', 900 + 120 * k, 0.05), perc(0.0008, 0.008)), 0, 1);
      mix(out, shape(svf(D.whiteNoise(0.01, r), 'bp', 3500, 1.5), perc(0.0003, 0.002)), 0, 0.5);
      return { samples: out, fadeOut: 0.008, fadeIn: 0.0005 };
    },
  },
  {
    folder: 'error', variants: 3, volume: 50,
    // a low buzz falling a semitone: not allowed
    render(r, k) {
      const out = D.buffer(0.36);
      const f = midiHz([50, 52, 48][k % 3]) * r.range(0.99, 1.01);
      for (const [n, at] of [[0, 0], [-1, 0.12]]) {
        const buzz = svf(D.osc('square', f * semis(n), 0.2), 'lp', 1200, 0.8);
        mix(out, shape(buzz, ahr(0.005, 0.08, 0.08)), at, 0.5);
      }
      return { samples: out };
    },
  },
];

module.exports = { RECIPES };
