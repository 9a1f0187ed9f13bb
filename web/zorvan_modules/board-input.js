'use strict';
// Board input: clicks become selections, moves and Relicor passes (committed
// through the controller's queue); pointer movement drives the pass-menu
// highlight, the hover preview of a move and the node readout (announced on
// the bus as 'nodePointed'). Legality is never decided here: destinations
// come from the state's selection lists.
(function (root) {
  const Events = root.ZorvanEvents || require('./events.js');
  const B = root.ZorvanBoard || require('./board.js');
  const S = root.ZorvanState || require('./state.js');
  const Switches = root.ZorvanSwitches || require('./switches.js');
  const Later = root.ZorvanLater || require('./later.js');
  const call = Later.callerFor('[BoardInput]');
  const { has } = Later;

  const CLICK_RADIUS = 28;
  const HOVER_RADIUS = 28;
  const READOUT_RADIUS = 22;

  let readoutNode = null;

  const state = () => S.getState();
  const animating = () => !!root._animating;
  const repaint = () => call('ZorvanRenderer', 'draw');
  const controller = (fn, ...args) => call('ZorvanController', fn, ...args);
  // The bot driver may publish its own namespace or sit in the online client.
  const botCall = (fn, ...args) => (has('ZorvanBot', fn) ? call('ZorvanBot', fn, ...args) : call('ZorvanNet', fn, ...args));

  const nearestNode = B.nearestNode;

  function passMenuHit(x, y) {
    return has('ZorvanRenderer', 'passMenuHitTest') ? root.ZorvanRenderer.passMenuHitTest(x, y) : null;
  }

  function relayMove(from, to) {
    const s = state();
    if (s.isMultiplayer && !s.isSpectator) call('ZorvanNet', 'sendMove', from, to);
    else if (s.isBotGame) botCall('sendBotMove', from, to, s.pieces[from] && s.pieces[from].player);
  }

  function relayPass(from, to, which) {
    const s = state();
    if (s.isMultiplayer && !s.isSpectator) call('ZorvanNet', 'sendPass', from, to, which);
    else if (s.isBotGame) botCall('sendBotPass', from, to, which, s.pieces[from] && s.pieces[from].player);
  }

  function tutorialAllows(node) {
    const tut = root.ZorvanTutorial3;
    if (!tut || !has('ZorvanTutorial3', 'isActive') || !call('ZorvanTutorial3', 'isActive')) return true;
    return call('ZorvanTutorial3', 'canSelectPiece', node) !== false;
  }

  // A click on the board, in board coordinates (CSS pixels of the canvas).
  function handleBoardClick(x, y) {
    const s = state();
    if (!s || s.isSpectator || s.gameOver || s.gameStartAnimPlaying || controller('_localMoveIsPending')) return;
    root._hoverTrajectory = null;

    const option = passMenuHit(x, y);
    if (option) {
      S.startPassMode(option.which);
      repaint();
      return;
    }

    const near = nearestNode(x, y);
    if (!near || near.dist > CLICK_RADIUS) {
      S.cancelPassMode();
    } else if (s.passingRelicor) {
      const from = s.selectedPiece;
      if (from && (s.validMoves || []).includes(near.node)) {
        const which = s.passWhich || 'both';
        relayPass(from, near.node, which);
        controller('executePass', from, near.node, which);
      } else {
        S.cancelPassMode();
      }
    } else if (s.selectedPiece && ((s.validMoves || []).includes(near.node) || (s.captureTargets || []).includes(near.node))) {
      const from = s.selectedPiece;
      relayMove(from, near.node);
      controller('executeMove', from, near.node);
    } else {
      const piece = s.pieces[near.node];
      if (piece && piece.player === s.turn && controller('_isLocalPlayerTurn', piece.player) && tutorialAllows(near.node)) {
        S.selectPiece(near.node);
      } else {
        S.deselectAll();
      }
    }
    if (!animating()) repaint();
  }

  const samePreview = (a, b) => (!a && !b) || (!!a && !!b && a.from === b.from && a.to === b.to && a.isKill === b.isKill);

  // Pointer movement: the pass-menu option under it, the hover preview of a
  // move, and the node readout.
  function handleBoardHover(x, y) {
    const s = state();
    if (!s) return;
    let changed = false;
    const option = passMenuHit(x, y);
    const which = option ? option.which : null;
    if (which !== (root._passMenuHover || null)) {
      root._passMenuHover = which;
      changed = true;
    }
    const near = nearestNode(x, y);
    if (!animating() && !s.gameStartAnimPlaying) {
      let preview = null;
      if (s.selectedPiece && !s.passingRelicor && near && near.dist <= HOVER_RADIUS) {
        const kill = (s.captureTargets || []).includes(near.node);
        if (kill || (s.validMoves || []).includes(near.node)) preview = { from: s.selectedPiece, to: near.node, isKill: kill };
      }
      if (!samePreview(preview, root._hoverTrajectory)) {
        root._hoverTrajectory = preview;
        changed = true;
      }
    }
    const readout = near && near.dist <= READOUT_RADIUS && !s.gameStartAnimPlaying && Switches.isOn('tooltip') ? near.node : null;
    setReadout(readout);
    if (changed && !animating()) repaint();
  }

  function handleBoardLeave() {
    const changed = !!root._hoverTrajectory || !!root._passMenuHover;
    root._hoverTrajectory = null;
    root._passMenuHover = null;
    setReadout(null);
    if (changed && !animating()) repaint();
  }

  // The node readout beside the board belongs to the panels, which listen.
  function setReadout(node) {
    if (node === readoutNode) return;
    readoutNode = node;
    Events.emit('nodePointed', { node });
  }

  function attach(canvas) {
    Switches.onChange((name, on) => {
      if (name === 'tooltip' && !on) setReadout(null);
    });
    const toBoard = (e) => {
      const rect = canvas.getBoundingClientRect();
      const W = (root.ZorvanRenderer && root.ZorvanRenderer.W) || rect.width;
      const k = rect.width > 0 ? W / rect.width : 1;
      return { x: (e.clientX - rect.left) * k, y: (e.clientY - rect.top) * k };
    };
    canvas.addEventListener('click', (e) => {
      const p = toBoard(e);
      handleBoardClick(p.x, p.y);
    });
    canvas.addEventListener('pointermove', (e) => {
      const p = toBoard(e);
      handleBoardHover(p.x, p.y);
    });
    canvas.addEventListener('pointerleave', handleBoardLeave);
  }

  const ZorvanBoardInput = {
    CLICK_RADIUS, HOVER_RADIUS, READOUT_RADIUS,
    handleBoardClick, handleBoardHover, handleBoardLeave, relayMove, relayPass, attach,
  };
  root.ZorvanBoardInput = ZorvanBoardInput;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanBoardInput;
})(globalThis);
