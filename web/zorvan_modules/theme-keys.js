'use strict';
// Theme keys: every element inside a themed container gets a key "<stack
// key>.<signature>" that survives rewording and re-ordering of other
// elements, so a preset entry keeps finding its element.
(function (root) {
  // Containers that are not menu pages, with their stack key.
  const FIXED_CONTAINERS = [
    ['#side-panel', 'panel'],
    ['#lobby-screen .lobby-panel', 'lobby-users'],
    ['#update-screen .update-stack', 'update'],
    ['#update-restart', 'update'],
  ];
  // A container inside one of these overlays takes the overlay's key.
  const OVERLAYS = [
    ['#confirm-pw', 'confirm-pw'], ['#exit-confirm', 'exit-confirm'], ['#update-screen', 'update'],
    ['#challenge-incoming', 'challenge-incoming'], ['#match-found', 'match-found'], ['#reconnect', 'reconnect'],
  ];
  const GENERIC_STACK = 'menu-stack';
  const SIG_TEXT_LENGTH = 22;

  // "menu-stack settings" -> "settings"; "stack" without a page class.
  function stackKeyOf(container) {
    for (const [selector, key] of OVERLAYS) {
      if (container.closest && container.closest(selector)) return key;
    }
    for (const [selector, key] of FIXED_CONTAINERS) {
      if (container.matches && container.matches(selector)) return key;
    }
    const own = Array.from(container.classList || []).find((c) => c !== GENERIC_STACK);
    return own || 'stack';
  }

  const isFormInput = (el) => /^(INPUT|SELECT|TEXTAREA|OPTION)$/.test(el.tagName);

  // Text of the element and its descendants, skipping descendants that have
  // an id (code fills those: names, numbers, toggle labels) and form inputs.
  function stableText(el, whole) {
    let out = '';
    for (const child of Array.from(el.childNodes)) {
      if (child.nodeType === 3) out += child.nodeValue;
      else if (child.nodeType === 1 && !isFormInput(child) && (whole || !child.id)) out += stableText(child, whole);
    }
    return out;
  }

  const textSignature = (text) => {
    const s = text.trim().replace(/[^A-Za-z0-9]/g, '').slice(0, SIG_TEXT_LENGTH);
    return s ? 't_' + s : '';
  };

  // the first identifier a click handler attribute calls
  function handlerName(el) {
    const onclick = el.getAttribute('onclick');
    const m = onclick && /^\s*(?:return\s+)?([A-Za-z_$][\w$]*)/.exec(onclick);
    return m ? m[1] : '';
  }

  function signatureOf(el) {
    const pinned = el.getAttribute('data-sig');
    if (pinned) return pinned;
    const action = el.getAttribute('data-action') || handlerName(el);
    if (action) return action;
    if (el.id) return 'id_' + el.id;
    const tab = el.getAttribute('data-tab');
    if (tab) return 'tab_' + tab;
    const text = textSignature(stableText(el, false));
    if (text) return text;
    const cls = el.classList && el.classList[0];
    return 'c_' + (cls || 'x');
  }

  // The older key built from the element's whole text, when it differs.
  function legacySignatureOf(el, signature) {
    if (!signature.startsWith('t_')) return '';
    const whole = textSignature(stableText(el, true));
    return whole && whole !== signature ? whole : '';
  }

  // Elements that are themed as a whole with their drawing: an avatar's SVG
  // or a canvas is never walked into.
  const SKIP_INSIDE = 'svg, canvas, .avatar-art';

  function containersOf(doc) {
    const found = [];
    const seen = new Set();
    const add = (el, key) => {
      if (!el || seen.has(el)) return;
      seen.add(el);
      found.push({ el, stackKey: key || stackKeyOf(el) });
    };
    for (const el of Array.from(doc.querySelectorAll('.' + GENERIC_STACK))) add(el);
    for (const [selector, key] of FIXED_CONTAINERS) {
      for (const el of Array.from(doc.querySelectorAll(selector))) add(el, stackKeyOf(el) === 'stack' ? key : undefined);
    }
    return found;
  }

  // [{el, key, legacyKey, stackKey, container}] for every themed element of
  // the page, in document order; an element inside a nested container
  // belongs to the innermost one.
  function walk(doc) {
    const containers = containersOf(doc);
    const containerSet = new Set(containers.map((c) => c.el));
    const out = [];
    for (const c of containers) {
      const counts = new Map();
      const visit = (parent) => {
        for (const el of Array.from(parent.children)) {
          if (containerSet.has(el)) continue;
          const sig = signatureOf(el);
          const n = (counts.get(sig) || 0) + 1;
          counts.set(sig, n);
          const suffix = n > 1 ? '_' + n : '';
          const legacy = legacySignatureOf(el, sig);
          out.push({
            el, container: c.el, stackKey: c.stackKey,
            key: c.stackKey + '.' + sig + suffix,
            legacyKey: legacy ? c.stackKey + '.' + legacy + suffix : '',
          });
          if (!el.matches(SKIP_INSIDE)) visit(el);
        }
      };
      visit(c.el);
    }
    return out;
  }

  const ZorvanThemeKeys = { walk, stackKeyOf, signatureOf, stableText, containersOf };
  root.ZorvanThemeKeys = ZorvanThemeKeys;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanThemeKeys;
})(globalThis);
