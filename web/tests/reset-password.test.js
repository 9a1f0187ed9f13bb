'use strict';
const { test, mock } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { scriptedFetch } = require('./support/net-fakes.js');
const Reset = require('../zorvan_modules/reset-password.js');

const PAGE = fs.readFileSync(path.join(__dirname, '..', 'reset-password.html'), 'utf8');

function recordingView() {
  const v = { messages: [], busyStates: [] };
  v.message = (text, style) => v.messages.push([text, style]);
  v.busy = (on) => v.busyStates.push(on);
  return v;
}

test('the reset page sends no Referer: the policy in its head, noreferrer on every link', () => {
  assert.match(PAGE, /<title>Relicor — Reset Password<\/title>/);
  const policy = PAGE.indexOf('<meta name="referrer" content="no-referrer">');
  assert.ok(policy > 0 && policy < PAGE.indexOf('<link'), 'set before anything is fetched');
  const links = PAGE.match(/<a\b[^>]*>/g) || [];
  assert.ok(links.length > 0);
  for (const a of links) assert.match(a, /rel="[^"]*noreferrer[^"]*"/, a);
  for (const t of ['RESET PASSWORD', 'Choose a new password for your Zorvan account.', 'New password (8+ chars)',
    'Confirm new password', 'Set new password', 'Back to lobby']) assert.ok(PAGE.includes(t), t);
  assert.ok(PAGE.indexOf('api-bridge.js') < PAGE.indexOf('reset-password.js'), 'the bridge comes first');
});

test('the token is the address\'s token parameter', () => {
  assert.equal(Reset.readToken('?token=abc-_123'), 'abc-_123');
  assert.equal(Reset.readToken('?x=1&token=%20t%2B1%20'), 't+1');
  assert.equal(Reset.readToken(''), '');
  assert.equal(Reset.readToken('?token='), '');
});

test('submitting: mismatch and missing token send nothing; replies and failures are shown', async () => {
  mock.timers.enable({ apis: ['setTimeout'] });
  try {
    const rows = [
      { fields: ['longpass1', 'longpass2'], token: 't', route: { body: {} }, shown: ['Passwords do not match.', 'error'], posted: false },
      { fields: ['longpass1', 'longpass1'], token: '', route: { body: {} }, shown: ['Missing or invalid reset link.', 'error'], posted: false },
      { fields: ['longpass1', 'longpass1'], token: 't', route: { reject: true }, shown: ['Network error.', 'error'], posted: true },
      { fields: ['longpass1', 'longpass1'], token: 't', route: { status: 400, body: { error: 'Link expired' } }, shown: ['Link expired', 'error'], posted: true },
      { fields: ['longpass1', 'longpass1'], token: 't', route: { status: 502, body: '<html>' }, shown: ['Reset failed.', 'error'], posted: true },
      { fields: ['longpass1', 'longpass1'], token: 't', route: { body: {} }, shown: ['Password updated. Redirecting\u2026', 'success'], posted: true, ok: true },
    ];
    for (const row of rows) {
      globalThis.fetch = scriptedFetch({ '/api/reset-password': row.route });
      const view = recordingView();
      let done = 0;
      view.done = () => done++;
      const ok = await Reset.submit({ password: row.fields[0], confirm: row.fields[1] }, row.token, view);
      assert.equal(ok, !!row.ok);
      assert.deepEqual(view.messages.at(-1), row.shown);
      const posts = globalThis.fetch.posts('/api/reset-password');
      assert.equal(posts.length, row.posted ? 1 : 0);
      if (row.posted) {
        assert.deepEqual(posts[0].body, { token: 't', password: 'longpass1' });
        assert.equal(posts[0].init.referrerPolicy, 'no-referrer');
        assert.equal(view.busyStates.at(-1), !!row.ok, 'the button comes back after a failure');
      }
      mock.timers.tick(1499);
      assert.equal(done, 0);
      mock.timers.tick(1);
      assert.equal(done, row.ok ? 1 : 0, 'the site root 1500 ms after success');
    }
  } finally {
    mock.timers.reset();
  }
});
