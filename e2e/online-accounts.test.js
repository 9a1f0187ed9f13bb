'use strict';
// Accounts against the real game server, the page served by the server
// itself (same origin, so the session is its cookie): two players register,
// the unverified login offers to resend the mail, each verifies from the
// outbox and logs in, both appear in each other's lobby, one reads the
// other's statistics and blocks them, picks an avatar, and logs out.
// Needs the server binary (ZORVAN_SERVER_BIN, else build/bin/zorvan-server);
// set ZORVAN_SHOTS to a folder to keep pictures of the screens.
const test = require('node:test');
const assert = require('node:assert/strict');
const { launch } = require('./support/browser.js');
const { serverBuilt, startGameServer, mailsTo, mailedLink, SERVER_BIN } = require('./support/game-server.js');
const { shot, openGame, register, logIn } = require('./support/online-player.js');

test('register, verify, log in, see each other in the lobby, and log out', { skip: !serverBuilt() && `no game server at ${SERVER_BIN}` }, async (t) => {
  const server = await startGameServer();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    const exited = await server.stop();
    assert.deepEqual(exited, { code: 0, signal: null }, 'an orderly stop');
  });
  const { base, dataDir } = server;

  // a fresh page: no session, the server reachable
  const ada = await openGame(browser, base);
  assert.equal(await ada.page.textContent('#login-screen [data-net="status"]'), '');
  assert.match(await ada.page.textContent('#login-screen [data-net="version"]'), /^running ZORVAN /);

  // register with capitals: the name goes out in lower case
  const sent = [];
  ada.page.on('request', (r) => {
    if (r.url().endsWith('/api/register')) sent.push(JSON.parse(r.postData()));
  });
  await register(ada.page, 'ada@example.com', 'AdaOnline');
  assert.deepEqual(sent.map((b) => b.name), ['adaonline']);
  assert.equal(await ada.page.inputValue('#login-identifier'), 'ada@example.com', 'back on the log-in tab with the e-mail');
  assert.equal(await ada.page.isVisible('#login-form'), true);

  // unverified: the resend offer posts the address and a second mail arrives
  await logIn(ada.page, 'adaonline');
  await ada.page.waitForSelector('#login-resend:not(.hidden)');
  assert.equal(await ada.page.textContent('#login-message'), 'Email not verified \u2014 check your inbox.');
  const mailsBefore = mailsTo(dataDir, 'ada@example.com').length;
  await ada.page.click('#login-resend');
  await ada.page.waitForSelector('#login-resend.hidden', { state: 'attached' });
  assert.equal(await ada.page.evaluate(() => document.querySelector('#login-message').className), 'net-message success');
  for (let i = 0; i < 50 && mailsTo(dataDir, 'ada@example.com').length === mailsBefore; i++) await new Promise((r) => setTimeout(r, 100));
  assert.equal(mailsTo(dataDir, 'ada@example.com').length, mailsBefore + 1);

  // verify from the mail, then log in: the menu greets the player
  await ada.page.goto(await mailedLink(dataDir, 'ada@example.com', 'verify'));
  assert.match(ada.page.url(), /\/zorvan\.html\?verified=1$/);
  await ada.page.waitForSelector('#login-screen:not(.hidden)');
  await logIn(ada.page, 'adaonline');
  await ada.page.waitForSelector('#splash .menu-stack[data-page="main"].active');
  await shot(ada.page, 'online-menu');
  assert.equal(await ada.page.isHidden('#login-screen'), true);
  assert.equal(await ada.page.textContent('#splash-hero-name'), 'adaonline');

  // a second player in a second browser context
  const bob = await openGame(browser, base);
  await register(bob.page, 'bob@example.com', 'bob_b');
  await bob.page.goto(await mailedLink(dataDir, 'bob@example.com', 'verify'));
  await bob.page.waitForSelector('#login-screen:not(.hidden)');
  await logIn(bob.page, 'bob@example.com');
  await bob.page.waitForSelector('#splash .menu-stack[data-page="main"].active');

  // both in the lobby, each listing both
  for (const p of [ada.page, bob.page]) {
    await p.click('#splash [data-action="splashEnterLobby"]');
    await p.waitForSelector('#lobby-screen:not(.hidden)');
    await p.waitForFunction(() => document.querySelectorAll('#lobby-users [data-name]').length === 2);
    const names = await p.$$eval('#lobby-users [data-name]', (rows) => rows.map((r) => r.dataset.name).sort());
    assert.deepEqual(names, ['adaonline', 'bob_b']);
  }
  assert.equal(await ada.page.textContent('#lobby-account-name'), 'adaonline');
  assert.equal(await ada.page.textContent('#lobby-account-rating'), '[800]');
  assert.equal(await ada.page.textContent('#lobby-screen [data-net="status"]'), 'Connected.');
  await shot(ada.page, 'online-lobby');

  // the other player's statistics, and the block button
  await ada.page.click('#lobby-users [data-name="bob_b"] .user-name');
  await ada.page.waitForSelector('#splash [data-page="player-stats"].active');
  assert.equal(await ada.page.textContent('#player-back'), 'BACK TO CHAT');
  assert.equal(await ada.page.textContent('#player-name'), 'bob_b');
  await ada.page.waitForFunction(() => document.querySelector('#player-elo').textContent === '800');
  assert.equal(await ada.page.textContent('#player-winloss'), '\u2014');
  // the starting rating is the history's first point
  assert.equal(await ada.page.isVisible('#player-graph-empty'), false);
  assert.ok(await ada.page.evaluate(() => document.querySelector('#player-graph').width > 0));
  assert.equal(await ada.page.textContent('#player-block'), 'BLOCK USER');
  await shot(ada.page, 'online-player-stats');
  await ada.page.click('#player-block');
  assert.equal(await ada.page.textContent('#player-block'), 'UNBLOCK USER');
  await ada.page.click('#player-back');
  await ada.page.waitForSelector('#lobby-users [data-name="bob_b"].blocked');
  await ada.page.waitForFunction(() => globalThis.ZorvanLobby.yourBlocks().includes('bob_b'));

  // the own account pages and an avatar of one's own
  await ada.page.click('#lobby-account-card');
  await ada.page.waitForSelector('#splash [data-page="account"].active');
  assert.equal(await ada.page.textContent('#acc-name'), 'adaonline');
  assert.equal(await ada.page.textContent('#splash [data-page="account"] .back-btn'), 'BACK TO CHAT');
  await ada.page.click('#acc-open-stats');
  await ada.page.waitForFunction(() => document.querySelector('#acc-ranked-played').textContent === '0');
  assert.equal(await ada.page.textContent('#acc-elo'), '800');
  await ada.page.click('#splash [data-page="account-stats"] .back-btn');
  await ada.page.click('#acc-open-manage');
  assert.equal(await ada.page.textContent('#manage-email'), 'ada@example.com');
  await ada.page.click('#manage-select-avatar');
  await ada.page.waitForSelector('.avatar-tile.selected');
  assert.equal(await ada.page.isDisabled('#avatar-confirm'), true, 'the saved avatar is highlighted');
  await ada.page.click('.avatar-tile[data-avatar-id="comet"]');
  await shot(ada.page, 'online-select-avatar');
  assert.equal(await ada.page.isDisabled('#avatar-confirm'), false);
  await ada.page.click('#avatar-confirm');
  await ada.page.waitForSelector('#splash [data-page="account-manage"].active');
  assert.equal(await ada.page.textContent('#manage-message'), 'Avatar updated.');
  const me = await ada.page.evaluate(async () => (await (await fetch('/api/me')).json()).user);
  assert.equal(me.avatarId, 'comet');
  assert.equal(await ada.page.getAttribute('#lobby-avatar', 'data-avatar-id'), 'comet');

  // an empty password deletes nothing
  await ada.page.click('#manage-delete');
  await ada.page.waitForSelector('#confirm-pw:not(.hidden)');
  assert.equal(await ada.page.isHidden('#splash [data-page="account-manage"]'), true, 'the menu steps aside');
  await ada.page.click('#confirm-pw-ok');
  assert.equal(await ada.page.textContent('#confirm-pw-status'), 'Please enter your password.');
  await ada.page.click('#confirm-pw-cancel');
  await ada.page.waitForSelector('#splash [data-page="account-manage"]', { state: 'visible' });

  // highscores open from the menu
  await ada.page.click('#splash [data-page="account-manage"] .back-btn');
  await ada.page.click('#splash [data-page="account"] .back-btn');
  await ada.page.waitForSelector('#lobby-screen:not(.hidden)');
  await ada.page.click('#lobby-menu-btn');
  await ada.page.click('#splash [data-action="splashOpenLeaderboard"]');
  await ada.page.waitForFunction(() => !/Loading/.test(document.querySelector('#highscores-status').textContent));
  assert.match(await ada.page.textContent('#splash [data-page="leaderboard-choice"]'), /No ranked games yet|adaonline|bob_b/);
  await ada.page.click('#splash [data-page="leaderboard-choice"] .back-btn');

  // log out: the page reloads without a session, and bob's list loses ada
  await ada.page.click('#splash [data-action="splashOpenAccount"]');
  await ada.page.click('#acc-logout');
  await ada.page.waitForSelector('#login-screen:not(.hidden)');
  assert.deepEqual(await ada.page.evaluate(async () => (await fetch('/api/me')).json()), {});
  await bob.page.waitForFunction(() => document.querySelectorAll('#lobby-users [data-name]').length === 1);

  assert.deepEqual(ada.errors, []);
  assert.deepEqual(bob.errors, []);
});

