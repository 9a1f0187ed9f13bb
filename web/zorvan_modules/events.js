'use strict';
// The event bus: every state change is announced here and the renderer,
// animations, panels and sound listen. A failing listener never stops the
// others.
//
// Besides the game's own events (moveStart, capture, relicorPassed,
// turnChange, gameOver, pieceSelected, pieceDeselected, board-resized), the
// page announces: actionCommitted, captureLanded, captureStruck {atNode,
// capturedPiece} (a cinematic's hit, before its landing), startFlourishEnded,
// starterAnnounced {starter}, winShown, surrenderChosen (sound listens);
// nodePointed {node} (board input -> node readout); endSequenceStart
// {winner, reason, extend(ms | promise)} where end effects may lengthen the
// hold before the result screen, endSequenceLanded, endSequenceEnded;
// menuConfigApplied (the menu preset arrived); sidePanelSlid {collapsed};
// boardPainted {t} (each board paint; the avatar pulse steps with it).
(function (root) {
  const listeners = new Map();
  let held = null; // events kept back while a position is rebuilt silently

  function on(event, listener) {
    if (typeof listener !== 'function') return () => {};
    if (!listeners.has(event)) listeners.set(event, []);
    listeners.get(event).push(listener);
    return () => off(event, listener);
  }

  function off(event, listener) {
    const list = listeners.get(event);
    if (!list) return;
    const at = list.indexOf(listener);
    if (at >= 0) list.splice(at, 1);
  }

  function emit(event, data) {
    if (held) {
      held.push({ event, data });
      return;
    }
    const list = listeners.get(event);
    if (!list || list.length === 0) return;
    // a listener may remove itself (or others) while we walk the list
    for (const listener of list.slice()) {
      try {
        listener(data);
      } catch (err) {
        console.error('[ZorvanEvents] Error in handler for "' + event + '"', err);
      }
    }
  }

  // Runs fn with every event held back (no listener hears them) and returns
  // the held events in order: a spectator's history is applied this way.
  function silently(fn) {
    const outer = held;
    held = [];
    const mine = held;
    try {
      fn();
    } finally {
      held = outer;
    }
    return mine;
  }

  const ZorvanEvents = { on, off, emit, silently };
  root.ZorvanEvents = ZorvanEvents;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanEvents;
})(globalThis);
