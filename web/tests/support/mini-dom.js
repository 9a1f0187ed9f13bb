'use strict';
// A very small document for page modules that build elements and text
// nodes: enough for the chat's logs and inputs. Markup is refused outright:
// setting innerHTML or outerHTML, or calling insertAdjacentHTML, throws, so a
// test passing here shows that nothing reached HTML parsing.

class FakeNode {
  constructor(doc) {
    this.ownerDocument = doc;
    this.childNodes = [];
    this.parentNode = null;
  }

  // `inserts` counts the insertions into this node: a fragment is one
  appendChild(child) {
    this.inserts = (this.inserts || 0) + 1;
    const nodes = child.isFragment ? child.childNodes.splice(0) : [child];
    for (const c of nodes) {
      if (c.parentNode) c.parentNode.removeChild(c);
      c.parentNode = this;
      this.childNodes.push(c);
    }
    return child;
  }

  append(...nodes) {
    for (const n of nodes) this.appendChild(typeof n === 'string' ? this.ownerDocument.createTextNode(n) : n);
  }

  removeChild(child) {
    const at = this.childNodes.indexOf(child);
    if (at >= 0) this.childNodes.splice(at, 1);
    child.parentNode = null;
    return child;
  }

  replaceChildren(...nodes) {
    for (const c of this.childNodes) c.parentNode = null;
    this.childNodes = [];
    this.append(...nodes);
  }

  get textContent() {
    return this.childNodes.map((c) => c.textContent).join('');
  }

  set textContent(text) {
    this.replaceChildren(this.ownerDocument.createTextNode(String(text)));
  }

  get children() {
    return this.childNodes.filter((c) => c.tagName);
  }

  get childElementCount() {
    return this.children.length;
  }

  get firstElementChild() {
    return this.children[0] || null;
  }

  // every element below, depth first
  descendants() {
    const out = [];
    for (const c of this.children) out.push(c, ...c.descendants());
    return out;
  }
}

class FakeText extends FakeNode {
  constructor(doc, text) {
    super(doc);
    this.data = String(text);
  }

  get textContent() {
    return this.data;
  }
}

class Fragment extends FakeNode {
  get isFragment() {
    return true;
  }
}

function refuseMarkup() {
  throw new Error('markup refused: lines are built from text nodes');
}

class FakeElement extends FakeNode {
  constructor(doc, tag) {
    super(doc);
    this.tagName = tag.toUpperCase();
    this.dataset = {};
    this.style = { setProperty(k, v) { this[k] = v; } };
    this.className = '';
    this.scrolls = 0; // how often the log was scrolled
    this.top = 0;
    this.value = '';
    this.listeners = {};
    const el = this;
    this.classList = {
      list: () => el.className.split(/\s+/).filter(Boolean),
      contains: (c) => el.classList.list().includes(c),
      add: (...cs) => {
        el.className = [...new Set([...el.classList.list(), ...cs])].join(' ');
      },
      remove: (...cs) => {
        el.className = el.classList.list().filter((x) => !cs.includes(x)).join(' ');
      },
      toggle: (c, on) => {
        const want = on === undefined ? !el.classList.contains(c) : !!on;
        if (want) el.classList.add(c);
        else el.classList.remove(c);
        return want;
      },
    };
  }

  get scrollTop() {
    return this.top;
  }

  set scrollTop(v) {
    this.scrolls += 1;
    this.top = v;
  }

  get scrollHeight() {
    return this.childNodes.length * 10;
  }

  set innerHTML(v) {
    refuseMarkup();
  }

  set outerHTML(v) {
    refuseMarkup();
  }

  insertAdjacentHTML() {
    refuseMarkup();
  }

  addEventListener(type, fn) {
    (this.listeners[type] = this.listeners[type] || []).push(fn);
  }

  closest() {
    return null;
  }
}

const camel = (attr) => attr.replace(/^data-/, '').replace(/-([a-z])/g, (m, c) => c.toUpperCase());

function matches(el, selector) {
  const m = /^\[(data-[a-z-]+)(?:="([^"]*)")?\]$/.exec(selector);
  if (!m) return false;
  const v = el.dataset[camel(m[1])];
  return m[2] === undefined ? v !== undefined : v === m[2];
}

function createDocument(ids) {
  const doc = {
    readyState: 'complete',
    createElement: (tag) => new FakeElement(doc, tag),
    createTextNode: (text) => new FakeText(doc, text),
    createDocumentFragment: () => new Fragment(doc),
    getElementById: (id) => doc.byId[id] || null,
    // attribute selectors only: [data-x] or [data-x="v"], comma-separated
    querySelectorAll: (selector) => doc.body.descendants().filter((e) => selector.split(',').some((one) => matches(e, one.trim()))),
    querySelector: (selector) => doc.querySelectorAll(selector)[0] || null,
    addEventListener() {},
    byId: {},
  };
  doc.body = new FakeElement(doc, 'body');
  for (const [id, tag] of Object.entries(ids || {})) {
    const el = new FakeElement(doc, tag);
    el.id = id;
    doc.byId[id] = el;
  }
  return doc;
}

module.exports = { createDocument };
