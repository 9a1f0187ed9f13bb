'use strict';
// Queues, the match proposal and challenges against a fake server socket.
const { test, beforeEach, afterEach, mock } = require('node:test');
const assert = require('node:assert/strict');
const { FakeSocket, recordingScreens } = require('./support/net-fakes.js');

globalThis.location = { protocol: 'http:', host: '127.0.0.1:8787', search: '', reload() {} };
globalThis.__SERVER_URL__ = '';
require('./support/rules.js');
require('../zorvan_modules/api-bridge.js');
const Net = require('../zorvan_modules/networking.js');
const Popups = require('../zorvan_modules/popups.js');
const MM = require('../zorvan_modules/lobby-matchmaking.js');

let sock;
let screens;
let cues;

beforeEach(() => {
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 9_000_000 });
  Net._resetForTests();
  FakeSocket.instances.length = 0;
  globalThis.WebSocket = FakeSocket;
  globalThis.fetch = async () => ({ ok: false, status: 404, text: async () => '{}' });
  screens = recordingScreens();
  cues = [];
  globalThis._zorvanSFX = { play: (name) => cues.push(name) };
  Net.setCurrentUser({ id: 1, name: 'ada', rating: 800 });
  Net.connectWS();
  sock = FakeSocket.last();
  sock.open();
  sock.receive({ type: 'joined', name: 'ada' });
  screens.view.menuShowing = false;
  sock.frames.length = 0;
});

afterEach(() => {
  MM.onGameStart();
  Popups.closeAll();
  delete globalThis._zorvanSFX;
  Net._resetForTests();
  mock.timers.reset();
});

const sent = (type) => sock.frames.filter((f) => f.type === type);
const lines = () => screens.named('ZorvanLobby.addSystemLine').map((c) => c[1]);

test('the queues: joining sends the preset clock and length; the banners follow the server; cancelling clears both at once', () => {
  MM.joinRankedQueue();
  assert.deepEqual(sent('queue_ranked')[0], { type: 'queue_ranked', gameMode: 'clock', clock: 300, matchLength: 1, isRanked: true });
  sock.receive({ type: 'ranked_queue_joined', isRanked: false });
  assert.deepEqual(MM.queueState(), { ranked: 'idle', unranked: 'queued' });
  sock.receive({ type: 'ranked_queue_joined' });
  assert.deepEqual(MM.queueState(), { ranked: 'queued', unranked: 'idle' });
  MM.cancelActiveQueue();
  assert.equal(sent('cancel_ranked_queue').length, 1);
  assert.deepEqual(MM.queueState(), { ranked: 'idle', unranked: 'idle' });
});

test('a proposal without acceptMs gives 20 seconds, one countdown cue per whole second, and declines unaccepted at the end', () => {
  sock.receive({ type: 'ranked_queue_joined' });
  sock.receive({ type: 'ranked_match_found', matchId: 'm1', opponent: 'bob', opponentRating: 812, gameMode: 'speed' });
  const p = Popups.get('proposal');
  assert.equal(p.title, 'RANKED MATCH FOUND');
  assert.equal(p.tag, 'Ranked \u00b7 rating will change');
  assert.equal(p.lines[0], 'vs bob (812) \u00b7 \u23f1 Speed Zorvan');
  assert.equal(p.avatar, 'B');
  assert.equal(p.timer, 20);
  assert.equal(MM.bannerState().ranked, false, 'the banner hides behind the proposal');
  for (let i = 0; i < 200; i++) mock.timers.tick(100);
  assert.equal(cues.length, 20, 'once for each of 20..1');
  assert.deepEqual(sent('decline_ranked_match'), [{ type: 'decline_ranked_match', matchId: 'm1' }]);
  assert.equal(Popups.isOpen('proposal'), false);
});

test('accepting freezes the timer; when the window then runs out no decline is sent', () => {
  sock.receive({ type: 'ranked_match_found', matchId: 'm2', opponent: 'bob', acceptMs: 10_000, isRanked: false });
  assert.equal(Popups.get('proposal').title, 'UNRANKED MATCH FOUND');
  mock.timers.tick(3_000);
  sock.receive({ type: 'ranked_match_opponent_accepted' });
  assert.equal(Popups.get('proposal').lines[1], 'Opponent accepted \u2014 waiting on you');
  assert.equal(MM.acceptRankedMatch(), true);
  assert.equal(MM.acceptRankedMatch(), false, 'once');
  const p = Popups.get('proposal');
  assert.equal(p.lines[1], 'Both accepted \u2014 starting\u2026');
  assert.deepEqual(p.buttons.find((b) => b.id === 'proposal-accept'), { ...p.buttons.find((b) => b.id === 'proposal-accept'), label: 'ACCEPTED', disabled: true });
  const frozen = p.timer;
  mock.timers.tick(20_000);
  assert.equal(Popups.get('proposal').timer, frozen);
  assert.equal(sent('decline_ranked_match').length, 0);
  assert.deepEqual(sent('accept_ranked_match'), [{ type: 'accept_ranked_match', matchId: 'm2' }]);
});

test('a cancelled proposal: the player back in the queue sees the menu and banner again; after their own decline both stay idle', () => {
  const cases = [
    // [reason, menu showing at the proposal, queue after, menu re-opened, line]
    ['opponent_declined', true, 'queued', true, 'Opponent declined.'],
    ['you_declined', true, 'idle', false, 'You declined.'],
    ['failed_to_start', false, 'idle', false, 'Cancelled.'],
    ['opponent_left_queue', false, 'queued', false, 'Opponent left queue.'],
  ];
  for (const [reason, menu, after, reopened, line] of cases) {
    screens.calls.length = 0;
    sock.receive({ type: 'ranked_queue_joined' });
    screens.view.menuShowing = menu;
    sock.receive({ type: 'ranked_match_found', matchId: 'x', opponent: 'bob' });
    assert.equal(screens.named('ZorvanLobby.hideMainMenu').length, menu ? 1 : 0);
    sock.receive({ type: 'ranked_match_cancelled', reason });
    assert.equal(MM.queueState().ranked, after, reason);
    assert.equal(MM.bannerState().ranked, after === 'queued');
    assert.equal(screens.named('ZorvanLobby.openMainMenu').length, reopened ? 1 : 0, reason);
    assert.deepEqual(lines(), [line]);
    MM.cancelActiveQueue();
  }
});

