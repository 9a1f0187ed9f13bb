'use strict';
// The list of recorded ranked games: opened from the lobby by any signed-in
// player, or for an administrator by the page query replay=1 (the
// administration pages link there). A row opens its game in the replay
// player. Every server text is set as plain text, never as markup.
(function (root) {
  const Later = root.ZorvanLater || require('./later.js');
  const call = Later.callerFor('[ReplayBrowser]');

  const LIST_URL = '/api/games/recent?limit=100';
  const QUERY_DELAY_MS = 800;
  const USER_POLL_MS = 250;
  const USER_WAIT_MS = 120000;
  const TEXTS = {
    title: '\uD83D\uDCFD Game Replays',
    intro: 'Select a ranked game to replay it move by move.',
    close: '\u2715',
    loading: 'Loading\u2026',
    empty: 'No ranked games recorded yet.',
    failed: 'Could not load games.',
    replayFailed: 'Could not load this replay.',
  };

  let openToken = 0; // a late list answer for an earlier opening is dropped
  let queryHandled = false;

  const doc = () => root.document || null;
  const $ = (id) => (doc() && typeof doc().getElementById === 'function' ? doc().getElementById(id) : null);
  const net = () => root.ZorvanNet || null;
  const apiUrl = (path) => (typeof root.apiUrl === 'function' ? root.apiUrl(path) : path);
  const str = (v) => (typeof v === 'string' ? v : v === null || v === undefined ? '' : String(v));
  const two = (n) => (n < 10 ? '0' : '') + n;

  // ---- the row texts (pure) ----

  function whenText(playedAt) {
    const d = new Date(playedAt);
    if (!playedAt || Number.isNaN(d.getTime())) return '';
    return d.toLocaleDateString() + ' ' + two(d.getHours()) + ':' + two(d.getMinutes());
  }

  // {title, winner, details} of one listed game.
  function rowTexts(g) {
    const game = g && typeof g === 'object' ? g : {};
    let details = whenText(game.playedAt);
    details += ' \u00B7 ' + (Number.isFinite(Number(game.moveCount)) ? Number(game.moveCount) : 0) + ' moves';
    if (game.gameMode && game.gameMode !== 'normal') details += ' \u00B7 ' + str(game.gameMode);
    if (game.endReason) details += ' \u00B7 ' + str(game.endReason);
    return {
      title: str(game.player1Name) + ' vs ' + str(game.player2Name),
      winner: '\uD83C\uDFC6 ' + str(game.winnerName),
      details: details.replace(/^ \u00B7 /, ''),
    };
  }

  // ---- the screen ----

  function setNotice(textOrEmpty, isError) {
    const el = $('replay-browser-notice');
    if (!el) return;
    el.textContent = textOrEmpty;
    el.classList.toggle('error', !!isError);
    el.classList.toggle('hidden', !textOrEmpty);
  }

  function buildRow(game) {
    const d = doc();
    const t = rowTexts(game);
    const row = d.createElement('button');
    row.type = 'button';
    row.className = 'replay-row';
    if (game && game.id !== undefined) row.dataset.gameId = str(game.id);
    const head = d.createElement('div');
    head.className = 'replay-row-head';
    const title = d.createElement('span');
    title.className = 'replay-row-title';
    title.textContent = t.title;
    const winner = d.createElement('span');
    winner.className = 'replay-row-winner';
    winner.textContent = t.winner;
    head.append(title, winner);
    const details = d.createElement('div');
    details.className = 'replay-row-details';
    details.textContent = t.details;
    row.append(head, details);
    row.addEventListener('click', () => openGame(game && game.id, row));
    return row;
  }

  function renderGames(games) {
    const list = $('replay-browser-list');
    if (!list) return;
    list.replaceChildren();
    if (games.length === 0) {
      setNotice(TEXTS.empty, false);
      return;
    }
    setNotice('', false);
    for (const g of games) list.appendChild(buildRow(g));
  }

  async function openReplayBrowser() {
    const screen = $('replay-browser');
    if (!screen) return false;
    call('ZorvanLobby', 'enterLobby');
    screen.classList.remove('hidden');
    const list = $('replay-browser-list');
    if (list) list.replaceChildren();
    setNotice(TEXTS.loading, false);
    const token = ++openToken;
    const reply = net() ? await net().getJson(apiUrl(LIST_URL)) : { ok: false };
    if (token !== openToken || screen.classList.contains('hidden')) return true;
    const games = reply && reply.ok && reply.body && Array.isArray(reply.body.games) ? reply.body.games : null;
    if (!games) setNotice(TEXTS.failed, true);
    else renderGames(games.filter((g) => g && typeof g === 'object'));
    return true;
  }

  function closeReplayBrowser() {
    openToken += 1;
    const screen = $('replay-browser');
    if (screen) screen.classList.add('hidden');
  }

  const isOpen = () => {
    const screen = $('replay-browser');
    return !!screen && !screen.classList.contains('hidden');
  };

  // A failed fetch leaves the browser open, with a line saying so.
  async function openGame(id, row) {
    if (id === undefined || id === null || !net()) return;
    if (row) row.disabled = true;
    const reply = await net().getJson(apiUrl('/api/game/' + encodeURIComponent(str(id)) + '/replay'));
    if (row) row.disabled = false;
    if (!isOpen()) return;
    const started = reply && reply.ok && root.ZorvanReplay ? root.ZorvanReplay.startReplay(reply.body) : false;
    if (!started) setNotice(TEXTS.replayFailed, true);
  }

  // ---- replay=1 ----

  function wantsReplayQuery() {
    const search = root.location && typeof root.location.search === 'string' ? root.location.search : '';
    try {
      return new URLSearchParams(search).get('replay') === '1';
    } catch (err) {
      return false;
    }
  }

  // Removed from the address so that a reload does not open the browser again.
  function dropReplayQuery() {
    try {
      const url = new URL(root.location.href);
      url.searchParams.delete('replay');
      root.history.replaceState(root.history.state, '', url.pathname + url.search + url.hash);
    } catch (err) {}
  }

  // Once per page load: 800 ms after the user is known, for an administrator.
  function handleReplayQuery() {
    if (queryHandled || !wantsReplayQuery()) return;
    queryHandled = true;
    const started = Date.now();
    const poll = () => {
      const user = net() && typeof net().getCurrentUser === 'function' ? net().getCurrentUser() : null;
      if (!user) {
        if (Date.now() - started < USER_WAIT_MS) setTimeout(poll, USER_POLL_MS);
        return;
      }
      setTimeout(() => {
        const u = net().getCurrentUser();
        if (!u || u.isAdmin !== true) return;
        dropReplayQuery();
        openReplayBrowser();
      }, QUERY_DELAY_MS);
    };
    poll();
  }

  function init() {
    const click = (id, fn) => {
      const el = $(id);
      if (el) el.addEventListener('click', fn);
    };
    click('lobby-replays', openReplayBrowser);
    click('replay-browser-close', closeReplayBrowser);
    handleReplayQuery();
  }

  const ZorvanReplayBrowser = {
    TEXTS, LIST_URL, QUERY_DELAY_MS,
    rowTexts, whenText, openReplayBrowser, closeReplayBrowser, isOpen, openGame, handleReplayQuery,
    wantsReplayQuery,
    _resetQuery: () => {
      queryHandled = false;
    },
  };
  root.ZorvanReplayBrowser = ZorvanReplayBrowser;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanReplayBrowser;

  if (doc() && typeof doc().getElementById === 'function') {
    if (doc().readyState === 'loading') doc().addEventListener('DOMContentLoaded', init);
    else init();
  }
})(globalThis);
