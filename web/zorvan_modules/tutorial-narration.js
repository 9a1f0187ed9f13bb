'use strict';
// ADA's narration as a small state machine, free of the page: which beat is
// typed, what a click on the panel does, when the advance arrow shows, and
// the text size that fits the panel.
(function (root) {
  const BEAT_GAP = '\n\n';
  const MIN_SCALE = 0.25;
  const FIT_HALVINGS = 9;

  // The text shown before a beat: the earlier beats of the screen, each
  // followed by a blank line.
  function priorText(beats, beatIndex) {
    return beats.slice(0, beatIndex).map((b) => b.text + BEAT_GAP).join('');
  }

  // n: {typing, beatIndex, beatCount, hasPuzzle, solved}
  // 'complete' the beat at once, type the 'nextBeat', 'wait' for the puzzle,
  // or go to the 'nextScreen'.
  function clickAction(n) {
    if (n.typing) return 'complete';
    if (n.beatIndex < n.beatCount - 1) return 'nextBeat';
    if (n.hasPuzzle && !n.solved) return 'wait';
    return 'nextScreen';
  }

  // The arrow pulses when a click would move the story on.
  function arrowShown(n) {
    const next = clickAction(n);
    return next === 'nextBeat' || next === 'nextScreen';
  }

  // The largest size factor in [0.25, 1] at which the text fits, found by
  // halving the interval nine times; fits(factor) measures one layout.
  function fitScale(fits) {
    if (fits(1)) return 1;
    let lo = MIN_SCALE;
    let hi = 1;
    for (let i = 0; i < FIT_HALVINGS; i++) {
      const mid = (lo + hi) / 2;
      if (fits(mid)) lo = mid;
      else hi = mid;
    }
    return lo;
  }

  const ZorvanTutorialNarration = { BEAT_GAP, MIN_SCALE, FIT_HALVINGS, priorText, clickAction, arrowShown, fitScale };
  root.ZorvanTutorialNarration = ZorvanTutorialNarration;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanTutorialNarration;
})(globalThis);
