'use strict';
// Starts the dev server on a free port and Debian's Chromium headless.
const path = require('node:path');
const { chromium } = require('playwright-core');
const { createServer } = require('../../scripts/serve.js');

const CHROMIUM_ARGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

async function startServer() {
  const server = createServer(path.join(__dirname, '..', '..', 'web'));
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return { server, base: `http://127.0.0.1:${port}` };
}

// The start-up intro plays once per launch; tests start as a player who has
// seen it (a context opened with { intro: true } plays it).
const SEEN_INTRO = () => sessionStorage.setItem('zorvanBootIntroShown', '1');

async function launch() {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    args: CHROMIUM_ARGS,
  });
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options = {}) => {
    const { intro, ...rest } = options;
    const context = await newContext(rest);
    if (!intro) await context.addInitScript(SEEN_INTRO);
    return context;
  };
  // newPage opens a context of its own; route it through the one above.
  browser.newPage = async (options = {}) => {
    const context = await browser.newContext(options);
    const page = await context.newPage();
    page.on('close', () => context.close().catch(() => {}));
    return page;
  };
  return browser;
}

// Server and browser for one test, both closed when the test ends.
async function startBrowser(t) {
  const { server, base } = await startServer();
  const browser = await launch();
  t.after(async () => {
    await browser.close();
    server.close();
  });
  return { browser, base };
}

// The dev server has no game server behind it: the session check's failed
// request is expected there, and the page offers to play offline.
function noServerNoise(msg) {
  try {
    return msg.text().startsWith('Failed to load resource') && new URL(msg.location().url).pathname.startsWith('/api/');
  } catch {
    return false;
  }
}

// Collects page errors and console errors (but not the missing game server).
function collectErrors(page) {
  const errors = [];
  page.on('pageerror', (err) => errors.push(String(err)));
  page.on('console', (msg) => {
    if (msg.type() === 'error' && !noServerNoise(msg)) errors.push(msg.text());
  });
  return errors;
}

// Opens a page and collects page errors and console errors.
async function openPage(browser, url) {
  const page = await browser.newPage();
  const errors = collectErrors(page);
  await page.goto(url);
  return { page, errors };
}

// Without a game server the login screen says so; PLAY OFFLINE leads to the
// menu's main page.
async function playOffline(page) {
  await page.waitForSelector('#login-screen:not(.hidden)');
  await page.click('#login-offline');
  await page.waitForSelector('#splash .menu-stack[data-page="main"].active');
}

module.exports = { startServer, launch, startBrowser, openPage, collectErrors, playOffline, CHROMIUM_ARGS };
