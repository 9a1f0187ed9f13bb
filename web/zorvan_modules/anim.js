'use strict';
// Move animations: one move at a time, handed over by the match controller's
// queue. The state is applied when the flight starts, so the picture is drawn
// from copies taken before; the ship's place is a function of the clock
// alone, so a dropped frame never delays a landing. A capture ends in a short
// burst of the victim before the animation finishes.
(function (root) {
  const B = root.ZorvanBoard || require('./board.js');
  const P = root.ZorvanPieces || require('./pieces.js');
  const Motion = root.ZorvanAnimMotion || require('./anim-motion.js');
  const Draw = root.ZorvanAnimDraw || require('./anim-draw.js');
  const PieceDraw = root.ZorvanPieceDraw || require('./renderer-pieces.js');
  const Art = root.ZorvanPieceArt || require('./piece-art.js');
  const Cine = root.ZorvanMoveCinematics || require('./cinematics-move.js');
  const Pass = root.ZorvanPassCinematic || require('./cinematics-pass.js');
  const { CENTER } = B;

  const BURST_MS = 650; // the captured ship's burst after a landing
  const MAX_SAMPLES = 600;

  let clock = defaultClock();
  let generation = 0;
  let current = null;
  let passing = 0; // the generation of a pass cinematic still playing
  let completeCallbacks = [];
  let linger = null; // a terminal move's triangle stack, fading after its landing
  let lingerFrame = null;
  let samples = [];

  function defaultClock() {
    return {
      now: () => (root.performance && root.performance.now ? root.performance.now() : Date.now()),
      requestFrame: (fn) => (root.requestAnimationFrame ? root.requestAnimationFrame(fn) : setTimeout(() => fn(), 16)),
      cancelFrame: (id) => (root.cancelAnimationFrame ? root.cancelAnimationFrame(id) : clearTimeout(id)),
    };
  }

  // Tests drive the frames and the time themselves.
  function useClock(c) {
    clock = c ? { ...defaultClock(), ...c } : defaultClock();
  }

  const renderer = () => root.ZorvanRenderer || null;
  const movementOn = () => root._zorvanMovementEnabled !== false;
  const explosionsOn = () => root._zorvanExplosionsEnabled !== false;
  const preset = () => ((typeof Art.pieceConfig === 'function' && Art.pieceConfig()) || {}).movementAnim || null;

  function nodeAngle(node) {
    return node === CENTER ? 0 : PieceDraw.nodeOrientation(node);
  }

  // The flight of one move, from copies of the pieces before it.
  function buildMove(from, to, path, mover, victim) {
    const movement = preset() || {};
    const distance = path.length - 1;
    const capture = !!victim;
    const cfg = Motion.resolveMoveCfg(movement, mover.type, distance, Motion.isRadial(path, B.parseNode), capture);
    const hubIndex = path.indexOf(CENTER);
    const move = {
      from, to, path, cfg, mover: { ...mover }, victim: victim ? { ...victim } : null,
      points: path.map((n) => B.nodePos(n) || { x: 0, y: 0 }),
      angles: [nodeAngle(from), nodeAngle(to)],
      fromHub: from === CENTER, toHub: to === CENTER, hubIndex: hubIndex > 0 && hubIndex < path.length - 1 ? hubIndex : -1,
      sz: PieceDraw.baseSize(), cfgDurationMs: movement.durationMs, trajectories: movement.trajectories,
    };
    move.mode = Motion.effectiveMode(move);
    move.blinkCapture = capture && move.mode === 'warping';
    return move;
  }

  function publish(rec) {
    root._animDurMs = rec.duration;
    root._animEndsAt = rec.startAt + rec.duration;
  }

  function animateMove(from, to, onLanding, onStart) {
    const landing = typeof onLanding === 'function' ? onLanding : () => {};
    const start = typeof onStart === 'function' ? onStart : () => {};
    const s = root.ZorvanState ? root.ZorvanState.getState() : null;
    const mover = s && s.pieces[from];
    if (!mover) {
      start();
      landing();
      return;
    }
    if (current) finish(current); // the queue runs one move at a time; a leftover burst ends here
    const path = P.getMovePath(from, to);
    const target = s.pieces[to];
    const victim = target && target.player !== mover.player ? target : null;
    const move = buildMove(from, to, path, mover, victim);
    const rec = {
      gen: ++generation, move, onLanding: landing, landed: false, active: true, explosion: null,
      duration: Motion.moveDuration(path.length, move.cfgDurationMs, movementOn()), startAt: clock.now(),
      frameId: null, lastPose: null, cine: null,
    };
    // a Cannon's capture, a launch from the hub and a Star's move play as cinematics
    const kind = movementOn() ? Cine.kindFor(move) : null;
    if (kind) {
      rec.cine = Cine.prepare(kind, move, s.pieces, rec.duration);
      rec.duration = rec.cine.duration;
    }
    current = rec;
    samples = [];
    publish(rec);
    root._animating = true;
    root._animStateApplied = false;
    if (move.cfg.mode === 'terminal' && move.mode === 'terminal') linger = null;
    try {
      start();
    } finally {
      root._animStateApplied = true;
    }
    schedule(rec);
  }

  function schedule(rec) {
    rec.frameId = clock.requestFrame(() => frame(rec));
  }

  function frame(rec) {
    rec.frameId = null;
    if (rec.gen !== generation || !rec.active) return;
    try {
      step(rec);
    } catch (err) {
      console.error('[ZorvanAnim] frame failed', err);
      finish(rec);
    }
  }

  // The victim's shrink under the move, and the capture's explosion over the board.
  function startBurst(rec, at) {
    const fx = root.ZorvanExplosions;
    rec.explosion = { start: at, durationMs: BURST_MS, progress: 0, external: !!fx };
    if (!fx) return;
    try {
      fx.startCaptureEffects({ victim: rec.move.victim, node: rec.move.to, silent: true });
    } catch (err) {
      console.error('[ZorvanAnim] capture effects failed', err);
    }
  }

  function step(rec) {
    const now = clock.now();
    const elapsed = now - rec.startAt;
    const p = Math.min(1, Math.max(0, elapsed / rec.duration));
    const t = Motion.ease(p);
    if (rec.cine) {
      Cine.paint(rec, p);
      if (p >= 1) land(rec, now);
      if (rec.active) schedule(rec);
      return;
    }
    if (rec.move.blinkCapture && t >= 0.5 && !rec.explosion && explosionsOn()) startBurst(rec, now);
    if (!rec.landed) {
      const pose = Motion.poseAt(rec.move, t);
      rec.lastPose = pose;
      if (samples.length < MAX_SAMPLES) samples.push({ elapsed, p, t, x: pose.x, y: pose.y, alpha: pose.alpha });
    }
    if (rec.explosion) rec.explosion.progress = t;
    paint(rec, t, now);
    if (p >= 1) land(rec, now);
    if (!rec.active) return;
    if (rec.landed && rec.explosion && now - rec.explosion.start >= rec.explosion.durationMs) {
      finish(rec);
      return;
    }
    schedule(rec);
  }

  function land(rec, now) {
    const move = rec.move;
    if (move.victim && !rec.explosion && !rec.cine && explosionsOn()) startBurst(rec, now);
    if (rec.cine) Cine.end(rec, true);
    if (!rec.landed) {
      rec.landed = true;
      root._animating = false;
      root._animStateApplied = true;
      if (move.toHub) PieceDraw.noteHubArrivalFacing(move.angles[0]);
      if (move.mode === 'terminal') linger = { move, landedAt: now, duration: rec.duration };
      rec.onLanding();
    }
    if (!move.victim || !rec.explosion || rec.cine) finish(rec);
  }

  // Ends an animation at once: the landing runs if it has not, then the
  // move-complete callbacks, then a plain repaint.
  function finish(rec) {
    if (!rec || !rec.active) return;
    rec.active = false;
    if (rec.frameId !== null) clock.cancelFrame(rec.frameId);
    rec.frameId = null;
    if (current === rec) current = null;
    root._animating = false;
    if (rec.cine) Cine.end(rec, false);
    if (!rec.landed) {
      rec.landed = true;
      root._animStateApplied = true;
      try {
        rec.onLanding();
      } catch (err) {
        console.error('[ZorvanAnim] landing failed', err);
      }
    }
    const callbacks = completeCallbacks;
    completeCallbacks = [];
    for (const fn of callbacks) {
      try {
        fn();
      } catch (err) {
        console.error('[ZorvanAnim] move-complete callback failed', err);
      }
    }
    const r = renderer();
    if (r && typeof r.draw === 'function') r.draw();
    if (linger) keepLingering();
  }

  function finishAnimation() {
    finish(current);
  }

  // Every animation ends now, its landing included, and nothing lingers: a
  // jump in a replay, or leaving the game.
  function finishAll() {
    linger = null;
    if (lingerFrame !== null) clock.cancelFrame(lingerFrame);
    lingerFrame = null;
    finish(current);
    generation++;
  }

  // A Relicor pass: its own cinematic, one animation like any move.
  function animateRelicorPass(from, to, which, flagsBefore, atEnd, atStart) {
    if (current) finish(current);
    const gen = ++generation;
    passing = gen;
    const ended = () => {
      if (passing === gen) passing = 0;
      if (typeof atEnd === 'function') atEnd();
    };
    Pass.play(from, to, which, flagsBefore, ended, atStart, {
      clock, isCurrent: () => gen === generation, movementOn: movementOn(),
    });
  }

  function onMoveComplete(fn) {
    if (typeof fn !== 'function') return;
    if (!current) {
      fn();
      return;
    }
    completeCallbacks.push(fn);
  }

  // ---- painting ----

  function paint(rec, t, now) {
    const r = renderer();
    if (!r || typeof r.drawAnimFrame !== 'function') return;
    const move = rec.move;
    const pose = rec.landed ? null : rec.lastPose;
    r.drawAnimFrame({
      hide: [move.from, move.to],
      skipNodeDot: rec.landed && move.victim ? move.to : null,
      under: (ctx, m) => {
        if (!rec.landed && !rec.explosion && pose && !(pose.mode === 'warping' && pose.half === 'in')) {
          Draw.trail(ctx, m, move, pose);
        }
      },
      painter: (ctx, m) => {
        if (move.victim) Draw.victim(ctx, move, rec.explosion, now);
        if (pose) Draw.ship(ctx, m, move, pose, t, now);
        else Draw.landedShip(ctx, move);
        if (rec.explosion && !rec.explosion.external) Draw.burst(ctx, move, rec.explosion, now);
      },
    });
  }

  // Painted by the board on every paint: a landed terminal move's fading stack.
  function paintBoardExtras(ctx) {
    if (!linger) return;
    const alive = Draw.lingeringStack(ctx, linger, clock.now());
    if (!alive) linger = null;
  }

  // The fading stack repaints the board by itself while nothing else does.
  function keepLingering() {
    if (lingerFrame !== null) return;
    const tick = () => {
      lingerFrame = null;
      if (!linger) return;
      const r = renderer();
      if (!current && r && typeof r.draw === 'function' && !(r.boardHidden && r.boardHidden())) r.draw();
      if (linger) lingerFrame = clock.requestFrame(tick);
    };
    lingerFrame = clock.requestFrame(tick);
  }

  function resetGame() {
    finishAll();
  }

  // The ring and line of a node for the sector effects, the view rotation folded in.
  function fxSectorOf(node) {
    const p = B.parseNode(node);
    if (!p || p.ring === 0) return { ring: 0, line: 0 };
    const turn = Math.round((B.getBoardRotation() / (2 * Math.PI)) * 16);
    return { ring: p.ring, line: (((p.line + turn) % 16) + 16) % 16 };
  }

  const api = {
    animateMove, animateRelicorPass, finishAnimation, finishAll, onMoveComplete, fxSectorOf, useClock, paintBoardExtras, resetGame,
    // the ship's sampled places of the current (or last) move, for tests
    debugPositions: () => samples.map((s) => ({ ...s })),
    get animating() {
      return (!!current && current.active) || passing !== 0;
    },
    get anim() {
      return current;
    },
    get lingering() {
      return !!linger;
    },
  };

  const r = renderer();
  if (r && typeof r.addBoardPainter === 'function') r.addBoardPainter(paintBoardExtras);

  root.ZorvanAnim = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(globalThis);
