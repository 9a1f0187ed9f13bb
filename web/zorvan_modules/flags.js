'use strict';
// The transient flags that presentation modules share: one documented place,
// each flag with the one module that writes it; everyone else only reads.
// The drawing code reads several of them every frame under their historical
// page-global names (window._hoverTrajectory, ...), so each flag is also
// published as an accessor under that name: reading or writing the global
// reads or writes the flag here.
(function (root) {
  // name -> {writer, what, initial}
  const FLAGS = {
    _animating: { writer: 'move animations (ZorvanAnim)', what: 'a move or pass animation is playing; the controller and the renderer then leave repainting to it', initial: false },
    _animDurMs: { writer: 'move animations (ZorvanAnim)', what: 'the length in ms of the move now flying', initial: undefined },
    _animEndsAt: { writer: 'move animations (ZorvanAnim)', what: 'when (ms, performance clock) the move now flying lands', initial: undefined },
    _animStateApplied: { writer: 'move animations (ZorvanAnim)', what: 'the flying move\'s state change has been applied', initial: undefined },
    _moveTrailsFading: { writer: 'move animations (ZorvanAnim)', what: 'a landed move still fades its trail, so the redraw loop keeps running', initial: false },
    _hoverTrajectory: { writer: 'board input (board-input.js)', what: 'the hover preview {from, to, isKill} of the selected ship, or null', initial: null },
    _passMenuHover: { writer: 'board input (board-input.js)', what: 'the pass-menu option under the pointer ("both", "p1", "p2") or null', initial: null },
    _gsRelicorSuppress: { writer: 'the controller\'s game start (controller.js) and the start delivery (cinematics-start.js)', what: 'the Judges\' Relicor rings are hidden while the start intro hands the Relicors over', initial: false },
    _passRingSuppress: { writer: 'the pass cinematic (ZorvanAnim); the controller\'s queue reset empties it', what: 'map node -> true: Relicor rings hidden on that node while a Relicor travels', initial: null },
    _endgameBurstSuppress: { writer: 'the end-of-game sequence (result-screens.js)', what: 'the hub\'s own supernova and Star bursts are hidden while the end cinematic plays', initial: false },
    _skipNodeDot: { writer: 'move animations (ZorvanAnim)', what: 'a node whose dot is not drawn this frame', initial: null },
    _egRedRings: { writer: 'end cinematic effects (later effects module)', what: 'set of rings tinted by the end cinematic; the renderer empties it for a new game', initial: null },
    _egRedRingColor: { writer: 'end cinematic effects', what: 'the tint of those rings', initial: undefined },
    _egRedRingWidth: { writer: 'end cinematic effects', what: 'their line width', initial: undefined },
    _egRedRingGlow: { writer: 'end cinematic effects', what: 'whether they glow', initial: undefined },
    _egDetonated: { writer: 'the end cinematic (end-cinematic.js)', what: 'set of nodes whose ships the end\'s ring detonations destroyed; drawn no more until a new game', initial: null },
    _gsStarFade: { writer: 'the game-start delivery (cinematics-start.js); the sector effects reset it to 1 on each play', what: 'a 0..1 multiplier on the hub star of the start effect while the delivery retracts', initial: 1 },
    _snAtkHoldHub: { writer: 'sector effects (later effects module)', what: 'the hub supernova burst is held by an effect', initial: false },
    _ssAtkHold: { writer: 'sector effects (later effects module)', what: 'the Star burst is held by an effect', initial: false },
  };

  const values = {};
  for (const [name, f] of Object.entries(FLAGS)) values[name] = f.initial;

  function get(name) {
    return values[name];
  }

  function set(name, value) {
    if (!(name in FLAGS)) throw new Error('[ZorvanFlags] unknown flag ' + name);
    values[name] = value;
  }

  // Publishes each flag under its page-global name, keeping a value already
  // set there before this module loaded.
  function publish() {
    for (const name of Object.keys(FLAGS)) {
      const desc = Object.getOwnPropertyDescriptor(root, name);
      if (desc && desc.get) continue;
      if (desc && 'value' in desc && desc.value !== undefined) values[name] = desc.value;
      Object.defineProperty(root, name, { configurable: true, enumerable: false, get: () => values[name], set: (v) => { values[name] = v; } });
    }
  }
  publish();

  const ZorvanFlags = {
    FLAGS, get, set,
    writerOf: (name) => (FLAGS[name] ? FLAGS[name].writer : null),
  };
  root.ZorvanFlags = ZorvanFlags;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanFlags;
})(globalThis);
