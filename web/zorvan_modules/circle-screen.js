'use strict';
// The circle screens: questions and results drawn as a ring centred on the
// board with the diameter of ring 3. One ring at a time; a following screen
// replaces the content inside the same ring, the last one collapses it.
(function (root) {
  const COLLAPSE_MS = 220;
  const CONTENT_PAD_PCT = 15;

  let el = null;
  let open = false;
  let current = null; // the options of the screen shown
  let closeTimer = null;

  const reducedMotion = () => !!(root.matchMedia && root.matchMedia('(prefers-reduced-motion: reduce)').matches);

  // Base text size: 3.4 % of the diameter, adjusted for the content inset.
  function baseFontPx(diameter, contentPad) {
    const pad = Number.isFinite(contentPad) && contentPad >= 0 && contentPad <= 45 ? contentPad : CONTENT_PAD_PCT;
    return Math.max(9, diameter * 0.034 * ((100 - 2 * pad) / 70));
  }

  function place() {
    if (!el) return;
    const R = root.ZorvanRenderer;
    const canvas = root.document.getElementById('board');
    const m = R && R.metrics && R.metrics();
    if (!m || !canvas) return;
    const rect = canvas.getBoundingClientRect();
    const k = rect.width / m.W || 1;
    const d = 2 * m.RR[3] * k;
    el.style.width = d + 'px';
    el.style.height = d + 'px';
    el.style.left = rect.left + m.CX * k - d / 2 + 'px';
    el.style.top = rect.top + m.CY * k - d / 2 + 'px';
    el.style.fontSize = baseFontPx(d, root._circleContentPad) + 'px';
  }

  function button(choice) {
    const b = root.document.createElement('button');
    b.type = 'button';
    b.className = 'circle-btn' + (choice.kind ? ' ' + choice.kind : '');
    b.textContent = choice.label;
    if (choice.id) b.id = choice.id;
    b.disabled = !!choice.disabled;
    b.addEventListener('click', (e) => {
      e.stopPropagation();
      if (!b.disabled && typeof choice.onClick === 'function') choice.onClick();
    });
    return b;
  }

  // Both players facing each other with the score between them:
  // {player1: {name, avatarId, color}, player2: {...}, score, ratings}.
  function playersRow(p) {
    const d = root.document;
    const row = d.createElement('div');
    row.className = 'circle-players';
    const side = (key) => {
      const who = p[key] || {};
      const box = d.createElement('div');
      box.className = 'circle-player';
      box.dataset.side = key;
      const av = d.createElement('span');
      av.className = 'avatar circle-avatar';
      if (root.ZorvanAvatars) root.ZorvanAvatars.render(av, who.avatarId || null, { name: who.name, color: who.color, noAvatar: !who.avatarId, fallback: who.fallback });
      const name = d.createElement('div');
      name.className = 'circle-player-name';
      name.textContent = who.name || '';
      name.style.color = who.color || '';
      box.append(av, name);
      if (who.ratingId) {
        const r = d.createElement('div');
        r.className = 'circle-rating';
        r.id = who.ratingId;
        box.appendChild(r);
      }
      return box;
    };
    const score = d.createElement('div');
    score.className = 'circle-score';
    score.textContent = p.score || '';
    row.append(side('player1'), score, side('player2'));
    return row;
  }

  // Shows a screen {id, title, headline, lines, buttons, alt}; replaces the
  // content when a ring is already open.
  function show(options) {
    const d = root.document;
    if (!el) el = d.getElementById('circle-screen');
    if (!el) return null;
    if (closeTimer) {
      clearTimeout(closeTimer);
      closeTimer = null;
    }
    current = options || {};
    const content = el.querySelector('.circle-content');
    content.replaceChildren();
    const add = (cls, text) => {
      if (!text) return;
      const div = d.createElement('div');
      div.className = cls;
      div.textContent = text;
      content.appendChild(div);
    };
    add('circle-title', current.title);
    add('circle-headline', current.headline);
    for (const line of current.lines || []) add('circle-line', line);
    if (current.players) content.appendChild(playersRow(current.players));
    for (const line of current.linesAfter || []) add('circle-line', line);
    const row = d.createElement('div');
    row.className = 'circle-buttons';
    for (const choice of current.buttons || []) row.appendChild(button(choice));
    content.appendChild(row);
    el.dataset.screen = current.id || '';
    el.classList.toggle('alt', !!current.alt);
    place();
    el.classList.remove('hidden');
    if (!open) {
      el.classList.remove('open');
      void el.offsetWidth; // restart the expanding ring
    }
    el.classList.add('open');
    open = true;
    return el;
  }

  // Collapses the ring; then runs the callback (collapse time + 40 ms, or
  // 20 ms when reduced motion is asked for).
  function close(then) {
    if (!el || !open) {
      if (typeof then === 'function') then();
      return;
    }
    open = false;
    current = null;
    el.classList.remove('open');
    const wait = reducedMotion() ? 20 : COLLAPSE_MS + 40;
    closeTimer = setTimeout(() => {
      closeTimer = null;
      if (!open) el.classList.add('hidden');
      if (typeof then === 'function') then();
    }, wait);
  }

  function init() {
    el = root.document.getElementById('circle-screen');
    if (root.ZorvanEvents) root.ZorvanEvents.on('board-resized', place);
    root.addEventListener('resize', place);
  }

  const ZorvanCircle = {
    COLLAPSE_MS, baseFontPx, show, close, init, place,
    isOpen: () => open,
    currentId: () => (open && current ? current.id || '' : null),
    setButtonLabel: (id, label, disabled) => {
      const b = root.document.getElementById(id);
      if (!b) return;
      b.textContent = label;
      if (disabled !== undefined) b.disabled = !!disabled;
    },
  };
  root.ZorvanCircle = ZorvanCircle;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanCircle;
})(globalThis);
