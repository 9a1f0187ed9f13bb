'use strict';
// The board renderer: metrics and resizing, the grid, node dots and hub
// glow, legal-move rings, the hover preview, the pieces, the pass menu, the
// tutorial marks and the glow, plus the redraw loop that keeps spinning
// indicators moving. A pure view: it never changes the game state.
(function (root) {
  const Events = root.ZorvanEvents || require('./events.js');
  const B = root.ZorvanBoard || require('./board.js');
  const Presets = root.ZorvanPresets || require('./presets.js');
  const Art = root.ZorvanPieceArt || require('./piece-art.js');
  const PieceDraw = root.ZorvanPieceDraw || require('./renderer-pieces.js');
  const PassMenu = root.ZorvanPassMenu || require('./pass-menu.js');
  const Bloom = root.ZorvanBloom || require('./renderer-bloom.js');
  const LastMove = root.ZorvanLastMove || require('./last-move.js');
  const { CENTER } = B;

  const HOVER_DEFAULTS = {
    enabled: true, lineColor: '#50b4ff', lineOpacity: 0.9, lineWidth: 2.5, ringColor: '#50b4ff',
    ringOpacity: 0.9, ringSize: 0.6, ringLineWidth: 2, killLineColor: '#ff3c3c', killLineWidth: 2.5,
    killRingColor: '#ff3c3c', killIndicatorSize: 1,
  };
  const MOVE_TRAJECTORY_DEFAULTS = {
    enabled: true, lineColor: '#50b4ff', lineOpacity: 0.9, lineWidth: 2.5, killLineColor: '#ff3c3c',
    killLineWidth: 2.5,
  };
  const BOARD_DEFAULTS = {
    boardBg: '#080a14', gridColor: 'rgba(60,90,170,0.3)', nodeColor: 'rgba(200,215,255,0.55)',
    gridLineWidth: 1, innerLineDim: 1, nodeSizeMultiplier: 1, nodeOpacity: 1, centerNodeSize: 1,
    centerNodeOpacity: 1, centerNodeGlowEnabled: true, centerNodeGlowSize: 2, centerGlowEnabled: true,
    centerGlowSize: 1, innerRingRadius: 1, outerRingRadius: 1, moveHighlightColor: '#50b4ff',
    moveHighlightOpacity: 0.6, moveHighlightSize: 1, moveHighlightLineWidth: 1.5,
  };
  const CENTER_GLOW_INNER = 'rgba(140,180,255,0.22)';
  const CENTER_GLOW_OUTER = 'rgba(80,120,200,0.06)';
  const BURNED_DEFAULT = '#ff2222';

  let board = { ...BOARD_DEFAULTS };
  let elements = {};
  let hover = { ...HOVER_DEFAULTS };
  let moveTrajectory = { ...MOVE_TRAJECTORY_DEFAULTS };
  let colours = { bg: BOARD_DEFAULTS.boardBg, grid: BOARD_DEFAULTS.gridColor, node: BOARD_DEFAULTS.nodeColor };

  // canvases and metrics
  let canvas = null;
  let ctx = null;
  let overlay = null;
  let overlayCtx = null;
  let piecesLayer = null;
  let gridLayer = null; // the grid drawn apart while an effect fades it
  let dpr = 1;
  let M = null; // metrics of the last resize
  const styleVarCache = new Map();
  let resizeQueued = false;

  // tutorial marks
  let tutorialHighlights = [];
  let tutorialOverlay = null;
  let boardMarks = null; // painter of marks over the pieces (a replay's analysis arrows)

  // redraw loop
  let loopId = null;
  let idleWait = null; // between the frames of an idle spin the loop sleeps
  let lastPaintAt = -Infinity;
  let lastFrameAt = -Infinity;
  // paints so far, whole boards and idle squares apart (for the benchmarks)
  const paintCounts = { whole: 0, squares: 0 };
  // An idle board's spin repaints only around the spinning ships, and only
  // as often as its fastest ring needs to turn about 2.5 degrees a step
  // (a slow ring's 1 px steps look smooth, and each repaint costs a web
  // view without a GPU dearly).
  const SPIN_STEP_DEG = 2.5;
  function idleSpinFps(pieces) {
    let fastest = Math.abs(Art.keyField('relicorindicator', 'spinSpeed') || 0);
    if (pieces && pieces[CENTER]) fastest = Math.max(fastest, PieceDraw.centerSpin().speed);
    return Math.min(30, Math.max(4, fastest / SPIN_STEP_DEG));
  }

  // cached layers: the static board (rings, lines, nodes, glow) drawn once per
  // look and size, and the last whole picture before its glow, from which an
  // idle frame rebuilds the few squares that changed
  let staticLayer = null;
  let staticKey = '';
  let lookVersion = 0;
  let baseFrame = null;
  let baseFrameValid = false;
  const boardPainters = [];

  const api = {
    debugMode: false, showLabels: false,
    ctx: null, W: 0, H: 0, CX: 0, CY: 0, RR: [0, 0, 0, 0, 0, 0],
  };

  const doc = () => root.document;
  const nowMs = () => (root.performance && root.performance.now ? root.performance.now() : Date.now());
  const state = () => (root.ZorvanState ? root.ZorvanState.getState() : null);

  // ---- metrics (pure) ----

  const innerSpacingOf = (minR) => (2 * Math.PI * minR) / 16 / 2.4;

  // Board metrics for a container; null when it has no size.
  function computeMetrics(o) {
    const W = Math.min(o.width, o.height);
    if (!(W > 0)) return null;
    const outerMult = o.outerRingRadius === undefined ? 1 : o.outerRingRadius;
    const innerMult = o.innerRingRadius === undefined ? 1 : o.innerRingRadius;
    const pieceMult = o.pieceSizeMult === undefined ? 1 : o.pieceSizeMult;
    let maxR = W * (o.phone ? 0.47 : 0.44) * outerMult;
    const maxRBeforeReserve = maxR;
    const minR = Math.max(W * 0.1, 42) * innerMult;
    const spacing = innerSpacingOf(minR);
    const s = Math.max(6, Math.min(W * 0.022, spacing)) * pieceMult;
    const reserve = s * Math.max(1.55 * (o.relicorRingMult || 1), 1.7 * (o.highlightMult || 1)) + 0.35 * s;
    maxR = Math.min(maxR, W / 2 - reserve);
    const RR = [0];
    for (let r = 1; r <= 5; r++) RR.push(minR + ((r - 1) / 4) * (maxR - minR));
    return {
      W, H: W, CX: W / 2, CY: W / 2, RR, minR, maxR, maxRBeforeReserve, reserve, innerSpacing: spacing,
      pR: Math.max(6, Math.min(W * 0.019, spacing)),
      nR: Math.max(2.5, W * 0.005) * (o.nodeSizeMultiplier === undefined ? 1 : o.nodeSizeMultiplier),
      sz: Math.max(7, Math.min(W * 0.022, spacing)) * pieceMult,
    };
  }

  // Steps of a move path: along a ring the short way round as an arc,
  // anything else as a straight segment.
  function pathSegments(path) {
    const segs = [];
    for (let i = 0; i + 1 < path.length; i++) {
      const a = B.parseNode(path[i]);
      const b = B.parseNode(path[i + 1]);
      const pa = B.nodePos(path[i]);
      const pb = B.nodePos(path[i + 1]);
      if (!a || !b || !pa || !pb) continue;
      if (a.ring > 0 && a.ring === b.ring && a.line !== b.line) {
        const delta = ((((b.line - a.line + 8) % 16) + 16) % 16) - 8;
        const start = B.lineAngle(a.line);
        segs.push({ type: 'arc', ring: a.ring, start, end: start + (delta * 2 * Math.PI) / 16, ccw: delta < 0 });
      } else {
        segs.push({ type: 'line', x0: pa.x, y0: pa.y, x1: pb.x, y1: pb.y });
      }
    }
    return segs;
  }

  // The nearest node to a board point; the first in canonical order wins a tie.
  // ---- presets ----

  function readObject(defaults, src) {
    return Presets.pickKnown(defaults, src);
  }

  function applyBoardConfig(cfg) {
    const c = cfg && typeof cfg === 'object' ? cfg : {};
    board = readObject(BOARD_DEFAULTS, c);
    for (const key of ['boardBg', 'gridColor', 'nodeColor', 'moveHighlightColor']) {
      board[key] = Presets.resolveColour(board[key], BOARD_DEFAULTS[key]);
    }
    elements = c.elements && typeof c.elements === 'object' ? c.elements : {};
    hover = readObject(HOVER_DEFAULTS, c.hoverTrajectory);
    moveTrajectory = readObject(MOVE_TRAJECTORY_DEFAULTS, c.moveTrajectory);
    for (const obj of [hover, moveTrajectory]) {
      for (const key of Object.keys(obj)) {
        if (/Color$/.test(key)) obj[key] = Presets.resolveColour(obj[key], HOVER_DEFAULTS[key] || '#50b4ff');
      }
    }
    lookVersion++;
    setStyleVar('--bg-space', board.boardBg);
    setStyleVar('--grid-color', board.gridColor);
    setStyleVar('--node-color', board.nodeColor);
    readStyleColours();
    if (canvas && canvas.parentNode) canvas.parentNode.style.background = colours.bg;
  }

  function applyGeneralConfig(cfg) {
    if (!cfg || typeof cfg !== 'object') return;
    Bloom.setEnabled(cfg.bloomEnabled);
    Bloom.setMode(cfg.bloomMode);
    Bloom.setStrength(cfg.bloomStrength);
    PieceDraw.setCenterSpin(cfg.centerSpinSpeed, cfg.centerSpinHoldSec);
    PieceDraw.setEndgameFades(cfg.endgameSupernovaFadeMs, cfg.endgameSuperstarFadeMs);
  }

  function elementStyle(key) {
    const e = elements[key];
    return e && typeof e === 'object' ? e : null;
  }

  // ---- style variables ----

  function setStyleVar(name, value) {
    const d = doc();
    if (!d || !d.documentElement) return;
    if (styleVarCache.get(name) === value) return;
    styleVarCache.set(name, value);
    d.documentElement.style.setProperty(name, value);
  }

  // Themes may rewrite the colour variables; read once per change, not per frame.
  function readStyleColours() {
    const d = doc();
    if (!d || !root.getComputedStyle) return;
    const cs = root.getComputedStyle(d.documentElement);
    const read = (name, dflt) => (cs.getPropertyValue(name) || '').trim() || dflt;
    lookVersion++;
    colours = {
      bg: read('--bg-space', board.boardBg),
      grid: read('--grid-color', board.gridColor),
      node: read('--node-color', board.nodeColor),
    };
  }

  // ---- sizing ----

  // the stacked narrow layout: a phone at any width, else a narrow window
  function isPhone() {
    const device = root.ZorvanDeviceMode;
    if (device && typeof device.isNarrow === 'function') return device.isNarrow();
    return (root.innerWidth || 1000) <= 800;
  }

  function resize() {
    if (!canvas) return;
    const square = canvas.parentNode;
    const area = square && square.parentNode;
    if (!area) return;
    const rect = area.getBoundingClientRect();
    const m = computeMetrics({
      width: rect.width, height: rect.height, phone: isPhone(),
      innerRingRadius: board.innerRingRadius, outerRingRadius: board.outerRingRadius,
      pieceSizeMult: Art.pieceSizeMult(), relicorRingMult: Art.keyField('relicorindicator', 'sizeMult'),
      highlightMult: Art.keyField('highlight', 'sizeMult'), nodeSizeMultiplier: board.nodeSizeMultiplier,
    });
    if (!m) return;
    const W = Math.floor(m.W);
    const ratio = root.devicePixelRatio || 1;
    square.style.width = W + 'px';
    square.style.height = W + 'px';
    for (const c of [canvas, overlay]) {
      if (!c) continue;
      const side = Math.round(W * ratio);
      if (c.width !== side || c.height !== side || ratio !== dpr) {
        c.width = side;
        c.height = side;
      }
    }
    dpr = ratio;
    M = m;
    Object.assign(api, { W: m.W, H: m.H, CX: m.CX, CY: m.CY, RR: m.RR.slice(), ctx });
    B.setBoardMetrics(m.CX, m.CY, m.RR);
    PieceDraw.setMetrics(m.W, m.innerSpacing);

    const scale = W > 0 ? square.getBoundingClientRect().width / m.W || 1 : 1;
    const squareLeft = (rect.width - W) / 2;
    const squareTop = (rect.height - W) / 2;
    setStyleVar('--tooltip-base', (m.W * 0.0175).toFixed(2) + 'px');
    setStyleVar('--board-cq', (m.W / 100).toFixed(3) + 'px');
    setStyleVar('--board-gutter', Math.max(0, squareLeft + (m.CX - m.RR[5]) * scale).toFixed(2) + 'px');
    setStyleVar('--board-mid-y', (squareTop + m.CY * scale).toFixed(2) + 'px');
    draw();
    Events.emit('board-resized');
  }

  // Window and container resizes are coalesced into one resize per frame.
  function requestResize() {
    if (resizeQueued) return;
    resizeQueued = true;
    root.requestAnimationFrame(() => {
      resizeQueued = false;
      resize();
    });
  }

  function init(boardCanvas) {
    canvas = boardCanvas;
    ctx = canvas.getContext('2d');
    api.ctx = ctx;
    const square = canvas.parentNode;
    canvas.style.width = '100%';
    canvas.style.height = '100%';
    overlay = doc().createElement('canvas');
    overlay.className = 'pass-menu-overlay';
    overlay.style.cssText = 'position:absolute;left:0;top:0;width:100%;height:100%;pointer-events:none;z-index:5;';
    square.appendChild(overlay);
    overlayCtx = overlay.getContext('2d');
    piecesLayer = doc().createElement('canvas');
    root.addEventListener('resize', requestResize);
    if (typeof root.ResizeObserver === 'function') new root.ResizeObserver(requestResize).observe(square.parentNode);
    if (typeof root.MutationObserver === 'function') {
      // resume the loop by itself when the board reappears from behind a menu
      new root.MutationObserver(() => {
        if (!boardHidden()) draw();
        else stopLoop(true);
      }).observe(doc().body, { attributes: true, attributeFilter: ['class'] });
    }
    readStyleColours();
    square.style.background = colours.bg;
    resize();
  }

  // ---- painting ----

  function boardHidden() {
    const body = doc() && doc().body;
    return !!body && (body.classList.contains('menu-fx-covered') || body.classList.contains('lobby-shown'));
  }

  function strokeCircle(c, x, y, r, style, width) {
    c.beginPath();
    c.arc(x, y, r, 0, Math.PI * 2);
    c.strokeStyle = style;
    c.lineWidth = width;
    c.stroke();
  }

  function drawGrid(c, skipDot) {
    const { CX, CY, RR } = M;
    for (let r = 1; r <= 5; r++) {
      const e = elementStyle('ring:' + r);
      strokeCircle(c, CX, CY, RR[r], Presets.resolveColour(e && e.color, colours.grid),
        e && e.width > 0 ? e.width : board.gridLineWidth);
    }
    for (let s = 0; s < 16; s++) {
      const e = elementStyle('line:' + s);
      const a = B.lineAngle(s);
      c.beginPath();
      c.moveTo(CX + Math.cos(a) * RR[1], CY + Math.sin(a) * RR[1]);
      c.lineTo(CX + Math.cos(a) * RR[5], CY + Math.sin(a) * RR[5]);
      c.strokeStyle = Presets.resolveColour(e && e.color, colours.grid);
      c.lineWidth = e && e.width > 0 ? e.width : board.gridLineWidth;
      c.stroke();
    }
    if (board.centerGlowEnabled) {
      const r = RR[1] * 1.1 * board.centerGlowSize;
      if (r > 0) {
        const g = c.createRadialGradient(CX, CY, 0, CX, CY, r);
        g.addColorStop(0, CENTER_GLOW_INNER);
        g.addColorStop(0.6, CENTER_GLOW_OUTER);
        g.addColorStop(1, 'rgba(0,0,0,0)');
        c.fillStyle = g;
        c.beginPath();
        c.arc(CX, CY, r, 0, Math.PI * 2);
        c.fill();
      }
    }
    drawInnerLines(c);
    drawNodeDots(c, skipDot);
    drawBurnedRings(c);
  }

  // The static board from its cached layer, drawn again only when its look,
  // size, rotation, burned rings or hidden node dot change.
  function drawStaticBoard(c, skipDot) {
    const w = canvas.width;
    const key = [w, dpr, M.W, lookVersion, skipDot || '', B.getBoardRotation(), burnedRings().join(','),
      root._egRedRingColor, root._egRedRingWidth, root._egRedRingGlow].join('|');
    if (!staticLayer) staticLayer = doc().createElement('canvas');
    if (key !== staticKey || staticLayer.width !== w) {
      staticLayer.width = w;
      staticLayer.height = w;
      const sc = staticLayer.getContext('2d');
      sc.setTransform(dpr, 0, 0, dpr, 0, 0);
      drawGrid(sc, skipDot);
      staticKey = key;
    }
    c.save();
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.drawImage(staticLayer, 0, 0);
    c.restore();
  }

  // Inner lines of one look are stroked as one path, so their overlap at the
  // hub is composited once.
  function drawInnerLines(c) {
    const groups = new Map();
    for (let s = 0; s < 16; s++) {
      const e = elementStyle('line-inner:' + s);
      if (!e) continue;
      const colour = Presets.resolveColour(e.color, colours.grid);
      const width = e.width > 0 ? e.width : board.gridLineWidth;
      const opacity = (typeof e.opacity === 'number' ? e.opacity : 1) * board.innerLineDim;
      const key = colour + '|' + width + '|' + opacity;
      if (!groups.has(key)) groups.set(key, { colour, width, opacity, lines: [] });
      groups.get(key).lines.push(s);
    }
    for (const g of groups.values()) {
      c.save();
      c.globalAlpha *= Math.max(0, Math.min(1, g.opacity));
      c.beginPath();
      for (const s of g.lines) {
        const a = B.lineAngle(s);
        c.moveTo(M.CX, M.CY);
        c.lineTo(M.CX + Math.cos(a) * M.RR[1], M.CY + Math.sin(a) * M.RR[1]);
      }
      c.strokeStyle = g.colour;
      c.lineWidth = g.width;
      c.stroke();
      c.restore();
    }
  }

  function drawNodeDots(c, skip) {
    if (board.nodeOpacity > 0) {
      c.save();
      c.globalAlpha *= Math.min(1, board.nodeOpacity);
      c.fillStyle = colours.node;
      c.beginPath();
      for (const id of B.allNodes()) {
        if (id === CENTER || id === skip) continue;
        const p = B.nodePos(id);
        c.moveTo(p.x + M.nR, p.y);
        c.arc(p.x, p.y, M.nR, 0, Math.PI * 2);
      }
      c.fill();
      c.restore();
    }
    const hubR = M.nR * board.centerNodeSize;
    if (board.centerNodeGlowEnabled && hubR > 0) {
      const r = hubR * (1 + board.centerNodeGlowSize);
      const g = c.createRadialGradient(M.CX, M.CY, 0, M.CX, M.CY, r);
      g.addColorStop(0, colours.node);
      g.addColorStop(1, 'rgba(0,0,0,0)');
      c.fillStyle = g;
      c.beginPath();
      c.arc(M.CX, M.CY, r, 0, Math.PI * 2);
      c.fill();
    }
    if (board.centerNodeOpacity > 0 && hubR > 0) {
      c.save();
      c.globalAlpha *= Math.min(1, board.centerNodeOpacity);
      c.fillStyle = colours.node;
      c.beginPath();
      c.arc(M.CX, M.CY, hubR, 0, Math.PI * 2);
      c.fill();
      c.restore();
    }
  }

  function burnedRings() {
    const set = root._egRedRings;
    if (!set) return [];
    const list = set instanceof Set ? [...set] : Array.isArray(set) ? set : [];
    return list.map(Number).filter((r) => r >= 1 && r <= 5).sort((a, b) => a - b);
  }

  function drawBurnedRings(c) {
    const rings = burnedRings();
    if (rings.length === 0) return;
    const colour = typeof root._egRedRingColor === 'string' ? root._egRedRingColor : BURNED_DEFAULT;
    const width = Number(root._egRedRingWidth) > 0 ? Number(root._egRedRingWidth) : 5;
    c.save();
    c.strokeStyle = colour;
    c.lineWidth = width;
    if (root._egRedRingGlow !== false) {
      c.shadowColor = colour;
      c.shadowBlur = 12;
    }
    for (const r of rings) strokeCircle(c, M.CX, M.CY, M.RR[r], colour, width);
    c.beginPath();
    for (const r of rings) {
      if (!rings.includes(r + 1)) continue;
      for (let s = 0; s < 16; s++) {
        const a = B.lineAngle(s);
        c.moveTo(M.CX + Math.cos(a) * M.RR[r], M.CY + Math.sin(a) * M.RR[r]);
        c.lineTo(M.CX + Math.cos(a) * M.RR[r + 1], M.CY + Math.sin(a) * M.RR[r + 1]);
      }
    }
    c.stroke();
    c.restore();
  }

  const moveRingRadius = () => M.pR * 0.7 * board.moveHighlightSize;

  function drawMoveRings(c, nodes) {
    const style = Presets.withOpacity(board.moveHighlightColor, board.moveHighlightOpacity);
    for (const n of nodes) {
      const p = B.nodePos(n);
      if (p) strokeCircle(c, p.x, p.y, moveRingRadius(), style, board.moveHighlightLineWidth);
    }
  }

  function tracePath(c, path) {
    c.beginPath();
    const first = B.nodePos(path[0]);
    if (!first) return;
    c.moveTo(first.x, first.y);
    for (const seg of pathSegments(path)) {
      if (seg.type === 'arc') c.arc(M.CX, M.CY, M.RR[seg.ring], seg.start, seg.end, seg.ccw);
      else c.lineTo(seg.x1, seg.y1);
    }
  }

  function drawHoverPreview(c, s) {
    const h = root._hoverTrajectory;
    if (!hover.enabled || !h || !s.selectedPiece || h.from !== s.selectedPiece || s.passingRelicor) return;
    const legal = (s.validMoves || []).includes(h.to) || (s.captureTargets || []).includes(h.to);
    if (!legal || !root.ZorvanPieces) return;
    const kill = !!h.isKill;
    c.save();
    tracePath(c, root.ZorvanPieces.getMovePath(h.from, h.to));
    c.lineCap = 'round';
    c.lineJoin = 'round';
    c.strokeStyle = Presets.withOpacity(kill ? hover.killLineColor : hover.lineColor, hover.lineOpacity);
    c.lineWidth = kill ? hover.killLineWidth : hover.lineWidth;
    c.stroke();
    c.restore();
    const p = B.nodePos(h.to);
    if (!p) return;
    if (!kill) {
      strokeCircle(c, p.x, p.y, moveRingRadius() * hover.ringSize,
        Presets.withOpacity(hover.ringColor, hover.ringOpacity), hover.ringLineWidth);
      return;
    }
    const mover = s.pieces[h.from];
    c.save();
    c.translate(p.x, p.y);
    c.scale(hover.killIndicatorSize, hover.killIndicatorSize);
    c.translate(-p.x, -p.y);
    PieceDraw.drawKillIndicators(c, [h.to], M.pR, M.innerSpacing, mover && mover.player);
    c.restore();
  }

  // fx: the sector effect player when it runs; it may hide ships, fly them
  // in from beyond the board, fade or dissolve the whole layer.
  function drawPieces(c, s, hidden, fx) {
    const w = canvas.width;
    if (piecesLayer.width !== w) piecesLayer.width = w;
    if (piecesLayer.height !== w) piecesLayer.height = w;
    const pc = piecesLayer.getContext('2d');
    pc.setTransform(1, 0, 0, 1, 0, 0);
    pc.clearRect(0, 0, w, w);
    pc.setTransform(dpr, 0, 0, dpr, 0, 0);
    PieceDraw.drawShrinkingBursts(pc);
    const vis = fx && typeof fx.getGridVisibility === 'function' ? fx.getGridVisibility() : null;
    const gone = root._egDetonated;
    for (const node of Object.keys(s.pieces)) {
      if (hidden && hidden.includes(node)) continue;
      if (gone && typeof gone.has === 'function' && gone.has(node)) continue;
      const p = B.nodePos(node);
      if (!p) continue;
      const piece = s.pieces[node];
      const seen = vis ? fx.pieceVisibility(vis, piece.originIndex) : null;
      if (!seen) {
        PieceDraw.drawPiece(p.x, p.y, piece, node === s.selectedPiece, node, pc);
        continue;
      }
      if (seen.alpha < 0.005) continue;
      // a flying ship comes in along the line from the hub
      const out = seen.fly * M.RR[5];
      const len = Math.hypot(p.x - M.CX, p.y - M.CY) || 1;
      pc.save();
      pc.globalAlpha = Math.min(1, seen.alpha);
      PieceDraw.drawPiece(p.x + ((p.x - M.CX) / len) * out, p.y + ((p.y - M.CY) / len) * out, piece, node === s.selectedPiece, node, pc);
      pc.restore();
    }
    c.save();
    c.setTransform(1, 0, 0, 1, 0, 0);
    if (fx && fx.layerTouched('pieces')) {
      pc.setTransform(dpr, 0, 0, dpr, 0, 0);
      fx.applyDissolveMask(pc, 'pieces');
      c.globalAlpha = fx.getPiecesAlpha();
    }
    c.drawImage(piecesLayer, 0, 0);
    c.restore();
  }

  const fxPlaying = () => {
    const fx = root.SectorFX;
    return !!fx && typeof fx.isPlaying === 'function' && fx.isPlaying();
  };

  // The grid while an effect runs: revealed element by element when the
  // effect holds visibility blocks, and drawn apart to be faded or
  // dissolved when it fades the board.
  function drawEffectGrid(c, fx, skipDot) {
    const record = fx.getGridVisibility();
    const vis = record && !fx.gridFullyShown(record) ? record : null;
    const apart = fx.layerTouched('board');
    if (!vis && !apart) {
      drawStaticBoard(c, skipDot);
      return;
    }
    let target = c;
    if (apart) {
      if (!gridLayer) gridLayer = doc().createElement('canvas');
      if (gridLayer.width !== canvas.width) gridLayer.width = canvas.width;
      if (gridLayer.height !== canvas.height) gridLayer.height = canvas.height;
      target = gridLayer.getContext('2d');
      target.setTransform(1, 0, 0, 1, 0, 0);
      target.clearRect(0, 0, gridLayer.width, gridLayer.height);
      target.setTransform(dpr, 0, 0, dpr, 0, 0);
    }
    if (vis) drawRevealedGrid(target, fx, vis, skipDot);
    else drawStaticBoard(target, skipDot);
    if (!apart) return;
    fx.applyDissolveMask(target, 'board');
    c.save();
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.globalAlpha = fx.getBoardAlpha();
    c.drawImage(gridLayer, 0, 0);
    c.restore();
  }

  function drawRevealedGrid(c, fx, vis, skipDot) {
    const { CX, CY, RR } = M;
    const step = (Math.PI * 2) / 16;
    // the effect reveals wedges as seen on screen: board line s shows at
    // screen sector s + turn in a turned view
    const turn = Math.round(B.getBoardRotation() / step);
    const onScreen = (s) => (((s + turn) % 16) + 16) % 16;
    c.save();
    for (let r = 1; r <= 5; r++) {
      const e = elementStyle('ring:' + r);
      c.strokeStyle = Presets.resolveColour(e && e.color, colours.grid);
      c.lineWidth = e && e.width > 0 ? e.width : board.gridLineWidth;
      for (let sct = 0; sct < 16; sct++) {
        const a = fx.ringArcAlpha(vis, r, onScreen(sct));
        if (a < 0.005) continue;
        const a0 = B.lineAngle(sct);
        c.globalAlpha = Math.min(1, a);
        c.beginPath();
        c.arc(CX, CY, RR[r], a0, a0 + step);
        c.stroke();
      }
    }
    for (let sct = 0; sct < 16; sct++) {
      const a = fx.lineAlpha(vis, onScreen(sct));
      if (a < 0.005) continue;
      const e = elementStyle('line:' + sct);
      const ang = B.lineAngle(sct);
      c.globalAlpha = Math.min(1, a);
      c.strokeStyle = Presets.resolveColour(e && e.color, colours.grid);
      c.lineWidth = e && e.width > 0 ? e.width : board.gridLineWidth;
      c.beginPath();
      c.moveTo(CX + Math.cos(ang) * RR[1], CY + Math.sin(ang) * RR[1]);
      c.lineTo(CX + Math.cos(ang) * RR[5], CY + Math.sin(ang) * RR[5]);
      c.stroke();
    }
    c.fillStyle = colours.node;
    for (const id of B.allNodes()) {
      if (id === CENTER || id === skipDot) continue;
      const n = B.parseNode(id);
      const a = Math.max(fx.ringArcAlpha(vis, n.ring, onScreen(n.line)), fx.ringArcAlpha(vis, n.ring, onScreen(n.line + 15))) * board.nodeOpacity;
      if (a < 0.005) continue;
      const p = B.nodePos(id);
      c.globalAlpha = Math.min(1, a);
      c.beginPath();
      c.arc(p.x, p.y, M.nR, 0, Math.PI * 2);
      c.fill();
    }
    c.restore();
    const hub = fx.hubAlpha(vis);
    if (hub > 0.005) {
      c.save();
      c.globalAlpha = Math.min(1, hub);
      drawHubGlow(c);
      c.restore();
    }
    drawBurnedRings(c);
  }

  // The hub's glow and dot alone (the revealed grid draws them apart).
  function drawHubGlow(c) {
    const r = M.RR[1] * 1.1 * board.centerGlowSize;
    if (board.centerGlowEnabled && r > 0) {
      const g = c.createRadialGradient(M.CX, M.CY, 0, M.CX, M.CY, r);
      g.addColorStop(0, CENTER_GLOW_INNER);
      g.addColorStop(0.6, CENTER_GLOW_OUTER);
      g.addColorStop(1, 'rgba(0,0,0,0)');
      c.fillStyle = g;
      c.beginPath();
      c.arc(M.CX, M.CY, r, 0, Math.PI * 2);
      c.fill();
    }
    const hubR = M.nR * board.centerNodeSize;
    if (board.centerNodeOpacity > 0 && hubR > 0) {
      c.globalAlpha *= Math.min(1, board.centerNodeOpacity);
      c.fillStyle = colours.node;
      c.beginPath();
      c.arc(M.CX, M.CY, hubR, 0, Math.PI * 2);
      c.fill();
    }
  }

  function drawDebugLabels(c) {
    const fs = Math.max(6, Math.round(M.W * 0.012));
    c.save();
    c.font = fs + 'px monospace';
    c.textAlign = 'center';
    c.textBaseline = 'middle';
    for (const id of B.allNodes()) {
      const p = B.nodePos(id);
      const w = c.measureText(id).width + 4;
      c.fillStyle = 'rgba(0,0,0,0.7)';
      c.fillRect(p.x - w / 2, p.y - fs / 2 - 1, w, fs + 2);
      c.fillStyle = '#ffffa0';
      c.fillText(id, p.x, p.y);
    }
    c.restore();
  }

  function glowStroke(c, colour, width, blur, build) {
    c.save();
    c.strokeStyle = colour;
    c.lineWidth = width;
    c.shadowColor = colour;
    c.shadowBlur = blur;
    c.beginPath();
    build();
    c.stroke();
    c.restore();
  }

  function drawTutorialMarks(c) {
    const colour = board.moveHighlightColor;
    const pr = M.pR * Art.pieceSizeMult();
    const o = tutorialOverlay;
    if (o) {
      for (const r of o.rings || []) {
        if (M.RR[r]) glowStroke(c, colour, 3, 10, () => c.arc(M.CX, M.CY, M.RR[r], 0, Math.PI * 2));
      }
      for (const s of o.lines || []) {
        const a = B.nodePos(B.nodeId(5, s));
        const b = B.nodePos(B.nodeId(5, Number(s) + 8));
        if (Number.isInteger(Number(s)) && a && b) glowStroke(c, colour, 2.5, 10, () => {
          c.moveTo(a.x, a.y);
          c.lineTo(b.x, b.y);
        });
      }
      for (const n of o.nodes || []) {
        const p = B.nodePos(n);
        if (p) glowStroke(c, colour, 2.5, 10, () => c.arc(p.x, p.y, pr * 0.72, 0, Math.PI * 2));
      }
      drawMoveRings(c, (o.moveDots || []).filter((n) => B.isNode(n)));
    }
    for (const h of tutorialHighlights) {
      const p = h && B.nodePos(h.node);
      if (!p) continue;
      const from = h.kind === 'from';
      glowStroke(c, from ? '#d4a843' : '#39FF14', 3.5, 14, () => c.arc(p.x, p.y, pr + (from ? 9 : 12), 0, Math.PI * 2));
    }
  }

  function paintPassMenu(s) {
    if (!overlayCtx) return;
    overlayCtx.setTransform(1, 0, 0, 1, 0, 0);
    overlayCtx.clearRect(0, 0, overlay.width, overlay.height);
    overlayCtx.setTransform(dpr, 0, 0, dpr, 0, 0);
    const carrier = s.selectedPiece ? B.nodePos(s.selectedPiece) : null;
    PassMenu.paint(overlayCtx, M.W, s, carrier, PieceDraw.baseSize(), root._passMenuHover || null);
  }

  function clearPassMenu() {
    PassMenu.clearRows();
    if (!overlayCtx) return;
    overlayCtx.setTransform(1, 0, 0, 1, 0, 0);
    overlayCtx.clearRect(0, 0, overlay.width, overlay.height);
  }

  // Everything of one frame but the glow and the pass menu, onto c (already
  // scaled to CSS pixels). options.hide lists nodes whose pieces are left out
  // (a move in flight), options.under draws under the pieces (the trail),
  // options.painter draws last (the flying ship).
  function paintContent(c, s, options, t) {
    const o = options || {};
    const fx = fxPlaying() ? root.SectorFX : null;
    const skipDot = o.skipNodeDot || root._skipNodeDot || null;
    if (fx) drawEffectGrid(c, fx, skipDot);
    else drawStaticBoard(c, skipDot);
    if (fx && typeof fx.tick === 'function') {
      try {
        fx.tick(t);
      } catch (err) {
        console.error('[ZorvanRenderer] effect frame failed', err);
      }
      c.setTransform(dpr, 0, 0, dpr, 0, 0);
    }
    LastMove.draw(c, M.pR);
    if (s.selectedPiece) drawMoveRings(c, s.validMoves || []);
    drawHoverPreview(c, s);
    guarded(o.under, c, 'trail');
    drawPieces(c, s, o.hide, fx);
    if (fx && typeof fx.tickText === 'function') {
      try {
        fx.tickText();
      } catch (err) {
        console.error('[ZorvanRenderer] effect text failed', err);
      }
      c.setTransform(dpr, 0, 0, dpr, 0, 0);
    }
    c.setTransform(dpr, 0, 0, dpr, 0, 0);
    for (const fn of boardPainters) guarded(fn, c, 'board painter');
    if (s.selectedPiece && !s.passingRelicor) drawMoveRings(c, s.captureTargets || []);
    if (api.debugMode && api.showLabels) drawDebugLabels(c);
    drawTutorialMarks(c);
    guarded(boardMarks, c, 'board marks');
    guarded(o.painter, c, 'painter');
  }

  function guarded(fn, c, what) {
    if (typeof fn !== 'function') return;
    try {
      fn(c, api);
    } catch (err) {
      console.error('[ZorvanRenderer] ' + what + ' failed', err);
    }
    c.setTransform(dpr, 0, 0, dpr, 0, 0);
  }

  // One whole paint of the board.
  function paint(options) {
    const s = state();
    if (!ctx || !M || !s) return;
    const t = nowMs();
    PieceDraw.updateIndicatorClocks(s.pieces, t);
    // The background is the board square's own fill (the --bg-space style
    // variable), so the glow copies only what is drawn on it.
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, canvas.width, canvas.height);
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    paintContent(ctx, s, options, t);
    paintPassMenu(s);
    const painter = options && options.painter;
    const busy = !!(root._animating || s.gameStartAnimPlaying || painter);
    keepBaseFrame(busy);
    Bloom.apply(canvas, ctx, M.W, root._zorvanGlowEnabled !== false, busy);
    lastPaintAt = nowMs();
    paintCounts.whole++;
    Events.emit('boardPainted', { t: lastPaintAt });
    updateLoop(busy);
  }

  // The picture before its glow is kept only while the board is idle: the
  // spin's frames start from it.
  function keepBaseFrame(busy) {
    baseFrameValid = false;
    if (busy) return;
    if (!baseFrame) baseFrame = doc().createElement('canvas');
    if (baseFrame.width !== canvas.width) baseFrame.width = canvas.width;
    if (baseFrame.height !== canvas.height) baseFrame.height = canvas.height;
    const bc = baseFrame.getContext('2d');
    bc.setTransform(1, 0, 0, 1, 0, 0);
    bc.clearRect(0, 0, baseFrame.width, baseFrame.height);
    bc.drawImage(canvas, 0, 0);
    baseFrameValid = true;
  }

  // The squares (CSS pixels) that change on an idle frame: around each
  // spinning ship. null when something else moves and the whole board must
  // be painted.
  function spinSquares(s, t) {
    if (!baseFrameValid || root._moveTrailsFading || s.selectedPiece && root._hoverTrajectory) return null;
    const fx = root.SectorFX;
    if (fx && typeof fx.isPlaying === 'function' && fx.isPlaying()) return null;
    if (boardPainters.length && root.ZorvanAnim && root.ZorvanAnim.lingering) return null;
    const P = root.ZorvanPieces;
    const sz = PieceDraw.baseSize();
    const half = sz * Math.max(1.55 * Art.keyField('relicorindicator', 'sizeMult'),
      1.7 * Art.keyField('highlight', 'sizeMult'), 1.7) + 4;
    const squares = [];
    for (const node of Object.keys(s.pieces)) {
      const piece = s.pieces[node];
      if (P && P.hasSuperMovement(piece)) return null; // a Star's burst grows far beyond its square
      const carrier = P ? P.isCarrier(piece) : false;
      if (node === CENTER && carrier) return null; // the supernova burst
      if (!carrier && node !== CENTER) continue;
      const p = B.nodePos(node);
      if (p) squares.push({ x: p.x - half, y: p.y - half, w: 2 * half, h: 2 * half });
    }
    if (!PieceDraw.indicatorsAnimating(s.pieces, t)) return null;
    return squares;
  }

  // An idle frame: the squares around spinning ships are painted again on the
  // kept picture, copied to the board and given their glow from around them.
  function paintSpinSquares(squares) {
    const s = state();
    const t = nowMs();
    PieceDraw.updateIndicatorClocks(s.pieces, t);
    const bc = baseFrame.getContext('2d');
    const clipTo = (c, list, grow) => {
      c.beginPath();
      for (const q of list) c.rect(q.x - grow, q.y - grow, q.w + 2 * grow, q.h + 2 * grow);
      c.clip();
    };
    bc.save();
    bc.setTransform(dpr, 0, 0, dpr, 0, 0);
    clipTo(bc, squares, 0);
    bc.clearRect(0, 0, M.W, M.H);
    paintContent(bc, s, null, t);
    bc.restore();
    const reach = Bloom.regionReach(M.W, root._zorvanGlowEnabled !== false);
    // each square is cleared and copied on its own: a web view repaints only
    // what a drawing call covers, so the rest of the board costs nothing
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    for (const q of squares) {
      const x = Math.max(0, Math.floor((q.x - reach) * dpr));
      const y = Math.max(0, Math.floor((q.y - reach) * dpr));
      const w = Math.min(canvas.width, Math.ceil((q.x + q.w + reach) * dpr)) - x;
      const h = Math.min(canvas.height, Math.ceil((q.y + q.h + reach) * dpr)) - y;
      if (!(w > 0 && h > 0)) continue;
      ctx.clearRect(x, y, w, h);
      ctx.drawImage(baseFrame, x, y, w, h, x, y, w, h);
      Bloom.applyRegion(ctx, baseFrame, M.W, { x, y, w, h }, reach * dpr, root._zorvanGlowEnabled !== false);
    }
    ctx.restore();
    lastPaintAt = nowMs();
    paintCounts.squares++;
    Events.emit('boardPainted', { t: lastPaintAt });
  }

  function draw() {
    paint(null);
  }

  function drawInk(painter) {
    paint({ painter });
  }

  // A minimal frame for a move in flight: the board without the listed nodes'
  // pieces, then the painter (which draws the travelling ship).
  function drawAnimFrame(options) {
    paint(options || null);
  }

  // A painter run on every paint over the pieces (a landed move's fading marks).
  function addBoardPainter(fn) {
    if (typeof fn === 'function' && !boardPainters.includes(fn)) boardPainters.push(fn);
  }

  // ---- the redraw loop ----

  function loopWanted() {
    const s = state();
    if (!s || !M || boardHidden()) return false;
    return PieceDraw.indicatorsAnimating(s.pieces) || !!root._moveTrailsFading || fxPlaying();
  }

  function stopLoop(release) {
    if (loopId !== null) root.cancelAnimationFrame(loopId);
    loopId = null;
    if (idleWait !== null) root.clearTimeout(idleWait);
    idleWait = null;
    if (release) Bloom.release();
  }

  function updateLoop(busy) {
    if (loopWanted()) {
      if (loopId === null && root.requestAnimationFrame) {
        // something moves: wake a sleeping idle loop now
        if (idleWait !== null) root.clearTimeout(idleWait);
        idleWait = null;
        loopId = root.requestAnimationFrame(frame);
      }
      return;
    }
    stopLoop(!busy || boardHidden());
  }

  function frame(ts) {
    loopId = null;
    if (!loopWanted()) {
      stopLoop(!root._animating);
      return;
    }
    const paintedThisFrame = lastPaintAt > lastFrameAt;
    const now = nowMs();
    lastFrameAt = now;
    // while a move animates it paints; a frame already painted is not repainted;
    // an idle spin repaints its squares at a lower rate
    let sleep = 0;
    if (!root._animating && !paintedThisFrame) {
      const s = state();
      const squares = spinSquares(s, now);
      if (!squares) draw();
      else {
        const stepMs = 1000 / idleSpinFps(s.pieces);
        if (now - lastPaintAt >= stepMs - 4) paintSpinSquares(squares);
        // only the spin is left: no frame is needed before its next step
        sleep = Math.max(0, lastPaintAt + stepMs - nowMs() - 8);
      }
    }
    if (loopId !== null || idleWait !== null) return;
    if (sleep > 0 && root.setTimeout) {
      idleWait = root.setTimeout(() => {
        idleWait = null;
        if (loopId === null) loopId = root.requestAnimationFrame(frame);
      }, sleep);
    } else loopId = root.requestAnimationFrame(frame);
  }

  // ---- leftovers of the previous game ----

  function resetGameLeftovers() {
    if (root._egRedRings && typeof root._egRedRings.clear === 'function') root._egRedRings.clear();
    else root._egRedRings = new Set();
    if (root._egDetonated && typeof root._egDetonated.clear === 'function') root._egDetonated.clear();
    PieceDraw.resetSuperstarState();
    root._hoverTrajectory = null;
    root._passMenuHover = null;
    LastMove.clear();
  }

  function setTutorialHighlights(list) {
    tutorialHighlights = Array.isArray(list) ? list.slice() : [];
    draw();
  }

  function setBoardMarks(fn) {
    boardMarks = typeof fn === 'function' ? fn : null;
  }

  function setTutorialOverlay(o) {
    tutorialOverlay = o && typeof o === 'object' ? o : null;
    draw();
  }

  // Settings that repaint when set.
  function defineRepainting(name, getter, setter) {
    Object.defineProperty(api, name, {
      enumerable: true,
      get: getter,
      set: (v) => {
        setter(v);
        draw();
      },
    });
  }
  defineRepainting('bloomEnabled', () => Bloom.settings.enabled, Bloom.setEnabled);
  defineRepainting('bloomMode', () => Bloom.settings.mode, Bloom.setMode);
  defineRepainting('bloomStrength', () => Bloom.settings.strength, Bloom.setStrength);
  defineRepainting('bloomRefreshMs', () => Bloom.settings.refreshMs, Bloom.setRefreshMs);
  defineRepainting('centerSpinSpeed', () => PieceDraw.centerSpin().speed, (v) => PieceDraw.setCenterSpin(v, undefined));
  defineRepainting('centerSpinHoldSec', () => PieceDraw.centerSpin().holdSec, (v) => PieceDraw.setCenterSpin(undefined, v));

  function applyFxBloom(fxCanvas) {
    if (!fxCanvas || !M) return;
    Bloom.apply(fxCanvas, fxCanvas.getContext('2d'), M.W, root._zorvanGlowEnabled !== false, true);
  }

  Object.assign(api, {
    BOARD_DEFAULTS, HOVER_DEFAULTS, MOVE_TRAJECTORY_DEFAULTS,
    computeMetrics, pathSegments, nearestNode: B.nearestNode, init, resize, draw, drawInk, drawAnimFrame,
    addBoardPainter,
    drawPiece: PieceDraw.drawPiece,
    drawKillIndicators: PieceDraw.drawKillIndicators,
    drawRelicorRing: PieceDraw.drawRelicorRing,
    resetSuperstarState: PieceDraw.resetSuperstarState,
    nodePos: B.nodePos,
    getBoardPieceDiameter: () => 2 * PieceDraw.baseSize(),
    getBoardPieceRadius: () => PieceDraw.baseSize(),
    passMenuHitTest: PassMenu.hitTest,
    passMenuRows: PassMenu.rows,
    clearPassMenu, setTutorialHighlights, setTutorialOverlay, setBoardMarks, applyBoardConfig, applyGeneralConfig,
    applyFxBloom, releaseFxBloom: Bloom.release, resetGameLeftovers,
    loadAllSVGs: async () => {
      await Art.loadAllSVGs();
      resize();
    },
    // forgets the piece preset and art, reads both presets again and repaints
    invalidatePieceConfig: async () => {
      const [palette, piece] = await Promise.all([
        Presets.fetchPreset('palette-config.json'), Presets.fetchPreset('piece-config.json'),
      ]);
      Presets.setPaletteConfig(palette);
      Art.setPieceConfig(piece);
      await Art.loadAllSVGs();
      resize();
    },
    applyPlayerColoursFromConfigs: Art.applyPlayerColoursFromConfigs,
    metrics: () => (M ? { ...M, RR: M.RR.slice() } : null),
    boardSettings: () => ({ ...board }),
    moveTrajectorySettings: () => ({ ...moveTrajectory }),
    hoverSettings: () => ({ ...hover }),
    isLoopRunning: () => loopId !== null || idleWait !== null,
    paintCounts: () => ({ ...paintCounts }),
    boardHidden,
  });

  root.ZorvanRenderer = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(globalThis);
