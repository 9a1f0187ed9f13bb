'use strict';
// The password-reset page that the reset mail links to: the token comes in
// the address, is taken out of it at once (so it stays out of the history
// and of any later Referer), and goes back to the server with the new
// password.
(function (root) {
  const REDIRECT_MS = 1500;
  const TEXTS = {
    missing: 'Missing or invalid reset link.',
    mismatch: 'Passwords do not match.',
    updating: 'Updating\u2026',
    failed: 'Reset failed.',
    network: 'Network error.',
    done: 'Password updated. Redirecting\u2026',
  };

  function readToken(search) {
    try {
      const t = new URLSearchParams(search || '').get('token');
      return typeof t === 'string' ? t.trim() : '';
    } catch (err) {
      return '';
    }
  }

  const apiUrl = (path) => (typeof root.apiUrl === 'function' ? root.apiUrl(path) : path);
  const text = (v) => (typeof v === 'string' && v !== '' ? v : null);

  // view: {message(text, style), busy(on), done()}.
  async function submit(fields, token, view) {
    if (!token) {
      view.message(TEXTS.missing, 'error');
      return false;
    }
    if (fields.password !== fields.confirm) {
      view.message(TEXTS.mismatch, 'error');
      return false;
    }
    view.busy(true);
    view.message(TEXTS.updating, 'neutral');
    let res;
    let body = {};
    try {
      res = await root.fetch(apiUrl('/api/reset-password'), {
        method: 'POST',
        credentials: root.__SERVER_URL__ ? 'include' : 'same-origin',
        referrerPolicy: 'no-referrer',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ token, password: fields.password }),
      });
    } catch (err) {
      view.message(TEXTS.network, 'error');
      view.busy(false);
      return false;
    }
    try {
      const parsed = JSON.parse(await res.text());
      if (parsed && typeof parsed === 'object') body = parsed;
    } catch (err) {}
    if (!res.ok) {
      view.message(text(body.error) || TEXTS.failed, 'error');
      view.busy(false);
      return false;
    }
    view.message(text(body.message) || TEXTS.done, 'success');
    setTimeout(() => view.done(), REDIRECT_MS);
    return true;
  }

  function init() {
    const d = root.document;
    const $ = (id) => d.getElementById(id);
    const token = readToken(root.location.search);
    try {
      if (root.location.search && root.history && typeof root.history.replaceState === 'function') {
        root.history.replaceState(null, '', root.location.pathname);
      }
    } catch (err) {}
    const button = $('reset-submit');
    const line = $('reset-message');
    const view = {
      message(t, style) {
        line.textContent = t;
        line.className = 'message ' + (style || '');
      },
      busy(on) {
        button.disabled = on;
      },
      done() {
        root.location.replace('/');
      },
    };
    if (!token) {
      view.message(TEXTS.missing, 'error');
      button.disabled = true;
    }
    $('reset-form').addEventListener('submit', (e) => {
      e.preventDefault();
      submit({ password: $('reset-password').value, confirm: $('reset-confirm').value }, token, view);
    });
  }

  const ZorvanResetPage = { TEXTS, REDIRECT_MS, readToken, submit, init };
  root.ZorvanResetPage = ZorvanResetPage;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanResetPage;

  if (root.document && root.document.getElementById && root.document.getElementById('reset-form')) {
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', init);
    else init();
  }
})(globalThis);