test('composing a challenge: Classic, 5 MIN, back, Speed sends speed with clock 300', () => {
  assert.equal(MM.challengeUser('bob'), true);
  assert.equal(Popups.get('challenge-type').title, 'CHALLENGE BOB');
  MM.chooseChallengeType('classic');
  MM.setChallengeOption('clock', 300);
  assert.equal(Popups.get('challenge-options').buttons.find((b) => b.id === 'challenge-clock-300').active, true);
  MM.challengeBackToType();
  MM.chooseChallengeType('speed');
  assert.equal(Popups.get('challenge-options').buttons.some((b) => b.id.startsWith('challenge-clock')), false, 'Speed offers only the length');
  MM.setChallengeOption('matchLength', 3);
  MM.confirmChallenge();
  assert.deepEqual(sent('challenge')[0], { type: 'challenge', target: 'bob', gameMode: 'speed', clock: 300, matchLength: 3 });
  assert.equal(Popups.isOpen('challenge-options'), false);
});

test('a sent challenge times out 2.5 s after its window; a late decline then adds nothing', () => {
  sock.receive({ type: 'challenge_sent', challengeId: 'c1', to: 'bob' });
  assert.deepEqual(MM.sentChallenge(), { challengeId: 'c1', target: 'bob', left: 20 });
  MM.cancelActiveQueue(); // a queue cancel keeps Play Online hidden while the challenge waits
  assert.equal(MM.bannerState().challenge, true);
  mock.timers.tick(20_000);
  assert.equal(sent('cancel_challenge').length, 0, 'the grace first');
  mock.timers.tick(2_500);
  assert.deepEqual(sent('cancel_challenge'), [{ type: 'cancel_challenge', challengeId: 'c1' }]);
  sock.receive({ type: 'challenge_declined', by: 'bob', reason: 'timeout' });
  assert.deepEqual(lines(), ['Challenge sent to bob', 'Your challenge to bob timed out.']);
  sock.receive({ type: 'challenge_sent', challengeId: 'c2', to: 'bob' });
  sock.receive({ type: 'challenge_declined', by: 'bob' });
  assert.equal(lines().at(-1), 'bob declined your challenge');
  assert.equal(MM.sentChallenge(), null);
});

test('an incoming challenge hides the open menu; declining brings it back, accepting does not; it declines itself at 20 s', () => {
  const cases = [
    // [answer, menu re-opened, frame]
    [() => MM.respondChallenge(false), 1, { type: 'decline_challenge', challengeId: 'k' }],
    [() => MM.respondChallenge(true), 0, { type: 'accept_challenge', challengeId: 'k' }],
    [() => mock.timers.tick(20_000), 1, { type: 'decline_challenge', challengeId: 'k', reason: 'timeout' }],
  ];
  for (const [answer, reopened, frame] of cases) {
    screens.calls.length = 0;
    sock.frames.length = 0;
    screens.view.menuShowing = true;
    sock.receive({ type: 'challenged', challengeId: 'k', from: 'bob', gameMode: 'clock', clock: 300, matchLength: 3 });
    assert.deepEqual(Popups.get('challenge-in').lines, ['bob challenges you', '\u23f1 CLOCK ZORVAN \u00b7 5:00 \u00b7 best of 3', 'Per-player turn-clock budget \u2014 flag and you lose']);
    assert.equal(screens.named('ZorvanLobby.hideMainMenu').length, 1);
    answer();
    assert.equal(screens.named('ZorvanLobby.openMainMenu').length, reopened);
    assert.deepEqual(sock.frames.filter((f) => f.type !== 'hb'), [frame]);
  }
});

test('blocks both ways bar a challenge, with a line and nothing sent', () => {
  const lobby = globalThis.ZorvanLobby;
  const said = [];
  globalThis.ZorvanLobby = {
    isBlocked: (n) => n === 'cyd', hasBlockedMe: (n) => n === 'dan', addSystemLine: (t) => said.push(t),
    isMenuShowing: () => false, isLobbyShowing: () => true,
  };
  try {
    assert.equal(MM.challengeUser('cyd'), false);
    assert.equal(MM.challengeUser('dan'), false);
    assert.deepEqual(said, ['You have blocked cyd. Unblock them to challenge.', 'You cannot challenge dan.']);
    assert.equal(Popups.isOpen('challenge-type'), false);
  } finally {
    globalThis.ZorvanLobby = lobby;
  }
});

test('the mode lines of an incoming challenge', () => {
  const cases = [
    [{ gameMode: 'speed', matchLength: 1 }, ['\u23f1 SPEED ZORVAN', '5 seconds per move \u2014 turn skipped on timeout']],
    [{ gameMode: 'normal', matchLength: 5 }, ['CLASSIC ZORVAN \u00b7 best of 5', 'Unlimited time per move']],
    [{ gameMode: 'clock', clock: 1200 }, ['\u23f1 CLOCK ZORVAN \u00b7 20:00', 'Per-player turn-clock budget \u2014 flag and you lose']],
  ];
  for (const [m, want] of cases) assert.deepEqual(MM.modeLines(m), want);
});
