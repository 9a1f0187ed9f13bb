'use strict';
// Ways through the splash menu that many browser tests take: the main page,
// the settings, and a hot-seat or ADA match started from its option window.

const page$ = (name) => `#splash .menu-stack[data-page="${name}"]`;
const action = (page, name) => `${page$(page)} [data-action="${name}"]`;

async function waitForPage(page, name) {
  await page.waitForSelector(`${page$(name)}.active`);
}

// From wherever the menu shows (or over a finished game): the main page.
async function toMainMenu(page) {
  const showing = await page.evaluate(() => globalThis.ZorvanSplash.isShown());
  if (!showing) await page.evaluate(() => globalThis.showSplash());
  else await page.evaluate(() => globalThis.splashBackToMain());
  await waitForPage(page, 'main');
}

async function openSettings(page) {
  await toMainMenu(page);
  await page.click(action('main', 'splashOpenSettings'));
  await waitForPage(page, 'settings');
}

// Picks one choice of an option window: group is difficulty, timerSec or matchLength.
async function choose(page, stack, group, value) {
  await page.click(`${page$(stack)} [data-opt="${group}"][data-value="${value}"]`);
}

// options: {format, timerSec, matchLength}; GO! is left to the caller when go is false.
async function startLocalMatch(page, options = {}, go = true) {
  const format = options.format || 'classic';
  await toMainMenu(page);
  await page.click(action('main', 'splashPracticeMenu'));
  await page.click(action('practice', 'splashPlayLocal'));
  await page.click(`${page$('local-types')} [data-type="${format}"]`);
  const stack = `local-${format}`;
  await waitForPage(page, stack);
  if (options.timerSec !== undefined && format === 'classic') await choose(page, stack, 'timerSec', options.timerSec);
  if (options.matchLength !== undefined) await choose(page, stack, 'matchLength', options.matchLength);
  if (go) await page.click(action(stack, 'splashOptionsGo'));
}

// options: {difficulty 1..3, format, timerSec, matchLength}
async function startAdaMatch(page, options = {}, go = true) {
  const format = options.format || 'classic';
  await toMainMenu(page);
  await page.click(action('main', 'splashPracticeMenu'));
  await page.click(action('practice', 'splashPlayBot'));
  await page.click(`${page$('zorvan-types')} [data-type="${format}"]`);
  const stack = `bot-${format}`;
  await waitForPage(page, stack);
  if (options.difficulty !== undefined) await choose(page, stack, 'difficulty', options.difficulty);
  if (options.timerSec !== undefined && format === 'classic') await choose(page, stack, 'timerSec', options.timerSec);
  if (options.matchLength !== undefined) await choose(page, stack, 'matchLength', options.matchLength);
  if (go) await page.click(action(stack, 'splashOptionsGo'));
}

module.exports = { page$, action, waitForPage, toMainMenu, openSettings, choose, startLocalMatch, startAdaMatch };
