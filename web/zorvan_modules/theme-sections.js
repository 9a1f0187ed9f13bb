'use strict';
// The global sections of the menu preset: surfaces the element pass cannot
// reach (canvas widgets, rows built later, inline SVG holders). Each goes out
// as style variables on the document root or as a page-global record that
// the drawing code reads; a section whose surface is missing from the page
// is still applied as values and otherwise skipped.
(function (root) {
  const Colour = root.ZorvanThemeColour || require('./theme-colour.js');
  const Safety = root.ZorvanThemeSafety || require('./theme-safety.js');

  const isObj = (v) => !!v && typeof v === 'object' && !Array.isArray(v);
  const num = (v, ok) => (typeof v === 'number' && Number.isFinite(v) && (!ok || ok(v)) ? v : null);
  const pos = (v) => num(v, (x) => x > 0);
  const nonNeg = (v) => num(v, (x) => x >= 0);

  function setVar(doc, name, value) {
    const s = doc.documentElement.style;
    if (value === null || value === undefined) s.removeProperty(name);
    else s.setProperty(name, String(value));
  }

  function setGlobal(name, value) {
    if (value === null || value === undefined) delete root[name];
    else root[name] = value;
  }

  // ----- inline SVG widgets, fetched once per URL and sanitised -----
  const svgCache = new Map();
  function fetchSvg(url) {
    if (!Safety.isSafeUrl(url)) return Promise.resolve('');
    if (!svgCache.has(url)) {
      const u = url + (url.includes('?') ? '&' : '?') + 't=' + Date.now();
      svgCache.set(url, root.fetch(u).then((r) => (r.ok ? r.text() : '')).then((t) => Safety.sanitiseSvg(t))
        .catch(() => ''));
    }
    return svgCache.get(url);
  }
  const cachedSvg = new Map(); // url -> markup once arrived

  // a style rule scoped to one holder: stroke colour and width of its drawing
  function scopedStrokeRule(doc, id, selector, sec, palette) {
    let style = doc.getElementById(id);
    if (!style) {
      style = doc.createElement('style');
      style.id = id;
      doc.head.appendChild(style);
    }
    const shapes = 'path, line, polyline, polygon, circle, ellipse, rect';
    const rule = (sel, colour, width) => {
      const decl = [];
      if (colour) decl.push('stroke: ' + colour + ' !important');
      if (width !== null) decl.push('stroke-width: ' + width + ' !important');
      return decl.length ? shapes.split(', ').map((s) => sel + ' ' + s).join(', ') + ' { ' + decl.join('; ') + ' }\n' : '';
    };
    style.textContent = rule(selector, Colour.resolveSlot(sec.strokeColor, palette), pos(sec.strokeWidth)) +
      rule(selector + ':hover', Colour.resolveSlot(sec.hoverColor, palette), null);
  }

  function fillHolder(holder, url, onFail) {
    return fetchSvg(url).then((markup) => {
      if (!markup) return onFail && onFail();
      holder.innerHTML = markup;
      const svg = holder.querySelector('svg');
      if (svg) {
        svg.removeAttribute('width');
        svg.removeAttribute('height');
        svg.style.overflow = 'visible';
      }
      return markup;
    });
  }

  function applySvgWidget(doc, sec, palette, holderSelector, defaultUrl, styleId) {
    const s = isObj(sec) ? sec : {};
    const url = Safety.isSafeUrl(s.url) ? s.url : defaultUrl;
    const holder = doc.querySelector(holderSelector);
    if (!holder || !url) return null;
    scopedStrokeRule(doc, styleId, holderSelector, s, palette);
    return fillHolder(holder, url, () => { holder.innerHTML = ''; });
  }

  const sections = {
    settingsBox(doc, sec, palette) {
      const s = isObj(sec) ? sec : {};
      setVar(doc, '--settings-title-gap', num(s.titleGap, (v) => v >= -4 && v <= 10) !== null ? s.titleGap + 'vh' : null);
      setVar(doc, '--settings-title-align', ['left', 'center', 'right'].includes(s.titleAlign) ? s.titleAlign : null);
      setVar(doc, '--settings-title-color', Colour.resolveSlot(s.titleColor, palette));
    },
    passMenu(doc, sec, palette) {
      if (!isObj(sec)) return setGlobal('_passMenuStyle', null);
      const rec = {};
      for (const k of ['bg', 'frame', 'line', 'highlight', 'colYour', 'colEnemy', 'colBoth']) {
        const c = Colour.resolveSlot(sec[k], palette);
        if (c) rec[k] = c;
      }
      if (pos(sec.fs)) rec.fs = sec.fs;
      if (nonNeg(sec.borderWidth) !== null) rec.borderWidth = sec.borderWidth;
      if (sec.glow === false) rec.glow = false;
      setGlobal('_passMenuStyle', rec);
      const r = root.ZorvanRenderer;
      if (r && typeof r.draw === 'function') r.draw();
    },
    eloGraph(doc, sec, palette) {
      if (!isObj(sec)) return setGlobal('_eloGraphStyle', null);
      const rec = {};
      for (const k of ['grid', 'axisLabel', 'line', 'area', 'point', 'bg', 'plot', 'wrapBorder', 'wrapBg']) {
        const c = Colour.resolveSlot(sec[k], palette);
        if (c) rec[k] = c;
      }
      for (const k of ['lineWidth', 'pointSize', 'areaScale', 'fontScale', 'wrapBorderWidth']) if (pos(sec[k])) rec[k] = sec[k];
      if (typeof sec.areaFill === 'string') rec.areaFill = sec.areaFill;
      if (Safety.isSafeFamily(sec.font)) rec.font = sec.font;
      setGlobal('_eloGraphStyle', rec);
    },
    splashLogo(doc, sec, palette) {
      const hero = doc.querySelector('#login-screen .login-hero');
      if (!hero) return null;
      if (!isObj(sec) || sec.enabled !== true || !Safety.isSafeUrl(sec.url)) return null;
      scopedStrokeRule(doc, 'theme-splash-logo', '#login-screen .login-hero', sec, palette);
      return fillHolder(hero, sec.url);
    },
    panelToggle(doc, sec, palette) {
      const s = isObj(sec) ? sec : {};
      for (const k of ['size', 'dx', 'dy', 'gap', 'grab']) setVar(doc, '--panel-toggle-' + k, num(s[k]) !== null ? s[k] + 'vmin' : null);
      setVar(doc, '--panel-toggle-flip', s.flip === true ? '-1' : null);
      return applySvgWidget(doc, s, palette, '#side-panel-collapse .toggle-art', '/images/panel-toggle/arrow.svg', 'theme-panel-toggle');
    },
    chatNotify(doc, sec, palette) {
      const s = isObj(sec) ? sec : {};
      setVar(doc, '--chat-notify-size', num(s.size) !== null ? s.size + 'vmin' : null);
      return applySvgWidget(doc, s, palette, '#chat-badge .notify-art', '/images/chat-notify/notify.svg', 'theme-chat-notify');
    },
    searchSpinner(doc, sec, palette) {
      const s = isObj(sec) ? sec : {};
      const colour = Colour.resolveSlot(s.color, palette);
      setVar(doc, '--spinner-color', colour);
      setVar(doc, '--spinner-track', Colour.resolveSlot(s.track, palette));
      const glow = colour || 'var(--accent-gold)';
      setVar(doc, '--spinner-glow', s.glow === false ? 'none' : `drop-shadow(0 0 2px ${glow}) drop-shadow(0 0 6px ${glow})`);
    },
    volumeSlider(doc, sec, palette) {
      const s = isObj(sec) ? sec : {};
      setVar(doc, '--volume-color', Colour.resolveSlot(s.color, palette));
      setVar(doc, '--volume-track-color', Colour.resolveSlot(s.trackColor, palette));
      setVar(doc, '--volume-track-width', pos(s.trackWidth) !== null ? s.trackWidth + 'px' : null);
    },
    resultCircle(doc, sec, palette) {
      const s = isObj(sec) ? sec : {};
      const colour = (k, d) => Colour.resolveSlot(s[k], palette) || d;
      setVar(doc, '--circle-ring', colour('color', '#FFFF00'));
      setVar(doc, '--circle-ring-alt', colour('altColor', '#00FF00'));
      setVar(doc, '--circle-stroke', (pos(s.strokeWidth) || 2) + 'px');
      const fill = Colour.parseCssColour(colour('fill', '#000000')) || { r: 0, g: 0, b: 0 };
      const fo = num(s.fillOpacity, (v) => v >= 0 && v <= 1);
      setVar(doc, '--circle-fill', Colour.rgbaText(fill, fo === null ? 0.85 : fo));
      const bo = num(s.backdropOpacity, (v) => v >= 0 && v <= 1);
      setVar(doc, '--circle-backdrop', 'rgba(0,0,0,' + (bo === null ? 0 : bo) + ')');
      for (const [k, d] of [['avatarScale', 1], ['nameScale', 1], ['unitScale', 0.6]]) setVar(doc, '--circle-' + k, nonNeg(s[k]) ?? d);
      setVar(doc, '--circle-avatar-gap', nonNeg(s.avatarGap) ?? 0.5);
      const pad = num(s.contentPad, (v) => v >= 0 && v <= 45) ?? 15;
      setVar(doc, '--circle-content-pad', pad + '%');
      setVar(doc, '--circle-reveal', (100 / (1 - (2 * pad) / 100)).toFixed(2) + '%');
      setGlobal('_circleContentPad', pad);
    },
    challengeFrame(doc, sec) {
      setVar(doc, '--challenge-frame-width', isObj(sec) && pos(sec.lineWidth) ? sec.lineWidth + 'px' : null);
    },
    matchFound(doc, sec) {
      const s = isObj(sec) ? sec : {};
      setVar(doc, '--match-found-avatar-scale', nonNeg(s.avatarScale) ?? 1);
      setVar(doc, '--match-found-timer-gap', (num(s.timerGap) ?? 0) + 'vh');
    },
    confirmPw(doc, sec) {
      const s = isObj(sec) ? sec : {};
      const copy = {};
      for (const [k, d] of Object.entries(CONFIRM_PW_TEXTS)) copy[k] = typeof s[k] === 'string' && s[k].trim() ? s[k] : d;
      setGlobal('_confirmPwCopy', copy);
      const input = doc.getElementById('confirm-pw-input');
      if (input) input.setAttribute('placeholder', copy.passwordPlaceholder);
    },
    updateBar(doc, sec, palette) {
      const s = isObj(sec) ? sec : {};
      setVar(doc, '--update-bar-line', (num(s.lineWidth, (v) => v >= 0 && v <= 24) ?? 2) + 'px');
      setVar(doc, '--update-bar-width', (num(s.width, (v) => v >= 0 && v <= 100) ?? 100) + '%');
      setVar(doc, '--update-bar-height', (num(s.height, (v) => v >= 0 && v <= 20) ?? 1.2) + 'vh');
      setVar(doc, '--update-bar-color', Colour.resolveSlot(s.color, palette) || 'var(--player1-color)');
    },
    scrollbar(doc, sec) {
      const s = isObj(sec) ? sec : {};
      setGlobal('_sbStepPx', pos(s.stepPx) ?? 60);
    },
    gameHud(doc, sec, palette) {
      const s = isObj(sec) ? sec : {};
      setVar(doc, '--clock-font', Safety.isSafeFamily(s.clockFont) ? s.clockFont : null);
      setVar(doc, '--clock-size', pos(s.clockSize));
      setVar(doc, '--clock-color', Colour.resolveSlot(s.clockColor, palette));
      setVar(doc, '--tooltip-font', Safety.isSafeFamily(s.tooltipFont) ? s.tooltipFont : null);
      for (const k of ['tooltipColor', 'tooltipBg', 'tooltipBorderColor', 'tabAccent', 'tabActive', 'tabSeam', 'tabSeamHighlight']) {
        setVar(doc, '--hud-' + k.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase()), Colour.resolveSlot(s[k], palette));
      }
      setVar(doc, '--panel-slide-ms', nonNeg(s.panelSlideMs) !== null ? s.panelSlideMs + 'ms' : null);
      for (const k of ['panelWidthPct', 'panelMinPct', 'panelMaxPct']) setGlobal('_' + k, pos(s[k]));
      setGlobal('_tooltipDelayMs', nonNeg(s.tooltipDelayMs) ?? 0);
      setGlobal('_tooltipHoldMs', nonNeg(s.tooltipHoldMs) ?? 0);
    },
    panelPercents(doc, cfg) {
      for (const k of ['lobbyPanelWidthPct', 'lobbyPanelMinPct', 'lobbyPanelMaxPct']) setGlobal('_' + k, pos(cfg[k]));
      setGlobal('_drawCooldownSec', nonNeg(cfg.drawCooldownSec) ?? 60);
      const lh = (v) => (pos(v) && v !== 1.5 ? String(v) : null);
      setVar(doc, '--chat-line-height', lh(cfg.lobbyChatLineHeight));
      setVar(doc, '--search-line-height', lh(cfg.lobbySearchLineHeight));
    },
    spectatorBar(doc, sec, palette) {
      const s = isObj(sec) ? sec : {};
      for (const k of ['bg', 'color', 'borderColor', 'eyeColor']) setVar(doc, '--spectator-' + k, Colour.resolveSlot(s[k], palette));
    },
    frames(doc, cfg, palette) {
      const lobby = isObj(cfg.lobbyBox) ? cfg.lobbyBox : {};
      setVar(doc, '--lobby-box-inset', nonNeg(lobby.inset) !== null ? lobby.inset + 'px' : null);
      const board = isObj(cfg.boardBox) ? cfg.boardBox : {};
      const on = board.enabled === true;
      doc.body.classList.toggle('board-box-on', on);
      setVar(doc, '--board-box-inset', on && nonNeg(board.inset) !== null ? board.inset + 'px' : null);
      setVar(doc, '--board-box-width', on && pos(board.width) ? board.width + 'px' : null);
      setVar(doc, '--board-box-color', on ? Colour.resolveSlot(board.color, palette) : null);
    },
    avatarSelect(doc, sec, palette) {
      setVar(doc, '--avatar-select-highlight', (isObj(sec) && Colour.resolveSlot(sec.highlight, palette)) || null);
    },
    // stroke thickness of every avatar: base x (D / 100) ^ curve at D px wide
    avatar(doc, sec) {
      const s = isObj(sec) ? sec : {};
      const rec = { lineWidth: pos(s.lineWidth) ?? 2.5, curve: nonNeg(s.curve) ?? 1, manageSize: pos(s.manageSize) ?? 1 };
      setGlobal('_avatarLineStyle', rec);
      setVar(doc, '--avatar-manage-size', rec.manageSize === 1 ? null : rec.manageSize);
      const avatars = root.ZorvanAvatars;
      if (avatars && typeof avatars.restyle === 'function') avatars.restyle();
      return rec;
    },
    socials(doc, sec, palette) {
      const row = doc.querySelector('.socials');
      if (!row) return [];
      row.textContent = '';
      const items = isObj(sec) && Array.isArray(sec.items) ? sec.items : [];
      const shown = items.filter((it) => isObj(it) && it.enabled !== false && Safety.isSafeUrl(it.url) && Safety.isSafeUrl(it.svgFile));
      for (const it of shown) {
        const key = String(it.key || '').replace(/[^A-Za-z0-9_-]/g, '') || 'x';
        const a = doc.createElement('a');
        a.className = 'social-link social-' + key;
        a.href = it.url;
        a.target = '_blank';
        a.rel = 'noopener noreferrer';
        if (typeof it.label === 'string') a.title = it.label;
        row.appendChild(a);
        scopedStrokeRule(doc, 'theme-social-' + key, '.social-' + key, it, palette);
        fillHolder(a, it.svgFile);
      }
      return shown;
    },
  };

  const CONFIRM_PW_TEXTS = {
    deleteTitle: 'DELETE ACCOUNT',
    deleteBody: 'This permanently deletes your account, your game history, and signs you out. This cannot be undone. Enter your password to confirm.',
    deleteBtn: 'DELETE',
    resetTitle: 'RESET STATS',
    resetBody: 'This wipes your ranked + unranked game history and resets your ELO, wins, losses, and games played. This cannot be undone. Enter your password to confirm.',
    resetBtn: 'RESET STATS',
    passwordPlaceholder: 'CONFIRM PASSWORD',
  };

  // ----- lobby icons -----
  const ICONS = { challenge: ['challengeIcon', '/images/lobby-icons/challenge.svg'],
    watch: ['watchIcon', '/images/lobby-icons/watch.svg'], blocked: ['blockedIcon', '/images/lobby-icons/blocked.svg'] };
  const iconUrls = {};

  function applyLobbyIcons(doc, cfg, palette) {
    const waits = [];
    for (const [kind, [key, dflt]] of Object.entries(ICONS)) {
      const s = isObj(cfg[key]) ? cfg[key] : {};
      const url = Safety.isSafeUrl(s.url) ? s.url : dflt;
      iconUrls[kind] = url;
      setVar(doc, '--icon-' + kind + '-scale', pos(s.scale) ?? 1);
      scopedStrokeRule(doc, 'theme-icon-' + kind, '.lobby-icon-' + kind, s, palette);
      waits.push(fetchSvg(url).then((markup) => {
        if (!markup) return;
        cachedSvg.set(url, markup);
        for (const holder of Array.from(doc.querySelectorAll('.lobby-icon-' + kind + ':empty'))) holder.innerHTML = markup;
        const Ev = root.CustomEvent || (doc.defaultView && doc.defaultView.CustomEvent);
        if (root.dispatchEvent && Ev) root.dispatchEvent(new Ev('zorvan-lobby-icons-loaded', { detail: { kind } }));
      }));
    }
    return Promise.all(waits);
  }

  // the icon's SVG in an inline holder, or '' until it has arrived
  function iconMarkup(kind) {
    const markup = iconUrls[kind] && cachedSvg.get(iconUrls[kind]);
    return markup ? '<span class="lobby-icon lobby-icon-' + kind + '">' + markup + '</span>' : '';
  }

  const ZorvanThemeSections = { sections, applyLobbyIcons, iconMarkup, fetchSvg, CONFIRM_PW_TEXTS, setVar };
  root.ZorvanThemeSections = ZorvanThemeSections;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanThemeSections;
})(globalThis);
