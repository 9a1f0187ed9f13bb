'use strict';
// The start-up intro gate. The intro player is not aboard yet, so the gate
// takes its "nothing to play" path: it signals at once that the intro is
// done, and the match controller starts the online client without waiting.
(function (root) {
  if (typeof root._dismissBootIntro !== 'function') root._dismissBootIntro = () => {};
  function startIntro() {
    if (root.__bootIntroDone) return;
    root.__bootIntroDone = true;
    if (typeof root.dispatchEvent === 'function' && typeof Event === 'function') root.dispatchEvent(new Event('boot-intro-done'));
  }
  // an update found in time takes the screen before the intro
  if (root.ZorvanUpdater && typeof root.ZorvanUpdater.decideAtBoot === 'function') root.ZorvanUpdater.decideAtBoot(startIntro);
  else startIntro();
})(globalThis);
