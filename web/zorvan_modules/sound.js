'use strict';
// The sound engine `_zorvanSFX`: loads every cue's recorded variants in the
// background, plays them through the web audio interface once the player has
// touched the page, and follows the game's events on the bus. Without a web
// audio implementation nothing plays and nothing fails.
(function (root) {
  const Cues = root.ZorvanSoundCues || require('./sound-cues.js');

  const KEEP_ALIVE_SEC = 0.5;
  const MY_TURN_AFTER_MS = 350; // covers the pickup chime, 300 ms after its blast
  const PICKUP_AFTER_MS = 300;

  // env: {fetch, AudioContext, storage, now, random, onPlayed, getPieces,
  // board}; all optional.
  function createEngine(env) {
    const e = env || {};
    const now = typeof e.now === 'function' ? e.now : () => Date.now();
    const stored = Cues.readSettings(e.storage);
    let enabled = stored.enabled;
    let volume = stored.percent / 100;
    let ctx = null;
    let master = null;
    let generation = 0;
    let lastEndAt = 0;
    const cues = {};
    const solo = {}; // cue → {source, startedAt}
    const voices = new Set(); // {gain, mult} of sounds still playing
    const counts = {};
    const controlListeners = [];

    function resetCues() {
      for (const name of Cues.CUE_NAMES) {
        cues[name] = { files: Cues.guessedFiles(name), raw: [], buffers: [], bag: Cues.createShuffleBag(e.random) };
      }
    }
    resetCues();

    function store(key, value) {
      try {
        if (e.storage) e.storage.setItem(key, value);
      } catch (err) {
        // the setting still applies for this page's life
      }
    }

    function decode(name, i) {
      const c = cues[name];
      const raw = c.raw[i];
      if (!ctx || !raw || c.buffers[i]) return;
      const gen = generation;
      let p;
      try {
        p = ctx.decodeAudioData(raw.slice(0));
      } catch (err) {
        return;
      }
      if (p && typeof p.then === 'function') {
        p.then((buf) => {
          if (gen === generation && buf) c.buffers[i] = buf;
        }, () => {}); // an undecodable file only silences that variant
      }
    }

    function decodeAll() {
      for (const name of Cues.CUE_NAMES) cues[name].raw.forEach((raw, i) => decode(name, i));
    }

    // The audio context, created on first need, with a silent loop that keeps
    // the output device awake so the next sound starts without delay.
    function ensureContext() {
      const Ctor = e.AudioContext;
      if (!Ctor) return null;
      try {
        if (!ctx) {
          ctx = new Ctor({ latencyHint: 'interactive' });
          master = ctx.createGain();
          master.gain.value = volume;
          master.connect(ctx.destination);
          const silence = ctx.createBuffer(1, Math.round(ctx.sampleRate * KEEP_ALIVE_SEC), ctx.sampleRate);
          const hush = ctx.createGain();
          hush.gain.value = 0;
          const loop = ctx.createBufferSource();
          loop.buffer = silence;
          loop.loop = true;
          loop.connect(hush);
          hush.connect(ctx.destination);
          loop.start();
          decodeAll();
        }
        if (ctx.state === 'suspended' && typeof ctx.resume === 'function') {
          const r = ctx.resume();
          if (r && typeof r.catch === 'function') r.catch(() => {});
        }
      } catch (err) {
        console.warn('[SFX] audio unavailable', err);
        ctx = null;
        master = null;
        e.AudioContext = null;
      }
      return ctx;
    }

    async function fetchFile(name, i, path, gen) {
      try {
        const res = await e.fetch(path);
        if (!res || !res.ok) return;
        const raw = await res.arrayBuffer();
        if (gen !== generation) return;
        cues[name].raw[i] = raw;
        decode(name, i);
      } catch (err) {
        // a missing file only silences that variant
      }
    }

    // (Re-)reads the sound preset and fetches every cue's files.
    async function loadSoundConfig() {
      const gen = ++generation;
      resetCues();
      if (typeof e.fetch !== 'function') return;
      let config = null;
      try {
        const res = await e.fetch(Cues.PRESET_URL);
        if (!res || !res.ok) throw new Error('HTTP ' + (res && res.status));
        config = await res.json();
      } catch (err) {
        console.log('[SFX] Could not load sound-config.json');
      }
      if (gen !== generation) return;
      const loads = [];
      for (const name of Cues.CUE_NAMES) {
        const files = Cues.filesForCue(config, name);
        cues[name].files = files;
        files.forEach((f, i) => loads.push(fetchFile(name, i, f.path, gen)));
      }
      await Promise.all(loads);
    }

    function decodedIndices(name) {
      const out = [];
      cues[name].buffers.forEach((b, i) => {
        if (b) out.push(i);
      });
      return out;
    }

    function stopVoice(voice) {
      try {
        voice.source.stop();
      } catch (err) {
        // already ended
      }
    }

    // Plays one variant of a cue; its length in ms, 0 when nothing played.
    function play(name) {
      const c = cues[name];
      if (!enabled || !c) return 0;
      if (c.raw.some(Boolean)) ensureContext();
      const available = decodedIndices(name);
      if (!ctx || available.length === 0) return 0;
      const t = now();
      const soloRule = Cues.SOLO_CUES[name];
      if (soloRule && solo[name]) {
        if (t - solo[name].startedAt < soloRule.dropWithinMs) return 0;
        stopVoice(solo[name]);
        solo[name] = null;
      }
      const index = c.bag.next(available);
      const buffer = c.buffers[index];
      const mult = (c.files[index] && c.files[index].mult) || 0;
      try {
        const source = ctx.createBufferSource();
        source.buffer = buffer;
        const gain = ctx.createGain();
        gain.gain.value = volume * mult;
        source.connect(gain);
        gain.connect(master);
        const voice = { source, gain, mult, startedAt: t };
        voices.add(voice);
        source.onended = () => {
          voices.delete(voice);
          if (solo[name] === voice) solo[name] = null;
        };
        source.start();
        if (soloRule) solo[name] = voice;
      } catch (err) {
        console.warn('[SFX] could not play ' + name, err);
        return 0;
      }
      const ms = buffer.duration * 1000;
      lastEndAt = Math.max(lastEndAt, t + ms);
      counts[name] = (counts[name] || 0) + 1;
      if (typeof e.onPlayed === 'function') e.onPlayed(name, index);
      return ms;
    }

    function applyVolume() {
      if (!master) return;
      master.gain.value = volume;
      for (const v of voices) v.gain.gain.value = volume * v.mult;
    }

    function setVolume(v) {
      const n = Number(v);
      volume = Number.isFinite(n) ? Math.min(1, Math.max(0, n)) : 0;
      applyVolume();
    }

    function notifyControls() {
      for (const fn of controlListeners) {
        try {
          fn();
        } catch (err) {
          console.error('[SFX] control refresh failed', err);
        }
      }
    }

    function setEnabled(flag) {
      enabled = !!flag;
      if (!enabled) for (const v of voices) stopVoice(v);
    }

    function toggleSFX() {
      setEnabled(!enabled);
      store(Cues.STORAGE_ENABLED, enabled ? '1' : '0');
      if (enabled) ensureContext();
      notifyControls();
      return enabled;
    }

    function setSFXVolume(value) {
      const percent = Cues.parsePercent(value);
      setVolume(percent / 100);
      store(Cues.STORAGE_VOLUME, String(percent));
      notifyControls();
      return percent;
    }

    // The movement cue of a move, read from the board before the move is
    // applied; `move` when the ship's own cue has nothing to play.
    function playMove(from, to) {
      let pieces = null;
      try {
        pieces = typeof e.getPieces === 'function' ? e.getPieces() : null;
      } catch (err) {
        pieces = null;
      }
      const cue = Cues.movementCue(pieces, from, to, e.board);
      const ms = play(cue);
      return ms || cue === 'move' ? ms : play('move');
    }

    const sfx = {
      play,
      playMove,
      setEnabled,
      get enabled() {
        return enabled;
      },
      set enabled(flag) {
        setEnabled(flag);
      },
      setVolume,
      get volume() {
        return volume;
      },
      toggleSFX,
      setSFXVolume,
      loadSoundConfig,
      ensureContext,
      onControlsChanged: (fn) => {
        if (typeof fn === 'function') controlListeners.push(fn);
      },
      lastSoundEndsAt: () => lastEndAt,
      hasContext: () => !!ctx,
      contextState: () => (ctx ? ctx.state : 'none'),
      // plays per cue since the page opened (for tests and diagnostics)
      stats: () => ({ ...counts }),
      variantCount: (name) => (cues[name] ? decodedIndices(name).length : 0),
    };
    return sfx;
  }

  const ZorvanSound = { createEngine, MY_TURN_AFTER_MS, PICKUP_AFTER_MS };
  root.ZorvanSound = ZorvanSound;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSound;
})(globalThis);
