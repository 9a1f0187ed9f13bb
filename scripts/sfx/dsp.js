'use strict';
// Small DSP kit for the game's synthesised sounds: a seeded random source,
// oscillators, noise, a modulated state-variable filter, envelopes, a room
// reverb and the finishing steps (DC removal, fades, peak normalising).
// Everything is plain arithmetic on Float64Arrays, so the same seed gives the
// same samples on every machine.

const SR = 44100;
const TAU = Math.PI * 2;

// mulberry32: small, fast and good enough for sound variation
function rng(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  next.range = (lo, hi) => lo + (hi - lo) * next();
  next.pick = (list) => list[Math.floor(next() * list.length)];
  next.bipolar = () => next() * 2 - 1;
  return next;
}

// FNV-1a of a text, to derive one seed per cue and variant
function hashText(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  return h >>> 0;
}

const samples = (sec) => Math.max(1, Math.round(sec * SR));
const buffer = (sec) => new Float64Array(samples(sec));
const semis = (n) => Math.pow(2, n / 12);
const midiHz = (m) => 440 * Math.pow(2, (m - 69) / 12);
const asFn = (v) => (typeof v === 'function' ? v : () => v);

// PolyBLEP smooths the saw and square edges so high notes do not alias.
function polyBlep(t, dt) {
  if (t < dt) {
    const x = t / dt;
    return x + x - x * x - 1;
  }
  if (t > 1 - dt) {
    const x = (t - 1) / dt;
    return x * x + x + x + 1;
  }
  return 0;
}

// An oscillator over `sec` seconds; freq is Hz or a function of time (s).
function osc(type, freq, sec, phase0) {
  const out = buffer(sec);
  const f = asFn(freq);
  let ph = phase0 || 0;
  for (let i = 0; i < out.length; i++) {
    const dt = Math.min(0.49, Math.max(0, f(i / SR)) / SR);
    let v;
    if (type === 'sine') v = Math.sin(TAU * ph);
    else if (type === 'tri') v = 1 - 4 * Math.abs(ph - 0.5);
    else if (type === 'saw') v = 2 * ph - 1 - polyBlep(ph, dt);
    else {
      v = ph < 0.5 ? 1 : -1;
      v += polyBlep(ph, dt) - polyBlep((ph + 0.5) % 1, dt);
    }
    out[i] = v;
    ph += dt;
    if (ph >= 1) ph -= 1;
  }
  return out;
}

// Two-operator FM: a sine carrier whose phase is pushed by a sine modulator
// at ratio × the carrier's frequency; index may change over time.
function fm(freq, ratio, index, sec) {
  const out = buffer(sec);
  const f = asFn(freq);
  const ix = asFn(index);
  let pc = 0;
  let pm = 0;
  for (let i = 0; i < out.length; i++) {
    const t = i / SR;
    const fc = f(t);
    out[i] = Math.sin(TAU * pc + ix(t) * Math.sin(TAU * pm));
    pc = (pc + fc / SR) % 1;
    pm = (pm + (fc * ratio) / SR) % 1;
  }
  return out;
}

function whiteNoise(sec, r) {
  const out = buffer(sec);
  for (let i = 0; i < out.length; i++) out[i] = r.bipolar();
  return out;
}

// Paul Kellet's economical pink filter: softer, airier than white noise
function pinkNoise(sec, r) {
  const out = buffer(sec);
  let b0 = 0;
  let b1 = 0;
  let b2 = 0;
  for (let i = 0; i < out.length; i++) {
    const w = r.bipolar();
    b0 = 0.99765 * b0 + w * 0.099046;
    b1 = 0.963 * b1 + w * 0.2965164;
    b2 = 0.57 * b2 + w * 1.0526913;
    out[i] = (b0 + b1 + b2 + w * 0.1848) * 0.2;
  }
  return out;
}

// Topology-preserving state-variable filter with a cutoff (and Q) that may
// follow a function of time; mode 'lp' | 'hp' | 'bp'.
function svf(input, mode, cutoff, q) {
  const out = new Float64Array(input.length);
  const fc = asFn(cutoff);
  const qf = asFn(q || 0.707);
  let ic1 = 0;
  let ic2 = 0;
  let g = 0;
  let k = 1;
  let a1 = 0;
  let a2 = 0;
  let a3 = 0;
  for (let i = 0; i < input.length; i++) {
    if ((i & 15) === 0) {
      const t = i / SR;
      const c = Math.min(SR * 0.45, Math.max(10, fc(t)));
      g = Math.tan((Math.PI * c) / SR);
      k = 1 / Math.max(0.1, qf(t));
      a1 = 1 / (1 + g * (g + k));
      a2 = g * a1;
      a3 = g * a2;
    }
    const v0 = input[i];
    const v3 = v0 - ic2;
    const v1 = a1 * ic1 + a2 * v3;
    const v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    if (mode === 'lp') out[i] = v2;
    else if (mode === 'bp') out[i] = v1;
    else out[i] = v0 - k * v1 - v2;
  }
  return out;
}

// Multiplies in place by an envelope function of time (s).
function shape(buf, env) {
  for (let i = 0; i < buf.length; i++) buf[i] *= env(i / SR);
  return buf;
}

