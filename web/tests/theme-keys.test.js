'use strict';
// The theme's key walk: stack keys, signatures, repeats and legacy keys.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const Keys = require('../zorvan_modules/theme-keys.js');

const domOf = (html) => new JSDOM(html).window.document;
const keysOf = (doc) => Keys.walk(doc).map((w) => w.key);

test('signatures: pinned, operation, id, tab, text, then class', () => {
  const doc = domOf(`<div class="menu-stack settings">
    <button data-sig="pinned" data-action="splashBack" id="b1">BACK</button>
    <button data-action="splashOpenSettings" id="b2">SETTINGS</button>
    <button onclick="toggleSFX(); other()">SFX</button>
    <button id="sfx-row">SOUND</button>
    <button data-tab="moves">MOVES</button>
    <h2>Display &amp; Sound: the long section title</h2>
    <div class="spacer"></div>
    <div></div>
  </div>`);
  assert.deepEqual(keysOf(doc), [
    'settings.pinned', 'settings.splashOpenSettings', 'settings.toggleSFX', 'settings.id_sfx-row',
    'settings.tab_moves', 'settings.t_DisplaySoundthelongsec', 'settings.c_spacer', 'settings.c_x',
  ]);
});

test('stable text skips code-filled children and inputs', () => {
  const doc = domOf(`<div class="menu-stack account">
    <div>Games played: <span id="n">12</span><input value="x"></div>
  </div>`);
  const [item] = Keys.walk(doc);
  assert.equal(item.key, 'account.t_Gamesplayed');
  assert.equal(item.legacyKey, 'account.t_Gamesplayed12', 'the whole text is the legacy key');
});

test('repeats within a container get _2, _3; like containers give like keys', () => {
  const doc = domOf(`
    <div class="menu-stack bot-classic"><button>GO</button><button>GO</button><button>GO</button></div>
    <div class="menu-stack bot-classic"><button>GO</button></div>`);
  assert.deepEqual(keysOf(doc), ['bot-classic.t_GO', 'bot-classic.t_GO_2', 'bot-classic.t_GO_3', 'bot-classic.t_GO']);
});

test('stack keys: page class, fixed containers, overlays, nested stacks', () => {
  const doc = domOf(`
    <div class="menu-stack"><p>plain</p></div>
    <aside id="side-panel"><button>RESIGN</button></aside>
    <div id="lobby-screen"><div class="lobby-panel"><h2>LOBBY</h2></div></div>
    <div id="confirm-pw"><div class="menu-stack x"><button>OK</button></div></div>
    <div class="menu-stack main"><button>PLAY</button><div class="menu-stack practice"><button>BOT</button></div></div>`);
  assert.deepEqual(keysOf(doc), [
    'stack.t_plain', 'confirm-pw.t_OK', 'main.t_PLAY', 'practice.t_BOT', 'panel.t_RESIGN', 'lobby-users.t_LOBBY',
  ]);
});

test('a page without themed containers walks to nothing', () => {
  assert.deepEqual(keysOf(domOf('<div><button>x</button></div>')), []);
});
