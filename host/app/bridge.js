// The desktop bridge: the page's side of the host's commands and events.
// The host appends the call `(root, channel, key)` and runs it before any page
// script, on every load of its own pages. Without the host's command channel
// (an ordinary browser) it defines nothing, and the page runs as a web page.
(function (root, channel, hostKey) {
  'use strict';
  const handlers = root.webkit && root.webkit.messageHandlers;
  const port = handlers && handlers[channel];
  if (!port || typeof port.postMessage !== 'function') return;

  // Every command answers through a promise; the host replies with JSON text.
  function invoke(command, args) {
    let reply;
    try {
      reply = port.postMessage(JSON.stringify({ key: hostKey, command, args: args || {} }));
    } catch (err) {
      return Promise.reject(err);
    }
    return Promise.resolve(reply).then((text) =>
      typeof text === 'string' && text !== '' ? JSON.parse(text) : null,
    );
  }

  const fullScreenCallbacks = [];

  function callEach(callbacks, payload) {
    for (const callback of callbacks.slice()) {
      try {
        callback(payload);
      } catch (err) {}
    }
  }

  const events = {
    'fullscreen-changed'(payload) {
      callEach(fullScreenCallbacks, payload);
    },
    'updater-failed'(payload) {
      const message = payload ? String(payload) : 'unknown error';
      root.__zorvanUpdaterError = message;
      console.error('[updater] ' + message);
      if (typeof root._applyVersionTags === 'function') {
        try {
          root._applyVersionTags();
        } catch (err) {}
      }
    },
    'update-status'(payload) {
      // kept, so a listener registered later still sees the latest state
      root.__zorvanUpdateStatus = payload;
      if (Array.isArray(root.__zorvanUpdateCbs)) callEach(root.__zorvanUpdateCbs, payload);
    },
  };

  // The host delivers its events here; one receiver per page load.
  Object.defineProperty(root, '__zorvanHostEvent', {
    value(name, payload) {
      if (Object.prototype.hasOwnProperty.call(events, name)) events[name](payload);
    },
  });

  const desktop = {
    getDisplayMode: () => invoke('get_display_mode'),
    setDisplayMode: (mode) => invoke('set_display_mode', { mode }),
    applyDisplayMode: (mode) => invoke('apply_display_mode', { mode }),
    bootDisplayMode: () => invoke('boot_display_mode'),
    isFullScreen: () => invoke('is_fullscreen'),
    onFullScreenChanged(callback) {
      fullScreenCallbacks.push(callback);
    },
    updateStatus: () => invoke('update_status'),
    updateDownload: () => invoke('update_download'),
    updateInstall: () => invoke('update_install'),
    onUpdateStatus(callback) {
      if (!Array.isArray(root.__zorvanUpdateCbs)) root.__zorvanUpdateCbs = [];
      root.__zorvanUpdateCbs.push(callback);
    },
    quit() {
      invoke('quit_app').catch(() => {});
    },
  };
  root.zorvanDesktop = desktop;
  // The menu's Quit closes the window; in the desktop program that ends it.
  root.close = () => desktop.quit();
})
