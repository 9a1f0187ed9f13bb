'use strict';
// The one live game: board, turn, Relicor-pass cooldowns, captured tallies,
// notation, move log, game log, selection and pass mode. Applies moves,
// passes and timeout skips, detects the two board wins, and announces every
// change on the event bus. It never checks legality or whose turn it is.
(function (root) {
  const Events = root.ZorvanEvents || require('./events.js');
  const B = root.ZorvanBoard || require('./board.js');
  const P = root.ZorvanPieces || require('./pieces.js');
  const { CENTER } = B;

  const other = P.otherSide;

  // Game-kind flags belong to the game flows and survive a new game state.
  const FLAG_DEFAULTS = {
    gameMode: 'normal',
    isBotGame: false,
    botThinking: false,
    botRole: 'player2',
    isMultiplayer: false,
    isSpectator: false,
    isLocalGame: false,
    isRanked: false,
    spectatedIsBotGame: false,
    gameStartAnimPlaying: false,
  };

  const RESULT_PHRASES = {
    relicor: "'s relicor captured",
    fleet: "'s fleet destroyed",
    timeout: "'s game clock ran out",
    surrender: ' surrendered',
    disconnect: ' disconnected',
  };

  let state = null;
  let moveHistory = [];
  let moveNumber = 0;
  let loggedOnce = new Set();
  let moveCompleteCallbacks = [];
  const turnChangeCallbacks = [];

  const callLater = (root.ZorvanLater || require('./later.js')).callerFor('[ZorvanState]');

  function sideName(side) {
    const name = callLater('ZorvanUI', 'sideName', side);
    if (typeof name === 'string' && name) return name;
    return side === 'player1' ? 'Player 1' : 'Player 2';
  }

  function freshRecord(flags) {
    return {
      pieces: P.initialSetup(),
      turn: 'player2',
      destroyedPieces: { player1: [], player2: [] },
      passCooldown: { player1: false, player2: false },
      zaanMoves: [],
      moveLog: [],
      starter: null,
      starterName: null,
      starterWonLast: false,
      selectedPiece: null,
      validMoves: [],
      captureTargets: [],
      passingRelicor: false,
      passWhich: 'both',
      gameOver: false,
      ...flags,
    };
  }

  function currentFlags() {
    const flags = {};
    for (const key of Object.keys(FLAG_DEFAULTS)) {
      flags[key] = state && key in state ? state[key] : FLAG_DEFAULTS[key];
    }
    return flags;
  }

  function newGameState() {
    state = freshRecord(currentFlags());
    moveHistory = [];
    moveNumber = 0;
    loggedOnce = new Set();
    // the previous ending may have left tinted rings, silenced hub bursts and
    // Star clocks keyed by setup slot
    callLater('ZorvanRenderer', 'resetGameLeftovers');
    callLater('ZorvanUI', 'resetGameLeftovers');
    P.setStateRef(state);
    return state;
  }

  const getState = () => state;

  // ---- game log ----

  function refreshPanels() {
    callLater('ZorvanUI', 'updateUI');
  }

  function addMoveEntry(text) {
    moveNumber += 1;
    moveHistory.push({ n: moveNumber, kind: 'move', player: state.turn, text, ts: Date.now() });
  }

  function addLogEvent(text, player, once) {
    if (once) {
      if (loggedOnce.has(once)) return false;
      loggedOnce.add(once);
    }
    moveHistory.push({ n: null, kind: 'event', player: player || null, text, ts: Date.now() });
    refreshPanels();
    return true;
  }

  function pieceLabel(piece, node) {
    const name = P.PIECE_NAMES[piece.type] || piece.type;
    if (P.hasSuperMovement(piece)) return name + ' (superstar)';
    if (node === CENTER && P.isCarrier(piece)) return name + ' (supernova)';
    return name;
  }

  function moveSentence(pieces, from, to) {
    const mover = pieces && pieces[from];
    if (!mover) return '';
    const victim = pieces[to];
    const head = pieceLabel(mover, from) + ' at ' + B.nodeCoord(from);
    if (victim) return head + ' destroys ' + pieceLabel(victim, to) + ' at ' + B.nodeCoord(to);
    return head + ' moves to ' + B.nodeCoord(to);
  }

  // What a pass actually hands over, given the carrier's flags.
  function passedFlags(carrier, which) {
    const w = which || 'both';
    return {
      own: !!carrier.player1Relicor && (w === 'both' || w === 'p1'),
      enemy: !!carrier.player2Relicor && (w === 'both' || w === 'p2'),
    };
  }

  function passSentence(pieces, from, to, which) {
    const carrier = pieces && pieces[from];
    const receiver = pieces && pieces[to];
    if (!carrier || !receiver) return '';
    const moved = passedFlags(carrier, which);
    let label = 'Relicor';
    if (moved.own && moved.enemy) label = 'Both Relicors';
    else if (moved.enemy) label = 'Enemy Relicor';
    return label + ' on ' + pieceLabel(carrier, from) + ' at ' + B.nodeCoord(from) +
      ' passed to ' + pieceLabel(receiver, to) + ' at ' + B.nodeCoord(to);
  }

  function logResult(winner, reason) {
    const phrase = RESULT_PHRASES[reason];
    if (!phrase || (winner !== 'player1' && winner !== 'player2')) return;
    addLogEvent(sideName(winner) + ' wins, ' + sideName(other(winner)) + phrase, winner, 'result');
  }

  function logDraw() {
    addLogEvent('Game ended with a draw', null, 'result');
  }

  // A rebuilt position (a replay's jump) starts with an empty move list.
  function clearMoveList() {
    moveHistory = [];
    moveNumber = 0;
    refreshPanels();
  }

  // ---- selection and pass mode ----

  function selectPiece(node) {
    const piece = P.getPieceAt(node);
    if (!piece) {
      deselectAll();
      return;
    }
    const result = P.getValidMoves(node);
    state.selectedPiece = node;
    state.validMoves = result.moves;
    state.captureTargets = result.captures;
    state.passingRelicor = false;
    state.passWhich = 'both';
    Events.emit('pieceSelected', { nodeId: node, piece });
  }

  function deselectAll() {
    const had = state.selectedPiece !== null;
    state.selectedPiece = null;
    state.validMoves = [];
    state.captureTargets = [];
    if (had) Events.emit('pieceDeselected', {});
  }

  function leavePassMode() {
    state.passingRelicor = false;
    state.passWhich = 'both';
  }

  function startPassMode(which) {
    if (state.gameOver) return false;
    if (state.isBotGame && state.turn === state.botRole) return false;
    const node = state.selectedPiece;
    const piece = node && P.getPieceAt(node);
    if (!piece || piece.player !== state.turn || !P.isCarrier(piece)) return false;
    state.passingRelicor = true;
    state.passWhich = which || 'both';
    state.validMoves = P.getPassTargets(node);
    state.captureTargets = [];
    return true;
  }

  function cancelPassMode() {
    leavePassMode();
    deselectAll();
  }

  // ---- applying actions ----

  function flipTurn() {
    state.turn = other(state.turn);
    Events.emit('turnChange', { newPlayer: state.turn });
  }

  // A side with no pieces left loses its turn.
  function applyNoPiecesRule() {
    if (!state.gameOver && !P.playerHasPieces(state.turn)) flipTurn();
  }

  function endGame(winner, reason) {
    state.gameOver = true;
    Events.emit('gameOver', { winner, reason });
  }

  function executeMove(from, to) {
    const pieces = state.pieces;
    const mover = pieces[from];
    if (!mover || !B.isNode(from) || !B.isNode(to)) return false;
    const victim = pieces[to] || null;
    const side = mover.player;

    addMoveEntry(moveSentence(pieces, from, to));
    callZaan(() => root.ZorvanZAAN.encodeMove(pieces, from, to, { capture: !!victim }));
    state.moveLog.push({ type: 'move', from, to, player: side, which: null });
    Events.emit('moveStart', { fid: from, tid: to, piece: mover, capture: victim });

    if (victim) {
      // the victim's own Relicor becomes the mover's enemy Relicor; one it had
      // taken from the mover's side comes home
      if (victim.player1Relicor) mover.player2Relicor = true;
      if (victim.player2Relicor) mover.player1Relicor = true;
      state.destroyedPieces[side].push(victim.type);
      Events.emit('capture', { capturedPiece: victim, byPiece: mover, atNode: to });
    }
    mover.hasMoved = true;
    state.passCooldown[side] = false;
    delete pieces[from];
    pieces[to] = mover;

    if (to === CENTER && mover.player2Relicor) endGame(side, 'relicor');
    else if (victim && !P.playerHasPieces(victim.player)) endGame(side, 'fleet');

    flipTurn();
    deselectAll();
    applyNoPiecesRule();
    fireOnMoveComplete();
    return true;
  }

  function executePass(from, to, which) {
    const pieces = state.pieces;
    const carrier = pieces[from];
    const receiver = pieces[to];
    if (!carrier || !receiver || !B.isNode(from) || !B.isNode(to)) return false;
    const w = which === 'p1' || which === 'p2' ? which : 'both';

    const sentence = passSentence(pieces, from, to, w);
    callZaan(() => root.ZorvanZAAN.encodePass(pieces, from, to, w));
    state.moveLog.push({ type: 'pass', from, to, player: carrier.player, which: w });

    const moved = passedFlags(carrier, w);
    if (moved.own) {
      receiver.player1Relicor = true;
      carrier.player1Relicor = false;
    }
    if (moved.enemy) {
      receiver.player2Relicor = true;
      carrier.player2Relicor = false;
    }
    state.passCooldown[carrier.player] = true;
    Events.emit('relicorPassed', { fromPiece: carrier, toPiece: receiver, fromNode: from, toNode: to });

    if (to === CENTER && receiver.player2Relicor) endGame(receiver.player, 'relicor');
    addMoveEntry(sentence);
    flipTurn();
    leavePassMode();
    deselectAll();
    applyNoPiecesRule();
    return true;
  }

  // The notation module loads after this one; without it the token is blank
  // so zaanMoves and moveLog stay in step.
  function callZaan(encode) {
    let token = '';
    try {
      if (root.ZorvanZAAN) token = encode();
    } catch (err) {
      console.error('[ZorvanState] notation failed', err);
    }
    state.zaanMoves.push(token);
  }

  // One entry of a game's history (a move, pass or skip, with the side that
  // acted) straight into the state: rebuilding a watched or replayed game.
  // Entries that do not fit the board are skipped.
  function applyHistoryEntry(entry) {
    if (!entry || typeof entry !== 'object') return;
    if (entry.player === 'player1' || entry.player === 'player2') state.turn = entry.player;
    if (entry.type === 'move') {
      if (state.pieces[entry.from] && B.isNode(entry.to)) executeMove(entry.from, entry.to);
    } else if (entry.type === 'pass') {
      if (state.pieces[entry.from] && state.pieces[entry.to]) executePass(entry.from, entry.to, entry.which || 'both');
    } else if (entry.type === 'skip') {
      skipTurnDueToTimeout();
    }
  }

  function skipTurnDueToTimeout(forPlayer) {
    if (state.gameOver) return false;
    if (forPlayer && forPlayer !== state.turn) return false;
    const side = state.turn;
    addLogEvent(sideName(side) + "'s idle timer ran out \u2014 turn skipped", side);
    flipTurn();
    deselectAll();
    leavePassMode();
    applyNoPiecesRule();
    return true;
  }

  // ---- callbacks ----

  function onMoveComplete(fn) {
    if (typeof fn === 'function') moveCompleteCallbacks.push(fn);
  }

  function fireOnMoveComplete() {
    const list = moveCompleteCallbacks;
    moveCompleteCallbacks = [];
    for (const fn of list) {
      try {
        fn();
      } catch (err) {
        console.error('[ZorvanState] move-complete callback failed', err);
      }
    }
  }

  function onTurnChange(fn) {
    if (typeof fn === 'function') turnChangeCallbacks.push(fn);
  }

  function fireOnTurnChange() {
    for (const fn of turnChangeCallbacks.slice()) {
      try {
        fn();
      } catch (err) {
        console.error('[ZorvanState] turn-change callback failed', err);
      }
    }
  }

  // Every end but the draw is announced as gameOver; write it to the log once.
  Events.on('gameOver', (data) => {
    if (data) logResult(data.winner, data.reason);
  });

  const ZorvanState = {
    FLAG_DEFAULTS, RESULT_PHRASES,
    newGameState, getState, executeMove, executePass, skipTurnDueToTimeout, applyHistoryEntry,
    selectPiece, deselectAll, startPassMode, cancelPassMode,
    addMoveEntry, addLogEvent, clearMoveList, moveSentence, passSentence, sideName, logResult, logDraw,
    onMoveComplete, fireOnMoveComplete, onTurnChange, fireOnTurnChange,
    getMoveHistory: () => moveHistory,
    getMoveNumber: () => moveNumber,
  };

  // Read access to every record field; write access to the flags and gameOver.
  const READ_ONLY = ['pieces', 'turn', 'destroyedPieces', 'passCooldown', 'zaanMoves', 'moveLog',
    'selectedPiece', 'validMoves', 'captureTargets', 'passingRelicor', 'passWhich'];
  for (const key of READ_ONLY) {
    Object.defineProperty(ZorvanState, key, { enumerable: true, get: () => state[key] });
  }
  for (const key of Object.keys(FLAG_DEFAULTS).concat(['gameOver', 'starter', 'starterName',
    'starterWonLast'])) {
    Object.defineProperty(ZorvanState, key, {
      enumerable: true,
      get: () => state[key],
      set: (v) => {
        state[key] = v;
      },
    });
  }
  Object.defineProperty(ZorvanState, 'moveHistory', { enumerable: true, get: () => moveHistory });
  Object.defineProperty(ZorvanState, 'loggedOnce', { enumerable: true, get: () => loggedOnce });

  newGameState();
  root.ZorvanState = ZorvanState;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanState;
})(globalThis);
