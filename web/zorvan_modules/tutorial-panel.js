'use strict';
// ADA's narrator panel beside the board: her avatar in the narrator green,
// the typed narration, the pulsing advance arrow and the "Main Menu" and
// "Settings" buttons. It takes the side panel's place while the tutorial
// runs. A beat is laid out whole before it is typed (the untyped rest holds
// its place invisibly) and its size fitted once, so nothing moves as it types.
(function (root) {
  const Narration = root.ZorvanTutorialNarration || require('./tutorial-narration.js');

  const NARRATOR_GREEN = '#39ff14';
  const SVG_NS = 'http://www.w3.org/2000/svg';

  let el = null;
  let parts = null;
  let scale = 1;
  let resizeObserver = null;
  let onResize = null;

  const doc = () => root.document;

  function make(tag, cls, text) {
    const e = doc().createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // A chevron pointing down, drawn in the text colour.
  function arrowDrawing() {
    const svg = doc().createElementNS(SVG_NS, 'svg');
    svg.setAttribute('viewBox', '0 0 24 16');
    svg.setAttribute('aria-hidden', 'true');
    const path = doc().createElementNS(SVG_NS, 'path');
    const attrs = { d: 'M2 2 L12 13 L22 2', fill: 'none', stroke: 'currentColor', 'stroke-width': '2.6', 'stroke-linecap': 'round', 'stroke-linejoin': 'round' };
    for (const [k, v] of Object.entries(attrs)) path.setAttribute(k, v);
    svg.appendChild(path);
    return svg;
  }

  // Builds the panel. handlers: {onAdvance, onMenu, onSettings}; settings
  // is offered only when there is a settings menu to open.
  function mount(handlers, options) {
    unmount();
    const h = handlers || {};
    const o = options || {};
    el = make('aside', 'tutorial-panel');
    el.id = 'tutorial-panel';
    el.setAttribute('aria-live', 'polite');
    const head = make('div', 'tutorial-head');
    const avatar = make('span', 'avatar tutorial-avatar');
    const name = make('div', 'tutorial-name', o.narrator || 'ADA');
    head.append(avatar, name);
    const textBox = make('div', 'tutorial-text');
    const inner = make('div', 'tutorial-text-inner');
    const prior = make('span', 'tutorial-prior');
    const typed = make('span', 'tutorial-typed');
    const untyped = make('span', 'tutorial-untyped');
    inner.append(prior, typed, untyped);
    textBox.appendChild(inner);
    const arrow = make('div', 'tutorial-arrow');
    arrow.appendChild(arrowDrawing());
    const buttons = make('div', 'tutorial-buttons');
    const menu = make('button', 'menu-btn tutorial-btn', 'Main Menu');
    menu.type = 'button';
    menu.dataset.tutorial = 'menu';
    const settings = make('button', 'menu-btn tutorial-btn', 'Settings');
    settings.type = 'button';
    settings.dataset.tutorial = 'settings';
    if (o.settings === false) settings.classList.add('hidden');
    buttons.append(menu, settings);
    el.append(head, textBox, arrow, buttons);
    parts = { avatar, name, textBox, inner, prior, typed, untyped, arrow, menu, settings };
    applyLayout(o);
    setArrow(false);

    menu.addEventListener('click', (e) => {
      e.stopPropagation();
      if (typeof h.onMenu === 'function') h.onMenu();
    });
    settings.addEventListener('click', (e) => {
      e.stopPropagation();
      if (typeof h.onSettings === 'function') h.onSettings();
    });
    el.addEventListener('click', () => {
      if (typeof h.onAdvance === 'function') h.onAdvance();
    });
    // the keyboard reads on too, once the panel has the focus
    el.tabIndex = 0;
    el.setAttribute('role', 'button');
    el.addEventListener('keydown', (e) => {
      if ((e.key !== 'Enter' && e.key !== ' ') || e.target !== el) return;
      e.preventDefault();
      if (typeof h.onAdvance === 'function') h.onAdvance();
    });
    doc().body.appendChild(el);

    onResize = () => fit();
    if (typeof root.ResizeObserver === 'function') {
      resizeObserver = new root.ResizeObserver(onResize);
      resizeObserver.observe(textBox);
    } else {
      root.addEventListener('resize', onResize);
    }
    return el;
  }

  // The preset's layout values, as style variables of the panel.
  function applyLayout(o) {
    const set = (name, value) => el.style.setProperty(name, value);
    if (Number.isFinite(o.avatarGapVmin)) set('--tutorial-avatar-gap', o.avatarGapVmin + 'vmin');
    if (Number.isFinite(o.arrowScale)) set('--tutorial-arrow-scale', String(o.arrowScale));
    if (Number.isFinite(o.arrowGapVmin)) set('--tutorial-arrow-gap', o.arrowGapVmin + 'vmin');
    if (typeof o.menuBtnHoverColor === 'string') set('--tutorial-btn-hover', o.menuBtnHoverColor);
  }

  function unmount() {
    if (resizeObserver) resizeObserver.disconnect();
    else if (onResize) root.removeEventListener('resize', onResize);
    resizeObserver = null;
    onResize = null;
    if (el) el.remove();
    el = null;
    parts = null;
  }

  // The narrator's face: an avatar id through the avatar module, or a
  // root-relative picture.
  function setAvatar(avatar, name) {
    if (!parts) return;
    const box = parts.avatar;
    box.style.color = NARRATOR_GREEN;
    if (typeof avatar === 'string' && avatar.startsWith('/')) {
      const img = make('img', 'tutorial-avatar-img');
      img.alt = '';
      img.src = avatar;
      box.replaceChildren(img);
    } else if (root.ZorvanAvatars && typeof root.ZorvanAvatars.render === 'function') {
      root.ZorvanAvatars.render(box, avatar, { color: NARRATOR_GREEN, name, fallback: 'A' });
    } else {
      box.textContent = (name || 'A').charAt(0);
    }
  }

  // A new beat: the earlier text, then this beat laid out whole and typed
  // from nothing.
  function showBeat(prior, beatText) {
    if (!parts) return;
    parts.textBox.classList.remove('message');
    parts.prior.textContent = prior;
    parts.typed.textContent = '';
    parts.untyped.textContent = beatText;
    fit();
  }

  function setTyped(beatText, count) {
    if (!parts) return;
    parts.typed.textContent = beatText.slice(0, count);
    parts.untyped.textContent = beatText.slice(count);
  }

  // A message instead of narration (the tutorial could not load).
  function showMessage(text) {
    if (!parts) return;
    parts.textBox.classList.add('message');
    parts.prior.textContent = text;
    parts.typed.textContent = '';
    parts.untyped.textContent = '';
    fit();
  }

  function setArrow(on) {
    if (parts) parts.arrow.classList.toggle('shown', !!on);
  }

  // The largest text size up to the full one at which the whole beat fits.
  function fit() {
    if (!parts) return scale;
    const box = parts.textBox;
    const inner = parts.inner;
    const fits = (k) => {
      inner.style.setProperty('--tutorial-text-scale', String(k));
      return inner.scrollHeight <= box.clientHeight + 1;
    };
    scale = box.clientHeight > 0 ? Narration.fitScale(fits) : 1;
    inner.style.setProperty('--tutorial-text-scale', String(scale));
    return scale;
  }

  const ZorvanTutorialPanel = {
    NARRATOR_GREEN,
    mount, unmount, setAvatar, showBeat, setTyped, showMessage, setArrow, fit,
    isMounted: () => !!el,
    element: () => el,
    scale: () => scale,
  };
  root.ZorvanTutorialPanel = ZorvanTutorialPanel;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanTutorialPanel;
})(globalThis);
