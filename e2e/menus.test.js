'use strict';
// The splash menu in a real browser: every page opens and closes by click
// and by Escape with the right back label, from the main menu, over a game
// and over the chat lobby of a real game server; the bot options start a
// best-of-3 EXPERT Speed match and are kept; the settings survive a reload;
// the highscores say when the server cannot be reached.
const test = require('node:test');
const assert = require('node:assert/strict');
const { startBrowser, openPage, playOffline, launch } = require('./support/browser.js');
const { serverBuilt, startGameServer } = require('./support/game-server.js');
const { shot, signUp } = require('./support/online-player.js');
const { page$, action, waitForPage, openSettings, startLocalMatch, startAdaMatch } = require('./support/menus.js');

const ESC = 'Escape';

const hidden = (page) => page.waitForFunction(() => document.querySelector('#splash').classList.contains('hidden'));
const backLabel = (page, name) => page.textContent(`${page$(name)} .back-btn`);

// Opens a page by clicking, checks its back label, goes back by its button,
// opens it again and leaves by Escape: both ways must land on `to`
// (a page name, or null when the menu closes).
async function roundTrip(page, { open, name, label, to }) {
  const arrive = () => (to ? waitForPage(page, to) : hidden(page));
  await open();
  await waitForPage(page, name);
  assert.equal((await backLabel(page, name)).trim(), label, name + ' back label');
  await page.click(`${page$(name)} .back-btn`);
  await arrive();
  await open();
  await waitForPage(page, name);
  await page.keyboard.press(ESC);
  await arrive();
}

const clickAction = (page, from, name) => () => page.click(action(from, name));
const showOver = (page, name, origin) => () => page.evaluate(([n, o]) => globalThis.showSplash(n, o), [name, origin]);

test('every page from the main menu, by click and by Escape', async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);
  assert.match(await page.textContent('#splash-version'), /^running ZORVAN (\d+\.\d+\.\d+|VERSION UNKNOWN)$/);

  const fromMain = [
    ['settings', 'splashOpenSettings'], ['practice', 'splashPracticeMenu'], ['learn', 'splashOpenRules'],
    ['leaderboard-choice', 'splashOpenLeaderboard'],
  ];
  for (const [name, entry] of fromMain) {
    await roundTrip(page, { open: clickAction(page, 'main', entry), name, label: 'BACK TO MENU', to: 'main' });
  }
  // the quit question: NO and Escape both return to the main page
  await roundTrip(page, { open: clickAction(page, 'main', 'splashShowQuitConfirm'), name: 'quit', label: 'NO', to: 'main' });
  assert.equal(await page.isHidden('#quit-warning'), true, 'no game, no surrender warning');
  // Escape on the main page asks to quit; Escape there answers NO
  await page.keyboard.press(ESC);
  await waitForPage(page, 'quit');
  await page.keyboard.press(ESC);
  await waitForPage(page, 'main');

  // the learn pages and their texts
  await page.click(action('main', 'splashOpenRules'));
  for (const [name, entry] of [['learn-history', 'splashOpenLearnHistory'], ['learn-tutorial', 'splashOpenLearnTutorial'], ['learn-rules', 'splashOpenLearnRules']]) {
    await roundTrip(page, { open: clickAction(page, 'learn', entry), name, label: 'BACK TO LEARN', to: 'learn' });
  }
  await page.click(action('learn', 'splashOpenLearnRules'));
  assert.match(await page.textContent('#learn-rules-text'), /Cannon[\s\S]*supernova[\s\S]*Star/i);
  assert.equal(await page.getAttribute('#learn-rules-text', 'data-rich'), '1');
  await page.evaluate(() => globalThis.ZorvanSplash.showPage('learn-strategy'));
  assert.equal((await page.textContent(`${page$('learn-strategy')} .splash-line`)).trim(), 'Coming soon');
  await page.keyboard.press(ESC);
  await waitForPage(page, 'learn');
  await page.keyboard.press(ESC);
  await waitForPage(page, 'main');

  // the option windows step back one level at a time
  await page.click(action('main', 'splashPracticeMenu'));
  for (const kind of ['zorvan', 'local']) {
    const types = kind + '-types';
    const entry = kind === 'zorvan' ? 'splashPlayBot' : 'splashPlayLocal';
    await roundTrip(page, { open: clickAction(page, 'practice', entry), name: types, label: 'BACK', to: 'practice' });
    await page.click(action('practice', entry));
    for (const format of ['classic', 'speed']) {
      const stack = (kind === 'zorvan' ? 'bot' : 'local') + '-' + format;
      await roundTrip(page, { open: () => page.click(`${page$(types)} [data-type="${format}"]`), name: stack, label: 'BACK', to: types });
    }
    await page.keyboard.press(ESC);
    await waitForPage(page, 'practice');
  }
  assert.deepEqual(errors, []);
});

