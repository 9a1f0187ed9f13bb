'use strict';
// The online client's core: the start-up session check, JSON over HTTP, the
// one WebSocket with its heartbeat and endless reconnection, the table that
// hands each incoming message to its handler, the session messages, lobby
// presence, the status line, the version label and the general settings.
// Screens are looked up when needed: the login screen (ZorvanLoginScreen),
// the lobby and the menu (ZorvanLobby); without them the client still runs.
(function (root) {
  const Later = root.ZorvanLater || require('./later.js');
  const call = Later.callerFor('[Net]');
  const { has } = Later;

  const HEARTBEAT_MS = 5000;
  const FIRST_RECONNECT_MS = 1000;
  const MAX_RECONNECT_MS = 15000;
  const RECONNECT_GROWTH = 1.5;
  const RETURN_TO_LOBBY_MS = 1000;
  const LOGIN_REVEAL_MAX_MS = 2000;
  const WS_CONNECTING = 0;
  const WS_OPEN = 1;

  const TEXTS = {
    unreachable: 'Server unreachable',
    connected: 'Connected.',
    reconnected: 'Reconnected.',
    reconnecting: 'Disconnected. Reconnecting...',
    pleaseLogIn: 'Please log in to continue.',
    kicked: 'You were disconnected.',
    versionPrefix: 'running ZORVAN ',
    versionUnknown: 'running ZORVAN VERSION UNKNOWN',
    updateFailed: ' \u2014 auto-update failed',
  };

  // ---- general settings ----

  const finite = (v) => typeof v === 'number' && Number.isFinite(v);
  const atLeast = (min) => (v) => finite(v) && v >= min;
  const isBool = (v) => typeof v === 'boolean';
  const present = (v) => v !== undefined && v !== null; // the renderer checks these itself

  const GENERAL_KEYS = {
    rankedClockSec: { dflt: 300, accept: (v) => finite(v) && v > 0, take: Math.round },
    rankedMatchLength: { dflt: 1, accept: atLeast(1), take: Math.round },
    speedTurnMs: { dflt: 6000, accept: (v) => finite(v) && v > 0 },
    debugMode: { dflt: false, accept: isBool },
    centerSpinSpeed: { dflt: 48, accept: atLeast(0) },
    centerSpinHoldSec: { dflt: 0.3, accept: present },
    bloomEnabled: { dflt: true, accept: isBool },
    bloomMode: { dflt: 'css', accept: (v) => typeof v === 'string' },
    bloomStrength: { dflt: 1.3, accept: present },
    avatarFlashSec: { dflt: 1.6, accept: atLeast(0) },
    endgameSupernovaFadeMs: { dflt: 0, accept: atLeast(0) },
    endgameSuperstarFadeMs: { dflt: 1000, accept: atLeast(0) },
    menuPanelFadeOutMs: { dflt: 500, accept: atLeast(0) },
    menuBgFadeOutMs: { dflt: 500, accept: atLeast(0) },
  };
  // Fade-ins fall back to the older common key, then to 1500 ms.
  const FADE_INS = ['menuPanelFadeInMs', 'menuBgFadeInMs'];
  const FADE_IN_FALLBACK_KEY = 'menuFadeInMs';
  const FADE_IN_DEFAULT = 1500;

  // The settings the game client reads from general-config.json; a key that
  // is absent or fails its test keeps the built-in value.
  function readGeneralConfig(cfg) {
    const src = cfg && typeof cfg === 'object' && !Array.isArray(cfg) ? cfg : {};
    const out = {};
    for (const [key, rule] of Object.entries(GENERAL_KEYS)) {
      const v = src[key];
      out[key] = rule.accept(v) ? (rule.take ? rule.take(v) : v) : rule.dflt;
    }
    const common = atLeast(0)(src[FADE_IN_FALLBACK_KEY]) ? src[FADE_IN_FALLBACK_KEY] : FADE_IN_DEFAULT;
    for (const key of FADE_INS) out[key] = atLeast(0)(src[key]) ? src[key] : common;
    return out;
  }

  let settings = readGeneralConfig(null);

  function applyGeneralConfig(cfg) {
    settings = readGeneralConfig(cfg);
    return settings;
  }

  // ---- state ----

  let booted = false;
  let currentUser = null;
  let ownName = ''; // as last confirmed by the server; empty before the first `joined`
  let ws = null;
  let reconnectDelay = FIRST_RECONNECT_MS;
  let reconnectTimer = null;
  let heartbeatTimer = null;
  let returnTimer = null;
  let joinedOnSocket = false; // presence is only sent once the server has accepted this socket
  let lastPresence = null; // null: nothing sent on this socket yet
  let loginRequired = false; // after `auth_required`: no reconnection until a login succeeds
  let leaving = false; // after `kicked`: the page is reloading
  let statusText = '';
  const handlers = Object.create(null);

  const apiUrl = (path) => (typeof root.apiUrl === 'function' ? root.apiUrl(path) : path);
  const tokenStore = () => root.ZorvanToken || null;

  function gameRecord() {
    const S = root.ZorvanState;
    return S && typeof S.getState === 'function' ? S.getState() : null;
  }

  // Any game on this device: online, bot, hot-seat, watched or replayed.
  function gameOn() {
    const s = gameRecord();
    return !!s && !!(s.isMultiplayer || s.isBotGame || s.isLocalGame || s.isSpectator);
  }

  const gameLive = () => gameOn() && !gameRecord().gameOver;

  function onlineGameLive() {
    const s = gameRecord();
    return !!s && !!s.isMultiplayer && !s.gameOver;
  }

  // ---- status line and version label ----

  function paintAll(selector, text) {
    const d = root.document;
    if (!d || typeof d.querySelectorAll !== 'function') return;
    for (const el of d.querySelectorAll(selector)) el.textContent = text;
  }

  function setStatus(text) {
    statusText = text;
    paintAll('[data-net="status"]', text);
  }

  // The build's own version, written by the desktop host; the general
  // preset's `version` is never used, so an old build shows its age.
  function versionLabel() {
    const v = root.__ZORVAN_VERSION__;
    let label = typeof v === 'string' && v.trim() ? TEXTS.versionPrefix + v.trim() : TEXTS.versionUnknown;
    if (root.__zorvanUpdaterError) label += TEXTS.updateFailed;
    return label;
  }

  function applyVersionTags() {
    paintAll('[data-net="version"]', versionLabel());
  }

  // ---- HTTP ----

  const credentials = () => (root.__SERVER_URL__ ? 'include' : 'same-origin');

  async function readJson(res) {
    try {
      const parsed = JSON.parse(await res.text());
      return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : null;
    } catch (err) {
      return null;
    }
  }

  // {ok, status, body, json, failed}: body is the parsed reply or {}, json
  // whether it was a JSON object, failed whether no reply came at all.
  async function request(url, init) {
    try {
      const res = await root.fetch(url, { credentials: credentials(), ...init });
      const parsed = await readJson(res);
      const status = Number(res.status) || 0;
      return { ok: status >= 200 && status < 300, status, body: parsed || {}, json: !!parsed, failed: false };
    } catch (err) {
      return { ok: false, status: 0, body: {}, json: false, failed: true };
    }
  }

  const getJson = (url) => request(url, { method: 'GET' });

  function postJson(url, payload) {
    return request(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(payload === undefined ? {} : payload),
    });
  }

  async function loadGeneralSettings() {
    try {
      const res = await root.fetch('/presets/general-config.json?' + Date.now());
      if (res.ok) applyGeneralConfig(await readJson(res));
    } catch (err) {
      // the built-in values stay in force
    }
  }

  // ---- the desktop host ----

  // Re-applies the saved display mode without saving anything.
  function reapplyDisplayMode() {
    const d = root.zorvanDesktop;
    if (!d || typeof d.getDisplayMode !== 'function' || typeof d.applyDisplayMode !== 'function') return;
    try {
      Promise.resolve(d.getDisplayMode()).then((mode) => d.applyDisplayMode(mode)).catch(() => {});
    } catch (err) {}
  }

  // ---- start-up ----

  function previewRoom() {
    try {
      return new URLSearchParams((root.location && root.location.search) || '').get('previewRoom') === '1';
    } catch (err) {
      return false;
    }
  }

  // Resolves once the menu theme has been applied (so the login form never
  // shows unthemed), after `maxMs` at most, and at once when the page has no
  // theme to wait for.
  function whenThemeReady(maxMs) {
    const d = root.document;
    const ready = !root.MenuTheme || !d || !d.body || d.body.classList.contains('menu-theme-ready');
    if (ready || typeof root.addEventListener !== 'function') return Promise.resolve();
    return new Promise((resolve) => {
      let timer = null;
      const done = () => {
        clearTimeout(timer);
        root.removeEventListener('menu-theme-applied', done);
        resolve();
      };
      timer = setTimeout(done, maxMs);
      root.addEventListener('menu-theme-applied', done);
    });
  }

  async function revealLogin() {
    await whenThemeReady(LOGIN_REVEAL_MAX_MS);
    if (!currentUser) call('ZorvanLoginScreen', 'reveal');
  }

  async function boot() {
    if (booted) return;
    booted = true;
    applyVersionTags();
    loadGeneralSettings();
    if (previewRoom()) return;
    const reply = await getJson(apiUrl('/api/me'));
    if (reply.failed || !reply.json) {
      setStatus(TEXTS.unreachable);
      await revealLogin();
      return;
    }
    const user = reply.body.user;
    if (user && typeof user === 'object') {
      setCurrentUser(user);
      call('ZorvanLobby', 'show');
      connectWS();
      refreshAccountBar();
      updateAdminButton();
      reapplyDisplayMode();
    } else {
      reapplyDisplayMode();
      setStatus('');
      await revealLogin();
    }
  }

  // ---- the socket ----

  function wsAddress() {
    const base = apiUrl('');
    let url;
    if (base) {
      const secure = /^https/i.test(base);
      url = (secure ? 'wss' : 'ws') + '://' + base.replace(/^[a-z][a-z0-9+.-]*:\/\//i, '') + '/ws';
    } else {
      const loc = root.location || {};
      url = (loc.protocol === 'https:' ? 'wss' : 'ws') + '://' + (loc.host || '') + '/ws';
    }
    const T = tokenStore();
    const token = T && T.crossSite() ? T.get() : '';
    if (token) url += '?token=' + encodeURIComponent(token);
    return url;
  }

  const isOpen = () => !!ws && ws.readyState === WS_OPEN;

  // Writes one message to an open socket; anything else is dropped.
  function send(message) {
    if (!isOpen()) return false;
    try {
      ws.send(JSON.stringify(message));
      return true;
    } catch (err) {
      return false;
    }
  }

  function stopHeartbeat() {
    if (heartbeatTimer) clearInterval(heartbeatTimer);
    heartbeatTimer = null;
  }

  function startHeartbeat() {
    stopHeartbeat();
    heartbeatTimer = setInterval(() => send({ type: 'hb' }), HEARTBEAT_MS);
  }

  function cancelReconnect() {
    if (reconnectTimer) clearTimeout(reconnectTimer);
    reconnectTimer = null;
  }

  function scheduleReconnect() {
    cancelReconnect();
    if (loginRequired || leaving) return;
    reconnectTimer = setTimeout(() => {
      reconnectTimer = null;
      connectWS();
    }, reconnectDelay);
    reconnectDelay = Math.min(reconnectDelay * RECONNECT_GROWTH, MAX_RECONNECT_MS);
  }

  function armReturnToLobby() {
    if (returnTimer) clearTimeout(returnTimer);
    returnTimer = setTimeout(returnToLobby, RETURN_TO_LOBBY_MS);
  }

  // The dropped game is left locally; no socket is open, so nothing is sent.
  function returnToLobby() {
    returnTimer = null;
    if (has('ZorvanNet', 'backToLobby')) {
      call('ZorvanNet', 'backToLobby');
      return;
    }
    call('ZorvanController', 'leaveGameRoom');
    call('ZorvanLobby', 'show');
    refreshPresence();
  }

  function connectWS() {
    cancelReconnect();
    if (loginRequired || leaving) return;
    // reachable from start-up and from a login: a second socket would open a
    // second server session and a duplicate lobby entry
    if (ws && (ws.readyState === WS_CONNECTING || ws.readyState === WS_OPEN)) return;
    let sock;
    try {
      sock = new root.WebSocket(wsAddress());
    } catch (err) {
      console.warn('[Net] could not open the socket: ' + (err && err.message));
      scheduleReconnect();
      return;
    }
    ws = sock;
    joinedOnSocket = false;
    sock.onopen = () => {
      if (ws !== sock) return;
      reconnectDelay = FIRST_RECONNECT_MS;
      if (returnTimer) clearTimeout(returnTimer);
      returnTimer = null;
      // the server forgets presence with the old socket
      lastPresence = null;
      startHeartbeat();
      send({ type: 'join' });
      setStatus(ownName ? TEXTS.reconnected : TEXTS.connected);
    };
    sock.onmessage = (e) => {
      if (ws === sock) dispatch(e && e.data);
    };
    sock.onerror = () => {
      console.warn('[Net] socket error');
    };
    sock.onclose = () => {
      if (ws !== sock) return;
      ws = null;
      joinedOnSocket = false;
      stopHeartbeat();
      if (onlineGameLive()) {
        call('ZorvanUI', 'updateUI');
        call('ZorvanPlayScreens', 'refreshHud');
        armReturnToLobby();
      }
      if (loginRequired || leaving) return;
      setStatus(TEXTS.reconnecting);
      scheduleReconnect();
    };
  }

  // ---- dispatch ----

  // Adds a row to the handler table: later modules bring their messages.
  function onMessage(type, handler) {
    if (typeof type === 'string' && typeof handler === 'function') handlers[type] = handler;
  }

  function dispatch(text) {
    if (typeof text !== 'string') return;
    let msg;
    try {
      msg = JSON.parse(text);
    } catch (err) {
      return;
    }
    if (!msg || typeof msg !== 'object' || Array.isArray(msg) || typeof msg.type !== 'string') return;
    const handler = handlers[msg.type];
    if (typeof handler !== 'function') return;
    try {
      handler(msg);
    } catch (err) {
      console.error('[Net] handling ' + msg.type + ' failed', err);
    }
  }

  // ---- the session ----

  function getCurrentUser() {
    return currentUser;
  }

  function setCurrentUser(user) {
    currentUser = user && typeof user === 'object' ? user : null;
  }

  function refreshAccountBar() {
    call('ZorvanLobby', 'refreshAccountBar');
    call('ZorvanAccountPages', 'refreshOwnAvatars');
  }

  // Entries for the administration pages show only for administrators.
  function updateAdminButton() {
    const d = root.document;
    if (!d || typeof d.querySelectorAll !== 'function') return;
    const admin = !!(currentUser && currentUser.isAdmin === true);
    for (const el of d.querySelectorAll('[data-admin-entry]')) el.classList.toggle('hidden', !admin);
  }

  // A successful login: keep the token (token mode only), take the user and
  // connect; reconnection resumes after an `auth_required`.
  function loggedIn(reply) {
    const body = reply && typeof reply === 'object' ? reply : {};
    const T = tokenStore();
    if (T && typeof body.token === 'string') T.set(body.token);
    if (body.user && typeof body.user === 'object') setCurrentUser(body.user);
    loginRequired = false;
    updateAdminButton();
    connectWS();
    reapplyDisplayMode();
  }

  onMessage('joined', (msg) => {
    const firstAcceptance = !ownName;
    if (typeof msg.name === 'string' && msg.name) ownName = msg.name;
    if (msg.user && typeof msg.user === 'object') setCurrentUser(msg.user);
    joinedOnSocket = true;
    call('ZorvanLoginScreen', 'hide');
    // a live game stays on screen; the lobby comes back when it is left
    if (!gameLive()) call('ZorvanLobby', 'show');
    // the server sends `joined` before `game_resume`, so a first acceptance
    // during a live game must not cover it with the menu
    if (firstAcceptance && !gameLive()) call('ZorvanLobby', 'openMainMenu', ownName || (currentUser && currentUser.name) || 'player');
    refreshAccountBar();
    updateAdminButton();
    refreshPresence();
  });

  onMessage('auth_required', () => {
    currentUser = null;
    ownName = '';
    loginRequired = true;
    cancelReconnect();
    reapplyDisplayMode();
    setStatus('');
    call('ZorvanLoginScreen', 'reveal');
    call('ZorvanLobby', 'hideMainMenu');
    call('ZorvanLobby', 'hide');
    call('ZorvanLoginScreen', 'showError', TEXTS.pleaseLogIn);
    refreshAccountBar();
  });

  onMessage('kicked', (msg) => {
    leaving = true;
    cancelReconnect();
    const reason = typeof msg.reason === 'string' && msg.reason ? msg.reason : TEXTS.kicked;
    try {
      if (typeof root.alert === 'function') root.alert(reason);
    } catch (err) {}
    try {
      root.location.reload();
    } catch (err) {}
  });

  onMessage('error', (msg) => {
    if (typeof msg.text === 'string' && msg.text) call('ZorvanLobby', 'addSystemLine', msg.text);
  });

  // ---- presence ----

  function inLobbyNow() {
    return !gameOn() && !call('ZorvanLobby', 'isMenuShowing') && !!call('ZorvanLobby', 'isLobbyShowing');
  }

  // Tells the server whether the player is in the lobby, when it changed
  // since the last value sent on this socket.
  function refreshPresence() {
    if (!isOpen() || !joinedOnSocket) return;
    const inLobby = inLobbyNow();
    if (inLobby === lastPresence) return;
    if (send({ type: 'presence', inLobby })) lastPresence = inLobby;
  }

  // ---- for tests ----

  function resetForTests() {
    cancelReconnect();
    stopHeartbeat();
    if (returnTimer) clearTimeout(returnTimer);
    returnTimer = null;
    booted = false;
    currentUser = null;
    ownName = '';
    ws = null;
    reconnectDelay = FIRST_RECONNECT_MS;
    joinedOnSocket = false;
    lastPresence = null;
    loginRequired = false;
    leaving = false;
    statusText = '';
    settings = readGeneralConfig(null);
  }

  const ZorvanNet = {
    HEARTBEAT_MS, FIRST_RECONNECT_MS, MAX_RECONNECT_MS, RETURN_TO_LOBBY_MS, TEXTS, GENERAL_KEYS,
    boot, connectWS, send, isConnected: isOpen, onMessage, dispatch, handlers,
    getCurrentUser, setCurrentUser, currentUser: getCurrentUser, ownName: () => ownName,
    // a `nick` the server accepted renames this session
    setOwnName: (name) => {
      if (typeof name === 'string' && name) ownName = name;
    },
    refreshAccountBar, updateAdminButton, refreshPresence, loggedIn, reapplyDisplayMode,
    postJson, getJson, apiUrl, wsAddress, setStatus, statusText: () => statusText,
    versionLabel, applyVersionTags, readGeneralConfig, applyGeneralConfig,
    generalSettings: () => ({ ...settings }),
    gameOn, loginRequired: () => loginRequired,
    isReplayActive: () => !!(root.ZorvanReplay && root.ZorvanReplay.isActive()),
    _reconnectDelay: () => reconnectDelay,
    _resetForTests: resetForTests,
  };
  Object.defineProperty(ZorvanNet, 'ws', { enumerable: true, get: () => ws });

  root.ZorvanNet = ZorvanNet;
  // the desktop bridge repaints the label when a self-update fails
  root._applyVersionTags = applyVersionTags;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanNet;
})(globalThis);
