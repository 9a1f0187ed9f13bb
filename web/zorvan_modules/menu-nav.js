'use strict';
// The menu's navigation rules without a document: where the menu was opened
// from, what its back buttons say, where every page's back and Escape lead,
// and which of the page's layers Escape reaches first.
(function (root) {
  const PAGES = ['main', 'online', 'searching-ranked', 'searching-unranked', 'practice', 'learn', 'learn-history',
    'learn-tutorial', 'learn-rules', 'learn-strategy', 'settings', 'account', 'account-stats', 'account-manage',
    'avatar-select', 'player-stats', 'leaderboard-choice', 'quit'];
  // the option windows are pages of the same layer
  const OPTION_PAGES = ['zorvan-types', 'bot-classic', 'bot-speed', 'local-types', 'local-classic', 'local-speed'];
  // pages whose back button follows the origin; the deeper ones have fixed labels
  const FIRST_LEVEL = ['online', 'practice', 'learn', 'settings', 'account', 'leaderboard-choice'];
  // where a deeper page's back button (and Escape) leads
  const PARENT = {
    'learn-history': 'learn', 'learn-tutorial': 'learn', 'learn-rules': 'learn', 'learn-strategy': 'learn',
    'account-stats': 'account', 'account-manage': 'account', 'avatar-select': 'account-manage',
    'searching-ranked': 'online', 'searching-unranked': 'online',
    'zorvan-types': 'practice', 'bot-classic': 'zorvan-types', 'bot-speed': 'zorvan-types',
    'local-types': 'practice', 'local-classic': 'local-types', 'local-speed': 'local-types',
  };
  const LABELS = { game: 'BACK TO GAME', chat: 'BACK TO CHAT', main: 'BACK TO MENU' };

  // absent (after login) or "main" → main; "chat" or true → chat; "game" → game
  function normaliseOrigin(origin) {
    if (origin === 'game') return 'game';
    if (origin === 'chat' || origin === true) return 'chat';
    return 'main';
  }

  const menuBackLabel = (origin) => LABELS[normaliseOrigin(origin)];

  // A first-level page opened straight from the lobby or the game keeps that
  // origin's label; entered from the main page it leads back to the menu.
  const firstLevelLabel = (origin, direct) => (direct ? menuBackLabel(origin) : LABELS.main);

  // What a back button (or Escape) on a page does: {page} to show another
  // page, {leave: true} to return to where the menu was opened from, or one
  // of the named steps.
  function backStep(page, origin, direct) {
    const o = normaliseOrigin(origin);
    if (page === 'quit') return { step: 'quitNo' };
    if (page === 'searching-ranked' || page === 'searching-unranked') return { step: 'cancelSearch' };
    if (PARENT[page]) return { page: PARENT[page] };
    if (page === 'player-stats') return { step: 'playerBack' };
    if (page === 'main') return o === 'game' ? { leave: true } : { page: 'quit' };
    if (FIRST_LEVEL.includes(page) || page === 'learn-strategy') return direct && o !== 'main' ? { leave: true } : { page: 'main' };
    return { page: 'main' };
  }

  // Who answers Escape, first match wins. The result screens and any
  // visible `data-escape` pop-up come before the menu's own list.
  // ctx: {resultScreen, escapePopup, matchMenu, optionsPage, challengeOptions,
  // incomingChallenge, menuShown, liveGame, lobbyShown}
  const ESCAPE_ORDER = [
    ['resultScreen', 'result'],
    ['escapePopup', 'popup'],
    ['matchMenu', 'matchMenu'],
    ['optionsPage', 'options'],
    ['challengeOptions', 'challengeOptions'],
    ['incomingChallenge', 'declineChallenge'],
    ['menuShown', 'menu'],
    ['liveGame', 'quitOverGame'],
    ['lobbyShown', 'menuOverChat'],
  ];

  function escapeTarget(ctx) {
    const c = ctx || {};
    for (const [key, target] of ESCAPE_ORDER) if (c[key]) return target;
    return null;
  }

  const isPage = (name) => PAGES.includes(name) || OPTION_PAGES.includes(name);

  const ZorvanMenuNav = {
    PAGES, OPTION_PAGES, FIRST_LEVEL, PARENT, LABELS, normaliseOrigin, menuBackLabel, firstLevelLabel, backStep,
    escapeTarget, isPage,
  };
  root.ZorvanMenuNav = ZorvanMenuNav;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanMenuNav;
})(globalThis);
