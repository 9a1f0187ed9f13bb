'use strict';
// The one owner of the Escape key. Listening in the capture phase, it asks
// in a fixed order who is showing: the result screens, any pop-up that names
// its own way out with `data-escape="<function>"` (the top-most visible
// one), the end-game menus, the option windows, an incoming challenge, the
// menu's pages, a live game (the quit question over it) and the chat lobby.
(function (root) {
  const Nav = root.ZorvanMenuNav || require('./menu-nav.js');
  const call = (root.ZorvanLater || require('./later.js')).callerFor('[Escape]');

  const doc = () => (root.document && typeof root.document.querySelectorAll === 'function' ? root.document : null);
  const splash = () => root.ZorvanSplash || null;

  function visible(el) {
    if (!el || el.closest('.hidden')) return false;
    return typeof el.getClientRects !== 'function' || el.getClientRects().length > 0;
  }

  // A global function by name; a dotted name reaches into a namespace.
  function resolve(name) {
    if (typeof name !== 'string' || !name) return null;
    let owner = root;
    const parts = name.split('.');
    for (let i = 0; i < parts.length - 1; i++) {
      owner = owner ? owner[parts[i]] : null;
    }
    const fn = owner ? owner[parts[parts.length - 1]] : null;
    return typeof fn === 'function' ? fn.bind(owner) : null;
  }

  // The last visible marked pop-up in document order is the top-most.
  function topEscapePopup() {
    const d = doc();
    if (!d) return null;
    const marked = [...d.querySelectorAll('[data-escape]')].filter(visible);
    for (let i = marked.length - 1; i >= 0; i--) {
      const fn = resolve(marked[i].dataset.escape);
      if (fn) return fn;
    }
    return null;
  }

  function liveGameOnBoard() {
    const S = root.ZorvanState;
    if (!S || (!S.isLocalGame && !S.isBotGame && !S.isMultiplayer && !S.isSpectator)) return false;
    return !(S.getState() && S.getState().gameOver) || !!S.isSpectator;
  }

  function challengeOptionsOpen() {
    const P = root.ZorvanPopups;
    return !!P && (P.isOpen('challenge-type') || P.isOpen('challenge-options'));
  }

  function context() {
    const Sp = splash();
    const menuPage = Sp && Sp.isShown() ? Sp.currentPage() : null;
    const R = root.ZorvanResultScreens;
    const M = root.ZorvanMatchmaking;
    const P = root.ZorvanPopups;
    const popup = topEscapePopup();
    return {
      resultScreen: !!(R && typeof R.wantsEscape === 'function' && R.wantsEscape()),
      escapePopup: popup,
      matchMenu: !!(root.ZorvanMatchMenus && root.ZorvanMatchMenus.openMenu()),
      optionsPage: !!menuPage && Nav.OPTION_PAGES.includes(menuPage),
      challengeOptions: challengeOptionsOpen(),
      incomingChallenge: !!(M && M.incomingChallenge() && P && P.isOpen('challenge-in')),
      menuShown: !!menuPage,
      liveGame: liveGameOnBoard(),
      lobbyShown: !!call('ZorvanLobby', 'isLobbyShowing'),
      menuPage,
    };
  }

  // Runs what the first one in the order wants; false when nobody does.
  function handleEscape() {
    const ctx = context();
    const target = Nav.escapeTarget(ctx);
    switch (target) {
      case 'result':
        root.ZorvanResultScreens.onEscape();
        return true;
      case 'popup':
        ctx.escapePopup();
        return true;
      case 'matchMenu':
        return root.ZorvanMatchMenus.handleEscape();
      case 'options':
        return splash().splashOptionsBack();
      case 'challengeOptions':
        if (root.ZorvanPopups.isOpen('challenge-options')) call('ZorvanMatchmaking', 'challengeBackToType');
        else call('ZorvanMatchmaking', 'cancelChallengeMode');
        return true;
      case 'declineChallenge':
        call('ZorvanMatchmaking', 'respondChallenge', false);
        return true;
      case 'menu':
        return splash().splashBack();
      case 'quitOverGame':
        return splash().splashShowQuitOverGame();
      case 'menuOverChat':
        return splash().showSplash('main', 'chat');
      default:
        return false;
    }
  }

  function onKeyDown(e) {
    if (e.key !== 'Escape' || e.repeat) return;
    if (handleEscape()) {
      e.preventDefault();
      e.stopPropagation();
    }
  }

  let installed = false;
  function install() {
    if (installed || typeof root.addEventListener !== 'function') return;
    installed = true;
    root.addEventListener('keydown', onKeyDown, true);
  }

  const ZorvanEscape = { install, handleEscape, context, topEscapePopup, resolve };
  root.ZorvanEscape = ZorvanEscape;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanEscape;
  if (doc()) install();
})(globalThis);
