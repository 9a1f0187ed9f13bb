'use strict';
// The login screen: the LOG IN and REGISTER tabs, the forgot-password form,
// the message line with the resend offer for an unverified address, PLAY
// OFFLINE (hot-seat and ADA need no server) and, in the desktop program, QUIT.
(function (root) {
  const Account = root.ZorvanAccount || require('./networking-account.js');

  let resendEmail = '';
  let wired = false;

  const $ = (id) => root.document.getElementById(id);

  function setMessage(text, style) {
    const el = $('login-message');
    if (!el) return;
    el.textContent = text || '';
    el.classList.toggle('success', style === 'success');
    el.classList.toggle('error', style === 'error');
  }

  function hideResend() {
    const b = $('login-resend');
    if (b) b.classList.add('hidden');
  }

  // Switching forms clears the message line.
  function showTab(name) {
    for (const form of root.document.querySelectorAll('[data-login-form]')) {
      form.classList.toggle('hidden', form.dataset.loginForm !== name);
    }
    for (const tab of root.document.querySelectorAll('[data-login-tab]')) {
      tab.classList.toggle('active', tab.dataset.loginTab === name);
    }
    setMessage('');
    hideResend();
  }

  function isShowing() {
    const el = root.document && $('login-screen');
    return !!el && !el.classList.contains('hidden');
  }

  function reveal() {
    const el = root.document && $('login-screen');
    if (!el) return;
    const quit = $('login-quit');
    if (quit) quit.classList.toggle('hidden', !root.zorvanDesktop);
    el.classList.remove('hidden');
  }

  function hide() {
    const el = root.document && $('login-screen');
    if (el) el.classList.add('hidden');
  }

  function showError(text) {
    showTab('login');
    setMessage(text, 'error');
  }

  function button(id) {
    return (on) => {
      const b = $(id);
      if (b) b.disabled = on;
    };
  }

  const loginView = {
    message: setMessage,
    busy: button('login-submit'),
    unverified(email) {
      resendEmail = email;
      setMessage(Account.TEXTS.notVerified, 'error');
      const b = $('login-resend');
      if (b) {
        b.disabled = false;
        b.classList.remove('hidden');
      }
    },
  };

  const resendView = {
    message: setMessage,
    busy: button('login-resend'),
    resendDone: hideResend,
  };

  const registerView = {
    message: setMessage,
    busy: button('register-submit'),
    registered(email) {
      showTab('login');
      $('login-identifier').value = email;
    },
  };

  const forgotView = { message: setMessage, busy: button('forgot-submit') };

  function onSubmit(id, action) {
    const form = $(id);
    if (!form) return;
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      Promise.resolve()
        .then(action)
        .catch((err) => {
          console.error('[Login] ' + id + ' failed', err);
          setMessage(Account.TEXTS.unexpected, 'error');
        });
    });
  }

  function playOffline() {
    hide();
    if (root.ZorvanSplash) root.ZorvanSplash.showSplash();
  }

  function init() {
    if (wired || !root.document || !$('login-screen')) return;
    wired = true;
    for (const tab of root.document.querySelectorAll('[data-login-tab]')) {
      tab.addEventListener('click', () => showTab(tab.dataset.loginTab));
    }
    $('login-forgot').addEventListener('click', () => showTab('forgot'));
    $('forgot-back').addEventListener('click', () => showTab('login'));
    onSubmit('login-form', () => {
      hideResend();
      return Account.logIn({ identifier: $('login-identifier').value, password: $('login-password').value }, loginView);
    });
    onSubmit('register-form', () => Account.register({
      email: $('register-email').value, name: $('register-name').value, password: $('register-password').value,
    }, registerView));
    onSubmit('forgot-form', () => Account.forgotPassword({ email: $('forgot-email').value }, forgotView));
    $('login-resend').addEventListener('click', () => {
      Account.resendVerification(resendEmail, resendView).catch(() => setMessage(Account.TEXTS.somethingWrong, 'error'));
    });
    $('login-offline').addEventListener('click', playOffline);
    $('login-quit').addEventListener('click', () => {
      if (root.zorvanDesktop && typeof root.zorvanDesktop.quit === 'function') root.zorvanDesktop.quit();
    });
  }

  const ZorvanLoginScreen = { init, reveal, hide, isShowing, showError, showTab, setMessage, playOffline };
  root.ZorvanLoginScreen = ZorvanLoginScreen;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanLoginScreen;

  if (root.document && typeof root.document.getElementById === 'function') {
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', init);
    else init();
  }
})(globalThis);
