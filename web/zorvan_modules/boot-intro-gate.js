'use strict';
// The start-up intro gate: plays the intro once per launch, holds it opaque
// over the jump from the first windowed frame to full screen on the desktop,
// and signals exactly once that start-up may go on ("boot-intro-done").
(function (root) {
  const SHOWN_KEY = 'zorvanBootIntroShown';
  const CONFIG_URL = '/presets/boot-intro-config.json';
  const SAFETY_MS = 12000;
  const LOGO_WAIT_MS = 1500;
  const FULLSCREEN_WAIT_MS = 4000;
  const DEFAULT_FADE_MS = 450;

  const noop = () => {};

  function sessionGet(key) {
    try {
      return root.sessionStorage ? root.sessionStorage.getItem(key) : null;
    } catch (err) {
      return null;
    }
  }

  function sessionSet(key, value) {
    try {
      if (root.sessionStorage) root.sessionStorage.setItem(key, value);
    } catch (err) {
      // without session storage the intro may play again after a reload
    }
  }

  // Resolves once the window is as it will stay: at once in a browser; on
  // the desktop, once full screen is reached when that is the saved mode,
  // and after FULLSCREEN_WAIT_MS in any case.
  function windowReady(desktop, timers) {
    return new Promise((resolve) => {
      if (!desktop) return resolve();
      let done = false;
      const go = () => {
        if (done) return;
        done = true;
        timers.clear(guard);
        resolve();
      };
      const guard = timers.set(go, FULLSCREEN_WAIT_MS);
      const ask = (name) => {
        try {
          return Promise.resolve(desktop[name]());
        } catch (err) {
          return Promise.reject(err);
        }
      };
      ask('bootDisplayMode').then((mode) => {
        if (mode !== 'fullscreen') return go();
        if (typeof desktop.onFullScreenChanged === 'function') {
          desktop.onFullScreenChanged((on) => {
            if (on === true) go();
          });
        }
        ask('isFullScreen').then((on) => {
          if (on === true) go();
        }, noop);
      }, go);
    });
  }

  // Starts the intro; `env` lets tests stand in for the page's globals.
  function startIntro(env) {
    const e = env || {};
    const doc = e.document || root.document;
    const player = e.player !== undefined ? e.player : root.ZorvanBootIntro && root.ZorvanBootIntro.player;
    const fetchFn = e.fetch || root.fetch;
    const timers = e.timers || { set: (fn, ms) => setTimeout(fn, ms), clear: (id) => clearTimeout(id) };
    const desktop = e.desktop !== undefined ? e.desktop : root.zorvanDesktop;
    const now = e.now || Date.now;

    const overlay = doc && typeof doc.getElementById === 'function' ? doc.getElementById('boot-intro') : null;
    const logo = overlay && typeof overlay.querySelector === 'function' ? overlay.querySelector('.boot-logo') : null;

    let signalled = false;
    const signalDone = () => {
      if (signalled) return;
      signalled = true;
      root.__bootIntroDone = true;
      if (typeof root.dispatchEvent === 'function' && typeof root.Event === 'function') root.dispatchEvent(new root.Event('boot-intro-done'));
    };
    const removeOverlay = () => {
      if (overlay && overlay.parentNode) overlay.parentNode.removeChild(overlay);
    };

    if (!overlay || !player) {
      removeOverlay();
      signalDone();
      return { dismissed: true, reason: 'missing' };
    }
    if (sessionGet(SHOWN_KEY)) {
      removeOverlay();
      signalDone();
      return { dismissed: true, reason: 'shown' };
    }
    sessionSet(SHOWN_KEY, '1');

    let dismissed = false;
    let safety = null;
    const onKey = () => dismiss();
    function dismiss() {
      if (dismissed) return;
      dismissed = true;
      if (safety !== null) timers.clear(safety);
      try {
        player.stop();
      } catch (err) {
        // a broken player must not keep the overlay up
      }
      const fade = typeof player.fadeOut === 'function' ? player.fadeOut() : null;
      const ms = fade && Number.isFinite(fade.ms) ? fade.ms : DEFAULT_FADE_MS;
      if (overlay.style) {
        overlay.style.transitionDuration = ms + 'ms';
        if (fade && fade.easing) overlay.style.transitionTimingFunction = fade.easing;
      }
      if (overlay.classList) overlay.classList.add('fading');
      if (doc && typeof doc.removeEventListener === 'function') doc.removeEventListener('keydown', onKey, true);
      signalDone();
      let removed = false;
      const remove = () => {
        if (removed) return;
        removed = true;
        removeOverlay();
      };
      if (typeof overlay.addEventListener === 'function') overlay.addEventListener('transitionend', remove, { once: true });
      timers.set(remove, Math.max(2000, ms + 600));
    }
    root._dismissBootIntro = dismiss;
    if (typeof overlay.addEventListener === 'function') overlay.addEventListener('click', dismiss);
    if (doc && typeof doc.addEventListener === 'function') doc.addEventListener('keydown', onKey, true);
    safety = timers.set(dismiss, SAFETY_MS);

    let begun = false;
    const begin = () => {
      if (begun || dismissed) return;
      begun = true;
      windowReady(desktop, timers).then(() => {
        if (dismissed) return;
        root.__bootIntroPlayed = true;
        player.renderFrame(0);
        if (logo && logo.classList) logo.classList.remove('hidden-logo');
        timers.clear(safety);
        safety = timers.set(dismiss, player.duration() + 3000);
        player.play(dismiss);
      });
    };

    const loaded = Promise.resolve()
      .then(() => fetchFn(CONFIG_URL + '?t=' + now()))
      .then((res) => {
        if (!res || !res.ok) throw new Error('status ' + (res && res.status));
        return res.json();
      })
      .then((config) => {
        if (dismissed) return;
        player.init(overlay, logo);
        if (!player.load(config)) return dismiss();
        player.applySkipHintStyle();
        if (logo && logo.classList) logo.classList.add('hidden-logo');
        const img = logo && typeof logo.querySelector === 'function' ? logo.querySelector('img') : null;
        timers.set(begin, LOGO_WAIT_MS);
        if (img && typeof img.decode === 'function') img.decode().then(begin, begin);
        else begin();
      })
      .catch(() => dismiss());
    return { dismissed: false, dismiss, loaded };
  }

  // Published first, so any caller may ask the intro to go whatever path
  // start-up takes.
  root._dismissBootIntro = noop;

  function run() {
    const updater = root.ZorvanUpdater;
    if (updater && typeof updater.decideAtBoot === 'function') {
      updater.decideAtBoot(() => startIntro());
    } else {
      startIntro();
    }
  }

  const ZorvanBootIntroGate = { SHOWN_KEY, CONFIG_URL, SAFETY_MS, startIntro, windowReady, run };
  root.ZorvanBootIntroGate = ZorvanBootIntroGate;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanBootIntroGate;
  if (root.document && typeof root.document.getElementById === 'function') run();
})(globalThis);
