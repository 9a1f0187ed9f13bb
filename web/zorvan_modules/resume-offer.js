'use strict';
// Keeps the local game in progress after every move and offers it back at
// the next start: "RESUME YOUR GAME?" with the game's kind and move count.
// Resuming starts the game the ordinary way, with the saved first mover,
// and replays the log; ADA then thinks if it is its turn.
(function (root) {
  const Events = root.ZorvanEvents || require('./events.js');
  const S = root.ZorvanState || require('./state.js');
  const Saved = root.ZorvanSavedGame || require('./saved-game.js');

  let replaying = false;
  let offered = null;

  const has = (ns, fn) => !!(root[ns] && typeof root[ns][fn] === 'function');
  const call = (ns, fn, ...args) => (has(ns, fn) ? root[ns][fn](...args) : undefined);

  // What the other modules know about the live game: its options, the
  // match score and the Classic clocks.
  function extras() {
    const options = S.isBotGame ? call('ZorvanBot', 'botOptions') : call('ZorvanController', 'lastLocalOptions');
    const info = call('ZorvanSeries', 'getSeriesInfo');
    const series = info ? { length: info.length, gameNum: info.gameNum, winsP1: info.wins.player1, winsP2: info.wins.player2 } : null;
    let clocks = null;
    if (S.gameMode === 'turnClock' && has('ZorvanClock', 'remainingMs')) {
      clocks = { player1: Math.round(call('ZorvanClock', 'remainingMs', 'player1')), player2: Math.round(call('ZorvanClock', 'remainingMs', 'player2')) };
    }
    return { options: options || {}, series, clocks };
  }

  function keep() {
    if (replaying) return;
    if (S.gameOver) return Saved.remove();
    const record = Saved.capture(extras());
    if (record) Saved.write(record);
  }

  function subscribe() {
    Events.on('turnChange', keep);
    Events.on('gameOver', () => {
      if (!replaying) Saved.remove();
    });
    Events.on('gameRoomLeft', () => Saved.remove());
  }

  // ---- resuming ----

  function startSavedMatch(record) {
    const o = record.options || {};
    const common = {
      format: record.gameMode === 'speed' ? 'speed' : 'classic',
      timerSec: Number(o.timerSec) || 0,
      matchLength: Number(o.matchLength) || 1,
      starter: record.starter,
    };
    if (record.kind === 'bot') {
      return call('ZorvanBot', 'startBotGame', { ...common, gameMode: common.format === 'speed' ? 'speed' : 'classic', difficulty: o.difficulty });
    }
    return call('ZorvanController', 'startLocalMatch', common);
  }

  // Starts the saved game and brings it to the saved position; false (and
  // the save discarded) when the log does not replay.
  function resume(record) {
    hideOffer();
    call('ZorvanLoginScreen', 'hide');
    if (typeof root.hideSplash === 'function') root.hideSplash(true);
    replaying = true;
    try {
      if (!startSavedMatch(record)) throw new Error('the game could not be started');
      if (record.series) {
        call('ZorvanSeries', 'setFromServer', { length: record.series.length, gameNum: record.series.gameNum, winsP1: record.series.winsP1, winsP2: record.series.winsP2 });
      }
      Saved.replayMoves(record);
      if (record.clocks && S.gameMode === 'turnClock') call('ZorvanClock', 'setServerClock', record.clocks.player1, record.clocks.player2, S.getState().turn, 0);
    } catch (err) {
      replaying = false;
      console.warn('[SavedGame] the saved game could not be resumed and is discarded: ' + err.message);
      Saved.remove();
      call('ZorvanController', 'resetGameRoom');
      call('ZorvanController', 'showMainMenu');
      return false;
    }
    replaying = false;
    keep();
    call('ZorvanUI', 'updateUI');
    call('ZorvanPlayScreens', 'refreshHud');
    call('ZorvanMatchMenus', 'syncEndGameButton');
    call('ZorvanRenderer', 'draw');
    if (S.isBotGame) call('ZorvanBot', 'botPlay'); // a no-op unless ADA is to move
    return true;
  }

  // ---- the question ----

  function el(doc, tag, attrs, text) {
    const node = doc.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) node.setAttribute(k, v);
    if (text) node.textContent = text;
    return node;
  }

  function hideOffer() {
    const doc = root.document;
    const box = doc && doc.getElementById('resume-offer');
    if (box) box.remove();
    offered = null;
  }

  // "Not now": the question goes, the game stays kept for another time.
  function notNow() {
    hideOffer();
  }

  function discard() {
    Saved.remove();
    hideOffer();
  }

  function showOffer(record) {
    const doc = root.document;
    if (!doc || !record) return false;
    hideOffer();
    offered = record;
    const layer = el(doc, 'div', { id: 'resume-offer', 'data-escape': 'resumeOfferNotNow', role: 'dialog', 'aria-modal': 'true' });
    const box = el(doc, 'div', { class: 'resume-box' });
    box.append(el(doc, 'h2', { 'data-sig': 'resume_title' }, 'RESUME YOUR GAME?'));
    box.append(el(doc, 'div', { class: 'resume-detail' }, Saved.describe(record)));
    const row = el(doc, 'div', { class: 'resume-buttons' });
    const go = el(doc, 'button', { type: 'button', class: 'menu-btn', id: 'resume-go', 'data-sig': 'resume_go' }, 'RESUME');
    const drop = el(doc, 'button', { type: 'button', class: 'menu-btn', id: 'resume-discard', 'data-sig': 'resume_discard' }, 'DISCARD');
    go.addEventListener('click', () => resume(record));
    drop.addEventListener('click', discard);
    row.append(go, drop);
    box.append(row);
    layer.append(box);
    doc.body.append(layer);
    return true;
  }

  // At start-up, once the intro is out of the way: the saved game, if any.
  function offerAtStart() {
    const record = Saved.read();
    if (record) showOffer(record);
  }

  function attachToPage() {
    subscribe();
    const whenIntroDone = () => {
      if (root.__bootIntroDone) return offerAtStart();
      root.addEventListener('boot-intro-done', offerAtStart, { once: true });
    };
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', whenIntroDone);
    else whenIntroDone();
  }

  root.resumeOfferNotNow = notNow;
  const ZorvanResumeOffer = { keep, resume, showOffer, hideOffer, notNow, discard, offered: () => offered, subscribe };
  root.ZorvanResumeOffer = ZorvanResumeOffer;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanResumeOffer;
  if (root.document && typeof root.document.getElementById === 'function') attachToPage();
})(globalThis);
