'use strict';
// The small pop-ups of online play (match proposal, challenges, draw and
// rematch offers, the opponent's reconnect window), each under its own id,
// and the keyed countdowns that run their answer windows: at most one
// countdown per key, so an offer of one kind never disturbs another. Every
// text goes in as text, never as markup. The model is kept apart from the
// page so the flows can be followed without a document.
(function (root) {
  const popups = new Map(); // id -> {id, title, tag, lines, buttons, timer}
  const countdowns = new Map(); // key -> {timer, left}

  const doc = () => (root.document && typeof root.document.getElementById === 'function' ? root.document : null);

  function container() {
    const d = doc();
    if (!d) return null;
    let box = d.getElementById('net-popups');
    if (!box && d.body) {
      box = d.createElement('div');
      box.id = 'net-popups';
      d.body.appendChild(box);
    }
    return box;
  }

  function render(p) {
    const box = container();
    if (!box) return;
    const d = doc();
    let el = d.getElementById('popup-' + p.id);
    if (!el) {
      el = d.createElement('div');
      el.id = 'popup-' + p.id;
      el.className = 'net-popup';
      el.setAttribute('role', 'dialog');
      box.appendChild(el);
    }
    const parts = [];
    const add = (cls, text) => {
      if (text === undefined || text === null || text === '') return null;
      const div = d.createElement('div');
      div.className = cls;
      div.textContent = String(text);
      parts.push(div);
      return div;
    };
    if (p.avatar) add('popup-avatar avatar', p.avatar);
    add('popup-title', p.title);
    add('popup-tag', p.tag);
    (p.lines || []).forEach((line, i) => {
      const div = add('popup-line', line);
      if (div) div.dataset.line = String(i);
    });
    const timer = d.createElement('div');
    timer.className = 'popup-timer' + (p.urgent ? ' urgent' : '');
    if (p.timer !== null && p.timer !== undefined) {
      timer.textContent = String(p.timer);
      const unit = d.createElement('span');
      unit.className = 'popup-timer-unit';
      unit.textContent = 's';
      timer.appendChild(unit);
    }
    parts.push(timer);
    const row = d.createElement('div');
    row.className = 'popup-buttons';
    for (const b of p.buttons || []) {
      const btn = d.createElement('button');
      btn.type = 'button';
      btn.className = 'menu-btn' + (b.active ? ' active' : '');
      if (b.id) btn.id = b.id;
      btn.textContent = b.label;
      btn.disabled = !!b.disabled;
      btn.addEventListener('click', () => {
        if (typeof b.onClick === 'function') b.onClick();
      });
      row.appendChild(btn);
    }
    parts.push(row);
    el.replaceChildren(...parts);
  }

  // {id, title, tag, avatar (a letter), lines, buttons [{id, label, onClick,
  // disabled, active}], timer}
  function show(options) {
    const o = options || {};
    if (!o.id) return null;
    const p = { id: o.id, title: o.title || '', tag: o.tag || '', avatar: o.avatar || '', lines: (o.lines || []).slice(), buttons: (o.buttons || []).slice(), timer: o.timer === undefined ? null : o.timer, urgent: false };
    popups.set(p.id, p);
    render(p);
    return p;
  }

  // Changes parts of an open pop-up: {lines, timer, urgent, button: {id, label, disabled}}.
  function update(id, changes) {
    const p = popups.get(id);
    if (!p) return false;
    const c = changes || {};
    if (Array.isArray(c.lines)) p.lines = c.lines.slice();
    if (c.line) p.lines[c.line.index] = c.line.text;
    if ('timer' in c) p.timer = c.timer;
    if ('urgent' in c) p.urgent = !!c.urgent;
    if (c.button) {
      const b = p.buttons.find((x) => x.id === c.button.id);
      if (b) Object.assign(b, c.button);
    }
    render(p);
    return true;
  }

  function close(id) {
    if (!popups.has(id)) return false;
    popups.delete(id);
    const d = doc();
    const el = d && d.getElementById('popup-' + id);
    if (el) el.remove();
    return true;
  }

  function closeAll() {
    for (const id of [...popups.keys()]) close(id);
    for (const key of [...countdowns.keys()]) stopCountdown(key);
  }

  // A whole-second countdown under a key: shows the full number at once,
  // then one less every second; at 0 it stops and runs onExpire.
  function startCountdown(key, seconds, onTick, onExpire) {
    stopCountdown(key);
    const c = { left: Math.max(0, Math.floor(seconds)), timer: null };
    countdowns.set(key, c);
    if (typeof onTick === 'function') onTick(c.left);
    const step = () => {
      if (c.left <= 0) {
        stopCountdown(key);
        if (typeof onExpire === 'function') onExpire();
      }
    };
    c.timer = setInterval(() => {
      if (countdowns.get(key) !== c) {
        clearInterval(c.timer); // replaced under its key: a late tick does nothing
        return;
      }
      c.left -= 1;
      if (typeof onTick === 'function') onTick(c.left);
      step();
    }, 1000);
    step();
    return c;
  }

  function stopCountdown(key) {
    const c = countdowns.get(key);
    if (!c) return false;
    clearInterval(c.timer);
    countdowns.delete(key);
    return true;
  }

  const ZorvanPopups = {
    show, update, close, closeAll, startCountdown, stopCountdown,
    isOpen: (id) => popups.has(id),
    get: (id) => {
      const p = popups.get(id);
      return p ? { ...p, lines: p.lines.slice(), buttons: p.buttons.map((b) => ({ ...b })) } : null;
    },
    countdownLeft: (key) => (countdowns.has(key) ? countdowns.get(key).left : null),
    click: (id, buttonId) => {
      const p = popups.get(id);
      const b = p && p.buttons.find((x) => x.id === buttonId);
      if (b && !b.disabled && typeof b.onClick === 'function') b.onClick();
      return !!b;
    },
  };
  root.ZorvanPopups = ZorvanPopups;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanPopups;
})(globalThis);
