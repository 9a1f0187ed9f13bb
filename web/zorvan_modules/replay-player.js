'use strict';
// The replay player: a finished game fetched from the server played back on
// the board, entry by entry, with jumps, steps, play/pause and two speeds.
// A jump rebuilds the position silently from the first entry; a forward
// step goes through the match controller's replay apply, so it animates.
// A generation counter discards an animated step overtaken by a jump.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const S = root.ZorvanState || require('./state.js');
  const Series = root.ZorvanSeries || require('./series.js');
  const Later = root.ZorvanLater || require('./later.js');
  const call = Later.callerFor('[Replay]');
  const { has } = Later;

  const QUICK_MS = 900;
  const ORIGINAL_MIN_MS = 250;
  const ORIGINAL_MAX_MS = 12000;
  const TEXTS = {
    play: '\u25B6', pause: '\u23F8', quick: '\u26A1 Quick', original: '\u23F1 Original',
    tag: '\uD83D\uDCFD REPLAY \u00B7 RANKED', trophy: '\uD83C\uDFC6 ', wins: ' wins', sep: ' \u00B7 ',
  };
  const MODES = ['normal', 'clock', 'speed'];

  let replay = null;
  let active = false; // the page-global flag the controller reads
  let keysWired = false;
  const listeners = new Set(); // told after every change of position
  let timers = { set: (fn, ms) => setTimeout(fn, ms), clear: (t) => clearTimeout(t) };

  const isSide = (v) => v === 'player1' || v === 'player2';
  const doc = () => root.document || null;
  const $ = (id) => (doc() && typeof doc().getElementById === 'function' ? doc().getElementById(id) : null);
  const text = (v) => (typeof v === 'string' ? v : '');

  // ---- the record (pure) ----

  // The server's reply as a replay record; null without its `game`.
  function readRecord(reply) {
    const body = reply && typeof reply === 'object' ? reply : null;
    const game = body && body.game;
    if (!game || typeof game !== 'object' || Array.isArray(game)) return null;
    return {
      game,
      moves: Array.isArray(body.moves) ? body.moves : [],
      starter: game.starter === 'player2' ? 'player2' : 'player1',
      gameMode: MODES.includes(game.gameMode) ? game.gameMode : 'normal',
      names: { player1: text(game.player1Name), player2: text(game.player2Name) },
      winner: isSide(game.winner) ? game.winner : null,
      endReason: text(game.endReason),
    };
  }

  // In original speed an entry waits as long as its mover thought, held
  // within 0.25 s and 12 s so a long think does not stall the playback.
  function originalDelay(elapsedMs) {
    const v = typeof elapsedMs === 'number' && Number.isFinite(elapsedMs) ? elapsedMs : 0;
    return Math.min(ORIGINAL_MAX_MS, Math.max(ORIGINAL_MIN_MS, v));
  }

  function delayBefore(entry, speed) {
    return speed === 'original' ? originalDelay(entry && entry.elapsedMs) : QUICK_MS;
  }

  // Shown only at the end of a non-empty record whose winner has a name.
  function resultText(record, position) {
    if (!record || record.moves.length === 0 || position < record.moves.length || !record.winner) return '';
    const name = record.names[record.winner];
    if (!name) return '';
    return TEXTS.trophy + name + TEXTS.wins + (record.endReason ? TEXTS.sep + record.endReason : '');
  }

  const moveLabel = (position, total) => 'Move ' + position + ' / ' + total;

  // ---- rebuilding a position ----

  const applySilently = (entry) => S.applyHistoryEntry(entry);

  // A new game state with the first n entries applied, the move list left empty.
  function rebuildInto(record, n) {
    const s = S.newGameState();
    S.gameOver = false;
    s.gameStartAnimPlaying = false;
    s.turn = record.starter;
    s.starter = record.starter;
    for (let i = 0; i < n; i++) {
      try {
        applySilently(record.moves[i]);
      } catch (err) {
        console.warn('[Replay] entry ' + (i + 1) + ' could not be applied', err);
      }
    }
    if (typeof S.clearMoveList === 'function') S.clearMoveList();
    return S.getState();
  }

  // The game state before every entry (the side to move set from the
  // entry's `player`) and after the last one: what the analysis asks about.
  function positionsOf(record) {
    rebuildInto(record, 0);
    const out = [];
    const snap = () => JSON.parse(JSON.stringify(S.getState()));
    for (const entry of record.moves) {
      const s = S.getState();
      if (entry && typeof entry === 'object' && isSide(entry.player)) s.turn = entry.player;
      out.push(snap());
      try {
        applySilently(entry);
      } catch (err) {
        // the rebuild skips it too
      }
    }
    out.push(snap());
    return out;
  }

  // ---- the bar ----

  function refreshPanels() {
    call('ZorvanUI', 'updateUI');
    call('ZorvanPlayScreens', 'refreshHud');
  }

  function repaint() {
    call('ZorvanRenderer', 'draw');
  }

  function updateBar() {
    if (!replay) return;
    const total = replay.record.moves.length;
    const label = $('replay-label');
    if (label) label.textContent = moveLabel(replay.position, total);
    const slider = $('replay-slider');
    if (slider) {
      slider.max = String(total);
      slider.value = String(replay.position);
    }
    const result = $('replay-result');
    if (result) result.textContent = resultText(replay.record, replay.position);
    const play = $('replay-play');
    if (play) play.textContent = replay.playing ? TEXTS.pause : TEXTS.play;
    const speed = $('replay-speed');
    if (speed) speed.textContent = replay.speed === 'original' ? TEXTS.original : TEXTS.quick;
    for (const fn of listeners) {
      try {
        fn(replay.position);
      } catch (err) {
        console.error('[Replay] listener failed', err);
      }
    }
  }

  function showBar(on) {
    const bar = $('replay-bar');
    if (bar) bar.classList.toggle('hidden', !on);
    const exit = $('end-game-btn');
    if (exit) exit.classList.toggle('hidden', on);
    const d = doc();
    if (d && d.body && d.body.classList) d.body.classList.toggle('replaying', on);
  }

  // ---- jumps and steps ----

  function finishAnimation() {
    if (has('ZorvanAnim', 'finishAll')) call('ZorvanAnim', 'finishAll');
  }

  function replaySeek(n) {
    if (!replay) return;
    replay.generation += 1;
    replay.animating = false;
    finishAnimation();
    const total = replay.record.moves.length;
    const target = Math.round(Number(n));
    replay.position = Number.isFinite(target) ? Math.min(total, Math.max(0, target)) : 0;
    rebuildInto(replay.record, replay.position);
    refreshPanels();
    updateBar();
    repaint();
  }

  // One animated step forward; `then` runs once the step has counted.
  function stepForward(then) {
    const r = replay;
    if (!r || r.position >= r.record.moves.length) return;
    const generation = r.generation;
    r.animating = true;
    const entry = r.record.moves[r.position];
    const done = () => {
      if (replay !== r || r.generation !== generation) return;
      r.position += 1;
      r.animating = false;
      updateBar();
      if (typeof then === 'function') then();
    };
    // the controller applies the entry; one that does not fit the board counts, unapplied
    const fits = fitsBoard(entry);
    if (fits && has('ZorvanController', 'replayApplyMove')) call('ZorvanController', 'replayApplyMove', entry, done);
    else {
      try {
        if (fits) applySilently(entry);
      } catch (err) {}
      refreshPanels();
      repaint();
      done();
    }
  }

  function fitsBoard(entry) {
    if (!entry || typeof entry !== 'object') return false;
    const s = S.getState();
    if (entry.type === 'move') return !!s.pieces[entry.from] && B.isNode(entry.to);
    if (entry.type === 'pass') return !!s.pieces[entry.from] && !!s.pieces[entry.to];
    return entry.type === 'skip';
  }

  function replayStep(delta) {
    if (!replay) return;
    stopPlaying();
    if (delta > 0) {
      if (replay.animating || replay.position >= replay.record.moves.length) return;
      stepForward();
    } else if (delta < 0) {
      replaySeek(replay.position - 1);
    }
  }

  // ---- playback ----

  function clearTimer() {
    if (replay && replay.timer !== null) timers.clear(replay.timer);
    if (replay) replay.timer = null;
  }

  function stopPlaying() {
    if (!replay) return;
    clearTimer();
    replay.playing = false;
    updateBar();
  }

  function schedule() {
    const r = replay;
    if (!r || !r.playing) return;
    if (r.position >= r.record.moves.length) {
      stopPlaying();
      return;
    }
    clearTimer();
    r.timer = timers.set(() => {
      r.timer = null;
      if (replay !== r || !r.playing) return;
      if (r.animating) return schedule();
      stepForward(schedule);
    }, delayBefore(r.record.moves[r.position], r.speed));
  }

  function replayPlayPause() {
    if (!replay) return;
    if (replay.playing) {
      stopPlaying();
      return;
    }
    if (replay.position >= replay.record.moves.length) replaySeek(0);
    replay.playing = true;
    updateBar();
    schedule();
  }

  function replayToggleSpeed() {
    if (!replay) return;
    replay.speed = replay.speed === 'quick' ? 'original' : 'quick';
    updateBar();
    if (replay.playing) schedule();
  }

  // ---- entering and leaving ----

  function setReplaySpectator() {
    S.isSpectator = true;
    if (has('ZorvanNet', 'setSpectatorRole')) call('ZorvanNet', 'setSpectatorRole');
    if (has('ZorvanOnlineMatch', 'setSpectatorRole')) call('ZorvanOnlineMatch', 'setSpectatorRole');
    Series.setLastWinner(null);
  }

  function setTag(textOrNull) {
    const tag = $('ranked-tag');
    if (!tag) return;
    if (textOrNull) tag.textContent = textOrNull;
    tag.classList.toggle('hidden', !textOrNull);
  }

  function playerBars(names) {
    const staff = (n) => (has('ZorvanStaff', 'staffDisplayName') ? call('ZorvanStaff', 'staffDisplayName', n) : n);
    return {
      player1: { name: staff(names.player1) || 'Player 1', rating: null },
      player2: { name: staff(names.player2) || 'Player 2', rating: null },
    };
  }

  function startReplay(record) {
    const r = record && Array.isArray(record.moves) && record.names ? record : readRecord(record);
    if (!r) return false;
    if (replay) leave({ toLobby: false });
    replay = {
      record: r, position: 0, playing: false, timer: null, speed: 'quick', generation: 0, animating: false,
      positions: null,
    };
    active = true;
    call('ZorvanPanels', 'resetGamePanelWidth');
    S.gameMode = r.gameMode;
    S.isMultiplayer = false;
    S.isBotGame = false;
    S.isLocalGame = false;
    S.spectatedIsBotGame = false;
    S.botThinking = false;
    S.isRanked = true;
    setReplaySpectator();
    Series.clear();
    call('ZorvanReplayBrowser', 'closeReplayBrowser');
    B.setBoardRotation(0);
    call('ZorvanLobby', 'hideMainMenu');
    call('ZorvanLobby', 'hide');
    const spectators = $('spectator-bar');
    if (spectators) spectators.classList.add('hidden');
    call('ZorvanClock', 'stopSpeedTurnTimer');
    call('ZorvanClock', 'stopTurnClocks');
    call('ZorvanClock', 'showClockDisplay', false);
    setTag(TEXTS.tag);
    S.newGameState();
    call('ZorvanMatchStart', 'hideResultScreens');
    call('ZorvanMatchStart', 'setPlayerBars', playerBars(r.names));
    const hud = $('game-hud');
    if (hud) hud.classList.remove('hidden');
    wireKeys();
    showBar(true);
    replay.positions = positionsOf(r);
    replaySeek(0);
    if (has('ZorvanNet', 'refreshPresence')) call('ZorvanNet', 'refreshPresence');
    return true;
  }

  function leave({ toLobby }) {
    stopPlaying();
    finishAnimation();
    if (replay) replay.generation += 1;
    replay = null;
    active = false;
    for (const fn of listeners) {
      try {
        fn(null);
      } catch (err) {}
    }
    showBar(false);
    if (!toLobby) return;
    S.isSpectator = false;
    S.isMultiplayer = false;
    S.gameMode = 'normal';
    S.gameOver = false;
    B.setBoardRotation(0);
    call('ZorvanMatchStart', 'hideResultScreens');
    const hud = $('game-hud');
    if (hud) hud.classList.add('hidden');
    call('ZorvanLobby', 'show');
    setTag(null);
    if (has('ZorvanNet', 'refreshPresence')) call('ZorvanNet', 'refreshPresence');
    repaint();
  }

  function exitReplay() {
    if (!replay) return;
    leave({ toLobby: true });
  }

  // Another game takes the board (a challenge accepted, a bot game): the
  // replay goes without bringing the lobby back.
  function endForNewGame() {
    if (!replay) return;
    leave({ toLobby: false });
    setTag(null);
  }

  // ---- keys and buttons ----

  function onKey(e) {
    if (!replay || !e) return;
    const t = e.target;
    if (t && (t.tagName === 'INPUT' && t.type !== 'range' || t.tagName === 'TEXTAREA' || t.isContentEditable)) return;
    let handled = true;
    if (e.key === 'ArrowRight') replayStep(1);
    else if (e.key === 'ArrowLeft') replayStep(-1);
    else if (e.key === ' ' || e.code === 'Space') replayPlayPause();
    else handled = false;
    if (handled && typeof e.preventDefault === 'function') e.preventDefault();
  }

  function wireKeys() {
    const d = doc();
    if (keysWired || !d || typeof d.addEventListener !== 'function') return;
    keysWired = true;
    d.addEventListener('keydown', onKey);
  }

  function wireBar() {
    const click = (id, fn) => {
      const el = $(id);
      if (el) el.addEventListener('click', fn);
    };
    click('replay-exit', exitReplay);
    click('replay-first', () => {
      stopPlaying();
      replaySeek(0);
    });
    click('replay-back', () => replayStep(-1));
    click('replay-play', replayPlayPause);
    click('replay-forward', () => replayStep(1));
    click('replay-last', () => {
      stopPlaying();
      if (replay) replaySeek(replay.record.moves.length);
    });
    click('replay-speed', replayToggleSpeed);
    const slider = $('replay-slider');
    if (slider) {
      slider.addEventListener('input', () => {
        stopPlaying();
        replaySeek(Number(slider.value));
      });
    }
    // a focused button would take the Space key for itself
    const bar = $('replay-bar');
    if (bar) bar.addEventListener('mouseup', (e) => e.target && e.target.blur && e.target.blur());
  }

  const ZorvanReplay = {
    QUICK_MS, ORIGINAL_MIN_MS, ORIGINAL_MAX_MS, TEXTS,
    readRecord, originalDelay, delayBefore, resultText, moveLabel, rebuildInto, positionsOf,
    startReplay, exitReplay, endForNewGame, replayStep, replaySeek, replayPlayPause, replayToggleSpeed, setReplaySpectator,
    isActive: () => active,
    isPlaying: () => !!(replay && replay.playing),
    position: () => (replay ? replay.position : null),
    total: () => (replay ? replay.record.moves.length : 0),
    record: () => (replay ? replay.record : null),
    speed: () => (replay ? replay.speed : null),
    positions: () => (replay ? replay.positions : null),
    onPosition: (fn) => {
      if (typeof fn === 'function') listeners.add(fn);
      return () => listeners.delete(fn);
    },
    _onKey: onKey,
    _setTimers: (t) => {
      timers = t;
    },
  };
  root.ZorvanReplay = ZorvanReplay;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanReplay;

  if (doc() && typeof doc().getElementById === 'function') {
    if (doc().readyState === 'loading') doc().addEventListener('DOMContentLoaded', wireBar);
    else wireBar();
  }
})(globalThis);
