'use strict';
// The player's five visual switches, kept in local storage as "1"/"0" (an
// absent key means on) and mirrored into page-globals that the drawing code
// reads every frame.
(function (root) {
  const SWITCHES = {
    explosions: { key: 'relicor-explosions-enabled', global: '_zorvanExplosionsEnabled', label: 'Explosions' },
    movement: { key: 'relicor-movement-enabled', global: '_zorvanMovementEnabled', label: 'Movement' },
    startEnd: { key: 'relicor-startend-enabled', global: '_zorvanStartEndEnabled', label: 'Game Start/End' },
    glow: { key: 'zorvan-glow-enabled', global: '_zorvanGlowEnabled', label: 'CRT Glow' },
    tooltip: { key: 'relicor-tooltip-enabled', global: '_zorvanTooltipEnabled', label: 'Node Coordinates' },
  };
  const NAMES = Object.keys(SWITCHES);
  const listeners = [];

  function storage() {
    try {
      return root.localStorage || null;
    } catch (err) {
      return null; // storage can be blocked; every switch then reads as on
    }
  }

  function read(name) {
    const s = SWITCHES[name];
    if (!s) return true;
    let v = null;
    try {
      const st = storage();
      v = st ? st.getItem(s.key) : null;
    } catch (err) {
      v = null;
    }
    return v !== '0';
  }

  function publish(name, on) {
    root[SWITCHES[name].global] = on;
  }

  // Reads every switch into its page-global.
  function readAll() {
    const out = {};
    for (const name of NAMES) {
      out[name] = read(name);
      publish(name, out[name]);
    }
    return out;
  }

  function set(name, on) {
    if (!SWITCHES[name]) return false;
    const value = !!on;
    try {
      const st = storage();
      if (st) st.setItem(SWITCHES[name].key, value ? '1' : '0');
    } catch (err) {
      // the switch still applies for this page's life
    }
    publish(name, value);
    for (const fn of listeners.slice()) {
      try {
        fn(name, value);
      } catch (err) {
        console.error('[ZorvanSwitches] listener failed', err);
      }
    }
    return value;
  }

  const isOn = (name) => (SWITCHES[name] ? root[SWITCHES[name].global] !== false : true);
  const toggle = (name) => set(name, !isOn(name));
  const buttonText = (name) => (isOn(name) ? 'ON' : 'OFF');

  function onChange(fn) {
    if (typeof fn === 'function') listeners.push(fn);
  }

  const ZorvanSwitches = { SWITCHES, NAMES, read, readAll, set, isOn, toggle, buttonText, onChange };
  root.ZorvanSwitches = ZorvanSwitches;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanSwitches;
})(globalThis);
