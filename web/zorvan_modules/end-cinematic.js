'use strict';
// The end of a climactic game (a Relicor taken, a fleet destroyed, a
// surrender): once the winning move lands, the Relicors gather on the hub,
// then the end effect burns the rings one by one from the rim inward and
// every ship but the Star on the hub is destroyed. A timeout or a
// disconnect plays the short win or loss effect instead. The result screen
// waits for all of it (or comes at a click).
(function (root) {
  const Events = root.ZorvanEvents || require('./events.js');
  const Switches = root.ZorvanSwitches || require('./switches.js');
  const Gather = root.ZorvanGather || require('./cinematics-gather.js');
  const B = root.ZorvanBoard || require('./board.js');
  const { CENTER } = B;

  const CLIMAX = new Set(['relicor', 'fleet', 'surrender']);
  const GATHER_DEFAULT_MS = 1200;
  const SAFETY_MS = 20000; // the result screen never waits longer than this

  let pending = null; // {winner, reason, resolve, started}
  const fx = () => root.SectorFX || null;
  const state = () => (root.ZorvanState ? root.ZorvanState.getState() : null);

  // The end effect's name: "destroy_fleet", else "destroy_relicor".
  function endEffectName(presets) {
    const set = presets || {};
    if (set.destroy_fleet) return 'destroy_fleet';
    if (set.destroy_relicor) return 'destroy_relicor';
    return 'destroy_fleet';
  }

  // The gather's length: its block in the end effect, else 1200 ms.
  function gatherMs(presets) {
    const comp = (presets || {})[endEffectName(presets)];
    for (const track of (comp && comp.tracks) || []) {
      for (const block of (track && track.blocks) || []) {
        if (block && block.pattern === 'eg_gather' && block.duration > 0) return block.duration;
      }
    }
    return GATHER_DEFAULT_MS;
  }

  function lengthOf(presets, name) {
    const comp = (presets || {})[name];
    return comp && typeof comp.compDuration === 'number' && comp.compDuration > 0 ? comp.compDuration : 3000;
  }

  function presetsNow() {
    const f = fx();
    return f && typeof f.getPresets === 'function' ? f.getPresets() : {};
  }

  function onStart(d) {
    finishPending();
    if (!d || !Switches.isOn('startEnd') || !fx()) return;
    const extend = typeof d.extend === 'function' ? d.extend : () => {};
    if (CLIMAX.has(d.reason || 'relicor')) {
      if (root.ZorvanResultScreens && typeof root.ZorvanResultScreens.hideHubBursts === 'function') root.ZorvanResultScreens.hideHubBursts();
      else root._endgameBurstSuppress = true;
      const run = { winner: d.winner, reason: d.reason || 'relicor', started: false };
      const done = new Promise((resolve) => {
        run.resolve = resolve;
        run.safety = setTimeout(resolve, SAFETY_MS);
      });
      pending = run;
      extend(done);
      return;
    }
    const s = state();
    const me = root.ZorvanResultScreens && root.ZorvanResultScreens.localSide ? root.ZorvanResultScreens.localSide(s) : null;
    const name = me && me !== d.winner ? 'user_loses' : 'user_wins';
    if (fx().play(name, null, {})) extend(lengthOf(presetsNow(), name));
  }

  function finishPending() {
    if (!pending) return;
    clearTimeout(pending.safety);
    pending.resolve();
    pending = null;
  }

  // The winning move has landed: gather, then the end effect.
  function onLanded() {
    const run = pending;
    if (!run || run.started) return;
    run.started = true;
    const s = state();
    if (!s) return finishPending();
    const presets = presetsNow();
    const movers = Gather.moversOf(s.pieces, run.winner, run.reason === 'surrender');
    Gather.animateGatherToCenter(run.winner, movers, gatherMs(presets), () => {
      if (pending !== run) return;
      const name = endEffectName(presets);
      const loser = Gather.other(run.winner);
      if (!fx().play(name, null, { relicorPlayer: loser })) return finishPending();
      setTimeout(() => {
        if (pending === run) finishPending();
      }, lengthOf(presets, name));
    });
  }

  // The end effect's ring detonations: every ship on that ring goes, the
  // Star on the hub stays.
  function explodeRing(ring) {
    const s = state();
    const r = Number(ring);
    if (!s || !(r >= 1 && r <= 5)) return;
    if (!(root._egDetonated instanceof Set)) root._egDetonated = new Set();
    const detonate = (root.ZorvanAnim && root.ZorvanAnim.detonatePieceAt) ||
      (root.ZorvanExplosions && root.ZorvanExplosions.detonatePieceAt) || null;
    for (const node of Object.keys(s.pieces)) {
      const p = B.parseNode(node);
      if (node === CENTER || !p || p.ring !== r || root._egDetonated.has(node)) continue;
      root._egDetonated.add(node);
      if (typeof detonate === 'function') {
        try {
          detonate(node, s.pieces[node]);
        } catch (err) {
          console.error('[ZorvanEndCinematic] detonation failed', err);
        }
      }
    }
  }

  function attach() {
    Events.on('endSequenceStart', onStart);
    Events.on('endSequenceLanded', onLanded);
    Events.on('endSequenceEnded', () => {
      finishPending();
      if (fx()) fx().stop();
    });
    root._egExplode = explodeRing;
  }
  attach();

  const ZorvanEndCinematic = { endEffectName, gatherMs, explodeRing, active: () => !!pending };
  root.ZorvanEndCinematic = ZorvanEndCinematic;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanEndCinematic;
})(globalThis);
