'use strict';
// The end of a game as the player sees it: the hold on the board while the
// winning move lands (and, later, the end effects play), then the per-game
// result screen with its countdown or OK, and Match Complete with the score
// and, in ranked games, the rating line. Results always say why the game
// ended. The texts come from the panel texts; the timings from the menu preset.
(function (root) {
  const Texts = root.ZorvanPanelTexts || require('./panel-texts.js');
  const Config = root.ZorvanMenuConfig || require('./menu-config.js');
  const EndSeq = root.ZorvanEndSequence || require('./end-sequence.js');
  const Events = root.ZorvanEvents || require('./events.js');
  const Later = root.ZorvanLater || require('./later.js');
  const call = Later.callerFor('[Results]');
  const { has } = Later;
  const other = (side) => (side === 'player1' ? 'player2' : 'player1');

  let ending = null; // {winner, reason, local, shown, dismissed, matchComplete, dismiss, stopCountdown}
  let eloTimers = [];

  const seq = EndSeq.create({
    emit: (name, data) => Events.emit(name, data),
    // the winning move lands first: the move animations say so when present
    animating: () => {
      const A = root.ZorvanAnim;
      if (A && typeof A.isAnimating === 'function') return !!A.isAnimating();
      if (A && typeof A.animating === 'boolean') return A.animating;
      return !!root._animating;
    },
    holdMs: () => Config.resultCircle().preMenuDelayMs,
  });

  const state = () => (root.ZorvanState ? root.ZorvanState.getState() : null);
  const sideName = (side) => (has('ZorvanUI', 'sideName') ? call('ZorvanUI', 'sideName', side) : side === 'player1' ? 'Player 1' : 'Player 2');
  const shortName = (side) => Texts.shortName(sideName(side));
  const seriesInfo = () => (root.ZorvanSeries ? root.ZorvanSeries.getSeriesInfo() : { length: 1, active: false, wins: { player1: 0, player2: 0 }, draws: 0 });

  // The local side: the own role online, player 1 against the bot; none
  // for hot-seat players and watchers, who read both names.
  function localSide(s) {
    if (!s || s.isSpectator || s.isLocalGame) return null;
    if (s.isBotGame) return other(s.botRole || 'player2');
    if (s.isMultiplayer) {
      const net = root.ZorvanNet;
      const r = net && (typeof net.myRole === 'function' ? net.myRole() : net.myRole);
      return r === 'player2' ? 'player2' : 'player1';
    }
    return null;
  }

  function scoreLine(info, winner, withDraws) {
    let w = info.wins || { player1: 0, player2: 0 };
    const draws = info.draws || 0;
    if (withDraws && w.player1 + w.player2 + draws === 0) {
      // a match without recorded wins shows its single result
      if (winner === 'player1' || winner === 'player2') w = { player1: winner === 'player1' ? 1 : 0, player2: winner === 'player2' ? 1 : 0 };
      else if (winner === 'draw') return '0 \u2014 1 \u2014 0';
    }
    return withDraws ? w.player1 + ' \u2014 ' + draws + ' \u2014 ' + w.player2 : w.player1 + ' \u2014 0 \u2014 ' + w.player2;
  }

  function playerCard(side, ratingId) {
    const bar = has('ZorvanUI', 'barInfo') ? call('ZorvanUI', 'barInfo', side) : null;
    const opts = has('ZorvanUI', 'avatarOptions') ? call('ZorvanUI', 'avatarOptions', side, { name: shortName(side), avatarId: bar ? bar.avatarId : undefined }) : {};
    return { name: shortName(side), avatarId: bar ? bar.avatarId : undefined, color: 'var(--' + side + '-color)', ratingId, fallback: opts.fallback };
  }

  // Click guard: for 350 ms after the result was brought forward, clicks
  // on the circle screens are swallowed.
  const guarded = (fn) => () => {
    if (seq.clickGuarded()) return;
    fn();
  };

  // ---- showing a win ----

  function showWin(winner, opts) {
    const o = opts || {};
    const reason = o.reason || 'relicor';
    call('ZorvanMatchMenus', 'closeAll');
    if (root.ZorvanState) root.ZorvanState.logResult(winner, reason);
    clearEnding();
    const s = state();
    ending = { winner, reason, local: localSide(s), shown: false, dismissed: false };
    const info = seriesInfo();
    if (o.skipFX && (!(info.length > 1) || !info.active)) {
      showMatchComplete();
      return;
    }
    // a surrender or a watcher has no winning move to wait for
    const landAfterMs = reason === 'surrender' || (s && s.isSpectator) ? 350 : 0;
    seq.start({ winner, reason, landAfterMs, reveal: showResultScreen });
    call('ZorvanUI', 'updateUI');
  }

  // The player asks for the result now; the hold ends, any cinematic keeps
  // playing behind the screen.
  function skipWinScreen(kind) {
    return seq.bringForward(kind || 'click');
  }

  function showResultScreen() {
    if (!ending || ending.shown) return;
    if (seq.active()) {
      seq.revealNow();
      return;
    }
    ending.shown = true;
    const info = seriesInfo();
    if (!(info.length > 1)) {
      showMatchComplete();
      return;
    }
    const e = ending;
    const followUp = info.active ? 'Next game' : 'Match results';
    const dismiss = () => {
      if (!ending || ending !== e || e.dismissed) return;
      e.dismissed = true;
      if (e.stopCountdown) e.stopCountdown();
      if (info.active) call('ZorvanController', 'advanceAfterSeriesResult');
      else showMatchComplete();
    };
    e.dismiss = dismiss;
    e.shownReason = true;
    const sec = Config.resultCircle().nextGameSec;
    const label = (left) => followUp + ' in ' + left + 's';
    root.ZorvanCircle.show({
      id: 'result', title: 'GAME OVER', headline: Texts.headline(e.winner, e.local, sideName),
      lines: [Texts.reasonSentence(e.reason, e.winner, e.local, sideName)].filter(Boolean),
      players: { player1: playerCard('player1'), player2: playerCard('player2'), score: scoreLine(info, null, false) },
      buttons: [{ id: 'result-next', label: sec > 0 ? label(Math.round(sec)) : 'OK', onClick: guarded(dismiss), kind: 'primary' }],
    });
    flushRatings();
    if (sec > 0) e.stopCountdown = EndSeq.countdown(Math.round(sec), (left) => root.ZorvanCircle.setButtonLabel('result-next', label(left)), dismiss);
  }

  // ---- Match Complete ----

  function matchResultText(local, info, winner) {
    const w = info.wins || {};
    let who = winner;
    if ((w.player1 || 0) !== (w.player2 || 0)) who = (w.player1 || 0) > (w.player2 || 0) ? 'player1' : 'player2';
    if (who !== 'player1' && who !== 'player2') return 'DRAW';
    if (local) return who === local ? 'YOU WIN!' : 'YOU LOSE';
    return shortName(who).toUpperCase() + ' WINS';
  }

  function showMatchComplete() {
    const s = state();
    const info = seriesInfo();
    const winner = ending ? ending.winner : root.ZorvanSeries && root.ZorvanSeries.lastWinner();
    // a single game has no per-game screen, so Match Complete says why it ended
    const reason = ending && ending.reason && ending.reason !== 'draw' && !ending.shownReason ? ending.reason : null;
    const local = localSide(s);
    clearEnding();
    ending = { winner, local, shown: true, dismissed: false, matchComplete: true };
    call('ZorvanMatchMenus', 'closeAll');
    const buttons = [];
    if (!s || !s.isSpectator) buttons.push({ id: 'match-rematch', label: 'REMATCH', onClick: guarded(() => call('ZorvanController', 'matchCompleteRematch')), kind: 'primary' });
    buttons.push({ id: 'match-menu', label: 'BACK TO MENU', onClick: guarded(() => call('ZorvanController', 'matchCompleteToMenu')) });
    const ranked = !!(s && s.isMultiplayer && s.isRanked);
    root.ZorvanCircle.show({
      id: 'match-complete', title: 'MATCH OVER', headline: matchResultText(local, info, winner || (ending && ending.draw ? 'draw' : null)),
      lines: reason && winner ? [Texts.reasonSentence(reason, winner, local, sideName)].filter(Boolean) : [],
      players: {
        player1: playerCard('player1', ranked ? 'rating-player1' : null),
        player2: playerCard('player2', ranked ? 'rating-player2' : null),
        score: scoreLine(info, winner || 'draw', true),
      },
      buttons,
    });
    if (ranked) startRatingLines(winner);
    flushRatings();
    if (has('ZorvanNet', 'resumePendingRetryRequest')) call('ZorvanNet', 'resumePendingRetryRequest');
  }

  // ---- the rating line ----

  const arrowFor = (delta, outcome) => {
    if (typeof delta === 'number') return delta > 0 ? ' \u2191' : delta < 0 ? ' \u2193' : ' =';
    return outcome > 0 ? ' \u2191' : outcome < 0 ? ' \u2193' : ' =';
  };

  // Change first ("+12"), then the new rating with its arrow; with a
  // rating hold the two alternate while the screen is up.
  function startRatingLines(winner) {
    const elo = has('ZorvanNet', 'getMatchElo') ? call('ZorvanNet', 'getMatchElo') : null;
    const rc = Config.resultCircle();
    for (const side of ['player1', 'player2']) {
      const el = root.document.getElementById('rating-' + side);
      if (!el) continue;
      const e = elo && elo[side];
      const outcome = winner === side ? 1 : winner === other(side) ? -1 : 0;
      if (!e || typeof e.rating !== 'number') {
        const bar = has('ZorvanUI', 'barInfo') ? call('ZorvanUI', 'barInfo', side) : null;
        el.textContent = bar && typeof bar.rating === 'number' ? bar.rating + arrowFor(null, outcome) : '';
        continue;
      }
      const finalText = e.rating + arrowFor(e.delta, outcome);
      if (typeof e.delta !== 'number' || e.delta === 0 || !(rc.eloHoldMs > 0)) {
        el.textContent = finalText;
        continue;
      }
      const change = (e.delta > 0 ? '+' : '\u2212') + Math.abs(e.delta);
      el.style.transition = 'opacity ' + rc.fadeMs + 'ms';
      el.style.opacity = '0';
      const swap = (text, next) => {
        el.style.opacity = '0';
        eloTimers.push(setTimeout(() => {
          el.textContent = text;
          el.style.opacity = '1';
          if (next) next();
        }, rc.fadeMs));
      };
      const showChange = () => swap(change, () => eloTimers.push(setTimeout(showRating, rc.eloHoldMs)));
      const showRating = () => swap(finalText, rc.eloRatingHoldMs > 0 ? () => eloTimers.push(setTimeout(showChange, rc.eloRatingHoldMs)) : null);
      eloTimers.push(setTimeout(showChange, rc.eloDelayMs));
    }
  }

  // ---- draws, leaving ----

  // An agreed online draw: its card, then the next game or Match Complete.
  function showDraw(matchComplete) {
    const opts = typeof matchComplete === 'object' && matchComplete ? matchComplete : { matchComplete: !!matchComplete };
    call('ZorvanMatchMenus', 'closeAll');
    if (root.ZorvanState && typeof root.ZorvanState.logDraw === 'function') root.ZorvanState.logDraw();
    clearEnding();
    const info = seriesInfo();
    const e = { winner: null, reason: 'draw', shown: true, dismissed: false, draw: true };
    ending = e;
    const dismiss = () => {
      if (ending !== e || e.dismissed) return;
      e.dismissed = true;
      if (opts.matchComplete || !(info.length > 1)) showMatchComplete();
      else call('ZorvanController', 'advanceAfterSeriesResult');
    };
    e.dismiss = dismiss;
    root.ZorvanCircle.show({
      id: 'result', title: 'GAME ENDED WITH A DRAW', headline: 'DRAW', lines: ['Players agreed to draw'],
      players: { player1: playerCard('player1'), player2: playerCard('player2'), score: scoreLine(info, null, true) },
      buttons: [{ id: 'result-next', label: 'OK', onClick: guarded(dismiss), kind: 'primary' }],
    });
    flushRatings();
  }

  // New ratings reach the bars only once a result screen is on screen.
  function flushRatings() {
    if (has('ZorvanNet', 'flushBarRatings')) call('ZorvanNet', 'flushBarRatings');
  }

  function clearEnding() {
    seq.cancel();
    for (const t of eloTimers) clearTimeout(t);
    eloTimers = [];
    if (ending && ending.stopCountdown) ending.stopCountdown();
    ending = null;
  }

  function hideWin() {
    clearEnding();
    liftBurstSuppression();
    flushRatings();
    const c = root.ZorvanCircle;
    if (c && ['result', 'match-complete'].includes(c.currentId())) c.close();
    Events.emit('endSequenceEnded', {});
  }

  // The hub's bursts come back once the ending is over (this module is the
  // flag's one writer; the end effects ask it to hide them).
  function liftBurstSuppression() {
    root._endgameBurstSuppress = false;
  }
  function hideHubBursts() {
    root._endgameBurstSuppress = true;
  }

  function dismissResultScreen() {
    if (ending && ending.shown && typeof ending.dismiss === 'function') ending.dismiss();
  }

  // A match end reported by the server shows Match Complete only when no
  // local sequence is running and no circle screen is up.
  function completeMatchIfNeeded(winner) {
    const C = root.ZorvanController;
    if (C && C._winMovePending && C._winMovePending()) return false;
    if (ending && !ending.matchComplete) return false;
    if (root.ZorvanCircle && root.ZorvanCircle.isOpen()) return false;
    if (!ending) ending = { winner: winner === 'draw' ? null : winner, shown: false };
    showMatchComplete();
    return true;
  }

  // Escape brings the result forward, or dismisses a result already shown;
  // the menu's Escape handling asks here before anything else.
  const wantsEscape = () => !!ending && (seq.active() || (ending.shown && typeof ending.dismiss === 'function'));

  function onEscape() {
    if (!ending) return false;
    if (seq.active()) skipWinScreen('escape');
    else if (ending.shown && typeof ending.dismiss === 'function') ending.dismiss();
    return true;
  }

  // Page wiring: clicks on the board and keys bring the result forward.
  function init() {
    const d = root.document;
    if (!d) return;
    const board = d.getElementById('board');
    if (board) board.addEventListener('click', () => skipWinScreen('click'));
    root.addEventListener('keydown', (e) => {
      if (!ending || e.key === 'Escape') return;
      if (EndSeq.keyBringsForward(e)) skipWinScreen('key');
    });
  }

  const ZorvanResultScreens = {
    init, wantsEscape, onEscape, showWin, showDraw, hideWin, skipWinScreen, showResultScreen, showMatchComplete, dismissResultScreen,
    completeMatchIfNeeded, liftBurstSuppression, localSide, scoreLine, matchResultText,
    isResultPending: () => !!ending && !ending.matchComplete || !!(root.ZorvanCircle && ['result', 'match-complete'].includes(root.ZorvanCircle.currentId())),
    // the win sequence or the per-game card is still on: Match Complete is not
    resultSequenceRunning: () => !!ending && !ending.dismissed && !ending.matchComplete,
    endgameCinematicLive: () => seq.paintLive(),
    hideHubBursts,
    sequenceActive: () => seq.active(),
    lastWinnerRole: () => (ending ? ending.winner : null),
  };
  root.ZorvanResultScreens = ZorvanResultScreens;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanResultScreens;
})(globalThis);
