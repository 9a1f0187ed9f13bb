'use strict';
// What a player does with an account: log in (with the resend offer for an
// unverified address), register, ask for a reset link, log out, change the
// password, delete the account, choose an avatar, and read the statistics
// and the highscores. Each action talks to the server through ZorvanNet and
// reports to a small view (message line, busy button), so the screens stay
// thin and the rules here can be checked without a page.
(function (root) {
  const Net = root.ZorvanNet || require('./networking.js');

  const DELETE_RELOAD_MS = 700;
  const TEXTS = {
    signingIn: 'Signing in\u2026',
    welcomeBack: 'Welcome back!',
    loginFailed: 'Login failed',
    notVerified: 'Email not verified \u2014 check your inbox.',
    resendButton: 'Resend verification email',
    sendingVerification: 'Sending verification link\u2026',
    somethingWrong: 'Something went wrong',
    creatingAccount: 'Creating account\u2026',
    registrationFailed: 'Registration failed',
    checkEmail: 'Check your email to verify your account.',
    sendingReset: 'Sending reset link\u2026',
    resetSent: 'If that email is registered, a reset link has been sent.',
    resetFailed: 'Could not send reset link',
    passwordsDiffer: "New passwords don't match.",
    updatingPassword: 'Updating password\u2026',
    passwordFailed: 'Could not change password.',
    passwordUpdated: 'Password updated.',
    saving: 'Saving\u2026',
    avatarFailed: 'Could not save avatar.',
    avatarUpdated: 'Avatar updated.',
    enterPassword: 'Please enter your password.',
    working: 'Working\u2026',
    deleteFailed: 'Could not delete account.',
    deleted: 'Account deleted. Reloading\u2026',
    unexpected: 'Unexpected error.',
    placeholder: '\u2026',
    none: '\u2014',
    loading: 'Loading\u2026',
    noRankedGames: 'No ranked games yet \u2014 be the first!',
    highscoresFailed: 'Could not load highscores.',
  };
  const CONFIRM_PW_DEFAULTS = {
    deleteTitle: 'DELETE ACCOUNT',
    deleteBody: 'This permanently deletes your account, your game history, and signs you out. This cannot be undone. Enter your password to confirm.',
    deleteBtn: 'DELETE',
    passwordPlaceholder: 'CONFIRM PASSWORD',
  };

  const url = (path) => Net.apiUrl(path);
  const text = (v) => (typeof v === 'string' && v !== '' ? v : null);
  const say = (view, message, style) => view && typeof view.message === 'function' && view.message(message, style || 'neutral');
  const busy = (view, on) => view && typeof view.busy === 'function' && view.busy(on);

  // ---- the login screen ----

  async function logIn(fields, view) {
    const identifier = String((fields && fields.identifier) || '').trim();
    const password = String((fields && fields.password) || '');
    busy(view, true);
    say(view, TEXTS.signingIn);
    const reply = await Net.postJson(url('/api/login'), { identifier, password });
    busy(view, false);
    if (!reply.ok) {
      const error = text(reply.body.error);
      if (reply.status === 403 && error && error.toLowerCase().includes('verify your email')) {
        const email = text(reply.body.email) || identifier;
        if (view && typeof view.unverified === 'function') view.unverified(email);
        else say(view, TEXTS.notVerified, 'error');
        return 'unverified';
      }
      say(view, error || TEXTS.loginFailed, 'error');
      return 'failed';
    }
    say(view, TEXTS.welcomeBack, 'success');
    Net.loggedIn(reply.body);
    return 'ok';
  }

  async function resendVerification(email, view) {
    busy(view, true);
    say(view, TEXTS.sendingVerification);
    const reply = await Net.postJson(url('/api/resend-verification'), { email });
    if (view && typeof view.resendDone === 'function') view.resendDone();
    say(view, text(reply.body.message) || text(reply.body.error) || TEXTS.somethingWrong, reply.ok ? 'success' : 'error');
    return reply.ok;
  }

  // Names are stored in lower case; the player reads the name as it will be printed.
  async function register(fields, view) {
    const email = String((fields && fields.email) || '').trim();
    const name = String((fields && fields.name) || '').trim().toLowerCase();
    const password = String((fields && fields.password) || '');
    busy(view, true);
    say(view, TEXTS.creatingAccount);
    const reply = await Net.postJson(url('/api/register'), { email, name, password });
    busy(view, false);
    if (!reply.ok) {
      say(view, text(reply.body.error) || TEXTS.registrationFailed, 'error');
      return false;
    }
    if (view && typeof view.registered === 'function') view.registered(email);
    say(view, text(reply.body.message) || TEXTS.checkEmail, 'success');
    return true;
  }

  async function forgotPassword(fields, view) {
    const email = String((fields && fields.email) || '').trim();
    busy(view, true);
    say(view, TEXTS.sendingReset);
    const reply = await Net.postJson(url('/api/forgot-password'), { email });
    busy(view, false);
    say(view, text(reply.body.message) || (reply.ok ? TEXTS.resetSent : TEXTS.resetFailed), reply.ok ? 'success' : 'error');
    return reply.ok;
  }

  // The session ends on the server before the page reloads, so the cookie's
  // removal is not cut short by the reload.
  async function logOut() {
    await Net.postJson(url('/api/logout'), {});
    if (root.ZorvanToken) root.ZorvanToken.clear();
    Net.reapplyDisplayMode();
    try {
      root.location.reload();
    } catch (err) {}
  }

  // ---- manage account ----

  async function changePassword(fields, view) {
    const f = fields || {};
    if (String(f.next || '') !== String(f.confirm || '')) {
      say(view, TEXTS.passwordsDiffer, 'error');
      return false;
    }
    busy(view, true);
    say(view, TEXTS.updatingPassword);
    const reply = await Net.postJson(url('/api/account/change-password'), {
      currentPassword: String(f.current || ''), newPassword: String(f.next || ''),
    });
    busy(view, false);
    if (!reply.ok) {
      say(view, text(reply.body.error) || TEXTS.passwordFailed, 'error');
      return false;
    }
    if (view && typeof view.clearFields === 'function') view.clearFields();
    say(view, text(reply.body.message) || TEXTS.passwordUpdated, 'success');
    return true;
  }

  // The pop-up's wording, from the theme's copy with each empty text defaulted.
  function confirmPwTexts(copy) {
    const out = { ...CONFIRM_PW_DEFAULTS };
    if (copy && typeof copy === 'object') {
      for (const key of Object.keys(out)) if (text(copy[key])) out[key] = copy[key];
    }
    return out;
  }

  async function deleteAccount(password, view) {
    if (!password) {
      say(view, TEXTS.enterPassword, 'error');
      return false;
    }
    busy(view, true);
    try {
      say(view, TEXTS.working);
      const reply = await Net.postJson(url('/api/account/delete'), { password });
      if (!reply.ok) {
        say(view, text(reply.body.error) || TEXTS.deleteFailed, 'error');
        return false;
      }
      say(view, TEXTS.deleted, 'success');
      setTimeout(() => {
        try {
          root.location.reload();
        } catch (err) {}
      }, DELETE_RELOAD_MS);
      return true;
    } catch (err) {
      say(view, TEXTS.unexpected, 'error');
      return false;
    } finally {
      busy(view, false);
    }
  }

  // The avatar grid: the saved avatar starts highlighted, and confirming is
  // possible exactly when another one is highlighted.
  function avatarPicker(savedId) {
    let selected = savedId || null;
    return {
      saved: savedId || null,
      selected: () => selected,
      select(id) {
        selected = id;
      },
      canConfirm: () => !!selected && selected !== (savedId || null),
    };
  }

  // The avatar the account shows now: its own, else the preset's default.
  function savedAvatarId(user) {
    const A = root.ZorvanAvatars;
    const own = user && typeof user.avatarId === 'string' ? user.avatarId : null;
    if (!A) return own;
    const entry = A.resolve(A.current(), own);
    return entry ? entry.id : own;
  }

  async function saveAvatar(avatarId, view) {
    say(view, TEXTS.saving);
    busy(view, true);
    const reply = await Net.postJson(url('/api/account/avatar'), { avatarId });
    if (!reply.ok) {
      say(view, text(reply.body.error) || TEXTS.avatarFailed, 'error');
      busy(view, false);
      return false;
    }
    const user = Net.getCurrentUser();
    if (user) Net.setCurrentUser({ ...user, avatarId });
    Net.refreshAccountBar();
    if (view && typeof view.saved === 'function') view.saved(avatarId);
    return true;
  }

  // ---- statistics ----

  const count = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

  // "—" for zero ranked games, whatever percentage the server sends.
  function winLossText(stats) {
    if (!(count(stats.rankedGamesPlayed) > 0) || stats.winLossPercent === undefined || stats.winLossPercent === null) return TEXTS.none;
    return String(stats.winLossPercent) + '%';
  }

  function accountStatsRows(body, user) {
    const stats = body && body.stats && typeof body.stats === 'object' ? body.stats : {};
    const elo = stats.currentElo !== undefined && stats.currentElo !== null ? stats.currentElo : user && user.rating;
    return {
      rankedGamesPlayed: String(count(stats.rankedGamesPlayed)),
      rankedGamesWon: String(count(stats.rankedGamesWon)),
      winLoss: winLossText(stats),
      currentElo: elo !== undefined && elo !== null ? String(elo) : TEXTS.none,
    };
  }

  function playerStatsRows(body) {
    const stats = body && body.stats && typeof body.stats === 'object' ? body.stats : {};
    const user = body && body.user && typeof body.user === 'object' ? body.user : {};
    let elo = stats.currentElo;
    if (elo === undefined || elo === null) elo = user.rating;
    return {
      gamesPlayed: String(count(stats.gamesPlayed)),
      rankedGamesPlayed: String(count(stats.rankedGamesPlayed)),
      rankedGamesWon: String(count(stats.rankedGamesWon)),
      winLoss: winLossText(stats),
      currentElo: elo !== undefined && elo !== null ? String(elo) : TEXTS.none,
    };
  }

  // The own figures; a failed reply leaves the placeholders.
  async function loadAccountStats(view) {
    const reply = await Net.getJson(url('/api/account/stats'));
    if (!reply.ok) return null;
    const rows = accountStatsRows(reply.body, Net.getCurrentUser());
    if (view && typeof view.filled === 'function') view.filled(rows, reply.body.eloHistory);
    return rows;
  }

  // Another player's figures; a reply for a player the page no longer shows
  // is dropped.
  async function loadPlayerStats(name, view) {
    const reply = await Net.getJson(url('/api/user/' + encodeURIComponent(name) + '/stats'));
    if (!reply.ok) return null;
    const showing = view && typeof view.showing === 'function' ? view.showing() : name;
    if (typeof showing !== 'string' || showing.toLowerCase() !== String(name).toLowerCase()) return null;
    const rows = playerStatsRows(reply.body);
    if (view && typeof view.filled === 'function') view.filled(rows, reply.body.eloHistory, reply.body.user || null);
    return rows;
  }

  async function loadHighscores(view) {
    if (view && typeof view.rows === 'function') view.rows(null, TEXTS.loading);
    const reply = await Net.getJson(url('/api/leaderboard?limit=100'));
    if (!reply.ok || !Array.isArray(reply.body.leaderboard)) {
      if (view) view.rows(null, TEXTS.highscoresFailed);
      return null;
    }
    const entries = reply.body.leaderboard.filter((e) => e && typeof e === 'object' && typeof e.name === 'string');
    if (view) view.rows(entries, entries.length ? null : TEXTS.noRankedGames);
    return entries;
  }

  const ZorvanAccount = {
    TEXTS, CONFIRM_PW_DEFAULTS, DELETE_RELOAD_MS,
    logIn, resendVerification, register, forgotPassword, logOut, changePassword, confirmPwTexts, deleteAccount,
    avatarPicker, savedAvatarId, saveAvatar, winLossText, accountStatsRows, playerStatsRows,
    loadAccountStats, loadPlayerStats, loadHighscores,
  };
  root.ZorvanAccount = ZorvanAccount;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanAccount;
})(globalThis);
