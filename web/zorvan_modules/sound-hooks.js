'use strict';
// The page's sound: builds `_zorvanSFX`, publishes the settings operations
// (`toggleSFX`, `setSFXVolume`, `loadSoundConfig`), wakes the audio on every
// click or touch and plays the game's cues from the event bus. The settings
// page mirrors the switch and the volume from `_zorvanSFX`.
(function (root) {
  const Events = root.ZorvanEvents || require('./events.js');
  const Sound = root.ZorvanSound || require('./sound.js');
  const B = root.ZorvanBoard || require('./board.js');

  const state = () => (root.ZorvanState && typeof root.ZorvanState.getState === 'function' ? root.ZorvanState.getState() : null);
  const hotSeat = (s) => !!s && !s.isBotGame && !s.isMultiplayer && !s.isSpectator;

  function isLocalSide(side) {
    const c = root.ZorvanController;
    if (c && typeof c._isLocalPlayerTurn === 'function') return !!c._isLocalPlayerTurn(side);
    return hotSeat(state());
  }

  function storage() {
    try {
      return root.localStorage || null;
    } catch (err) {
      return null;
    }
  }

  // Subscribes one engine to the bus; gives the unsubscribe function.
  // timers: {setTimeout, clearTimeout}, replaceable in tests.
  function attachToBus(sfx, timers) {
    const t = timers || { setTimeout: (fn, ms) => setTimeout(fn, ms), clearTimeout: (id) => clearTimeout(id) };
    const now = typeof timers?.now === 'function' ? timers.now : () => Date.now();
    let selected = null;
    let myTurnTimer = null;
    const offs = [];
    const on = (name, fn) => offs.push(Events.on(name, fn));

    on('pieceSelected', (d) => {
      const node = d && d.nodeId;
      if (node && node !== selected && d.piece) sfx.play('select');
      selected = node || null;
    });
    on('pieceDeselected', () => {
      selected = null;
    });

    // Bot and online games play the move's cue when its animation starts (the
    // action may wait in the queue); a hot-seat move sounds as it is made.
    on('actionCommitted', (d) => {
      if (!d || !hotSeat(state())) return;
      if (d.kind === 'move') {
        try {
          sfx.playMove(d.from, d.to);
        } catch (err) {
          console.error('SFX move error:', err);
        }
      } else if (d.kind === 'pass') {
        try {
          sfx.play('relicorPass');
        } catch (err) {
          console.error('SFX pass error:', err);
        }
      }
    });

    // A cinematic announces its hit before the move lands; the landing of that
    // same capture is then already heard.
    let struck = null;
    const blast = (d) => {
      sfx.play('explosion');
      if (d && (d.capturedPiece?.player1Relicor || d.capturedPiece?.player2Relicor)) {
        t.setTimeout(() => sfx.play('relicorPickup'), Sound.PICKUP_AFTER_MS);
      }
    };
    on('captureStruck', (d) => {
      struck = d && d.atNode;
      blast(d);
    });
    on('captureLanded', (d) => {
      const heard = !!struck && !!d && d.atNode === struck;
      struck = null;
      if (!heard) blast(d);
    });

    on('winShown', () => sfx.play('victory'));
    on('surrenderChosen', () => sfx.play('surrender'));

    // The side to move hears its cue once the last sound (a move, a blast and
    // its pickup chime) has died away.
    function turnCameHere() {
      const s = state();
      if (!s || s.gameOver || s.gameStartAnimPlaying || !isLocalSide(s.turn)) return;
      const side = s.turn;
      if (myTurnTimer !== null) t.clearTimeout(myTurnTimer);
      const wait = Math.max(0, sfx.lastSoundEndsAt() + Sound.MY_TURN_AFTER_MS - now());
      myTurnTimer = t.setTimeout(() => {
        myTurnTimer = null;
        const after = state();
        if (after && after === s && !after.gameOver && after.turn === side) sfx.play('myTurn');
      }, wait);
    }
    on('turnChange', turnCameHere);
    on('startFlourishEnded', turnCameHere);

    return () => {
      for (const off of offs) off();
      if (myTurnTimer !== null) t.clearTimeout(myTurnTimer);
    };
  }

  function startPage() {
    const sfx = Sound.createEngine({
      fetch: typeof root.fetch === 'function' ? root.fetch.bind(root) : null,
      AudioContext: root.AudioContext || root.webkitAudioContext || null,
      storage: storage(),
      getPieces: () => state() && state().pieces,
      board: B,
      onPlayed: (cue, variant) => Events.emit('sfxPlayed', { cue, variant }),
    });
    root._zorvanSFX = sfx;
    root.toggleSFX = sfx.toggleSFX;
    root.setSFXVolume = sfx.setSFXVolume;
    root.loadSoundConfig = sfx.loadSoundConfig;
    attachToBus(sfx);
    // every click or touch (not only the first) creates or resumes the audio
    const wake = () => sfx.ensureContext();
    root.document.addEventListener('click', wake, { capture: true, passive: true });
    root.document.addEventListener('touchstart', wake, { capture: true, passive: true });
    // the recordings load in the background once the page itself has loaded
    if (root.document.readyState === 'complete') sfx.loadSoundConfig();
    else root.addEventListener('load', () => sfx.loadSoundConfig(), { once: true });
  }

  const ZorvanSoundHooks = { attachToBus, startPage };
  root.ZorvanSoundHooks = ZorvanSoundHooks;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSoundHooks;

  if (root.document && typeof root.document.getElementById === 'function' && !root._zorvanSFX) startPage();
})(globalThis);