test('a forgotten password: the mailed link opens the reset page, which leaks no Referer', { skip: !serverBuilt() && `no game server at ${SERVER_BIN}` }, async (t) => {
  const server = await startGameServer();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.stop();
  });
  const { base, dataDir } = server;
  const { page, errors } = await openGame(browser, base);
  await register(page, 'cy@example.com', 'cyrus');
  await page.goto(await mailedLink(dataDir, 'cy@example.com', 'verify'));
  await page.waitForSelector('#login-screen:not(.hidden)');

  await page.click('#login-forgot');
  assert.equal(await page.textContent('#forgot-form .login-hint'), "Enter your email and we'll send you a reset link.");
  await page.fill('#forgot-email', 'cy@example.com');
  await page.click('#forgot-submit');
  await page.waitForFunction(() => document.querySelector('#login-message').classList.contains('success'));
  await page.click('#forgot-back');
  assert.equal(await page.textContent('#login-message'), '', 'switching forms clears the message');

  const link = await mailedLink(dataDir, 'cy@example.com', 'reset');
  const referers = []; // promises of [path, Referer actually sent]
  page.on('request', (r) => {
    if (new URL(r.url()).origin === base) referers.push(r.allHeaders().then((h) => [new URL(r.url()).pathname, h.referer]));
  });
  await page.goto(link);
  assert.equal(await page.title(), 'Relicor \u2014 Reset Password');
  assert.doesNotMatch(page.url(), /token=/, 'the token leaves the address bar at once');
  await page.fill('#reset-password', 'a-new-secret-1');
  await page.fill('#reset-confirm', 'a-new-secret-2');
  await page.click('#reset-submit');
  assert.equal(await page.textContent('#reset-message'), 'Passwords do not match.');
  await page.fill('#reset-confirm', 'a-new-secret-1');
  await page.click('#reset-submit');
  await page.waitForURL((u) => u.origin === base && /^\/(zorvan\.html)?$/.test(u.pathname), { waitUntil: 'commit' });
  await page.waitForSelector('#login-screen:not(.hidden)');
  const sent = await Promise.all(referers);
  assert.deepEqual(sent.filter(([, ref]) => ref !== undefined), [], 'no request carried a Referer');
  assert.ok(sent.some(([p]) => p === '/api/reset-password'));

  await page.fill('#login-identifier', 'cyrus');
  await page.fill('#login-password', 'a-new-secret-1');
  await page.click('#login-submit');
  await page.waitForSelector('#splash .menu-stack[data-page="main"].active');

  // the link works once
  await page.goto(link);
  await page.fill('#reset-password', 'another-secret');
  await page.fill('#reset-confirm', 'another-secret');
  await page.click('#reset-submit');
  await page.waitForFunction(() => document.querySelector('#reset-message').classList.contains('error'));
  assert.equal(await page.isEnabled('#reset-submit'), true);
  assert.deepEqual(errors.filter((e) => !/status of 400/.test(e)), []);
});