// Attack then exponential decay with time constant tau (s).
const perc = (attack, tau) => (t) => (t < attack ? t / attack : Math.exp(-(t - attack) / tau));
// Attack, hold, release; zero outside.
function ahr(attack, hold, release) {
  return (t) => {
    if (t < 0) return 0;
    if (t < attack) return Math.sin((0.5 * Math.PI * t) / attack);
    if (t < attack + hold) return 1;
    const r = (t - attack - hold) / release;
    return r >= 1 ? 0 : 0.5 + 0.5 * Math.cos(Math.PI * r);
  };
}
// A smooth swell peaking at `peak` seconds and gone by `end`.
function swell(peak, end) {
  return (t) => {
    if (t <= 0 || t >= end) return 0;
    if (t < peak) return Math.pow(Math.sin((0.5 * Math.PI * t) / peak), 2);
    return Math.pow(Math.cos((0.5 * Math.PI * (t - peak)) / (end - peak)), 2);
  };
}
// Piecewise-linear curve through [time, value] points, for glides.
function curve(points) {
  return (t) => {
    if (t <= points[0][0]) return points[0][1];
    for (let i = 1; i < points.length; i++) {
      const [t1, v1] = points[i];
      if (t <= t1) {
        const [t0, v0] = points[i - 1];
        const u = (t - t0) / (t1 - t0 || 1);
        return v0 + (v1 - v0) * (u * u * (3 - 2 * u));
      }
    }
    return points[points.length - 1][1];
  };
}

// Adds src into dst at an offset (s) with a gain. The source's last 10 ms
// are faded, so a part cut off before it has died away never clicks.
function mix(dst, src, at, gain) {
  const off = Math.round((at || 0) * SR);
  const gn = gain === undefined ? 1 : gain;
  const fade = Math.min(src.length, Math.round(0.01 * SR));
  const fadeFrom = src.length - fade;
  for (let i = 0; i < src.length && off + i < dst.length; i++) {
    if (off + i < 0) continue;
    const f = i < fadeFrom ? 1 : (src.length - i) / fade;
    dst[off + i] += src[i] * gn * f;
  }
  return dst;
}

function saturate(buf, drive) {
  const norm = Math.tanh(drive);
  for (let i = 0; i < buf.length; i++) buf[i] = Math.tanh(buf[i] * drive) / norm;
  return buf;
}

// A feedback echo: `repeats` is implied by the feedback's decay.
function echo(buf, delaySec, feedback, wet, damp) {
  const d = Math.max(1, Math.round(delaySec * SR));
  const line = new Float64Array(d);
  let lp = 0;
  let w = 0;
  for (let i = 0; i < buf.length; i++) {
    const y = line[w];
    lp += (1 - (damp || 0.3)) * (y - lp);
    line[w] = buf[i] + lp * feedback;
    buf[i] += y * wet;
    w = (w + 1) % d;
  }
  return buf;
}

// A Freeverb-style room: damped combs in parallel, then allpasses. `size`
// 0..1 sets the decay; the tail must fit in the buffer (pad it first).
function reverb(buf, size, wet, r) {
  const combs = [1116, 1188, 1277, 1356, 1422, 1491].map((n) => n + Math.floor((r ? r() : 0.5) * 23));
  const feedback = 0.7 + 0.28 * size;
  const damp = 0.35;
  const wetOut = new Float64Array(buf.length);
  for (const len of combs) {
    const line = new Float64Array(len);
    let w = 0;
    let store = 0;
    for (let i = 0; i < buf.length; i++) {
      const y = line[w];
      store = y * (1 - damp) + store * damp;
      line[w] = buf[i] * 0.015 + store * feedback;
      wetOut[i] += y;
      w = (w + 1) % len;
    }
  }
  for (const len of [556, 441, 341]) {
    const line = new Float64Array(len);
    let w = 0;
    for (let i = 0; i < buf.length; i++) {
      const y = line[w];
      const x = wetOut[i];
      line[w] = x + y * 0.5;
      wetOut[i] = y - x;
      w = (w + 1) % len;
    }
  }
  for (let i = 0; i < buf.length; i++) buf[i] += wetOut[i] * wet;
  return buf;
}

// Last steps of every cue: no DC, peak at `peakDb`, no silent tail, no
// clicks at either end. Gives the (possibly shorter) finished samples.
function finish(buf, opts) {
  const o = opts || {};
  const peakDb = o.peakDb === undefined ? -3 : o.peakDb;
  // one-pole DC blocker
  let x1 = 0;
  let y1 = 0;
  for (let i = 0; i < buf.length; i++) {
    const y = buf[i] - x1 + 0.9995 * y1;
    x1 = buf[i];
    y1 = y;
    buf[i] = y;
  }
  const peakOf = (x) => x.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
  // a tail that has fallen 60 dB below the peak is cut (with a little to spare)
  const floor = peakOf(buf) * 0.001;
  let last = buf.length - 1;
  while (last > 0 && Math.abs(buf[last]) < floor) last--;
  const out = buf.subarray(0, Math.min(buf.length, last + samples(0.02)));
  // by default the last fifth (30..300 ms) tapers away, so a reverb tail
  // that is still ringing dies out instead of stopping
  const taper = o.fadeOut || Math.min(0.3, Math.max(0.03, (0.2 * out.length) / SR));
  const fadeIn = Math.min(out.length, samples(o.fadeIn || 0.002));
  const fadeOut = Math.min(out.length, samples(taper));
  for (let i = 0; i < fadeIn; i++) out[i] *= i / fadeIn;
  for (let i = 0; i < fadeOut; i++) out[out.length - 1 - i] *= Math.pow(Math.sin((0.5 * Math.PI * i) / fadeOut), 2);
  const peak = peakOf(out);
  if (peak > 0) {
    const k = Math.pow(10, peakDb / 20) / peak;
    for (let i = 0; i < out.length; i++) out[i] *= k;
  }
  return out;
}

module.exports = {
  SR, TAU, rng, hashText, samples, buffer, semis, midiHz, osc, fm, whiteNoise, pinkNoise, svf,
  shape, perc, ahr, swell, curve, mix, saturate, echo, reverb, finish,
};