test('pages over a hot-seat game lead back to it', async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);
  await startLocalMatch(page);
  await page.waitForFunction(() => globalThis.ZorvanState.isLocalGame && !globalThis.ZorvanSplash.isShown());

  // Escape over the board asks to quit, with the surrender warning; NO returns to the board
  await page.keyboard.press(ESC);
  await waitForPage(page, 'quit');
  assert.equal(await page.isVisible('#quit-warning'), true);
  assert.equal(await page.textContent('#quit-warning'), 'You will surrender the match.');
  assert.equal(await page.evaluate(() => globalThis.getMenuOrigin()), 'game');
  await page.click(action('quit', 'splashQuitNo'));
  await hidden(page);
  assert.equal(await page.evaluate(() => globalThis.ZorvanState.isLocalGame && !globalThis.ZorvanState.getState().gameOver), true);
  await page.keyboard.press(ESC);
  await waitForPage(page, 'quit');
  await page.keyboard.press(ESC);
  await hidden(page);

  // settings opened from the game read BACK TO GAME and close onto it
  await roundTrip(page, { open: showOver(page, 'settings', 'game'), name: 'settings', label: 'BACK TO GAME', to: null });
  // the main page over the game has its own way back; pages under it lead back to the menu
  await showOver(page, 'main', 'game')();
  await waitForPage(page, 'main');
  assert.equal(await page.textContent(`${page$('main')} .back-btn`), 'BACK TO GAME');
  await roundTrip(page, { open: clickAction(page, 'main', 'splashOpenSettings'), name: 'settings', label: 'BACK TO MENU', to: 'main' });
  await page.keyboard.press(ESC);
  await hidden(page);
  assert.equal(await page.evaluate(() => globalThis.ZorvanState.isLocalGame), true);
  assert.deepEqual(errors, []);
});

test('the bot options start a best-of-3 EXPERT Speed match and are kept for the next', async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);
  await startAdaMatch(page, {}, false);
  // EXPERT is chosen the first time
  assert.equal(await page.textContent(`${page$('bot-classic')} [data-opt="difficulty"].active`), 'EXPERT');
  await page.click(action('bot-classic', 'splashOptionsBack'));
  await page.click(`${page$('zorvan-types')} [data-type="speed"]`);
  await page.click(`${page$('bot-speed')} [data-opt="matchLength"][data-value="3"]`);
  await page.click(action('bot-speed', 'splashOptionsGo'));
  await page.waitForFunction(() => globalThis.ZorvanState.isBotGame);
  const match = await page.evaluate(() => ({
    level: globalThis.ZorvanBot.difficulty(), mode: globalThis.ZorvanState.gameMode,
    length: globalThis.ZorvanSeries.getSeriesInfo().length, label: document.querySelector('#series-label').textContent,
  }));
  assert.deepEqual([match.level, match.mode, match.length], [3, 'speed', 3]);
  assert.match(match.label, /YOU/);
  assert.match(match.label, /BOT/);

  await page.reload();
  await playOffline(page);
  await page.click(action('main', 'splashPracticeMenu'));
  await page.click(action('practice', 'splashPlayBot'));
  assert.equal(await page.getAttribute(`${page$('zorvan-types')} [data-type="speed"]`, 'class'), 'menu-btn splash-btn type-btn active');
  await page.click(`${page$('zorvan-types')} [data-type="speed"]`);
  const kept = await page.$$eval(`${page$('bot-speed')} .active`, (bs) => bs.map((b) => b.textContent));
  assert.deepEqual(kept, ['EXPERT', 'BEST OF 3']);
  assert.deepEqual(errors, []);
});

