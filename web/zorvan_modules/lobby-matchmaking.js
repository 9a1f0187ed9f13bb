'use strict';
// Finding an opponent from the lobby: the ranked and unranked queues with
// their search banners, the match proposal with its accept window, and
// challenges, composed, sent, received and answered. Pairing itself is the
// server's; blocks keep players from challenging each other both ways.
(function (root) {
  const Net = root.ZorvanNet || require('./networking.js');
  const Popups = root.ZorvanPopups || require('./popups.js');
  const Staff = root.ZorvanStaff || require('./staff-roster.js');
  const call = (root.ZorvanLater || require('./later.js')).callerFor('[Matchmaking]');

  const DEFAULT_ACCEPT_MS = 20000;
  const PROPOSAL_TICK_MS = 100;
  const CHALLENGE_WINDOW_SEC = 20;
  const CHALLENGE_GRACE_MS = 2500;
  const TIMER_CHOICES = [[0, 'INFINITE'], [180, '3 MIN'], [300, '5 MIN'], [600, '10 MIN'], [900, '15 MIN'], [1200, '20 MIN']];
  const LENGTH_CHOICES = [[1, '1 GAME'], [3, 'BEST OF 3'], [5, 'BEST OF 5']];
  const UNRANKED_TAG = 'Unranked \u00b7 rating will not change';
  const CANCEL_LINES = {
    you_declined: 'You declined.',
    opponent_declined: 'Opponent declined.',
    opponent_timeout: 'Opponent timed out.',
    timeout: 'Match timed out.',
    opponent_disconnected: 'Opponent disconnected.',
    opponent_left_queue: 'Opponent left queue.',
  };
  const TEXTS = {
    rankedSearch: 'SEARCHING FOR RANKED MATCH',
    unrankedSearch: 'SEARCHING FOR UNRANKED MATCH',
    waitingFor: (name) => 'WAITING FOR ' + name + ' TO ACCEPT',
    bothAccepted: 'Both accepted \u2014 starting\u2026',
    waitingOnOpponent: 'Waiting on opponent\u2026',
    opponentAccepted: 'Opponent accepted \u2014 waiting on you',
    youBlocked: (name) => 'You have blocked ' + name + '. Unblock them to challenge.',
    cannotChallenge: (name) => 'You cannot challenge ' + name + '.',
    challengeSent: (name) => 'Challenge sent to ' + name,
    challengeTimedOut: (name) => 'Your challenge to ' + name + ' timed out.',
    challengeDeclined: (name) => name + ' declined your challenge',
    challengeCancelled: 'Challenge cancelled',
    challengerCancelled: 'Challenger cancelled the challenge',
  };

  const queues = { ranked: 'idle', unranked: 'idle' };
  let proposal = null; // {matchId, opponent, gameMode, ranked, accepted, opponentAccepted, deadline, lastSecond, menuPage, timer}
  let sent = null; // {challengeId, target, timer, graceTimer}
  let composing = null; // {target, type, clock, matchLength}
  let incoming = null; // {challengeId, menuHidden}
  let sentTarget = null; // the name of the last challenge sent, until the server confirms it

  const display = (name) => Staff.staffDisplayName(name);
  const isBlocked = (name) => !!call('ZorvanLobby', 'isBlocked', name);
  const hasBlockedMe = (name) => !!call('ZorvanLobby', 'hasBlockedMe', name);
  const lobbyLine = (text) => call('ZorvanLobby', 'addSystemLine', text);
  const doc = () => (root.document && typeof root.document.getElementById === 'function' ? root.document : null);

  function settings() {
    const g = typeof Net.generalSettings === 'function' ? Net.generalSettings() : {};
    return { clock: g.rankedClockSec || 300, matchLength: g.rankedMatchLength || 1 };
  }

  // ---- banners ----

  function bannerState() {
    return {
      ranked: queues.ranked === 'queued' && !proposal,
      unranked: queues.unranked === 'queued' && !proposal,
      challenge: !!sent,
    };
  }

  function renderBanners() {
    const d = doc();
    if (!d) return;
    const b = bannerState();
    const toggle = (id, on) => {
      const el = d.getElementById(id);
      if (el) el.classList.toggle('hidden', !on);
    };
    toggle('banner-ranked', b.ranked);
    toggle('banner-unranked', b.unranked);
    toggle('banner-challenge', b.challenge);
    toggle('lobby-play-online', !b.ranked && !b.unranked && !b.challenge);
    const text = d.getElementById('banner-challenge-text');
    if (text && sent) text.textContent = TEXTS.waitingFor(display(sent.target));
    const left = d.getElementById('banner-challenge-left');
    if (left && sent) left.textContent = sent.left + 's';
  }

  // ---- queues ----

  function joinQueue(ranked) {
    const s = settings();
    return Net.send({ type: 'queue_ranked', gameMode: 'clock', clock: s.clock, matchLength: s.matchLength, isRanked: ranked });
  }

  const joinRankedQueue = () => joinQueue(true);
  const joinUnrankedQueue = () => joinQueue(false);

  // The server echoes a leave only when the player was still queued, so the
  // local state is cleared at once.
  function cancelActiveQueue() {
    if (Net.isConnected()) Net.send({ type: 'cancel_ranked_queue' });
    queues.ranked = 'idle';
    queues.unranked = 'idle';
    renderBanners();
  }

  // ---- the proposal ----

  function proposalLine(p) {
    let line = 'vs ' + display(p.opponent);
    if (p.ranked && typeof p.opponentRating === 'number') line += ' (' + p.opponentRating + ')';
    if (p.gameMode === 'speed') line += ' \u00b7 \u23f1 Speed Zorvan';
    return line;
  }

  function closeProposal() {
    if (proposal && proposal.timer) clearInterval(proposal.timer);
    proposal = null;
    Popups.close('proposal');
    renderBanners();
  }

  function onMatchFound(m) {
    closeProposal();
    const menuShowing = !!call('ZorvanLobby', 'isMenuShowing');
    const accept = typeof m.acceptMs === 'number' && m.acceptMs > 0 ? m.acceptMs : DEFAULT_ACCEPT_MS;
    proposal = {
      matchId: m.matchId, opponent: typeof m.opponent === 'string' ? m.opponent : '', opponentRating: m.opponentRating,
      gameMode: m.gameMode, ranked: m.isRanked !== false, accepted: false, opponentAccepted: false,
      deadline: Date.now() + accept, lastSecond: Math.floor(accept / 1000) + 1,
      menuPage: menuShowing ? (queues.ranked === 'queued' ? 'ranked search' : queues.unranked === 'queued' ? 'unranked search' : 'main') : null,
      timer: null,
    };
    if (menuShowing) call('ZorvanLobby', 'hideMainMenu');
    const p = proposal;
    Popups.show({
      id: 'proposal', title: p.ranked ? 'RANKED MATCH FOUND' : 'UNRANKED MATCH FOUND',
      tag: p.ranked ? 'Ranked \u00b7 rating will change' : UNRANKED_TAG,
      avatar: (p.opponent[0] || '?').toUpperCase(),
      lines: [proposalLine(p), ''],
      buttons: [
        { id: 'proposal-accept', label: 'ACCEPT', onClick: acceptRankedMatch },
        { id: 'proposal-decline', label: 'DECLINE', onClick: declineRankedMatch },
      ],
    });
    renderBanners();
    loadProposalAvatar(p);
    proposalTick();
    p.timer = setInterval(proposalTick, PROPOSAL_TICK_MS);
  }

  async function loadProposalAvatar(p) {
    if (!p.opponent || typeof Net.getJson !== 'function') return;
    const reply = await Net.getJson(Net.apiUrl('/api/user/' + encodeURIComponent(p.opponent) + '/stats'));
    if (!reply || !reply.ok || !reply.body.user || proposal !== p || proposal.matchId !== p.matchId) return; // a late reply
    const d = doc();
    const el = d && d.querySelector('#popup-proposal .popup-avatar');
    if (el) call('ZorvanAvatars', 'render', el, reply.body.user.avatarId || null, { name: p.opponent });
  }

  function proposalTick() {
    const p = proposal;
    if (!p) return;
    const left = Math.max(0, p.deadline - Date.now());
    const sec = Math.ceil(left / 1000);
    Popups.update('proposal', { timer: sec, urgent: sec <= 3 });
    if (sec !== p.lastSecond && sec >= 1 && sec <= 20) {
      p.lastSecond = sec;
      playCue('countdown');
    }
    if (left > 0) return;
    clearInterval(p.timer);
    p.timer = null;
    if (p.accepted) return; // wait for the game or the cancellation
    Net.send({ type: 'decline_ranked_match', matchId: p.matchId });
    closeProposal();
  }

  function playCue(name) {
    const sfx = root._zorvanSFX;
    if (sfx && typeof sfx.play === 'function') {
      try {
        sfx.play(name);
      } catch (err) {
        // a missing cue changes nothing
      }
    }
  }

  function acceptRankedMatch() {
    const p = proposal;
    if (!Net.isConnected() || !p || p.accepted) return false;
    p.accepted = true;
    if (p.timer) clearInterval(p.timer);
    p.timer = null;
    Net.send({ type: 'accept_ranked_match', matchId: p.matchId });
    Popups.update('proposal', {
      button: { id: 'proposal-accept', label: 'ACCEPTED', disabled: true },
      line: { index: 1, text: p.opponentAccepted ? TEXTS.bothAccepted : TEXTS.waitingOnOpponent },
    });
    return true;
  }

  function declineRankedMatch() {
    const p = proposal;
    if (!Net.isConnected() || !p) return false;
    Net.send({ type: 'decline_ranked_match', matchId: p.matchId });
    closeProposal();
    return true;
  }

  function onOpponentAccepted() {
    const p = proposal;
    if (!p) return;
    p.opponentAccepted = true;
    Popups.update('proposal', { line: { index: 1, text: p.accepted ? TEXTS.bothAccepted : TEXTS.opponentAccepted } });
  }

  function onMatchCancelled(m) {
    const menuPage = proposal ? proposal.menuPage : null;
    closeProposal();
    if (m.reason === 'you_declined' || m.reason === 'failed_to_start') {
      queues.ranked = 'idle';
      queues.unranked = 'idle';
    } else if (menuPage) {
      // the server put the player back in the queue
      call('ZorvanLobby', 'openMainMenu', Net.ownName() || 'player');
    }
    renderBanners();
    lobbyLine(CANCEL_LINES[m.reason] || 'Cancelled.');
  }

  // ---- composing a challenge ----

  function challengeUser(name) {
    if (!Net.isConnected() || typeof name !== 'string' || !name) return false;
    if (isBlocked(name)) {
      lobbyLine(TEXTS.youBlocked(name));
      return false;
    }
    if (hasBlockedMe(name)) {
      lobbyLine(TEXTS.cannotChallenge(name));
      return false;
    }
    composing = { target: name, type: 'classic', clock: 0, matchLength: 1 };
    showTypeChooser();
    return true;
  }

  function showTypeChooser() {
    Popups.close('challenge-options');
    Popups.show({
      id: 'challenge-type', title: 'CHALLENGE ' + display(composing.target).toUpperCase(), tag: UNRANKED_TAG,
      lines: ['CLASSIC ZORVAN: Free Play or Dual Timer', 'SPEED ZORVAN: six second turn time limit'],
      buttons: [
        { id: 'challenge-classic', label: 'CLASSIC ZORVAN', onClick: () => chooseChallengeType('classic') },
        { id: 'challenge-speed', label: 'SPEED ZORVAN', onClick: () => chooseChallengeType('speed') },
        { id: 'challenge-cancel', label: 'CANCEL', onClick: cancelChallengeMode },
      ],
    });
  }

  function chooseChallengeType(type) {
    if (!composing) return false;
    composing.type = type === 'speed' ? 'speed' : 'classic';
    showOptions();
    return true;
  }

  function showOptions() {
    const c = composing;
    const buttons = [];
    if (c.type === 'classic') {
      for (const [v, label] of TIMER_CHOICES) buttons.push({ id: 'challenge-clock-' + v, label, active: c.clock === v, onClick: () => setChallengeOption('clock', v) });
    }
    for (const [v, label] of LENGTH_CHOICES) buttons.push({ id: 'challenge-length-' + v, label, active: c.matchLength === v, onClick: () => setChallengeOption('matchLength', v) });
    buttons.push({ id: 'challenge-back', label: 'BACK', onClick: challengeBackToType });
    buttons.push({ id: 'challenge-go', label: 'GO!', onClick: confirmChallenge });
    Popups.close('challenge-type');
    Popups.show({
      id: 'challenge-options', title: c.type === 'speed' ? 'SPEED ZORVAN' : 'CLASSIC ZORVAN', tag: UNRANKED_TAG,
      lines: c.type === 'classic' ? ['Game timer', 'Match length'] : ['Match length'], buttons,
    });
  }

  function setChallengeOption(group, value) {
    if (!composing) return false;
    const v = Number(value);
    if (group === 'clock' && TIMER_CHOICES.some(([x]) => x === v)) composing.clock = v;
    else if (group === 'matchLength' && LENGTH_CHOICES.some(([x]) => x === v)) composing.matchLength = v;
    else return false;
    showOptions();
    return true;
  }

  // Back to the type chooser, keeping the chosen values.
  function challengeBackToType() {
    if (composing) showTypeChooser();
  }

  function cancelChallengeMode() {
    composing = null;
    Popups.close('challenge-type');
    Popups.close('challenge-options');
  }

  function confirmChallenge() {
    const c = composing;
    if (!Net.isConnected() || !c) return false;
    const gameMode = c.type === 'speed' ? 'speed' : c.clock > 0 ? 'clock' : 'normal';
    Net.send({ type: 'challenge', target: c.target, gameMode, clock: c.clock, matchLength: c.matchLength });
    cancelChallengeMode();
    sentTarget = c.target;
    return true;
  }

  // ---- the sent challenge ----

  function dropSentBanner() {
    if (sent) {
      clearInterval(sent.timer);
      clearTimeout(sent.graceTimer);
    }
    sent = null;
    renderBanners();
  }

  function onChallengeSent(m) {
    dropSentBanner();
    const target = typeof m.to === 'string' && m.to ? m.to : sentTarget || '';
    sent = { challengeId: m.challengeId, target, left: CHALLENGE_WINDOW_SEC, timer: null, graceTimer: null };
    lobbyLine(TEXTS.challengeSent(display(target)));
    const mine = sent;
    mine.timer = setInterval(() => {
      mine.left = Math.max(0, mine.left - 1);
      renderBanners();
      if (mine.left > 0) return;
      clearInterval(mine.timer);
      // the target's own automatic decline normally arrives first
      mine.graceTimer = setTimeout(() => {
        if (sent !== mine) return;
        if (Net.isConnected()) Net.send({ type: 'cancel_challenge', challengeId: mine.challengeId });
        lobbyLine(TEXTS.challengeTimedOut(display(mine.target)));
        dropSentBanner();
      }, CHALLENGE_GRACE_MS);
    }, 1000);
    renderBanners();
  }

  function onChallengeDeclined(m) {
    if (!sent) return; // the client's own expiry handled it
    const by = typeof m.by === 'string' && m.by ? m.by : sent.target;
    lobbyLine(m.reason === 'timeout' ? TEXTS.challengeTimedOut(display(by)) : TEXTS.challengeDeclined(display(by)));
    dropSentBanner();
  }

  function cancelSentChallenge() {
    if (!sent) {
      dropSentBanner();
      return false;
    }
    Net.send({ type: 'cancel_challenge', challengeId: sent.challengeId });
    lobbyLine(TEXTS.challengeCancelled);
    dropSentBanner();
    return true;
  }

  // ---- the incoming challenge ----

  function modeLines(m) {
    const suffix = typeof m.matchLength === 'number' && m.matchLength > 1 ? ' \u00b7 best of ' + m.matchLength : '';
    if (m.gameMode === 'speed') return ['\u23f1 SPEED ZORVAN' + suffix, '5 seconds per move \u2014 turn skipped on timeout'];
    if (m.gameMode === 'clock') {
      const sec = Math.max(0, Math.round(Number(m.clock) || 0));
      const clock = Math.floor(sec / 60) + ':' + String(sec % 60).padStart(2, '0');
      return ['\u23f1 CLOCK ZORVAN \u00b7 ' + clock + suffix, 'Per-player turn-clock budget \u2014 flag and you lose'];
    }
    return ['CLASSIC ZORVAN' + suffix, 'Unlimited time per move'];
  }

  function onChallenged(m) {
    closeIncoming();
    const menuShowing = !!call('ZorvanLobby', 'isMenuShowing');
    if (menuShowing) call('ZorvanLobby', 'hideMainMenu'); // two menus must never stack
    incoming = { challengeId: m.challengeId, menuHidden: menuShowing };
    const from = typeof m.from === 'string' ? m.from : '';
    Popups.show({
      id: 'challenge-in', title: 'INCOMING CHALLENGE', tag: UNRANKED_TAG,
      lines: [display(from) + ' challenges you', ...modeLines(m)], timer: CHALLENGE_WINDOW_SEC,
      buttons: [
        { id: 'challenge-accept', label: 'ACCEPT', onClick: () => respondChallenge(true) },
        { id: 'challenge-decline', label: 'DECLINE', onClick: () => respondChallenge(false) },
      ],
    });
    Popups.startCountdown('challenge', CHALLENGE_WINDOW_SEC, (sec) => Popups.update('challenge-in', { timer: sec }), () => {
      if (incoming) respondChallenge(false, 'timeout');
    });
  }

  function closeIncoming() {
    Popups.stopCountdown('challenge');
    Popups.close('challenge-in');
  }

  function respondChallenge(accept, reason) {
    closeIncoming();
    const pending = incoming;
    if (!accept && pending && pending.menuHidden) call('ZorvanLobby', 'openMainMenu', Net.ownName() || 'player');
    if (!Net.isConnected() || !pending) {
      incoming = null;
      return false;
    }
    const s = root.ZorvanState && root.ZorvanState.getState();
    if (accept && s && s.isBotGame) {
      // the server drops the bot game itself; the online game starts clean
      call('ZorvanBot', 'leaveBotGame');
      call('ZorvanController', 'resetGameRoom');
    }
    const msg = { type: accept ? 'accept_challenge' : 'decline_challenge', challengeId: pending.challengeId };
    if (!accept && reason) msg.reason = reason;
    Net.send(msg);
    incoming = null;
    return true;
  }

  function onChallengeCancelled(m) {
    if (!incoming || m.challengeId !== incoming.challengeId) return;
    const reopen = incoming.menuHidden;
    incoming = null;
    closeIncoming();
    if (reopen) call('ZorvanLobby', 'openMainMenu', Net.ownName() || 'player');
    lobbyLine(TEXTS.challengerCancelled);
  }

  // A game starts: every pop-up of the lobby closes, and nothing is queued.
  function onGameStart() {
    closeProposal();
    closeIncoming();
    incoming = null;
    cancelChallengeMode();
    queues.ranked = 'idle';
    queues.unranked = 'idle';
    dropSentBanner();
    Popups.close('play-online');
  }

  // The lobby's way into the queues while the main menu has no online page.
  function showPlayOnline() {
    Popups.show({
      id: 'play-online', title: 'PLAY ONLINE',
      buttons: [
        { id: 'play-ranked', label: 'RANKED MATCH', onClick: () => { Popups.close('play-online'); joinRankedQueue(); } },
        { id: 'play-unranked', label: 'FRIENDLY MATCH', onClick: () => { Popups.close('play-online'); joinUnrankedQueue(); } },
        { id: 'play-cancel', label: 'CANCEL', onClick: () => Popups.close('play-online') },
      ],
    });
  }

  // ---- messages ----

  Net.onMessage('ranked_queue_joined', (m) => {
    const ranked = m.isRanked !== false;
    queues.ranked = ranked ? 'queued' : 'idle';
    queues.unranked = ranked ? 'idle' : 'queued';
    renderBanners();
  });
  Net.onMessage('ranked_queue_left', (m) => {
    queues[m.isRanked === false ? 'unranked' : 'ranked'] = 'idle';
    renderBanners();
  });
  Net.onMessage('ranked_match_found', onMatchFound);
  Net.onMessage('ranked_match_opponent_accepted', onOpponentAccepted);
  Net.onMessage('ranked_match_cancelled', onMatchCancelled);
  Net.onMessage('challenge_sent', onChallengeSent);
  Net.onMessage('challenge_declined', onChallengeDeclined);
  Net.onMessage('challenged', onChallenged);
  Net.onMessage('challenge_cancelled', onChallengeCancelled);

  function init() {
    const d = doc();
    if (!d) return;
    const click = (id, fn) => {
      const el = d.getElementById(id);
      if (el) el.addEventListener('click', fn);
    };
    click('lobby-play-online', showPlayOnline);
    click('banner-ranked-cancel', cancelActiveQueue);
    click('banner-unranked-cancel', cancelActiveQueue);
    click('banner-challenge-cancel', cancelSentChallenge);
    renderBanners();
  }

  const ZorvanMatchmaking = {
    TEXTS, CANCEL_LINES, DEFAULT_ACCEPT_MS, CHALLENGE_GRACE_MS,
    joinRankedQueue, joinUnrankedQueue, cancelActiveQueue, acceptRankedMatch, declineRankedMatch,
    challengeUser, chooseChallengeType, setChallengeOption, challengeBackToType, cancelChallengeMode, confirmChallenge,
    respondChallenge, cancelSentChallenge, onGameStart, showPlayOnline, modeLines, bannerState,
    queueState: () => ({ ...queues }),
    proposal: () => (proposal ? { ...proposal } : null),
    sentChallenge: () => (sent ? { challengeId: sent.challengeId, target: sent.target, left: sent.left } : null),
    incomingChallenge: () => (incoming ? { ...incoming } : null),
  };
  root.ZorvanMatchmaking = ZorvanMatchmaking;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanMatchmaking;
  if (doc()) {
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', init);
    else init();
  }
})(globalThis);
