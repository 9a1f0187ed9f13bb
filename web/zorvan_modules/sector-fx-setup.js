'use strict';
// Connects the sector effect player to the page: it draws on the board's
// canvas with the renderer's geometry, flashes the board's backdrop, keeps
// the redraw loop running while it plays, fades out when a move is
// committed and stops for a new game.
(function (root) {
  const Events = root.ZorvanEvents || require('./events.js');
  const FX = root.SectorFX || require('./sector-fx.js');

  let square = null;
  let squareBackground = null;
  const renderer = () => root.ZorvanRenderer || null;

  function geometry() {
    const R = renderer();
    return R && typeof R.metrics === 'function' ? R.metrics() : null;
  }

  function boardSquare() {
    const R = renderer();
    return R && R.ctx && R.ctx.canvas ? R.ctx.canvas.parentNode : null;
  }

  // The backdrop behind the board takes the effect's flash; null restores it.
  function setBackground(css) {
    if (!square) square = boardSquare();
    if (!square) return;
    if (css) {
      if (squareBackground === null) squareBackground = square.style.background || '';
      square.style.background = css;
    } else if (squareBackground !== null) {
      square.style.background = squareBackground;
      squareBackground = null;
    }
  }

  // A composition begins: the board repaints (which starts its frame loop)
  // unless an animation already paints every frame.
  function onPlay() {
    const R = renderer();
    if (R && typeof R.draw === 'function' && !root._animating) R.draw();
  }

  function bindContext() {
    const R = renderer();
    if (R && R.ctx) FX.setContext(R.ctx);
  }

  function start() {
    FX.init(null, geometry, { setBackground, onPlay });
    bindContext();
    Events.on('board-resized', bindContext);
    Events.on('actionCommitted', () => FX.fadeOut(4000));
    Events.on('starterAnnounced', () => {
      FX.stop();
      if (root.ZorvanStartDelivery) root.ZorvanStartDelivery.cancel();
    });
  }

  if (root.document && root.fetch) start();

  const ZorvanSectorFXSetup = { geometry, setBackground };
  root.ZorvanSectorFXSetup = ZorvanSectorFXSetup;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSectorFXSetup;
})(globalThis);
