'use strict';
// The splash menu: one full-screen layer `#splash` over the login, the chat
// lobby or a live game, holding the main page and its sub-pages (one
// `.menu-stack` each, at most one showing). It publishes the navigation
// operations that its buttons (by `data-action`), the lobby, the game screen
// and other modules call, mirrors the settings from their owners, and fades
// and scales its panels.
(function (root) {
  const Nav = root.ZorvanMenuNav || require('./menu-nav.js');
  const Options = root.ZorvanMatchOptions || require('./match-options.js');
  const Texts = root.ZorvanLearnTexts || require('./learn-texts.js');
  const call = (root.ZorvanLater || require('./later.js')).callerFor('[Splash]');

  const FADE_DEFAULTS = { menuPanelFadeInMs: 1500, menuBgFadeInMs: 1500, menuPanelFadeOutMs: 500, menuBgFadeOutMs: 500 };
  const HIDE_GRACE_MS = 20; // the sub-page stays until the fade-out has really finished
  const QUIT_FALLBACK_MS = 300; // a browser that refuses window.close() keeps the page
  const PANEL_MARGIN_PX = 20;
  const MIN_ZOOM = 0.5;
  const TEXTS = {
    unreachable: 'The game server is unreachable. You can still practise, learn and change the settings.',
    noTutorial: 'The tutorial is not available in this build.',
    noAdmin: 'The admin page is not available.',
    versionPrefix: 'running ZORVAN ',
    versionUnknown: 'VERSION UNKNOWN',
  };
  const ACCOUNT_PAGES = ['account', 'account-stats', 'account-manage', 'avatar-select'];

  let shown = false;
  let page = null;
  let origin = 'main';
  let direct = false; // the page chain was opened straight from the lobby or the game
  let sameClick = false; // true until the click that showed the menu has finished
  let hideTimer = null;
  let optionKind = 'bot';
  let botOptions = null;
  let localOptions = null;
  let scaleQueued = false;
  let wired = false;

  const doc = () => (root.document && typeof root.document.getElementById === 'function' ? root.document : null);
  const $ = (id) => doc().getElementById(id);
  const layer = () => (doc() ? $('splash') : null);
  const stacks = () => [...layer().querySelectorAll('.menu-stack')];
  const stackEl = (name) => layer().querySelector('.menu-stack[data-page="' + name + '"]');
  const storage = () => {
    try {
      return root.localStorage || null;
    } catch (err) {
      return null;
    }
  };
  const user = () => call('ZorvanNet', 'getCurrentUser') || null;
  const state = () => (root.ZorvanState ? root.ZorvanState.getState() : null);

  function fades() {
    const s = call('ZorvanNet', 'generalSettings') || {};
    const out = {};
    for (const [k, d] of Object.entries(FADE_DEFAULTS)) out[k] = typeof s[k] === 'number' && s[k] >= 0 ? s[k] : d;
    return out;
  }

  // A bot, hot-seat, online or watched game is in the room.
  function gameInRoom() {
    const s = state();
    return !!(root.ZorvanState && (root.ZorvanState.isLocalGame || root.ZorvanState.isBotGame || root.ZorvanState.isMultiplayer
      || root.ZorvanState.isSpectator) && s);
  }
  const liveGame = () => gameInRoom() && !(state() && state().gameOver);

  // ---- showing and hiding ----

  function showSplash(name, from, instant) {
    const el = layer();
    if (!el) return false;
    origin = Nav.normaliseOrigin(from);
    if (hideTimer) clearTimeout(hideTimer);
    hideTimer = null;
    const f = fades();
    el.style.setProperty('--panel-fade-in', (instant ? 0 : f.menuPanelFadeInMs) + 'ms');
    el.style.setProperty('--bg-fade-in', (instant ? 0 : f.menuBgFadeInMs) + 'ms');
    el.classList.toggle('over', origin !== 'main'); // the lobby or the game shows through the tint
    el.classList.remove('hidden', 'leaving');
    el.setAttribute('aria-hidden', 'false');
    const body = doc().body;
    // the game screen behind an opaque menu is hidden in the same frame
    body.classList.toggle('menu-fx-covered', origin === 'main');
    body.classList.add('splash-open');
    if (origin === 'main') {
      const hud = $('game-hud');
      if (hud) hud.classList.add('hidden');
    }
    if (instant) el.classList.add('shown');
    else requestFrame(() => shown && el.classList.add('shown'));
    shown = true;
    sameClick = true;
    setTimeout(() => {
      sameClick = false;
    }, 0);
    direct = !!name && name !== 'main' && origin !== 'main';
    showPage(Nav.isPage(name) ? name : 'main');
    updateSplashAdmin(!!(user() && user().isAdmin === true));
    announce(true);
    return true;
  }

  // The HUD belongs to a game in the room, whether or not the menu was up.
  function syncHud() {
    const hud = $('game-hud');
    if (hud) hud.classList.toggle('hidden', !gameInRoom());
  }

  function hideSplash(instant) {
    const el = layer();
    if (!el) return false;
    syncHud();
    if (!shown) return false;
    shown = false;
    const f = fades();
    el.style.setProperty('--panel-fade-out', (instant ? 0 : f.menuPanelFadeOutMs) + 'ms');
    el.style.setProperty('--bg-fade-out', (instant ? 0 : f.menuBgFadeOutMs) + 'ms');
    el.classList.remove('shown');
    el.classList.add('leaving'); // the pointer goes back to the game at once
    const finish = () => {
      hideTimer = null;
      el.classList.add('hidden');
      el.classList.remove('leaving');
      el.setAttribute('aria-hidden', 'true');
      for (const s of stacks()) s.classList.remove('active');
      page = null;
    };
    if (hideTimer) clearTimeout(hideTimer);
    if (instant) finish();
    else hideTimer = setTimeout(finish, Math.max(f.menuPanelFadeOutMs, f.menuBgFadeOutMs) + HIDE_GRACE_MS);
    const body = doc().body;
    body.classList.remove('menu-fx-covered', 'splash-open');
    announce(false);
    return true;
  }

  // The online client follows the menu: presence, and the lobby giving way
  // to a game started from it.
  function announce(showing) {
    if (root.ZorvanEvents) root.ZorvanEvents.emit('mainMenuChanged', { showing });
    call('ZorvanNet', 'refreshPresence');
  }

  function requestFrame(fn) {
    if (typeof root.requestAnimationFrame === 'function') root.requestAnimationFrame(fn);
    else setTimeout(fn, 16);
  }

  // ---- pages ----

  function showPage(name) {
    const el = layer();
    if (!el || !Nav.isPage(name)) return false;
    if (!shown) return showSplash(name, origin === 'main' ? undefined : origin);
    if (name === 'main') direct = false;
    else if (sameClick && origin !== 'main') direct = true;
    page = name;
    for (const s of stacks()) s.classList.toggle('active', s.dataset.page === name);
    setNote('');
    relabel();
    pageShown(name);
    queueScale();
    return true;
  }

  function relabel() {
    for (const b of layer().querySelectorAll('.first-level')) b.textContent = Nav.firstLevelLabel(origin, direct);
    const mainBack = stackEl('main').querySelector('.back-btn');
    mainBack.textContent = Nav.menuBackLabel(origin);
    mainBack.classList.toggle('hidden', origin !== 'game');
  }

  function pageShown(name) {
    if (name === 'main') paintMain();
    else if (name === 'settings') refreshSettings();
    else if (name === 'learn-history') Texts.fill($('learn-history-text'), Texts.HISTORY);
    else if (name === 'learn-rules') Texts.fill($('learn-rules-text'), Texts.RULES);
    else if (name === 'quit') $('quit-warning').classList.toggle('hidden', !(origin === 'game' && liveGame() && !root.ZorvanState.isSpectator));
    else if (Nav.OPTION_PAGES.includes(name)) renderOptions(name);
    if (ACCOUNT_PAGES.includes(name) || name === 'player-stats' || name === 'leaderboard-choice') call('ZorvanAccountPages', 'pageShown', name);
  }

  function setNote(text) {
    for (const id of ['splash-note', 'tutorial-note']) {
      const n = doc() && $(id);
      if (n) n.textContent = text;
    }
  }

  function versionLine() {
    const v = root.__ZORVAN_VERSION__;
    return TEXTS.versionPrefix + (typeof v === 'string' && v.trim() ? v.trim() : TEXTS.versionUnknown);
  }

  // The hero is the account's avatar; the name's initial, or the fleur, without one.
  function paintMain() {
    $('splash-version').textContent = versionLine();
    const u = user();
    const name = u ? call('ZorvanNet', 'ownName') || u.name || '' : '';
    const shownName = name && root.ZorvanStaff ? root.ZorvanStaff.staffDisplayName(name) : name;
    $('splash-hero-name').textContent = shownName;
    const A = root.ZorvanAvatars;
    const hero = $('splash-hero-avatar');
    if (A && u) {
      A.render(hero, u.avatarId, { name });
      return;
    }
    const glyph = doc().createElement('span');
    glyph.className = 'avatar-initial';
    glyph.textContent = '\u269C';
    hero.replaceChildren(glyph);
  }

  function updateSplashAdmin(isAdmin) {
    const el = layer();
    if (!el) return;
    for (const b of el.querySelectorAll('[data-admin-entry]')) b.classList.toggle('hidden', !isAdmin);
  }

  // ---- back and leave ----

  function leave() {
    if (origin === 'game') return hideSplash();
    if (origin === 'chat') {
      hideSplash();
      call('ZorvanLobby', 'show');
      return true;
    }
    return showPage('main');
  }

  function applyStep(step) {
    if (step.page) return showPage(step.page);
    if (step.leave) return leave();
    if (step.step === 'quitNo') return splashQuitNo();
    if (step.step === 'cancelSearch') return splashSearchingCancel();
    if (step.step === 'playerBack') return call('ZorvanAccountPages', 'playerBack');
    return false;
  }

  const backFrom = (name) => applyStep(Nav.backStep(name, origin, direct));
  const splashBack = () => backFrom(page || 'main');

  // ---- entries ----

  // Online entries need an account: the login screen, or a note when the
  // server cannot be reached.
  function needsAccount() {
    if (user()) return false;
    const Net = root.ZorvanNet;
    if (!Net || Net.statusText() === Net.TEXTS.unreachable) {
      setNote(TEXTS.unreachable);
      return true;
    }
    hideSplash(true);
    call('ZorvanLoginScreen', 'reveal');
    return true;
  }

  function splashEnterLobby() {
    if (needsAccount()) return false;
    hideSplash();
    call('ZorvanLobby', 'show');
    call('ZorvanNet', 'refreshPresence');
    return true;
  }

  const splashPlayOnline = () => !needsAccount() && showPage('online');

  function splashPlayRanked() {
    if (needsAccount()) return false;
    call('ZorvanMatchmaking', 'joinRankedQueue');
    return showPage('searching-ranked');
  }

  function splashPlayUnranked() {
    if (needsAccount()) return false;
    call('ZorvanMatchmaking', 'joinUnrankedQueue');
    return showPage('searching-unranked');
  }

  function splashSearchingWaitInLobby() {
    hideSplash();
    call('ZorvanLobby', 'show');
    return true;
  }

  function splashSearchingCancel() {
    call('ZorvanMatchmaking', 'cancelActiveQueue');
    return showPage('online');
  }

  function splashOpenAccount() {
    if (needsAccount()) return false;
    return showPage('account');
  }

  function splashBeginTutorial() {
    if (typeof root.startTutorial !== 'function') {
      setNote(TEXTS.noTutorial);
      return false;
    }
    hideSplash(true);
    root.startTutorial();
    return true;
  }

  function splashOpenAdmin() {
    const url = call('ZorvanNet', 'apiUrl', '/admin');
    if (typeof url !== 'string' || typeof root.open !== 'function') {
      setNote(TEXTS.noAdmin);
      return false;
    }
    root.open(url, '_blank', 'noopener');
    return true;
  }

  // ---- quitting ----

  function splashShowQuitOverGame() {
    return showSplash('quit', 'game');
  }

  function splashQuitNo() {
    if (direct && origin !== 'main') return leave();
    return showPage('main');
  }

  // Over a live game quitting surrenders it; the desktop program ends, a
  // browser closes the window if it may and otherwise returns to the menu.
  function splashQuitConfirmed() {
    const s = state();
    if (liveGame() && s && (s.isBotGame || s.isMultiplayer) && !s.isSpectator) {
      if (root.ZorvanNet && typeof root.ZorvanNet.surrenderGameConfirmed === 'function') call('ZorvanNet', 'surrenderGameConfirmed', 'match');
      else call('ZorvanMatchMenus', 'surrenderLocally', 'match');
    }
    const desk = root.zorvanDesktop;
    if (desk && typeof desk.quit === 'function') {
      desk.quit();
      return true;
    }
    if (typeof root.close === 'function') root.close();
    setTimeout(() => {
      if (root.closed) return;
      if (gameInRoom()) call('ZorvanController', 'leaveGameRoom');
      showSplash();
    }, QUIT_FALLBACK_MS);
    return true;
  }

  // ---- the option windows ----

  function splashPlayBot() {
    optionKind = 'bot';
    botOptions = Options.readBotOptions(storage());
    return showPage('zorvan-types');
  }

  function splashPlayLocal() {
    optionKind = 'local';
    localOptions = Options.freshLocalOptions();
    return showPage('local-types');
  }

  const currentOptions = () => (optionKind === 'bot' ? botOptions : localOptions);

  function splashChooseType(el) {
    const format = el && el.dataset && el.dataset.type === 'speed' ? 'speed' : 'classic';
    const o = currentOptions() || (optionKind === 'bot' ? Options.readBotOptions(storage()) : Options.freshLocalOptions());
    const next = Options.normalise({ ...o, format }, optionKind === 'bot' ? Options.BOT_DEFAULTS : Options.LOCAL_DEFAULTS);
    if (optionKind === 'bot') botOptions = next;
    else localOptions = next;
    return showPage(optionKind + '-' + format);
  }

  const splashOptionsBack = () => backFrom(page);

  function setOption(group, value) {
    const o = currentOptions();
    if (!o) return false;
    const next = Options.normalise({ ...o, [group]: Number(value) }, optionKind === 'bot' ? Options.BOT_DEFAULTS : Options.LOCAL_DEFAULTS);
    if (optionKind === 'bot') botOptions = next;
    else localOptions = next;
    renderOptions(page);
    return true;
  }

  const CHOICES = { difficulty: Options.SKILLS, timerSec: Options.TIMERS, matchLength: Options.LENGTHS };

  function renderOptions(name) {
    const el = stackEl(name);
    if (!el) return;
    const kind = el.dataset.kind;
    if (kind !== optionKind || !currentOptions()) {
      if (kind === 'bot') splashPlayBotOptionsOnly();
      else localOptions = localOptions || Options.freshLocalOptions();
      optionKind = kind;
    }
    const o = currentOptions();
    for (const row of el.querySelectorAll('.opt-row[data-group]')) {
      const group = row.dataset.group;
      const buttons = CHOICES[group].map(([v, label]) => {
        const b = doc().createElement('button');
        b.type = 'button';
        b.className = 'menu-btn opt-btn' + (o[group] === v ? ' active' : '');
        b.dataset.opt = group;
        b.dataset.value = String(v);
        b.textContent = label;
        return b;
      });
      row.replaceChildren(...buttons);
    }
    for (const b of el.querySelectorAll('.type-btn')) b.classList.toggle('active', b.dataset.type === o.format);
  }

  function splashPlayBotOptionsOnly() {
    botOptions = botOptions || Options.readBotOptions(storage());
  }

  function splashOptionsGo() {
    if (optionKind === 'bot') {
      const o = Options.saveBotOptions(storage(), botOptions);
      botOptions = o;
      const started = call('ZorvanBot', 'startBotGame', Options.botStartOptions(o)) || null;
      hideSplash();
      return started;
    }
    const o = localOptions || Options.freshLocalOptions();
    const started = call('ZorvanController', 'startLocalMatch', { ...o }) || null;
    hideSplash();
    return started;
  }

  // ---- settings: every value is read back from its owner ----

  function setToggle(b, on) {
    if (!b) return;
    b.textContent = on ? 'ON' : 'OFF';
    b.classList.toggle('off', !on);
    b.classList.toggle('active', on);
  }

  function refreshSettings() {
    const el = layer();
    if (!el) return;
    const sfx = root._zorvanSFX;
    if (sfx) {
      setToggle($('sfx-toggle'), !!sfx.enabled);
      const percent = Math.round(sfx.volume * 100);
      const slider = $('sfx-volume');
      if (Number(slider.value) !== percent) slider.value = String(percent);
      $('sfx-volume-value').textContent = percent + '%';
    }
    const Sw = root.ZorvanSwitches;
    if (Sw) for (const b of el.querySelectorAll('[data-switch]')) setToggle(b, Sw.isOn(b.dataset.switch));
    const mode = typeof root.getDeviceMode === 'function' ? root.getDeviceMode() : null;
    for (const b of el.querySelectorAll('[data-device-seg]')) b.classList.toggle('active', b.dataset.deviceSeg === mode);
    const desk = root.zorvanDesktop;
    if (desk && typeof desk.getDisplayMode === 'function') {
      Promise.resolve()
        .then(() => desk.getDisplayMode())
        .then((m) => setToggle($('windowed-toggle'), m === 'windowed'))
        .catch(() => {});
    }
  }

  function splashSetDeviceMode(el) {
    const mode = el && el.dataset ? el.dataset.deviceSeg : null;
    if (mode && typeof root.setDeviceMode === 'function') root.setDeviceMode(mode);
    refreshSettings();
    return true;
  }

  function splashToggleWindowed() {
    const desk = root.zorvanDesktop;
    if (!desk || typeof desk.setDisplayMode !== 'function') return Promise.resolve(false);
    return Promise.resolve()
      .then(() => desk.getDisplayMode())
      .then((m) => desk.setDisplayMode(m === 'windowed' ? 'fullscreen' : 'windowed'))
      .catch(() => {})
      .then(() => {
        refreshSettings();
        return true;
      });
  }

  // the owners' operations, published for the settings buttons
  const SWITCH_OPS = ['toggleExplosions', 'toggleMovement', 'toggleStartEnd', 'toggleGlow', 'toggleTooltip'];

  // ---- panel scaling ----

  // Every panel is zoomed to fit the window with a margin, between 0.5 and 1.
  function scalePanels() {
    scaleQueued = false;
    const el = layer();
    if (!el || el.classList.contains('hidden')) return;
    const availW = Math.max(1, (root.innerWidth || 0) - 2 * PANEL_MARGIN_PX);
    const availH = Math.max(1, (root.innerHeight || 0) - 2 * PANEL_MARGIN_PX);
    for (const s of el.querySelectorAll('.menu-stack.active')) {
      s.style.zoom = '1';
      const w = s.offsetWidth;
      const h = s.offsetHeight;
      if (!w || !h) continue;
      const z = Math.max(MIN_ZOOM, Math.min(1, availW / w, availH / h));
      s.style.zoom = String(z);
    }
  }

  function queueScale() {
    if (scaleQueued) return;
    scaleQueued = true;
    requestFrame(scalePanels);
  }

  // ---- wiring ----

  const ACTIONS = {
    splashChooseType, splashOptionsBack, splashOptionsGo, splashSetDeviceMode, splashToggleWindowed, splashBeginTutorial,
    splashOpenAdmin,
    splashPlayerBack: () => call('ZorvanAccountPages', 'playerBack'),
  };

  function onClick(e) {
    const opt = e.target.closest('[data-opt]');
    if (opt && layer().contains(opt)) {
      setOption(opt.dataset.opt, opt.dataset.value);
      return;
    }
    const b = e.target.closest('[data-action]');
    if (!b || b.disabled) return;
    const name = b.dataset.action;
    const fn = ACTIONS[name] || (typeof root[name] === 'function' ? root[name] : null);
    if (!fn) return;
    fn(b);
    if (/^toggle/.test(name)) refreshSettings();
  }

  function init() {
    const el = layer();
    if (wired || !el) return;
    wired = true;
    el.addEventListener('click', onClick);
    const slider = $('sfx-volume');
    slider.addEventListener('input', () => {
      if (typeof root.setSFXVolume === 'function') root.setSFXVolume(slider.value);
      refreshSettings();
    });
    if (root._zorvanSFX && typeof root._zorvanSFX.onControlsChanged === 'function') root._zorvanSFX.onControlsChanged(refreshSettings);
    if (root.ZorvanSwitches) root.ZorvanSwitches.onChange(refreshSettings);
    if (root.zorvanDesktop) doc().body.classList.add('zorvan-desktop');
    root.addEventListener('resize', queueScale);
    if (typeof root.MutationObserver === 'function') {
      new root.MutationObserver(queueScale).observe(el, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });
    }
  }

  const api = {
    showSplash, hideSplash, splashBack,
    splashBackToMain: () => showPage('main'),
    splashEnterLobby, splashPlayOnline,
    splashPracticeMenu: () => showPage('practice'),
    splashPlayBot, splashPlayLocal, splashPlayRanked, splashPlayUnranked, splashSearchingWaitInLobby, splashSearchingCancel,
    splashOpenRules: () => showPage('learn'),
    splashOpenLearnHistory: () => showPage('learn-history'),
    splashOpenLearnTutorial: () => showPage('learn-tutorial'),
    splashOpenLearnRules: () => showPage('learn-rules'),
    splashBackToLearn: () => showPage('learn'),
    splashOpenSettings: () => showPage('settings'),
    splashOpenAccount,
    splashOpenAccountStats: () => !needsAccount() && showPage('account-stats'),
    splashOpenAccountManage: () => !needsAccount() && showPage('account-manage'),
    splashBackToAccount: () => showPage('account'),
    splashOpenLeaderboard: () => showPage('leaderboard-choice'),
    splashShowQuitConfirm: () => showPage('quit'),
    splashShowQuitOverGame, splashQuitNo, splashQuitConfirmed,
    getMenuOrigin: () => origin,
    menuBackLabel: (from) => Nav.menuBackLabel(from === undefined ? origin : from),
    updateSplashAdmin,
  };

  const ZorvanSplash = {
    ...api, ...ACTIONS, TEXTS, init, showPage, refreshSettings, scalePanels, versionLine,
    showMainMenu: () => showSplash(),
    // the account changed: the hero, the name and the admin entry
    refreshAccount: () => {
      if (shown && page === 'main') paintMain();
      updateSplashAdmin(!!(user() && user().isAdmin === true));
    },
    isShown: () => shown,
    currentPage: () => (shown ? page : null),
    isDirect: () => direct,
  };
  root.ZorvanSplash = ZorvanSplash;
  for (const [name, fn] of Object.entries(api)) root[name] = fn;
  for (const name of SWITCH_OPS) {
    if (typeof root[name] !== 'function') root[name] = () => call('ZorvanController', name);
  }
  if (typeof root.startBotGame !== 'function') root.startBotGame = (o) => call('ZorvanBot', 'startBotGame', o);
  // the account's avatar: the picker, and repainting it on every surface
  root.openAvatarPicker = () => call('ZorvanAccountPages', 'openAvatarPicker');
  root.confirmAvatarSelection = () => call('ZorvanAccountPages', 'confirmAvatar');
  root._applyAvatar = () => {
    call('ZorvanNet', 'refreshAccountBar');
    ZorvanSplash.refreshAccount();
  };
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSplash;

  if (doc() && layer()) {
    if (root.document.readyState === 'loading') root.document.addEventListener('DOMContentLoaded', init);
    else init();
  }
})(globalThis);
