'use strict';
// ZorvanUpdater: what the player sees of the desktop program's updates. The
// host checks, downloads and installs; this module decides, by timing alone,
// whether an update found at start-up takes the whole screen ("UPDATING",
// then the program restarts) or, found later, downloads quietly and offers a
// restart button, never while a game is being played.
(function (root) {
  const DECISION_MS = 1500;
  const STALL_MS = 60000;
  const IDLE_POLL_MS = 5000;
  const FAILED_CONTINUE_MS = 1200;
  const MB = 1048576;

  const TEXTS = {
    title: 'UPDATING',
    preparing: 'PREPARING\u2026',
    installing: 'INSTALLING\u2026',
    failed: 'UPDATE FAILED \u2014 CONTINUING\u2026',
    restart: 'UPDATE READY \u2014 RESTART',
    separator: '  \u2192  ',
    versionFailed: ' \u2014 auto-update failed',
  };

  // ---- versions shown to the player ----

  function shownVersion(text) {
    let v = typeof text === 'string' ? text.trim() : '';
    v = v.replace(/-(local|dev|live)$/, '');
    if (!v) return '';
    return v[0] === 'v' ? v : 'v' + v;
  }

  // The build's own label first; the host's package numbering only without one.
  function runningVersion(status) {
    let baked = root.ZorvanVersion;
    if (typeof baked === 'function') {
      try {
        baked = baked();
      } catch (err) {
        baked = '';
      }
    }
    if (typeof baked !== 'string' || !baked.trim()) baked = root.__ZORVAN_VERSION__;
    if (typeof baked === 'string' && baked.trim()) return shownVersion(baked);
    return shownVersion(status && status.currentVersion);
  }

  function offeredVersion(status) {
    const notes = status && typeof status.notes === 'string' ? status.notes : '';
    const found = /v?\d+(?:\.\d+)+[A-Za-z0-9.-]*/.exec(notes);
    return shownVersion(found ? found[0] : status && status.version);
  }

  function versionLine(status) {
    const offered = offeredVersion(status) || '?';
    const running = runningVersion(status);
    return running ? running + TEXTS.separator + offered : offered;
  }

  // ---- progress ----

  const megabytes = (bytes) => (Number(bytes || 0) / MB).toFixed(1);

  // {percent: null for an unknown size, detail}
  function progressOf(status) {
    const downloaded = Number(status.downloaded || 0);
    const total = Number(status.total || 0);
    if (!total) return { percent: null, detail: 'DOWNLOADING ' + megabytes(downloaded) + ' MB\u2026' };
    const percent = Math.min(100, (downloaded / total) * 100);
    return {
      percent,
      detail: megabytes(downloaded) + ' / ' + megabytes(total) + ' MB  \u00b7  ' + Math.floor(percent) + '%',
    };
  }

  // The version label's note when the updater failed this run.
  function versionSuffix() {
    return root.__zorvanUpdaterError ? TEXTS.versionFailed : '';
  }

  // A game being played or watched: no download starts under it.
  function liveGame() {
    const S = root.ZorvanState;
    let s = null;
    try {
      s = S && typeof S.getState === 'function' ? S.getState() : S;
    } catch (err) {
      s = null;
    }
    if (!s || s.gameOver) return false;
    return !!(s.isMultiplayer || s.isBotGame || s.isLocalGame || s.isSpectator);
  }

  // ---- the screen (a view the tests replace) ----

  const STYLE = `
#zorvan-updating { position: fixed; inset: 0; z-index: 2147483000; background: var(--updater-bg, #000);
  display: flex; flex-direction: column; align-items: center; justify-content: center; gap: 18px;
  color: var(--updater-text, #e8ecf8); font-family: var(--updater-font, inherit); letter-spacing: 0.12em; }
#zorvan-updating .upd-logo { font-size: 56px; font-weight: 700; letter-spacing: 0.3em; color: var(--updater-accent, #7fb2ff); }
#zorvan-updating .upd-title { font-size: 22px; }
#zorvan-updating .upd-version { font-size: 13px; opacity: 0.75; white-space: pre; }
#zorvan-updating .upd-track { width: var(--updater-bar-width, 420px); height: var(--updater-bar-height, 6px);
  border: var(--updater-bar-line, 1px) solid var(--updater-accent, #7fb2ff); }
#zorvan-updating .upd-bar { height: 100%; width: 0; background: var(--updater-accent, #7fb2ff); transition: width 260ms linear; }
#zorvan-updating .upd-bar.upd-sweep { width: 100%; animation: zorvan-upd-sweep 1.1s ease-in-out infinite alternate; }
@keyframes zorvan-upd-sweep { from { opacity: 0.25; } to { opacity: 1; } }
#zorvan-updating .upd-detail { font-size: 12px; min-height: 1.2em; white-space: pre; }
#zorvan-update-restart { position: fixed; left: 16px; bottom: 16px; z-index: 2147482000; padding: 10px 16px;
  background: var(--updater-button-bg, #10203f); color: var(--updater-text, #e8ecf8);
  border: 1px solid var(--updater-accent, #7fb2ff); font: inherit; letter-spacing: 0.1em; cursor: pointer; }
`;

  function domView() {
    const d = root.document;
    let layer = null;
    let bar = null;
    let detail = null;
    let button = null;

    function styled() {
      if (d.getElementById('zorvan-updater-style')) return;
      const style = d.createElement('style');
      style.id = 'zorvan-updater-style';
      style.textContent = STYLE;
      d.head.appendChild(style);
    }

    function element(tag, className, text) {
      const el = d.createElement(tag);
      if (className) el.className = className;
      if (text !== undefined) el.textContent = text;
      return el;
    }

    return {
      showTakeover(version) {
        if (!d || !d.body || typeof d.createElement !== 'function') return false;
        styled();
        layer = element('div');
        layer.id = 'zorvan-updating';
        layer.appendChild(element('div', 'upd-logo', 'ZORVAN'));
        layer.appendChild(element('div', 'upd-title', TEXTS.title));
        layer.appendChild(element('div', 'upd-version', version));
        const track = element('div', 'upd-track');
        bar = element('div', 'upd-bar');
        track.appendChild(bar);
        layer.appendChild(track);
        detail = element('div', 'upd-detail', TEXTS.preparing);
        layer.appendChild(detail);
        d.body.appendChild(layer);
        // the intro never plays under an update
        const intro = d.getElementById('boot-intro');
        if (intro) intro.style.display = 'none';
        return true;
      },
      progress(percent, text) {
        if (!layer) return;
        if (percent === null) {
          bar.classList.add('upd-sweep');
          bar.style.width = '';
        } else {
          bar.classList.remove('upd-sweep');
          bar.style.width = percent.toFixed(1) + '%';
        }
        detail.textContent = text;
      },
      showDetail(text) {
        if (detail) detail.textContent = text;
      },
      hideTakeover() {
        if (layer) layer.remove();
        layer = null;
      },
      showRestart(title, onPress) {
        if (!d || !d.body) return;
        styled();
        if (!button) {
          button = element('button', '', TEXTS.restart);
          button.type = 'button';
          button.id = 'zorvan-update-restart';
          button.addEventListener('click', onPress);
          d.body.appendChild(button);
        }
        button.title = title;
      },
      restartLabel(text) {
        if (button) button.textContent = text;
      },
    };
  }

  // ---- the decision and the two paths ----

  function createUpdater(view) {
    let mode = 'boot';
    let lastStatus = null;
    let continuation = null;
    let continued = false;
    let decisionTimer = null;
    let stallTimer = null;
    let lastDownloaded = null;
    let installing = false;
    let backgroundAsked = false;

    const desktop = () => root.zorvanDesktop;

    function continueStart() {
      if (continued) return;
      continued = true;
      if (typeof continuation === 'function') {
        try {
          continuation();
        } catch (err) {
          console.error('[updater] the start-up continuation failed', err);
        }
      }
    }

    function stopDecision() {
      clearTimeout(decisionTimer);
      decisionTimer = null;
    }

    function stopStall() {
      clearTimeout(stallTimer);
      stallTimer = null;
    }

    function armStall() {
      stopStall();
      stallTimer = setTimeout(() => {
        stallTimer = null;
        if (mode !== 'takeover') return;
        // no progress for a minute: the player goes on, the download too
        mode = 'background';
        view.hideTakeover();
        continueStart();
      }, STALL_MS);
    }

    function install() {
      if (installing) return;
      installing = true;
      Promise.resolve()
        .then(() => desktop().updateInstall())
        .catch(() => {}); // the host has already reported a failure
    }

    function startBackgroundDownload() {
      if (backgroundAsked) return;
      backgroundAsked = true;
      const attempt = () => {
        if (liveGame()) {
          setTimeout(attempt, IDLE_POLL_MS);
          return;
        }
        Promise.resolve()
          .then(() => desktop().updateDownload())
          .catch((err) => console.error('[updater] the download could not start', err));
      };
      attempt();
    }

    function renderTakeover(status) {
      switch (status.state) {
        case 'available':
          view.showDetail(TEXTS.preparing);
          break;
        case 'downloading': {
          if (status.downloaded !== lastDownloaded) {
            lastDownloaded = status.downloaded;
            armStall();
          }
          const { percent, detail } = progressOf(status);
          view.progress(percent, detail);
          break;
        }
        case 'ready':
          stopStall();
          view.progress(100, TEXTS.installing);
          install();
          break;
        case 'failed':
          stopStall();
          view.showDetail(TEXTS.failed);
          setTimeout(() => {
            mode = 'done';
            view.hideTakeover();
            continueStart();
          }, FAILED_CONTINUE_MS);
          break;
        default:
      }
    }

    function renderBackground(status) {
      if (status.state === 'available') {
        startBackgroundDownload();
      } else if (status.state === 'ready') {
        const offered = offeredVersion(status);
        view.showRestart('ZORVAN ' + offered + ' is ready to install', () => {
          view.restartLabel(TEXTS.installing);
          install();
        });
      }
    }

    function decide(status) {
      if (status.state === 'checking') return;
      stopDecision();
      if (status.state === 'available') {
        mode = 'takeover';
        if (!view.showTakeover(versionLine(status))) {
          mode = 'background';
          continueStart();
          startBackgroundDownload();
          return;
        }
        console.info('[updater] updating: ' + versionLine(status));
        armStall();
        Promise.resolve()
          .then(() => desktop().updateDownload())
          .catch((err) => console.error('[updater] the download could not start', err));
        renderTakeover(status);
        return;
      }
      mode = 'done';
      continueStart();
    }

    function handle(status) {
      if (!status || typeof status !== 'object') return;
      lastStatus = status;
      if (mode === 'boot') decide(status);
      else if (mode === 'takeover') renderTakeover(status);
      else if (mode === 'background') renderBackground(status);
    }

    function decideAtBoot(next) {
      continuation = next;
      const host = desktop();
      if (!host || typeof host.updateStatus !== 'function') {
        mode = 'done';
        continueStart();
        return;
      }
      decisionTimer = setTimeout(() => {
        decisionTimer = null;
        if (mode !== 'boot') return;
        mode = 'background';
        continueStart();
        if (root.__zorvanUpdateStatus) handle(root.__zorvanUpdateStatus);
      }, DECISION_MS);
      if (typeof host.onUpdateStatus === 'function') host.onUpdateStatus(handle);
      Promise.resolve()
        .then(() => host.updateStatus())
        .then(handle, () => {
          if (mode !== 'boot') return;
          stopDecision();
          mode = 'done';
          continueStart();
        });
      if (root.__zorvanUpdateStatus) handle(root.__zorvanUpdateStatus);
    }

    return {
      decideAtBoot,
      _state: () => ({ mode, status: lastStatus }),
    };
  }

  let current = null;
  const instance = () => current || (current = createUpdater(domView()));

  const ZorvanUpdater = {
    decideAtBoot: (next) => instance().decideAtBoot(next),
    _state: () => instance()._state(),
    versionSuffix,
    runningVersion,
    offeredVersion,
    versionLine,
    progressOf,
    liveGame,
    createUpdater,
    TEXTS,
    DECISION_MS,
    STALL_MS,
    IDLE_POLL_MS,
    FAILED_CONTINUE_MS,
  };

  root.ZorvanUpdater = ZorvanUpdater;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanUpdater;
})(globalThis);
