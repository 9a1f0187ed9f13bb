'use strict';
// The in-game menus: the End Game button ("Exit" in hot-seat, "End Game"
// against ADA or online, "Leave" for a spectator), the END GAME menu with its
// surrender choices, the surrender confirmation and the exit question.
(function (root) {
  let openMenu = null; // 'endgame' | 'surrender' | 'exit' | null
  let surrenderScope = null;
  let exitOptions = null;
  let drawTicker = null;

  const state = () => (root.ZorvanState ? root.ZorvanState.getState() : null);
  const circle = () => root.ZorvanCircle;
  const controller = () => root.ZorvanController;

  const call = (root.ZorvanLater || require('./later.js')).callerFor('[MatchMenus]');

  function endGameLabel() {
    const s = state();
    if (!s) return 'Exit';
    if (s.isSpectator) return 'Leave';
    if (s.isBotGame || s.isMultiplayer) return 'End Game';
    return 'Exit';
  }

  function syncEndGameButton() {
    const btn = root.document && root.document.getElementById('end-game-btn');
    if (!btn) return;
    const label = endGameLabel();
    btn.textContent = label;
    const s = state();
    btn.disabled = !!(circle() && circle().isOpen()) || (label === 'End Game' && !!(s && s.gameOver));
  }

  function onEndGameButton() {
    if (circle() && circle().isOpen()) return;
    const label = endGameLabel();
    if (label === 'Leave') controller().matchCompleteToMenu();
    else if (label === 'Exit') {
      showExitConfirm({ title: 'EXIT MATCH?', okLabel: 'EXIT', onConfirm: exitToMenu });
    } else showEndGamePopup();
  }

  // The main menu rises over the live board, and the game room is left behind it.
  function exitToMenu() {
    controller().showMainMenu();
    controller().leaveGameRoom();
    controller().showMainMenu();
  }

  function liveRemoteGame() {
    const s = state();
    return !!s && !s.gameOver && !s.isSpectator && (s.isBotGame || s.isMultiplayer);
  }

  function drawCooldownSec() {
    const ms = Number(call('ZorvanNet', 'drawCooldownRemainingMs')) || 0;
    return ms > 0 ? Math.ceil(ms / 1000) : 0;
  }

  function drawLabel() {
    const sec = drawCooldownSec();
    return sec > 0 ? 'Offer draw (' + sec + 's)' : 'Offer draw';
  }

  function showEndGamePopup() {
    if (!liveRemoteGame() || !circle()) return false;
    const s = state();
    const info = root.ZorvanSeries ? root.ZorvanSeries.getSeriesInfo() : { length: 1 };
    const buttons = [];
    if (s.isMultiplayer) buttons.push({ id: 'endgame-draw', label: drawLabel(), disabled: drawCooldownSec() > 0, onClick: doEndGameDraw });
    if (info.length > 1) {
      buttons.push({ label: 'Surrender game', onClick: doEndGameSurrenderGame, kind: 'danger' });
      buttons.push({ label: 'Surrender match', onClick: doEndGameSurrenderMatch, kind: 'danger' });
    } else {
      buttons.push({ label: 'Surrender', onClick: doEndGameSurrenderMatch, kind: 'danger' });
    }
    buttons.push({ label: 'Cancel', onClick: hideEndGamePopup });
    circle().show({ id: 'endgame', title: 'END GAME', buttons });
    openMenu = 'endgame';
    if (s.isMultiplayer) {
      stopDrawTicker();
      drawTicker = setInterval(() => circle().setButtonLabel('endgame-draw', drawLabel(), drawCooldownSec() > 0), 1000);
    }
    syncEndGameButton();
    return true;
  }

  function stopDrawTicker() {
    if (drawTicker) clearInterval(drawTicker);
    drawTicker = null;
  }

  function closeMenu(then) {
    stopDrawTicker();
    openMenu = null;
    circle().close(() => {
      syncEndGameButton();
      if (typeof then === 'function') then();
    });
  }

  function hideEndGamePopup() {
    if (openMenu === 'endgame') closeMenu();
  }

  function doEndGameDraw() {
    if (drawCooldownSec() > 0) return;
    hideEndGamePopup();
    call('ZorvanNet', 'proposeDraw');
  }

  const doEndGameSurrenderGame = () => showSurrenderConfirm('round');
  const doEndGameSurrenderMatch = () => showSurrenderConfirm('match');

  // The End Game menu gives way to the confirmation inside the same ring.
  function showSurrenderConfirm(scope) {
    if (!circle()) return;
    stopDrawTicker();
    surrenderScope = scope === 'round' ? 'round' : 'match';
    if (root.ZorvanEvents) root.ZorvanEvents.emit('surrenderChosen', { stage: 'request', scope: surrenderScope });
    const info = root.ZorvanSeries ? root.ZorvanSeries.getSeriesInfo() : { length: 1 };
    let title = 'SURRENDER?';
    if (info.length > 1) title = surrenderScope === 'round' ? 'SURRENDER GAME?' : 'SURRENDER MATCH?';
    circle().show({
      id: 'surrender', title, lines: ['Are you sure?'],
      buttons: [
        { label: 'Surrender', onClick: confirmSurrender, kind: 'danger' },
        { label: 'Cancel', onClick: cancelSurrenderChoice },
      ],
    });
    openMenu = 'surrender';
  }

  function confirmSurrender() {
    const scope = surrenderScope || 'match';
    surrenderScope = null;
    if (root.ZorvanEvents) root.ZorvanEvents.emit('surrenderChosen', { stage: 'confirm', scope });
    closeMenu(() => {
      if (root.ZorvanNet && typeof root.ZorvanNet.surrenderGameConfirmed === 'function') {
        call('ZorvanNet', 'surrenderGameConfirmed', scope);
      } else {
        surrenderLocally(scope);
      }
    });
  }

  // A bot game is conceded here: ADA wins the game, which the series counts
  // as the loss it is, and a match surrender then ends the series too.
  function surrenderLocally(scope) {
    const s = state();
    if (!s || s.gameOver || !s.isBotGame) return false;
    const loser = root.ZorvanPieces.otherSide(s.botRole);
    const winner = s.botRole || 'player2';
    call('ZorvanState', 'addLogEvent', call('ZorvanState', 'sideName', loser) + ' surrenders the ' + (scope === 'round' ? 'game' : 'match'), loser);
    s.gameOver = true;
    call('ZorvanClock', 'stopSpeedTurnTimer');
    root.ZorvanEvents.emit('gameOver', { winner, reason: 'surrender' });
    if (scope !== 'round' && root.ZorvanSeries) root.ZorvanSeries.endSeries();
    return true;
  }

  function cancelSurrenderChoice() {
    surrenderScope = null;
    if (openMenu === 'surrender') closeMenu();
  }

  // A themed exit question {title, okLabel, onConfirm, alt}.
  function showExitConfirm(options) {
    if (!circle()) return;
    exitOptions = options || {};
    circle().show({
      id: 'exit', title: exitOptions.title || 'EXIT MATCH?', alt: !!exitOptions.alt,
      buttons: [
        { id: 'exit-confirm', label: exitOptions.okLabel || 'EXIT', onClick: confirmExitGame, kind: 'danger' },
        { id: 'exit-cancel', label: 'BACK TO GAME', onClick: cancelExitGame },
      ],
    });
    openMenu = 'exit';
    syncEndGameButton();
  }

  // Hands over only once the ring has collapsed.
  function confirmExitGame() {
    const o = exitOptions || {};
    exitOptions = null;
    closeMenu(() => {
      if (typeof o.onConfirm === 'function') o.onConfirm();
    });
  }

  function cancelExitGame() {
    exitOptions = null;
    if (openMenu === 'exit') closeMenu();
  }

  function closeAll() {
    stopDrawTicker();
    if (openMenu) {
      openMenu = null;
      exitOptions = null;
      surrenderScope = null;
      circle().close();
    }
  }

  // Escape closes, in order, the exit question, the surrender confirmation,
  // then the End Game menu; the page's Escape handling asks here and learns
  // whether anything was closed.
  function handleEscape() {
    if (openMenu === 'exit') cancelExitGame();
    else if (openMenu === 'surrender') cancelSurrenderChoice();
    else if (openMenu === 'endgame') hideEndGamePopup();
    else return false;
    return true;
  }

  function attach() {
    const btn = root.document.getElementById('end-game-btn');
    if (btn) btn.addEventListener('click', onEndGameButton);
    syncEndGameButton();
  }

  const ZorvanMatchMenus = {
    attach, handleEscape, syncEndGameButton, endGameLabel, showEndGamePopup, hideEndGamePopup, doEndGameDraw,
    doEndGameSurrenderGame, doEndGameSurrenderMatch, showSurrenderConfirm, confirmSurrender,
    cancelSurrenderChoice, showExitConfirm, confirmExitGame, cancelExitGame, closeAll, surrenderLocally,
    openMenu: () => openMenu,
  };
  root.ZorvanMatchMenus = ZorvanMatchMenus;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanMatchMenus;
})(globalThis);
