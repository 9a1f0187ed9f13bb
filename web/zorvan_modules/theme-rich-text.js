'use strict';
// The small text dialect of the Learn pages' story and rules: blocks split by
// blank lines; "# " a section title, "## " a sub-heading, anything else a
// paragraph; "**" pairs make bold runs; one line break is a hard break. It is
// built as elements and text nodes, never parsed as markup, so a preset's
// "<" and "&" show as written.
(function (root) {
  // [{kind: 'title'|'sub'|'para', lines: [[{text, bold}]]}]
  function parse(source) {
    const text = typeof source === 'string' ? source.replace(/\r\n?/g, '\n') : '';
    const blocks = [];
    for (const raw of text.split(/\n[ \t]*\n+/)) {
      const block = raw.replace(/^\n+|\n+$/g, '');
      if (block.trim() === '') continue;
      let kind = 'para';
      let body = block;
      if (block.startsWith('## ')) {
        kind = 'sub';
        body = block.slice(3);
      } else if (block.startsWith('# ')) {
        kind = 'title';
        body = block.slice(2);
      }
      blocks.push({ kind, lines: body.split('\n').map(runsOf) });
    }
    return blocks;
  }

  // "a **b** c" -> a, b (bold), c; an unmatched trailing "**" stays literal.
  function runsOf(line) {
    const parts = line.split('**');
    const runs = [];
    const paired = parts.length % 2 === 1 ? parts.length : parts.length - 1;
    for (let i = 0; i < paired; i++) {
      if (parts[i]) runs.push({ text: parts[i], bold: i % 2 === 1 });
    }
    if (paired < parts.length) {
      const tail = '**' + parts[parts.length - 1];
      const last = runs[runs.length - 1];
      if (last && !last.bold) last.text += tail;
      else runs.push({ text: tail, bold: false });
    }
    return runs;
  }

  const TAGS = { title: 'h3', sub: 'h4', para: 'p' };

  // Replaces the slot's content with the built blocks.
  function render(el, source) {
    const doc = el.ownerDocument;
    while (el.firstChild) el.removeChild(el.firstChild);
    for (const block of parse(source)) {
      const node = doc.createElement(TAGS[block.kind]);
      node.className = 'rich-' + block.kind;
      block.lines.forEach((runs, i) => {
        if (i > 0) node.appendChild(doc.createElement('br'));
        for (const run of runs) {
          const text = doc.createTextNode(run.text);
          if (run.bold) {
            const b = doc.createElement('strong');
            b.appendChild(text);
            node.appendChild(b);
          } else {
            node.appendChild(text);
          }
        }
      });
      el.appendChild(node);
    }
  }

  // The slot's shipped content back in the dialect (its default text).
  function serialise(el) {
    const blocks = [];
    for (const node of Array.from(el.children)) {
      const tag = node.tagName.toLowerCase();
      const prefix = /^h[1-3]$/.test(tag) ? '# ' : /^h[4-6]$/.test(tag) ? '## ' : '';
      let text = '';
      const visit = (n) => {
        for (const c of Array.from(n.childNodes)) {
          if (c.nodeType === 3) text += c.nodeValue.replace(/\s*\n\s*/g, ' ');
          else if (c.nodeType === 1 && c.tagName === 'BR') text += '\n';
          else if (c.nodeType === 1 && (c.tagName === 'STRONG' || c.tagName === 'B')) {
            text += '**';
            visit(c);
            text += '**';
          } else if (c.nodeType === 1) visit(c);
        }
      };
      visit(node);
      if (text.trim()) blocks.push(prefix + text.trim());
    }
    return blocks.join('\n\n');
  }

  const ZorvanRichText = { parse, render, serialise };
  root.ZorvanRichText = ZorvanRichText;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanRichText;
})(globalThis);
