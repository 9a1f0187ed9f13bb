'use strict';
// Drawing one ship with its indicators: the spinning Relicor rings of a
// carrier (two for a Star), the selection brackets, the kill mark, and the
// bursts that grow under a supernova and under a Star. Every spin and grow is
// derived from the clock, so a paused redraw loop resumes at the right angle.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const P = root.ZorvanPieces || require('./pieces.js');
  const Art = root.ZorvanPieceArt || require('./piece-art.js');
  const { CENTER } = B;

  const HUB_ARRIVAL_GAP_MS = 120;
  const SPIN_EASE_SEC = 0.6;
  const DEG = Math.PI / 180;

  const metrics = { W: 0, innerSpacing: 0 };
  const hubSpin = { speed: 36, holdSec: 1.0, start: 0, lastSettled: -Infinity, base: 0 };
  const endgameFade = { supernovaMs: 2000, superstarMs: 3000 };

  // indicator clocks
  let ringEpoch = null;
  let supernova = { growStart: null, side: null, full: 0, shrink: null, fadeStart: null };
  let stars = new Map(); // originIndex -> {start, side, full, x, y, shrink, fadeStart}

  const other = P.otherSide;
  const now = () => (root.performance && root.performance.now ? root.performance.now() : Date.now());
  const smooth = (t) => 3 * t * t - 2 * t * t * t;
  const flag = (name) => !!root[name];

  function setMetrics(W, innerSpacing) {
    metrics.W = W;
    metrics.innerSpacing = innerSpacing;
  }

  // Piece radius before any flight scaling.
  function baseSize() {
    return Math.max(7, Math.min(metrics.W * 0.022, metrics.innerSpacing)) * Art.pieceSizeMult();
  }

  function setCenterSpin(speed, holdSec) {
    if (typeof speed === 'number' && Number.isFinite(speed) && speed >= 0) hubSpin.speed = speed;
    if (typeof holdSec === 'number' && Number.isFinite(holdSec) && holdSec >= 0) hubSpin.holdSec = holdSec;
  }

  function setEndgameFades(supernovaMs, superstarMs) {
    if (typeof supernovaMs === 'number' && Number.isFinite(supernovaMs) && supernovaMs >= 0) endgameFade.supernovaMs = supernovaMs;
    if (typeof superstarMs === 'number' && Number.isFinite(superstarMs) && superstarMs >= 0) endgameFade.superstarMs = superstarMs;
  }

  // The art's upward direction points away from the hub.
  function nodeOrientation(node) {
    const p = B.parseNode(node);
    if (!p || p.ring === 0) return 0;
    return (2 * Math.PI * p.line) / B.LINES + B.getBoardRotation();
  }

  // Spun time of the hub piece: holds, then eases in so the speed rises from 0.
  function hubSpinAngle(t) {
    if (!(hubSpin.speed > 0)) return 0;
    const e = (t - hubSpin.start) / 1000 - hubSpin.holdSec;
    if (e <= 0) return hubSpin.base;
    const f = e / SPIN_EASE_SEC;
    const spun = e < SPIN_EASE_SEC ? SPIN_EASE_SEC * (f * f * f - (f * f * f * f) / 2) : e - SPIN_EASE_SEC / 2;
    return (hubSpin.base + spun * hubSpin.speed * DEG) % (2 * Math.PI);
  }

  // The in-flight copy landing on the hub hands over its facing.
  function noteHubArrivalFacing(angle) {
    const a = angle % (2 * Math.PI);
    hubSpin.base = a < 0 ? a + 2 * Math.PI : a;
  }

  function artBox(ctx, key, side, x, y, halfWidth, turn, alpha) {
    const art = Art.getArt(key);
    if (!art || !(halfWidth > 0.5)) return false;
    ctx.save();
    ctx.translate(x, y);
    if (turn) ctx.rotate(turn);
    Art.drawArt(ctx, art, side, halfWidth * 2, alpha);
    ctx.restore();
    return true;
  }

  function burst(ctx, key, side, x, y, halfWidth, alpha, turn) {
    if (halfWidth < 0.5 || alpha < 0.001) return;
    artBox(ctx, key, side, x, y, halfWidth, turn, alpha);
  }

  function growProgress(start, growMs, t) {
    if (!(growMs > 0)) return 1;
    return Math.max(0, Math.min(1, (t - start) / growMs));
  }

  function fadeFactor(fadeStart, ms, t) {
    if (fadeStart === null) return 1;
    if (!(ms > 0)) return 0;
    return Math.max(0, 1 - (t - fadeStart) / ms);
  }

  // ---- the burst lifecycle, once per paint ----

  function updateIndicatorClocks(pieces, t = now()) {
    pieces = pieces || {};
    const suppressed = flag('_endgameBurstSuppress');
    const hubPiece = pieces[CENTER];
    const hubCarrier = hubPiece && P.isCarrier(hubPiece);
    const starOnHub = hubPiece && P.hasSuperMovement(hubPiece);

    if (!flag('_snAtkHoldHub')) {
      if (hubCarrier) {
        supernova.side = hubPiece.player;
        supernova.shrink = null;
      } else {
        if (supernova.growStart !== null && !suppressed) {
          const g = Art.keyField('supernova', 'growMs');
          supernova.shrink = { start: t, scale: smooth(growProgress(supernova.growStart, g, t)), side: supernova.side };
        }
        supernova.growStart = null;
        supernova.fadeStart = null;
      }
      if (supernova.shrink && t - supernova.shrink.start >= Art.keyField('supernova', 'growMs')) supernova.shrink = null;
      if (suppressed && starOnHub && supernova.fadeStart === null) supernova.fadeStart = t;
    }

    if (!flag('_ssAtkHold')) {
      const seen = new Set();
      for (const node of Object.keys(pieces)) {
        const p = pieces[node];
        if (!P.hasSuperMovement(p) || !Number.isInteger(p.originIndex)) continue;
        seen.add(p.originIndex);
        let clock = stars.get(p.originIndex);
        if (!clock) {
          const growMs = Art.keyField('superstar', 'growMs');
          // a Star appearing during the ending shows fully grown
          clock = { start: suppressed ? t - Math.max(0, growMs) : t, side: p.player, x: null, y: null, shrink: null, fadeStart: null };
          stars.set(p.originIndex, clock);
        }
        clock.side = p.player;
        clock.shrink = null;
        if (suppressed && starOnHub && clock.fadeStart === null) clock.fadeStart = t;
      }
      const growMs = Art.keyField('superstar', 'growMs');
      for (const [key, clock] of stars) {
        if (seen.has(key)) continue;
        if (!clock.shrink) {
          if (suppressed || clock.x === null) {
            stars.delete(key);
            continue;
          }
          clock.shrink = { start: t, scale: smooth(growProgress(clock.start, growMs, t)) };
        }
        if (t - clock.shrink.start >= growMs) stars.delete(key);
      }
    }
  }

  // Bursts of a supernova or Star that just ended, drawn under the pieces.
  function drawShrinkingBursts(ctx, t = now()) {
    const sz = baseSize();
    const hub = B.nodePos(CENTER);
    if (supernova.shrink && hub) {
      const g = Art.keyField('supernova', 'growMs');
      const r = g > 0 ? 1 - (t - supernova.shrink.start) / g : 0;
      if (r > 0) {
        const half = sz * 2.7 * Art.keyField('supernova', 'sizeMult') * supernova.shrink.scale * smooth(r);
        const alpha = Art.keyField('supernova', 'opacity') * Math.min(1, r / 0.12);
        burst(ctx, 'supernova', supernova.shrink.side, hub.x, hub.y, half, alpha, spinTurn('supernova', t, supernova.shrink.start));
      }
    }
    const g = Art.keyField('superstar', 'growMs');
    for (const clock of stars.values()) {
      if (!clock.shrink || clock.x === null) continue;
      const r = g > 0 ? 1 - (t - clock.shrink.start) / g : 0;
      if (r <= 0) continue;
      const half = sz * 2.7 * Art.keyField('superstar', 'sizeMult') * clock.shrink.scale * smooth(r);
      burst(ctx, 'superstar', clock.side, clock.x, clock.y, half, Art.keyField('superstar', 'opacity'), spinTurn('superstar', t, clock.start));
    }
  }

  const spinTurn = (key, t, since) => (((t - since) / 1000) * Art.keyField(key, 'spinSpeed')) * DEG;

  function ringTurn(t) {
    if (ringEpoch === null) ringEpoch = t;
    return ((t - ringEpoch) / 1000) * Art.keyField('relicorindicator', 'spinSpeed') * DEG;
  }

  // ---- one piece ----

  function drawFallbackDisc(ctx, x, y, piece, selected, sz) {
    const side = piece.player === 'player2' ? 'player2' : 'player1';
    ctx.save();
    ctx.beginPath();
    ctx.arc(x, y, sz, 0, Math.PI * 2);
    // the side's own colour, as every drawing of that side: dim inside, bright rim
    const colour = Art.playerColour(side);
    const alpha = ctx.globalAlpha;
    ctx.globalAlpha = alpha * 0.45;
    ctx.fillStyle = colour;
    ctx.fill();
    ctx.globalAlpha = alpha;
    ctx.lineWidth = selected ? 2 : 1.5;
    ctx.strokeStyle = selected ? '#ffffff' : colour;
    ctx.stroke();
    ctx.font = Math.max(9, Math.round(sz * 1.2)) + 'px sans-serif';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillStyle = '#ffffff';
    ctx.fillText(P.PIECE_EMOJIS[piece.type] || '?', x, y);
    ctx.restore();
  }

  function drawPiece(x, y, piece, selected, node, ctx, flight) {
    if (!piece || !ctx) return;
    const t = now();
    const inFlight = !!flight;
    const flightRot = (flight && flight.rot) || 0;
    const sz = baseSize() * (flight && flight.scale > 0 ? flight.scale : 1);
    const side = piece.player === 'player2' ? 'player2' : 'player1';
    const onHub = node === CENTER;
    const carrier = P.isCarrier(piece);
    const star = P.hasSuperMovement(piece);

    let facing = nodeOrientation(node);
    if (onHub && !inFlight) {
      if (t - hubSpin.lastSettled > HUB_ARRIVAL_GAP_MS) hubSpin.start = t;
      hubSpin.lastSettled = t;
      facing = hubSpinAngle(t);
    }
    facing += flightRot;

    if (onHub && carrier && !inFlight && Art.getArt('supernova')) {
      if (supernova.growStart === null) supernova.growStart = t;
      const g = Art.keyField('supernova', 'growMs');
      const prog = growProgress(supernova.growStart, g, t);
      const half = sz * 2.7 * Art.keyField('supernova', 'sizeMult') * smooth(prog);
      const alpha = Art.keyField('supernova', 'opacity') * Math.min(1, prog / 0.12) *
        fadeFactor(supernova.fadeStart, endgameFade.supernovaMs, t);
      burst(ctx, 'supernova', side, x, y, half, alpha, spinTurn('supernova', t, supernova.growStart));
    }

    const clock = star && Number.isInteger(piece.originIndex) ? stars.get(piece.originIndex) : null;
    if (clock) {
      const g = Art.keyField('superstar', 'growMs');
      const prog = growProgress(clock.start, g, t);
      const half = sz * 2.7 * Art.keyField('superstar', 'sizeMult') * smooth(prog);
      const alpha = Art.keyField('superstar', 'opacity') * Math.min(1, prog / 0.12) *
        fadeFactor(clock.fadeStart, endgameFade.superstarMs, t);
      burst(ctx, 'superstar', side, x, y, half, alpha, spinTurn('superstar', t, clock.start) + flightRot);
      clock.x = x;
      clock.y = y;
    }

    const ringsHidden = (root._passRingSuppress && node && root._passRingSuppress[node]) || flag('_gsRelicorSuppress');
    if (carrier && !ringsHidden) {
      const half = sz * 1.55 * Art.keyField('relicorindicator', 'sizeMult');
      const turn = ringTurn(t) + flightRot;
      if (piece.player1Relicor) artBox(ctx, 'relicorindicator', side, x, y, half, turn);
      if (piece.player2Relicor) {
        const extra = star ? Art.keyField('relicorindicator', 'secondRot') * DEG : 0;
        artBox(ctx, 'relicorindicator', other(side), x, y, half, turn + extra);
      }
    }

    if (!artBox(ctx, piece.type, side, x, y, sz * 1.2, facing)) drawFallbackDisc(ctx, x, y, piece, selected, sz);

    if (selected) {
      const half = sz * 1.7 * Art.keyField('highlight', 'sizeMult');
      artBox(ctx, 'highlight', side, x, y, half, onHub ? 0 : nodeOrientation(node));
    }
  }

  // Kill marks over the listed nodes, in the attacker's colour.
  function drawKillIndicators(ctx, nodes, fallbackRadius, innerSpacing, attacker) {
    const state = root.ZorvanState && root.ZorvanState.getState();
    const selected = state && state.selectedPiece && state.pieces[state.selectedPiece];
    const side = attacker || (selected ? selected.player : 'player1');
    const s = Math.max(7, Math.min(metrics.W * 0.022, innerSpacing || metrics.innerSpacing)) * Art.pieceSizeMult();
    const art = Art.getArt('killindicator');
    for (const node of nodes || []) {
      const pos = B.nodePos(node);
      if (!pos) continue;
      if (art) {
        artBox(ctx, 'killindicator', side, pos.x, pos.y, s * 1.7 * Art.keyField('killindicator', 'sizeMult'),
          node === CENTER ? 0 : nodeOrientation(node));
      } else if (!Art.presetNamesDrawing('killindicator')) {
        ctx.save();
        ctx.beginPath();
        ctx.arc(pos.x, pos.y, (fallbackRadius || s) + 4, 0, Math.PI * 2);
        ctx.fillStyle = 'rgba(255,60,60,0.2)';
        ctx.fill();
        ctx.lineWidth = 2.5;
        ctx.strokeStyle = 'rgba(255,60,60,0.9)';
        ctx.stroke();
        ctx.restore();
      }
    }
  }

  // One Relicor ring at a fraction of its size (the pass cinematic).
  function drawRelicorRing(x, y, scale, options, ctx) {
    const o = options || {};
    const carrierSide = o.carrierIsP1 === false ? 'player2' : 'player1';
    const side = o.captured ? other(carrierSide) : carrierSide;
    const half = baseSize() * 1.55 * Art.keyField('relicorindicator', 'sizeMult') * (scale > 0 ? scale : 0);
    artBox(ctx, 'relicorindicator', side, x, y, half, ringTurn(now()) + (o.rot || 0), o.alpha === undefined ? 1 : o.alpha);
  }

  // Whether anything drawn here still moves, so the redraw loop must run.
  function indicatorsAnimating(pieces, t = now()) {
    pieces = pieces || {};
    const list = Object.keys(pieces).map((n) => [n, pieces[n]]);
    if (pieces[CENTER] && hubSpin.speed > 0) return true;
    if (Art.keyField('relicorindicator', 'spinSpeed') !== 0 && list.some(([, p]) => P.isCarrier(p))) return true;
    if (supernova.shrink) return true;
    if (supernova.growStart !== null) {
      if (Art.keyField('supernova', 'spinSpeed') !== 0) return true;
      if (t - supernova.growStart < Art.keyField('supernova', 'growMs')) return true;
      if (supernova.fadeStart !== null && t - supernova.fadeStart < endgameFade.supernovaMs) return true;
    }
    for (const clock of stars.values()) {
      if (clock.shrink || Art.keyField('superstar', 'spinSpeed') !== 0) return true;
      if (t - clock.start < Art.keyField('superstar', 'growMs')) return true;
      if (clock.fadeStart !== null && t - clock.fadeStart < endgameFade.superstarMs) return true;
    }
    return false;
  }

  // Star clocks are keyed by setup slot, which repeats in every game.
  function resetSuperstarState() {
    stars = new Map();
    supernova = { growStart: null, side: null, full: 0, shrink: null, fadeStart: null };
  }

  const ZorvanPieceDraw = {
    setMetrics, baseSize, setCenterSpin, setEndgameFades, nodeOrientation, hubSpinAngle,
    noteHubArrivalFacing, updateIndicatorClocks, drawShrinkingBursts, drawPiece,
    drawKillIndicators, drawRelicorRing, indicatorsAnimating, resetSuperstarState,
    centerSpin: () => ({ speed: hubSpin.speed, holdSec: hubSpin.holdSec }),
  };
  root.ZorvanPieceDraw = ZorvanPieceDraw;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanPieceDraw;
})(globalThis);
