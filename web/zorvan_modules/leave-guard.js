'use strict';
// A game is never left by accident: reloading or closing the page during a
// live game asks first, and on the desktop the window's close button asks
// with the game's own question before the program quits.
(function (root) {
  const S = root.ZorvanState || require('./state.js');

  // A hot-seat, bot or online game being played (not watched, not over).
  function gameIsLive() {
    if (!S.getState() || S.gameOver || S.isSpectator) return false;
    return !!(S.isLocalGame || S.isBotGame || S.isMultiplayer);
  }

  function onBeforeUnload(event) {
    if (!gameIsLive()) return undefined;
    event.preventDefault();
    event.returnValue = ''; // older engines need a value to ask
    return '';
  }

  function quit() {
    const desktop = root.zorvanDesktop;
    if (desktop && typeof desktop.quit === 'function') desktop.quit();
    else if (typeof root.close === 'function') root.close();
  }

  // The host asks before closing its window: true means the page has taken
  // the request over (it asks the player, and quits itself on "QUIT").
  function onCloseRequest() {
    if (!gameIsLive()) return false;
    const C = root.ZorvanController;
    if (!C || typeof C.showExitConfirm !== 'function') return false;
    C.showExitConfirm({ title: 'QUIT ZORVAN?', okLabel: 'QUIT', onConfirm: quit });
    return true;
  }

  const ZorvanLeaveGuard = { gameIsLive, onBeforeUnload, onCloseRequest };
  root.ZorvanLeaveGuard = ZorvanLeaveGuard;
  root.__zorvanOnCloseRequest = onCloseRequest;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanLeaveGuard;
  if (typeof root.addEventListener === 'function' && root.document) root.addEventListener('beforeunload', onBeforeUnload);
})(globalThis);
