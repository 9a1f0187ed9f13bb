'use strict';
// The analysis panel beside a replay and ADA's arrows on the board: the
// "Analyse" switch, the progress of the background analysis, the judgement
// of the move played from the shown position and each side's biggest
// mistakes (a click jumps there). Off, nothing is drawn; the analysis
// already made is kept until the replay is left.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const Analysis = root.ZorvanReplayAnalysis || require('./replay-analysis.js');
  const Replay = root.ZorvanReplay || require('./replay-player.js');
  const call = (root.ZorvanLater || require('./later.js')).callerFor('[AnalysisView]');

  const BEST_COLOUR = '#ffd97a';
  const PLAYED_COLOUR = 'rgba(255, 120, 110, 0.85)';
  const TEXTS = {
    toggle: 'Analyse',
    progress: (done, total) => 'Analysed ' + done + ' / ' + total + ' positions',
    complete: (total, seconds) => 'Analysis complete \u00B7 ' + total + ' positions in ' + seconds + ' s',
    nothing: 'Nothing to analyse in this game.',
    end: 'End of the game.',
    skipped: 'Turn skipped \u2014 nothing to analyse.',
    waiting: 'ADA is looking at this position\u2026',
    failed: 'ADA could not rank this position.',
    best: 'ADA\u2019s best: ',
    played: (k, name) => 'Move ' + (k + 1) + ': ' + name + ' played ',
    rank: (r, of) => 'rank ' + r + ' of ' + of,
    outside: 'not in ADA\u2019s list',
    noLoss: 'no loss',
    noMistakes: 'No mistakes found yet.',
    move: (k) => 'Move ' + k,
  };

  let on = false;
  let shown = null; // the replay position on screen, null outside a replay

  const doc = () => root.document || null;
  const $ = (id) => (doc() && typeof doc().getElementById === 'function' ? doc().getElementById(id) : null);

  function moveText(m) {
    if (!m) return '';
    const from = B.nodeCoord(m.from) || m.from;
    const to = B.nodeCoord(m.to) || m.to;
    return m.type === 'pass' ? from + ' \u21D2 ' + to + ' (pass)' : from + ' \u2192 ' + to;
  }

  function sideName(record, side) {
    const n = record && record.names && record.names[side];
    return n || (side === 'player1' ? 'Player 1' : 'Player 2');
  }

  // ---- the panel ----

  function setText(id, text) {
    const el = $(id);
    if (el) el.textContent = text;
  }

  function renderProgress(status) {
    const fill = $('analysis-progress-fill');
    const total = status ? status.total : 0;
    const done = status ? status.done : 0;
    if (fill) fill.style.width = (total > 0 ? Math.round((100 * done) / total) : 100) + '%';
    let line = '';
    if (status && total === 0) line = TEXTS.nothing;
    else if (status && !status.running) line = TEXTS.complete(total, Math.round((Analysis.elapsedMs() || 0) / 100) / 10);
    else if (status) line = TEXTS.progress(done, total);
    setText('analysis-progress-text', line);
    const bar = $('analysis-progress');
    if (bar) bar.classList.toggle('complete', !!status && !status.running);
  }

  // What was played from the shown position, measured against ADA's list.
  function positionLines(record, judgements) {
    if (shown === null || !record) return [];
    const k = shown;
    if (k >= record.moves.length) return [{ text: TEXTS.end }];
    const entry = record.moves[k];
    if (!Analysis.judgeable(entry)) return [{ text: TEXTS.skipped }];
    const positions = Replay.positions();
    const mover = Analysis.moverOf(entry, positions && positions[k]);
    const ranked = Analysis.ranked(k);
    const j = judgements[k];
    if (!ranked) {
      const status = Analysis.status();
      return [{ text: status && !status.running ? TEXTS.failed : TEXTS.waiting, kind: 'muted' }];
    }
    const lines = [
      { text: TEXTS.best + moveText(j && j.best), kind: 'best' },
      { text: TEXTS.played(k, sideName(record, mover)) + moveText(entry), kind: mover },
    ];
    if (j) {
      const rank = j.rank === null ? TEXTS.outside : TEXTS.rank(j.rank, j.of);
      const loss = j.loss === null ? '' : j.loss > 0 ? Analysis.lossText(j) : TEXTS.noLoss;
      lines.push({ text: rank + (loss ? ' \u00B7 ' + loss : ''), kind: j.loss > 0 ? 'loss' : 'good' });
    }
    return lines;
  }

  function renderPosition(record, judgements) {
    const box = $('analysis-position');
    if (!box) return;
    box.replaceChildren();
    for (const line of positionLines(record, judgements)) {
      const div = doc().createElement('div');
      div.className = 'analysis-line' + (line.kind ? ' ' + line.kind : '');
      div.textContent = line.text;
      box.appendChild(div);
    }
  }

  function renderMistakes(record, judgements) {
    const lists = Analysis.mistakes(record.moves, Replay.positions(), judgements);
    for (const side of ['player1', 'player2']) {
      const box = doc().querySelector('.analysis-mistakes[data-side="' + side + '"]');
      if (!box) continue;
      box.querySelector('.analysis-side-name').textContent = sideName(record, side);
      const list = box.querySelector('.analysis-mistake-list');
      list.replaceChildren();
      if (lists[side].length === 0) {
        const empty = doc().createElement('div');
        empty.className = 'analysis-empty';
        empty.textContent = TEXTS.noMistakes;
        list.appendChild(empty);
      }
      for (const m of lists[side]) {
        const row = doc().createElement('button');
        row.type = 'button';
        row.className = 'analysis-mistake' + (m.index === shown ? ' current' : '');
        row.dataset.index = String(m.index);
        const what = doc().createElement('span');
        what.textContent = TEXTS.move(m.index + 1) + ' \u00B7 ' + moveText(record.moves[m.index]);
        const loss = doc().createElement('span');
        loss.className = 'analysis-mistake-loss';
        loss.textContent = Analysis.lossText(judgements[m.index]);
        row.append(what, loss);
        row.addEventListener('click', () => Replay.replaySeek(m.index));
        list.appendChild(row);
      }
    }
  }

  function render() {
    const panel = $('analysis-panel');
    if (!panel) return;
    panel.classList.toggle('hidden', shown === null);
    const toggle = $('analysis-toggle');
    if (toggle) {
      toggle.classList.toggle('active', on);
      toggle.setAttribute('aria-pressed', on ? 'true' : 'false');
    }
    const body = $('analysis-body');
    if (body) body.classList.toggle('hidden', !on);
    const record = Replay.record();
    if (!on || !record) return;
    const judgements = Analysis.judgements();
    renderProgress(Analysis.status());
    renderPosition(record, judgements);
    renderMistakes(record, judgements);
  }

  // ---- the arrows ----

  function arrow(c, from, to, colour, width, dashed, shorten) {
    const a = B.nodePos(from);
    const b = B.nodePos(to);
    if (!a || !b) return;
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const len = Math.hypot(dx, dy);
    if (len < 1) return;
    const ux = dx / len;
    const uy = dy / len;
    const head = width * 3.2;
    const x0 = a.x + ux * shorten;
    const y0 = a.y + uy * shorten;
    const x1 = b.x - ux * shorten;
    const y1 = b.y - uy * shorten;
    c.save();
    c.strokeStyle = colour;
    c.fillStyle = colour;
    c.lineWidth = width;
    c.lineCap = 'round';
    c.shadowColor = colour;
    c.shadowBlur = width * 2.5;
    if (dashed) c.setLineDash([width * 1.6, width * 1.4]);
    c.beginPath();
    c.moveTo(x0, y0);
    c.lineTo(x1 - ux * head * 0.8, y1 - uy * head * 0.8);
    c.stroke();
    c.setLineDash([]);
    c.beginPath();
    c.moveTo(x1, y1);
    c.lineTo(x1 - ux * head - uy * head * 0.6, y1 - uy * head + ux * head * 0.6);
    c.lineTo(x1 - ux * head + uy * head * 0.6, y1 - uy * head - ux * head * 0.6);
    c.closePath();
    c.fill();
    c.restore();
  }

  // Drawn over the pieces: ADA's best move, and the played one when it differs.
  function paintMarks(c, renderer) {
    if (!on || shown === null || !Replay.isActive()) return;
    const record = Replay.record();
    const ranked = Analysis.ranked(shown);
    if (!record || !ranked || shown >= record.moves.length) return;
    const entry = record.moves[shown];
    const r = renderer && typeof renderer.getBoardPieceRadius === 'function' ? renderer.getBoardPieceRadius() : 14;
    const width = Math.max(3, r * 0.28);
    if (Analysis.judgeable(entry) && !Analysis.sameMove(entry, ranked[0])) {
      arrow(c, entry.from, entry.to, PLAYED_COLOUR, width * 0.75, true, r * 0.55);
    }
    arrow(c, ranked[0].from, ranked[0].to, BEST_COLOUR, width, false, r * 0.55);
  }

  // ---- wiring ----

  function setOn(value) {
    on = !!value;
    if (on) {
      const record = Replay.record();
      if (record) {
        Analysis.start(record, Replay.positions());
        Analysis.setFocus(shown === null ? 0 : shown);
      }
    }
    render();
    call('ZorvanRenderer', 'draw');
  }

  function onPosition(position) {
    if (position === null) {
      shown = null;
      on = false;
      Analysis.stop();
    } else {
      shown = position;
      Analysis.setFocus(position);
    }
    render();
  }

  let lastDone = -1;
  function onAnalysisChange(status) {
    if (!on) return;
    render();
    // a repaint only when the shown position's arrows may have changed
    if (status && status.done !== lastDone && Analysis.ranked(shown)) call('ZorvanRenderer', 'draw');
    lastDone = status ? status.done : -1;
  }

  function init() {
    const toggle = $('analysis-toggle');
    if (toggle) toggle.addEventListener('click', () => setOn(!on));
    Replay.onPosition(onPosition);
    Analysis.onChange(onAnalysisChange);
    call('ZorvanRenderer', 'setBoardMarks', paintMarks);
  }

  const ZorvanAnalysisView = {
    TEXTS, moveText, positionLines: () => positionLines(Replay.record(), Analysis.judgements()),
    setOn, isOn: () => on, paintMarks, render,
  };
  root.ZorvanAnalysisView = ZorvanAnalysisView;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanAnalysisView;

  if (doc() && typeof doc().getElementById === 'function') {
    if (doc().readyState === 'loading') doc().addEventListener('DOMContentLoaded', init);
    else init();
  }
})(globalThis);
