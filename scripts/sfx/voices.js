'use strict';
// Reusable instrument voices built on the DSP kit: bells and glass, a soft
// electric piano, a brass section, thumps, servos, engine hums and noise
// sweeps. Each returns a fresh buffer that starts at its own time 0.
const D = require('./dsp.js');

// A struck bell or chime: inharmonic partials, the higher ones dying sooner.
function bell(hz, sec, opts) {
  const o = opts || {};
  const partials = o.partials || [[1, 1], [2.76, 0.45], [5.4, 0.22], [8.93, 0.1]];
  const tau = o.tau || 0.4;
  const out = D.buffer(sec);
  for (const [ratio, amp] of partials) {
    if (hz * ratio > D.SR * 0.45) continue;
    const p = D.osc('sine', hz * ratio * (1 + (o.detune || 0) * ratio), sec, o.phase || 0);
    D.shape(p, D.perc(o.attack || 0.0015, tau / Math.sqrt(ratio)));
    D.mix(out, p, 0, amp);
  }
  return out;
}

// Clean glass: near-harmonic partials and a short FM sparkle on the strike.
function glass(hz, sec, opts) {
  const o = opts || {};
  const out = bell(hz, sec, { partials: [[1, 1], [2.0, 0.16], [3.01, 0.08], [4.2, 0.04]], tau: o.tau || 0.32, attack: 0.002 });
  const sparkle = D.fm(hz * 2, 3.5, (t) => 2.5 * Math.exp(-t / 0.01), Math.min(sec, 0.08));
  D.shape(sparkle, D.perc(0.001, 0.012));
  return D.mix(out, sparkle, 0, o.sparkle === undefined ? 0.25 : o.sparkle);
}

// A mellow electric-piano note: sine with a quick FM bark and a soft octave.
function epiano(hz, sec, opts) {
  const o = opts || {};
  const tone = D.fm(hz, 1, (t) => 0.9 * Math.exp(-t / 0.05), sec);
  D.shape(tone, (t) => D.perc(o.attack || 0.006, o.tau || 0.3)(t));
  const oct = D.shape(D.osc('sine', hz * 2, sec), D.perc(0.004, 0.09));
  return D.mix(tone, oct, 0, 0.18);
}

// A brass note: detuned saws through a filter that brightens with the
// attack, delayed vibrato.
function brass(hz, sec, opts) {
  const o = opts || {};
  const len = sec + (o.release || 0.18);
  const env = D.ahr(o.attack || 0.025, sec, o.release || 0.18);
  const vib = (t) => 1 + 0.004 * Math.min(1, Math.max(0, (t - 0.18) / 0.2)) * Math.sin(D.TAU * 5.2 * t);
  const out = D.buffer(len);
  for (const cents of [-7, 0, 6]) {
    const f = hz * Math.pow(2, cents / 1200);
    D.mix(out, D.osc('saw', (t) => f * vib(t), len, (cents + 7) / 30), 0, 0.33);
  }
  const bright = o.bright || 6;
  const filtered = D.svf(out, 'lp', (t) => hz * (1.5 + bright * Math.pow(env(t), 2) * Math.exp(-t / 0.5)), 0.9);
  return D.shape(filtered, env);
}

// A heavy landing: a sine falling fast in pitch and a short crunch of noise.
function thump(r, sec, opts) {
  const o = opts || {};
  const lo = o.low || 42;
  const drop = o.drop || 90;
  const body = D.osc('sine', (t) => lo + drop * Math.exp(-t / (o.dropTau || 0.03)), sec);
  D.shape(body, D.perc(0.0015, o.tau || 0.1));
  const crunch = D.svf(D.whiteNoise(Math.min(sec, 0.12), r), 'lp', o.crunchHz || 900, 0.8);
  D.shape(crunch, D.perc(0.0008, o.crunchTau || 0.018));
  D.mix(body, crunch, 0, o.crunch === undefined ? 0.55 : o.crunch);
  // the knock of the hull: what small speakers that cannot play the low
  // thud still let through
  if (o.knock) {
    const knock = D.svf(D.whiteNoise(Math.min(sec, 0.15), r), 'bp', o.knockHz || 320, 3);
    D.mix(body, D.shape(knock, D.perc(0.001, 0.035)), 0, o.knock);
  }
  return D.saturate(body, o.drive || 1.6);
}

// A servo or motor whirr: a filtered saw with a pitch curve and a ripple.
function servo(pitch, sec, opts) {
  const o = opts || {};
  const saw = D.osc('saw', pitch, sec);
  const sq = D.osc('square', (t) => pitch(t) * 0.5, sec);
  D.mix(saw, sq, 0, 0.3);
  const ripple = o.ripple || 38;
  const out = D.svf(saw, 'lp', o.cutoff || 800, 2.2);
  return D.shape(out, (t) => 1 + 0.28 * Math.sin(D.TAU * ripple * t));
}

// Band-passed noise whose centre follows a curve: wind, wings, whooshes.
function sweep(r, sec, centre, q, pink) {
  const src = pink === false ? D.whiteNoise(sec, r) : D.pinkNoise(sec, r);
  return D.svf(src, 'bp', centre, q || 1);
}

// An engine hum: two detuned saws and a sub sine through a moving filter,
// with the beat of the engine's cylinders.
function hum(pitch, sec, cutoff, opts) {
  const o = opts || {};
  const out = D.osc('saw', pitch, sec);
  D.mix(out, D.osc('saw', (t) => pitch(t) * 1.006, sec, 0.3), 0, 0.8);
  D.mix(out, D.osc('sine', (t) => pitch(t) * 0.5, sec), 0, 0.9);
  const f = D.svf(out, 'lp', cutoff, 1.6);
  const beat = o.beat || 24;
  return D.shape(f, (t) => 1 + 0.18 * Math.sin(D.TAU * beat * t));
}

module.exports = { bell, glass, epiano, brass, thump, servo, sweep, hum };
