'use strict';
// The chat's line model, without any screen: emoji removal, the word filter
// shared with the server, day dividers, time stamps, the help texts, the two
// chat commands, and the lists of items (dividers and lines) that the chat
// view turns into text nodes. Nothing here produces markup.
(function (root) {
  const SYSTEM = '\u2699\uFE0F'; // ⚙️ system lines, the server's and our own
  const NEWS = '\u{1F4E2}'; // 📢 the lobby news
  const MAX_INPUT = 500;

  const WEEKDAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
  const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
    'October', 'November', 'December'];

  // ---- emoji ----

  // regional indicators U+1F1E6-1F1FF, skin tones U+1F3FB-1F3FF, pictographs
  const PICTOGRAPHS = /\p{Regional_Indicator}|\p{Emoji_Modifier}|\p{Extended_Pictographic}/gu;
  // zero-width joiner, variation selectors 15 and 16, combining keycap
  const JOINERS = /\u200D|\uFE0E|\uFE0F|\u20E3/g;

  function stripEmoji(text) {
    if (typeof text !== 'string') return '';
    return text.replace(PICTOGRAPHS, '').replace(JOINERS, '').replace(/[ \t]{2,}/g, ' ').trim();
  }

  // ---- the word filter ----

  // One word a line; blank lines and "#" comments are skipped.
  function parseWordList(text) {
    const words = new Set();
    if (typeof text !== 'string') return words;
    for (const raw of text.split(/\r?\n/)) {
      const line = raw.trim();
      if (line && line[0] !== '#') words.add(line.toLowerCase());
    }
    return words;
  }

  const RUN = /[A-Za-z0-9@$*._'\u2019-]+/g;
  const PLAIN_MAP = { 0: 'o', 1: 'i', '!': 'i', 3: 'e', 4: 'a', '@': 'a', 5: 's', $: 's', 7: 't' };

  // The disguised spelling's plain form: separators dropped, look-alike
  // digits and signs mapped back to letters.
  function plainForm(lower) {
    return lower.replace(/[.\-_*'\u2019]/g, '').replace(/[01!34@5$7]/g, (c) => PLAIN_MAP[c]);
  }

  function isBadRun(run, words) {
    const lower = run.toLowerCase();
    if (words.has(lower)) return true;
    const plain = plainForm(lower);
    return plain !== lower && words.has(plain);
  }

  // Whole runs only: a listed word inside a longer word is left alone, and
  // a bad run keeps its length in asterisks.
  function censor(text, words) {
    const clean = stripEmoji(text);
    if (!words || words.size === 0) return clean;
    return clean.replace(RUN, (run) => (isBadRun(run, words) ? '*'.repeat(run.length) : run));
  }

  // ---- times and days ----

  const two = (n) => String(n).padStart(2, '0');
  const dateOf = (ts) => new Date(typeof ts === 'number' && Number.isFinite(ts) ? ts : Date.now());

  function timeStamp(ts) {
    const d = dateOf(ts);
    return '[' + two(d.getHours()) + ':' + two(d.getMinutes()) + ']';
  }

  function ordinal(day) {
    const teen = day % 100 >= 11 && day % 100 <= 13;
    if (!teen && day % 10 === 1) return day + 'st';
    if (!teen && day % 10 === 2) return day + 'nd';
    if (!teen && day % 10 === 3) return day + 'rd';
    return day + 'th';
  }

  // The local date a line belongs to, as a comparable key.
  function dayKey(ts) {
    const d = dateOf(ts);
    return d.getFullYear() + '-' + (d.getMonth() + 1) + '-' + d.getDate();
  }

  function dayText(ts) {
    const d = dateOf(ts);
    return WEEKDAYS[d.getDay()] + ' ' + MONTHS[d.getMonth()] + ' ' + ordinal(d.getDate()) + ', ' + d.getFullYear();
  }

  // History dividers are framed with dashes; live ones are bare.
  function divider(ts, framed) {
    return { kind: 'divider', text: framed ? '\u2014 ' + dayText(ts) + ' \u2014' : dayText(ts), framed: !!framed };
  }

  // ---- lines ----

  const isSystemAuthor = (author) => author === SYSTEM || author === NEWS;

  // {kind: 'line', author, text, ts, system, news}; text may be a rich help
  // text {title, lines} on system lines made here.
  function line(author, text, ts) {
    const system = author === SYSTEM;
    const news = author === NEWS;
    const stamp = typeof ts === 'number' && Number.isFinite(ts) ? ts : Date.now();
    return { kind: 'line', author: typeof author === 'string' ? author : '', text, ts: stamp, system, news };
  }

  // A live lobby line: a bare divider first when the day changed.
  // Returns {items, lastDay}.
  function liveItems(author, text, ts, lastDay) {
    const l = line(author, text, ts);
    const key = dayKey(l.ts);
    const items = key !== lastDay ? [divider(l.ts, false), l] : [l];
    return { items, lastDay: key };
  }

  // The history in order: blocked authors skipped, a framed divider at every
  // change of local date (a line without ts counts as today).
  function historyItems(messages, isBlocked) {
    const items = [];
    let lastDay = null;
    for (const m of Array.isArray(messages) ? messages : []) {
      if (!m || typeof m !== 'object' || typeof m.from !== 'string' || typeof m.text !== 'string') continue;
      if (!isSystemAuthor(m.from) && typeof isBlocked === 'function' && isBlocked(m.from)) continue;
      const ts = typeof m.ts === 'number' && Number.isFinite(m.ts) ? m.ts : Date.now();
      const key = dayKey(ts);
      if (key !== lastDay) items.push(divider(ts, true));
      lastDay = key;
      items.push(line(m.from, m.text, ts));
    }
    return { items, lastDay };
  }

  // The server's arrival and departure lines carry the raw name.
  const ARRIVAL = /^(\S+) (joined the lobby|left the lobby)$/;

  function arrivalParts(text) {
    const m = typeof text === 'string' ? ARRIVAL.exec(text) : null;
    return m ? { name: m[1], rest: ' ' + m[2] } : null;
  }

  // ---- help ----

  const HELP = {
    1: { title: 'THE LORE', lines: ['Deep in the heart of impossibly distant galaxies, there was RELICOR.', '...'] },
    2: {
      title: 'OBJECTIVE & BASIC RULES',
      lines: ['ZORVAN is a two-player strategic board game played on a circular board with 5 concentric rings, 16 radial lines, and a center node (81 positions total).',
        "Objective: destroy the opponent's Relicor and bring it to center."],
    },
    3: {
      title: 'THE PIECES',
      lines: ['\u{1F43B} Bear Ship \u2014 1 node any dir. First move: 2 nodes.', '\u{1F409} Dragon Ship \u2014 2 nodes any dir.',
        '\u2696\uFE0F Judge \u2014 \u221E radial, 1 circular.', '\u{1F4A5} Ion Cannon \u2014 Jumps over 1 piece.',
        '\u{1F680} Cruiser \u2014 \u221E circular, 1 radial.'],
    },
    4: {
      title: 'THE RELICOR',
      lines: ['Pass to friendly piece on adjacent node.', 'Double Relicor = unlimited movement.',
        '\u{1F31F} Supernova = center + relicor = Judge powers.'],
    },
    5: {
      title: 'STRATEGIC TIPS',
      lines: ['\u2022 Balance offense with defense.', '\u2022 Dragons are best offense.', '\u2022 Control the center.',
        '\u2022 Radial lines = Judge highways.'],
    },
  };
  const GENERAL_HELP = { title: 'RELICOR \u2014 HELP', lines: ['Type /help 1-5 for more.'] };

  function helpText(arg) {
    const key = typeof arg === 'string' ? arg.trim() : '';
    const h = Object.prototype.hasOwnProperty.call(HELP, key) ? HELP[key] : GENERAL_HELP;
    return { title: h.title, lines: h.lines.slice() };
  }

  // ---- commands ----

  // What typed text asks for: {kind: 'empty'} | {kind: 'nick', name} (name
  // may be empty) | {kind: 'help', arg} | {kind: 'say', text}.
  function parseInput(raw) {
    // the limit counts code points, as the server does
    const text = stripEmoji(typeof raw === 'string' ? Array.from(raw).slice(0, MAX_INPUT).join('') : '');
    if (!text) return { kind: 'empty' };
    if (text.startsWith('/nick ') || text === '/nick') return { kind: 'nick', name: text.slice(5).trim() };
    if (text === '/help' || text.startsWith('/help ')) return { kind: 'help', arg: text.slice(5).trim() };
    return { kind: 'say', text };
  }

  const ZorvanChatText = {
    SYSTEM, NEWS, MAX_INPUT, HELP, GENERAL_HELP,
    stripEmoji, parseWordList, plainForm, censor, timeStamp, ordinal, dayKey, dayText, divider,
    isSystemAuthor, line, liveItems, historyItems, arrivalParts, helpText, parseInput,
  };
  root.ZorvanChatText = ZorvanChatText;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanChatText;
})(globalThis);
