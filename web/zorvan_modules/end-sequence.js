'use strict';
// The hold between a game's last move and its result screen. The winning
// move lands first (when move animations exist), then the board holds for at
// least "preMenuDelayMs"; end effects announced on 'endSequenceStart' may
// lengthen the hold with a duration or a promise. A click or key brings the
// result forward from 350 ms after the end; Escape at any moment. For 350 ms
// after that, clicks on the circle screens are ignored so the second click
// of a double click cannot press a button.
(function (root) {
  const BRING_FORWARD_AFTER_MS = 350;
  const CLICK_GUARD_MS = 350;
  const LANDING_POLL_MS = 50;
  const LANDING_LIMIT_MS = 8000;
  const PAINT_LIMIT_MS = 20000;

  // timers: {now, setTimeout, clearTimeout}; emit (event, data); animating ()
  // says whether a move is still flying; holdMs () the shortest hold.
  function create(deps) {
    const d = deps || {};
    const T = d.timers || {
      now: () => Date.now(),
      setTimeout: (f, ms) => setTimeout(f, ms),
      clearTimeout: (h) => clearTimeout(h),
    };
    const emit = d.emit || (() => {});
    const animating = d.animating || (() => false);
    const holdMs = d.holdMs || (() => 2000);

    let run = null; // {startedAt, reveal, timers, extraMs, waits, revealed, paintUntil}
    let guardUntil = 0;

    function clearTimers() {
      if (!run) return;
      for (const h of run.timers) T.clearTimeout(h);
      run.timers = [];
    }

    function later(fn, ms) {
      const h = T.setTimeout(fn, ms);
      run.timers.push(h);
    }

    function reveal(byPlayer) {
      if (!run || run.revealed) return false;
      run.revealed = true;
      clearTimers();
      if (byPlayer) guardUntil = T.now() + CLICK_GUARD_MS;
      const fn = run.reveal;
      fn();
      return true;
    }

    // Holds for the longer of the shortest hold and every extension; a
    // promise extension is waited for as well.
    function hold() {
      if (!run || run.revealed) return;
      const r = run;
      const ms = Math.max(holdMs(), r.extraMs);
      const waits = r.waits.slice();
      later(() => {
        if (run !== r) return;
        if (waits.length === 0) reveal(false);
        else Promise.all(waits).catch(() => {}).then(() => { if (run === r) reveal(false); });
      }, ms);
    }

    function waitForLanding(landAfterMs) {
      const r = run;
      const t0 = T.now();
      const check = () => {
        if (run !== r || r.revealed) return;
        if (!animating() || T.now() - t0 >= LANDING_LIMIT_MS) {
          r.landedAt = T.now();
          emit('endSequenceLanded', { winner: r.winner, reason: r.reason });
          hold();
        } else later(check, LANDING_POLL_MS);
      };
      if (landAfterMs > 0) later(check, landAfterMs);
      else check();
    }

    // opts: {winner, reason, reveal (fn), landAfterMs (a surrender or a
    // watcher's end starts after 350 ms instead of waiting for a move)}.
    function start(opts) {
      cancel();
      const o = opts || {};
      run = {
        winner: o.winner, reason: o.reason, reveal: typeof o.reveal === 'function' ? o.reveal : () => {},
        startedAt: T.now(), timers: [], extraMs: 0, waits: [], revealed: false, landedAt: null,
      };
      run.paintUntil = run.startedAt + PAINT_LIMIT_MS;
      const r = run;
      // effects may lengthen the hold: a number of ms or a promise
      const extend = (x) => {
        if (run !== r) return;
        if (typeof x === 'number' && Number.isFinite(x) && x > 0) r.extraMs = Math.max(r.extraMs, x);
        else if (x && typeof x.then === 'function') r.waits.push(x);
      };
      emit('endSequenceStart', { winner: o.winner, reason: o.reason, extend });
      if (run === r) waitForLanding(o.landAfterMs || 0);
      return r;
    }

    // A click or key from the player; returns whether it brought the result.
    function bringForward(kind) {
      if (!run || run.revealed) return false;
      if (kind !== 'escape' && T.now() - run.startedAt < BRING_FORWARD_AFTER_MS) return false;
      return reveal(true);
    }

    function cancel() {
      clearTimers();
      run = null;
    }

    return {
      start, bringForward, cancel,
      revealNow: () => reveal(false),
      active: () => !!run && !run.revealed,
      revealed: () => !!run && run.revealed,
      clickGuarded: () => T.now() < guardUntil,
      startedAt: () => (run ? run.startedAt : null),
      // the cinematic may paint until then, even behind the result screen
      paintLive: () => !!run && T.now() < run.paintUntil,
    };
  }

  // A key that brings the result forward: not typed into a field, not a
  // modifier alone, not combined with Control, Alt or Meta.
  function keyBringsForward(e) {
    if (!e) return false;
    const t = e.target;
    if (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.isContentEditable)) return false;
    if (e.ctrlKey || e.altKey || e.metaKey) return false;
    return !['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock'].includes(e.key);
  }

  // A countdown of whole seconds: tick (left) every second, done at 0.
  function countdown(seconds, tick, done, timers) {
    const T = timers || { setInterval: (f, ms) => setInterval(f, ms), clearInterval: (h) => clearInterval(h) };
    let left = seconds;
    let stopped = false;
    const stop = () => {
      stopped = true;
      T.clearInterval(h);
    };
    const h = T.setInterval(() => {
      if (stopped) return;
      left -= 1;
      if (left <= 0) {
        stop();
        done();
      } else tick(left);
    }, 1000);
    return stop;
  }

  const ZorvanEndSequence = { BRING_FORWARD_AFTER_MS, CLICK_GUARD_MS, LANDING_LIMIT_MS, create, keyBringsForward, countdown };
  root.ZorvanEndSequence = ZorvanEndSequence;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanEndSequence;
})(globalThis);
