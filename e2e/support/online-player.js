'use strict';
// A player of the browser tests against the real game server: a page of its
// own, registered, verified from the outbox, signed in and in the lobby.
const path = require('node:path');
const { collectErrors } = require('./browser.js');
const { mailedLink } = require('./game-server.js');

const PASSWORD = 'correct-horse-9';

// ZORVAN_SHOTS=DIR keeps pictures of the way, for a person to look at.
async function shot(page, name) {
  if (process.env.ZORVAN_SHOTS) await page.screenshot({ path: path.join(process.env.ZORVAN_SHOTS, name + '.png') });
}

// A fresh browser context on the game page, at its login screen.
// ZORVAN_TRACE_WS=1 prints every socket frame.
async function openGame(browser, base) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 800 } });
  const page = await context.newPage();
  const errors = collectErrors(page);
  if (process.env.ZORVAN_TRACE_WS) {
    page.on('websocket', (ws) => {
      ws.on('framesent', (f) => console.log('>>', f.payload));
      ws.on('framereceived', (f) => console.log('<<', f.payload));
    });
  }
  await page.goto(`${base}/zorvan.html`);
  await page.waitForSelector('#login-screen:not(.hidden)');
  return { context, page, errors };
}

async function register(page, email, name) {
  await page.click('[data-login-tab="register"]');
  await page.fill('#register-email', email);
  await page.fill('#register-name', name);
  await page.fill('#register-password', PASSWORD);
  await page.click('#register-submit');
  await page.waitForFunction(() => document.querySelector('#login-message').classList.contains('success'));
}

async function logIn(page, identifier) {
  await page.fill('#login-identifier', identifier);
  await page.fill('#login-password', PASSWORD);
  await page.click('#login-submit');
}

// Registers, verifies from the outbox, logs in and opens the lobby.
async function signUp(browser, base, dataDir, name) {
  const player = await openGame(browser, base);
  const { page } = player;
  const email = `${name}@example.com`;
  await register(page, email, name);
  await page.goto(await mailedLink(dataDir, email, 'verify'));
  await page.waitForSelector('#login-screen:not(.hidden)');
  await logIn(page, name);
  await page.waitForSelector('#splash .menu-stack[data-page="main"].active');
  await page.click('#splash [data-action="splashEnterLobby"]');
  await page.waitForSelector('#lobby-screen:not(.hidden)');
  player.name = name;
  return player;
}

module.exports = { PASSWORD, shot, openGame, register, logIn, signUp };
