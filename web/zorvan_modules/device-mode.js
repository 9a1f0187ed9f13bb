'use strict';
// The layout the page is laid out for: "desktop" (the window's own width
// decides), "tablet" (larger touch targets, a slimmer side panel) or "phone"
// (the stacked narrow layout at any width). It runs in the head, before the
// first paint, so the layout never flashes; the style rules key off the
// root's data-device attribute.
(function (root) {
  const KEY = 'zorvanDeviceMode';
  const MODES = ['desktop', 'tablet', 'phone'];
  const NARROW_QUERY = '(max-width: 800px)';

  const doc = () => (root.document && root.document.documentElement ? root.document : null);

  function storage() {
    try {
      return root.localStorage || null;
    } catch (err) {
      return null; // storage can be switched off; the mode is then not kept
    }
  }

  function readStored() {
    try {
      const s = storage();
      const value = s ? s.getItem(KEY) : null;
      return MODES.includes(value) ? value : 'desktop';
    } catch (err) {
      return 'desktop';
    }
  }

  let current = 'desktop';

  function apply(mode) {
    current = MODES.includes(mode) ? mode : 'desktop';
    const d = doc();
    if (!d) return current;
    const el = d.documentElement;
    el.setAttribute('data-device', current);
    if (el.classList) el.classList.toggle('device-sim', current !== 'desktop');
    return current;
  }

  function getDeviceMode() {
    return current;
  }

  // Marks the settings' layout buttons: exactly those of the current mode.
  function syncDeviceSegUI() {
    const d = doc();
    if (!d || typeof d.querySelectorAll !== 'function') return;
    for (const button of d.querySelectorAll('[data-device-seg]')) {
      button.classList.toggle('active', button.getAttribute('data-device-seg') === current);
    }
  }

  function setDeviceMode(mode) {
    if (!MODES.includes(mode)) return current;
    try {
      const s = storage();
      if (s) s.setItem(KEY, mode);
    } catch (err) {
      // a full or refused storage only loses the choice at the next start
    }
    apply(mode);
    // the board, the circular menus and the fonts measure themselves again
    if (typeof root.dispatchEvent === 'function' && typeof root.Event === 'function') root.dispatchEvent(new root.Event('resize'));
    if (typeof root._syncDeviceSegUI === 'function') root._syncDeviceSegUI();
    return current;
  }

  // Whether the stacked narrow layout is up: always on a phone, else when
  // the window is narrow (the same width as the style rules).
  function isNarrow() {
    if (current === 'phone') return true;
    return typeof root.matchMedia === 'function' && root.matchMedia(NARROW_QUERY).matches;
  }

  const ZorvanDeviceMode = { KEY, MODES, NARROW_QUERY, getDeviceMode, setDeviceMode, syncDeviceSegUI, isNarrow, readStored, apply };
  root.ZorvanDeviceMode = ZorvanDeviceMode;
  root.getDeviceMode = getDeviceMode;
  root.setDeviceMode = setDeviceMode;
  root._syncDeviceSegUI = syncDeviceSegUI;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanDeviceMode;

  apply(readStored());
  // the settings page may be built after this script: mark it once it is there
  if (root.document && typeof root.document.addEventListener === 'function') {
    root.document.addEventListener('DOMContentLoaded', () => {
      if (typeof root._syncDeviceSegUI === 'function') root._syncDeviceSegUI();
    });
  }
})(globalThis);
