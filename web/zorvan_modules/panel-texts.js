'use strict';
// The texts and small layouts of the game screen's panels, kept pure so the
// words a player reads can be checked without a page: result reasons, the
// move list's first row, the colouring of log sentences, the captured-ship
// trays and the node readout's fitted size.
(function (root) {
  const other = (side) => (side === 'player1' ? 'player2' : 'player1');

  // Result screens drop a trailing part in brackets (a bot's difficulty).
  const shortName = (name) => String(name || '').replace(/\s*\([^)]*\)\s*$/, '');

  // Why the game ended, as the local winner, the local loser, or anyone
  // else (hot-seat players and watchers), who reads both sides' names.
  const REASONS = {
    relicor: { won: 'You destroyed the enemy relicor', lost: 'Enemy destroyed your relicor', neutral: (w, l) => w + ' destroyed ' + l + "'s relicor" },
    fleet: { won: 'You destroyed the enemy fleet', lost: 'Enemy destroyed your fleet', neutral: (w, l) => w + ' destroyed ' + l + "'s fleet" },
    timeout: { won: 'Enemy clock ran out', lost: 'Your clock ran out', neutral: (w, l) => l + "'s clock ran out" },
    surrender: { won: 'Your enemy surrendered', lost: 'You surrendered', neutral: (w, l) => l + ' surrendered' },
    disconnect: { won: 'Your enemy disconnected', lost: '', neutral: (w, l) => l + ' disconnected' },
  };

  // local: the side played at this device, or null for hot-seat and watchers.
  function reasonSentence(reason, winner, local, nameOf) {
    const r = REASONS[reason] || REASONS.relicor;
    if (local) return winner === local ? r.won : r.lost;
    const name = (side) => shortName(nameOf ? nameOf(side) : side);
    return r.neutral(name(winner), name(other(winner)));
  }

  function headline(winner, local, nameOf) {
    if (local) return winner === local ? 'YOU WIN' : 'YOU LOSE';
    return shortName(nameOf ? nameOf(winner) : winner).toUpperCase() + ' WINS';
  }

  // The move list's row 0: who starts and why.
  function starterSentence(name, wonLast) {
    // a player without an account is "You": "You go first."
    const goes = name === 'You' ? ' go first.' : ' goes first.';
    return name + (wonLast ? ' won the last game. ' : ' won the coin toss. ') + name + goes;
  }

  // A log sentence cut into coloured runs [{text, side}] (side null = white).
  // Labels may end in " (supernova)" or " (superstar)", so the cut is made
  // on the " at " after each label, never on spaces.
  function colourRuns(text, kind, side) {
    const t = String(text || '');
    if (kind !== 'move' || !side) return [{ text: t, side: side || null }];
    const foe = other(side);
    const parts = t.split(' at ');
    const runs = [];
    const push = (s, who) => {
      if (s) runs.push({ text: s, side: who });
    };
    if (parts.length === 3 && parts[1].includes(' passed to ')) {
      // "<Relicor label> on <carrier> at <c> passed to <receiver> at <c>"
      const on = parts[0].indexOf(' on ');
      if (on >= 0) {
        push(parts[0].slice(0, on), side);
        push(' on ', null);
        push(parts[0].slice(on + 4), side);
      } else push(parts[0], side);
      const cut = parts[1].indexOf(' passed to ') + ' passed to '.length;
      push(' at ' + parts[1].slice(0, cut), null);
      push(parts[1].slice(cut), side);
      push(' at ' + parts[2], null);
      return runs;
    }
    if (parts.length === 3 && parts[1].includes(' destroys ')) {
      const cut = parts[1].indexOf(' destroys ') + ' destroys '.length;
      push(parts[0], side);
      push(' at ' + parts[1].slice(0, cut), null);
      push(parts[1].slice(cut), foe);
      push(' at ' + parts[2], null);
      return runs;
    }
    if (parts.length === 2) {
      push(parts[0], side);
      push(' at ' + parts[1], null);
      return runs;
    }
    return [{ text: t, side }];
  }

  // Captured ships stack in columns of `rows`, columns added to the right,
  // `gap` px apart; an icon is 1.2 x the board's piece diameter x the
  // authored multiplier, never below 8 px.
  function trayLayout(count, pieceDiameter, mult, rows, gap) {
    const m = typeof mult === 'number' && mult > 0 ? mult : 1;
    const r = Number.isInteger(rows) && rows > 0 ? rows : 2;
    const g = typeof gap === 'number' ? gap : 4;
    const size = Math.max(8, 1.2 * (pieceDiameter > 0 ? pieceDiameter : 0) * m);
    const icons = [];
    for (let i = 0; i < count; i++) {
      icons.push({ x: Math.floor(i / r) * (size + g), y: (i % r) * (size + g) });
    }
    const cols = Math.ceil(count / r);
    return {
      size, icons,
      width: cols > 0 ? cols * size + (cols - 1) * g : 0,
      height: count > 0 ? Math.min(count, r) * size + (Math.min(count, r) - 1) * g : 0,
    };
  }

  // The node readout's scale: the widest readout (measured at scale 1) is
  // made `fraction` (at most 1) of the gutter, kept within 0.05..12 and,
  // unless the cap is 0, at most cap% of the board width / 1.75.
  function readoutScale(widestPx, gutterPx, fraction, capPct, boardPx) {
    if (!(widestPx > 0) || !(gutterPx > 0)) return 1;
    const f = typeof fraction === 'number' && fraction > 0 ? Math.min(1, fraction) : 1;
    let s = (gutterPx * f) / widestPx;
    s = Math.min(12, Math.max(0.05, s));
    const cap = typeof capPct === 'number' && capPct >= 0 ? capPct : 2.5;
    if (cap > 0 && boardPx > 0) s = Math.min(s, (boardPx * cap) / 100 / 1.75);
    return s;
  }

  // The readouts to measure: every ring digit with every letter, and "Node"
  // beside each ship name.
  function widestReadoutCandidates(shipNames) {
    const coords = [];
    for (let r = 0; r <= 5; r++) for (const l of 'ABCDEFGHIJKLMNOP') coords.push(r + l);
    return { coords, names: ['Node'].concat(shipNames || []) };
  }

  const ZorvanPanelTexts = {
    REASONS, shortName, reasonSentence, headline, starterSentence, colourRuns, trayLayout,
    readoutScale, widestReadoutCandidates,
  };
  root.ZorvanPanelTexts = ZorvanPanelTexts;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanPanelTexts;
})(globalThis);