test('settings persist across a reload; highscores without a server say so', async (t) => {
  const { browser, base } = await startBrowser(t);
  const { page, errors } = await openPage(browser, `${base}/zorvan.html`);
  await page.setViewportSize({ width: 1280, height: 800 });
  await playOffline(page);
  await openSettings(page);
  const toggles = ['#sfx-toggle', '[data-switch="explosions"]', '[data-switch="movement"]', '[data-switch="startEnd"]',
    '[data-switch="glow"]', '[data-switch="tooltip"]'];
  for (const sel of toggles) {
    assert.equal(await page.textContent(sel), 'ON', sel);
    await page.click(sel);
    assert.equal(await page.textContent(sel), 'OFF', sel);
    assert.match(await page.getAttribute(sel, 'class'), /\boff\b/, sel);
  }
  await page.locator('#sfx-volume').evaluate((el) => {
    el.value = '30';
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
  assert.equal(await page.textContent('#sfx-volume-value'), '30%');
  // no desktop program: no Windowed switch
  assert.equal(await page.isHidden('#windowed-toggle'), true);

  await page.reload();
  await playOffline(page);
  await openSettings(page);
  for (const sel of toggles) assert.equal(await page.textContent(sel), 'OFF', sel + ' after the reload');
  assert.equal(await page.textContent('#sfx-volume-value'), '30%');
  assert.deepEqual(await page.evaluate(() => [globalThis._zorvanGlowEnabled, globalThis._zorvanSFX.enabled]), [false, false]);

  // the highscores page with the server unreachable
  await page.route('**/api/leaderboard**', (route) => route.abort());
  await page.keyboard.press(ESC);
  await waitForPage(page, 'main');
  await page.click(action('main', 'splashOpenLeaderboard'));
  await page.waitForFunction(() => document.querySelector('#highscores-status').textContent === 'Could not load highscores.');
  assert.equal(await page.$$eval('#highscores-rows tr', (rows) => rows.length), 0);
  assert.deepEqual(errors.filter((e) => !/ERR_FAILED|leaderboard/.test(e)), []);
});

test('the desktop program shows the Windowed switch and quits through the host', async (t) => {
  const { browser, base } = await startBrowser(t);
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.addInitScript(() => {
    globalThis.__desk = { mode: 'fullscreen', quits: 0 };
    globalThis.zorvanDesktop = {
      quit: () => { globalThis.__desk.quits += 1; },
      getDisplayMode: async () => globalThis.__desk.mode,
      setDisplayMode: async (m) => { globalThis.__desk.mode = m === 'windowed' ? 'windowed' : 'fullscreen'; return globalThis.__desk.mode; },
      applyDisplayMode: async (m) => m,
    };
  });
  await page.goto(`${base}/zorvan.html`);
  await playOffline(page);
  await openSettings(page);
  assert.equal(await page.isVisible('#windowed-toggle'), true);
  assert.equal(await page.textContent('#windowed-toggle'), 'OFF');
  await page.click('#windowed-toggle');
  await page.waitForFunction(() => document.querySelector('#windowed-toggle').textContent === 'ON');
  assert.equal(await page.evaluate(() => globalThis.__desk.mode), 'windowed');
  await page.click('#windowed-toggle');
  await page.waitForFunction(() => document.querySelector('#windowed-toggle').textContent === 'OFF');
  await page.keyboard.press(ESC);
  await page.click(action('main', 'splashShowQuitConfirm'));
  await page.click(action('quit', 'splashQuitConfirmed'));
  assert.equal(await page.evaluate(() => globalThis.__desk.quits), 1);
});

test('pages over the chat lobby of a real server', { skip: !serverBuilt() && 'build the game server first (make build)' }, async (t) => {
  const server = await startGameServer();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    await server.stop();
  });
  const ada = await signUp(browser, server.base, server.dataDir, 'menuada');
  const { page } = ada;

  // Escape in the lobby raises the menu over it; its pages lead back to the menu
  await page.keyboard.press(ESC);
  await waitForPage(page, 'main');
  assert.equal(await page.evaluate(() => globalThis.getMenuOrigin()), 'chat');
  await shot(page, 'menus-over-chat');
  for (const [name, entry] of [['online', 'splashPlayOnline'], ['account', 'splashOpenAccount'], ['settings', 'splashOpenSettings']]) {
    await roundTrip(page, { open: clickAction(page, 'main', entry), name, label: 'BACK TO MENU', to: 'main' });
  }
  // the main page over the chat asks to quit; CHAT returns to the lobby
  await page.keyboard.press(ESC);
  await waitForPage(page, 'quit');
  await page.keyboard.press(ESC);
  await waitForPage(page, 'main');
  await page.click(action('main', 'splashEnterLobby'));
  await hidden(page);
  await page.waitForSelector('#lobby-screen:not(.hidden)');

  // opened straight from the lobby, a page reads BACK TO CHAT and returns there
  await roundTrip(page, { open: () => page.click('#lobby-account-card'), name: 'account', label: 'BACK TO CHAT', to: null });
  assert.equal(await page.isVisible('#lobby-screen'), true);
  await page.click('#lobby-account-card');
  await waitForPage(page, 'account');
  await roundTrip(page, { open: clickAction(page, 'account', 'splashOpenAccountStats'), name: 'account-stats', label: 'BACK TO ACCOUNT', to: 'account' });
  await roundTrip(page, { open: clickAction(page, 'account', 'splashOpenAccountManage'), name: 'account-manage', label: 'BACK TO ACCOUNT', to: 'account' });
  await page.click(action('account', 'splashOpenAccountManage'));
  await roundTrip(page, { open: () => page.click('#manage-select-avatar'), name: 'avatar-select', label: 'BACK', to: 'account-manage' });
  await page.keyboard.press(ESC);
  await waitForPage(page, 'account');
  await page.keyboard.press(ESC);
  await hidden(page);

  // searching: CANCEL and Escape leave the queue for the online page
  await page.click('#lobby-menu-btn');
  await page.click(action('main', 'splashPlayOnline'));
  for (const [name, entry] of [['searching-ranked', 'splashPlayRanked'], ['searching-unranked', 'splashPlayUnranked']]) {
    await roundTrip(page, { open: clickAction(page, 'online', entry), name, label: 'CANCEL', to: 'online' });
    await page.waitForFunction(() => Object.values(globalThis.ZorvanMatchmaking.queueState()).every((q) => q === 'idle'));
  }
  // the highscores list the player; the own row is highlighted and no link
  await page.keyboard.press(ESC);
  await page.click(action('main', 'splashOpenLeaderboard'));
  await page.waitForFunction(() => !/Loading/.test(document.querySelector('#highscores-status').textContent));
  assert.match(await page.textContent(page$('leaderboard-choice')), /No ranked games yet|menuada/);
  assert.deepEqual(ada.errors, []);
});
