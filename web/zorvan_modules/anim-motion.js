'use strict';
// Where a moving ship is: the move's timing, its movement mode from the piece
// preset, and its position, turn, size and opacity at a progress. Pure: every
// value derives from the progress alone, so a dropped frame never shifts the
// landing.
(function (root) {
  const PI2 = Math.PI * 2;

  const DEFAULTS = {
    mode: 'flourish',
    enabled: false, spins: 0, flipPerSegment: false, faceTravel: false, wobbleDeg: 0, wobbleCycles: 1, bob: 0,
    swoopAmp: 0, swoopCycles: 1,
    lvSpinFrac: 0.35, lvSpinSpeed: 3, lvSpinCurve: 'accel', lvLineLen: 3, lvLineWidth: 2.5, lvLineColor: '#FFFF00',
    lvLineExtendFrac: 0.4, lvLineExtendCurve: 'linear', lvLineSpread: 0,
    prColor: '#FFFF00', prLineWidth: 2.5, prStreakLen: 1, prReach: 3.2, prSpread: 0.5, prCount: 3,
    prStreakLenJitter: 0, prSpreadJitter: 0, prDotSize: 0.4, prExtendFrac: 0.9, prExtendCurve: 'linear', prPad: 0,
    wpColor: '#00FFFF', wpLineWidth: 2.5, wpRingSize: 2.2, wpRings: 2, wpCurve: 'acceldecel', wpRays: false,
    wpRayColor: '#FFFF00', wpRayLineWidth: 2.5, wpRayCount: 6, wpRayLen: 1.2, wpRayReach: 2.6, wpRayLenJitter: 0,
    wpRaySpread: 0, wpRayStagger: 0, wpRayCurve: null, wpZoom: 1,
    tvColor: '#FFFFFF', tvLineWidth: 2.5, tvCount: 3, tvTriLen: 1.1, tvTriWide: 2.0, tvSpacing: 1.1, tvGap: 0,
    tvChargeFrac: 0.55, tvSpurtCurve: 'accel', tvFadeFrac: 0.8, tvFadeCurve: 'linear',
  };
  // modes drawn by their own rules; the flourish never applies to them
  const OWN_MODES = ['livelyvector', 'propulsion', 'warping', 'terminal', 'classic'];

  const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
  const num = (v, d) => (typeof v === 'number' && Number.isFinite(v) ? v : d);

  function curve(name, x) {
    switch (name) {
      case 'accel': return x * x;
      case 'decel': return 1 - (1 - x) * (1 - x);
      case 'acceldecel': return x < 0.5 ? 2 * x * x : 1 - Math.pow(-2 * x + 2, 2) / 2;
      case 'expo': return x <= 0 ? 0 : Math.pow(2, 10 * x - 10);
      case 'expodecel': return x >= 1 ? 1 : 1 - Math.pow(2, -10 * x);
      default: return x;
    }
  }

  // The eased move progress of every frame.
  const ease = (p) => curve('acceldecel', clamp(p, 0, 1));

  // Length of a move in ms for a path of `nodes` nodes (start included).
  function moveDuration(nodes, durationMs, movementOn) {
    if (movementOn === false) return 1;
    if (num(durationMs, 0) > 0) return clamp(durationMs, 120, 10000);
    return clamp(200 * Math.max(1, nodes), 300, 5000);
  }

  // A stable pseudo-random number in 0..1 per streak or ray of one move.
  function jitter(seed, i, salt) {
    let h = (Math.imul(seed >>> 0, 2654435761) + Math.imul(i + 1, 40503) + Math.imul(salt + 1, 68389)) >>> 0;
    h = (h ^ (h >>> 13)) >>> 0;
    h = Math.imul(h, 1540483477) >>> 0;
    h = (h ^ (h >>> 15)) >>> 0;
    return h / 4294967296;
  }
  const seedOf = (p) => Math.round(p.x * 8.31 + p.y * 3.71);

  // Radial: an end on the hub, a path over the hub, or ends on different rings.
  function isRadial(path, parse) {
    const a = parse(path[0]);
    const b = parse(path[path.length - 1]);
    if (!a || !b || a.ring === 0 || b.ring === 0) return true;
    if (path.slice(1, -1).some((n) => { const p = parse(n); return p && p.ring === 0; })) return true;
    return a.ring !== b.ring;
  }

  // The configuration of one move: defaults, then the preset's default, its
  // type, then the one variant that applies.
  function resolveMoveCfg(preset, type, distance, radial, capture) {
    const src = preset && typeof preset === 'object' ? preset : {};
    const own = src[type] && typeof src[type] === 'object' ? src[type] : {};
    const cfg = { ...DEFAULTS, ...(src.default || {}), ...own };
    let key = null;
    if (type === 'cannon') key = capture ? 'kill' : 'nokill';
    else if (type === 'bear') key = distance <= 1 ? '1' : '2';
    else if (type === 'cruiser' && distance === 1 && radial) key = '1';
    else if (type === 'judge' && distance === 1 && !radial) key = '1';
    const variant = key && own.dist && typeof own.dist[key] === 'object' ? own.dist[key] : null;
    if (variant) Object.assign(cfg, variant);
    cfg.mode = (variant && variant.mode) || own.mode || (src.default && src.default.mode) || 'flourish';
    delete cfg.dist;
    return cfg;
  }

  // ---- the centripetal Catmull-Rom spline through the node centres ----

  function splineAt(pts, t) {
    if (pts.length === 1) return { x: pts[0].x, y: pts[0].y };
    const n = pts.length - 1;
    const u = clamp(t, 0, 1) * n;
    const i = Math.min(n - 1, Math.floor(u));
    const local = u - i;
    const p1 = pts[i];
    const p2 = pts[i + 1];
    const p0 = pts[i - 1] || p1;
    const p3 = pts[i + 2] || p2;
    const knot = (a, b) => Math.max(1e-4, Math.sqrt(Math.hypot(b.x - a.x, b.y - a.y)));
    const t0 = 0;
    const t1 = t0 + knot(p0, p1);
    const t2 = t1 + knot(p1, p2);
    const t3 = t2 + knot(p2, p3);
    const tt = t1 + (t2 - t1) * local;
    const lerp = (a, b, ta, tb) => {
      const w = tb - ta < 1e-9 ? 0 : (tt - ta) / (tb - ta);
      return { x: a.x + (b.x - a.x) * w, y: a.y + (b.y - a.y) * w };
    };
    const a1 = lerp(p0, p1, t0, t1);
    const a2 = lerp(p1, p2, t1, t2);
    const a3 = lerp(p2, p3, t2, t3);
    const b1 = lerp(a1, a2, t0, t2);
    const b2 = lerp(a2, a3, t1, t3);
    return lerp(b1, b2, t1, t2);
  }

  function linearAt(pts, t) {
    if (pts.length === 1) return { x: pts[0].x, y: pts[0].y };
    const n = pts.length - 1;
    const u = clamp(t, 0, 1) * n;
    const i = Math.min(n - 1, Math.floor(u));
    const f = u - i;
    return { x: pts[i].x + (pts[i + 1].x - pts[i].x) * f, y: pts[i].y + (pts[i + 1].y - pts[i].y) * f };
  }

  function headingAt(at, pts, t) {
    const a = at(pts, clamp(t - 0.002, 0, 1));
    const b = at(pts, clamp(t + 0.002, 0, 1));
    return Math.atan2(b.y - a.y, b.x - a.x);
  }

  const wrap = (d) => {
    let a = d % PI2;
    if (a > Math.PI) a -= PI2;
    if (a < -Math.PI) a += PI2;
    return a;
  };

  // The extra turn that brings a ship from its source facing to its
  // destination facing; move.angles = [source, destination] facings.
  function facingTurn(move, travel) {
    const d = wrap(move.angles[1] - move.angles[0]);
    let k;
    if (move.toHub) k = 1;
    else if (move.fromHub) k = 0;
    else if (move.hubIndex > 0) k = travel < move.hubIndex / (move.path.length - 1) ? 1 : 0;
    else k = 1 - travel;
    return -d * k;
  }

  // A trajectory entry turned into points between the two ends.
  function trajectoryOf(move) {
    const list = move.trajectories || [];
    const entry = list.find((e) => e && e.name === move.cfg.trajectoryId);
    if (!entry || !Array.isArray(entry.points) || entry.points.length < 2) return null;
    const s = move.points[0];
    const e = move.points[move.points.length - 1];
    const dx = e.x - s.x;
    const dy = e.y - s.y;
    const pts = entry.points.map((q) => ({
      x: s.x + num(q.along, 0) * dx + num(q.perp, 0) * -dy, y: s.y + num(q.along, 0) * dy + num(q.perp, 0) * dx,
    }));
    const shares = [];
    for (let i = 0; i + 1 < pts.length; i++) {
      const speed = num(entry.points[i + 1].speed, 1) > 0 ? entry.points[i + 1].speed : 1;
      shares.push(Math.hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y) / speed);
    }
    return { pts, shares, total: shares.reduce((a, b) => a + b, 0) || 1, entry };
  }

  // t in travel time to t along the mapped points, by each segment's share.
  function remap(traj, t) {
    let acc = 0;
    const n = traj.shares.length;
    for (let i = 0; i < n; i++) {
      const w = traj.shares[i] / traj.total;
      if (t <= acc + w || i === n - 1) return (i + clamp(w > 0 ? (t - acc) / w : 1, 0, 1)) / n;
      acc += w;
    }
    return 1;
  }

  // The effective mode: a mode that does not apply falls back to the slide.
  function effectiveMode(move) {
    const m = move.cfg.mode;
    if (m === 'propulsion' && move.path.length !== 2) return 'flourish';
    if (m === 'trajectory' && !trajectoryOf(move)) return 'flourish';
    if (m === 'bublewarp') return 'classic'; // without the cinematic a cannon capture slides straight
    return m || 'flourish';
  }

  function flourishOf(cfg, move, t, heading) {
    const out = { rot: 0, scale: 1, dx: 0, dy: 0 };
    if (!cfg.enabled) return out;
    const n = move.path.length;
    if (cfg.flipPerSegment && n > 2) {
      const u = t * (n - 1);
      const seg = Math.min(n - 2, Math.floor(u));
      out.rot = num(cfg.spins, 0) * PI2 * (u - seg) * (seg % 2 === 0 ? 1 : -1);
    } else {
      out.rot = num(cfg.spins, 0) * PI2 * t;
    }
    out.rot += ((num(cfg.wobbleDeg, 0) * Math.PI) / 180) * Math.sin(t * num(cfg.wobbleCycles, 1) * PI2);
    if (cfg.faceTravel) out.rot += (heading + Math.PI / 2 - move.angles[1]) * Math.sin(t * Math.PI);
    out.scale = 1 + num(cfg.bob, 0) * Math.sin(t * Math.PI);
    const swoop = num(cfg.swoopAmp, 0) * move.sz * Math.sin(t * PI2 * num(cfg.swoopCycles, 1));
    out.dx = -Math.sin(heading) * swoop;
    out.dy = Math.cos(heading) * swoop;
    return out;
  }

  // The ship at eased progress t: position, extra turn, size factor, opacity
  // and the travel progress along the path (0 during a spin or charge).
  // move: { path, points, cfg, angles, fromHub, toHub, hubIndex, sz, durationMs, trajectories }
  function poseAt(move, t) {
    const cfg = move.cfg;
    const mode = effectiveMode(move);
    const pts = move.points;
    const pose = { mode, x: 0, y: 0, rot: 0, scale: 1, alpha: 1, travel: t, head: null, visibleAt: null };
    const place = (at, list, tt) => {
      const p = at(list, tt);
      pose.x = p.x;
      pose.y = p.y;
      return headingAt(at, list, tt);
    };
    if (mode === 'warping') {
      const out = t < 0.5;
      const l = out ? t / 0.5 : (t - 0.5) / 0.5;
      const e = curve(cfg.wpCurve, l);
      const at = out ? pts[0] : pts[pts.length - 1];
      pose.x = at.x;
      pose.y = at.y;
      pose.alpha = out ? 1 - e : e;
      const f = out ? 1 - e : e;
      pose.scale = 1 - num(cfg.wpZoom, 1) * (1 - f);
      // it faces as on the node it is at, so it turns while invisible
      pose.rot = 0;
      pose.visibleAt = out ? 'source' : 'destination';
      pose.travel = out ? 0 : 1;
      pose.head = splineAt(pts, t);
      pose.ringFrac = f;
      pose.half = out ? 'out' : 'in';
      pose.local = l;
      return pose;
    }
    let heading;
    if (mode === 'classic') {
      heading = place(linearAt, pts, t);
    } else if (mode === 'livelyvector') {
      const s = clamp(num(cfg.lvSpinFrac, 0.35), 0, 0.95);
      pose.travel = clamp((t - s) / (1 - s), 0, 1);
      heading = place(splineAt, pts, pose.travel);
      const turns = num(cfg.lvSpinSpeed, 3) * ((num(move.cfgDurationMs, 0) || 700) * s / 1000);
      pose.spin = s > 0 ? turns * PI2 * curve(cfg.lvSpinCurve, clamp(t / s, 0, 1)) : 0;
      pose.rot += pose.spin;
    } else if (mode === 'terminal') {
      const c = clamp(num(cfg.tvChargeFrac, 0.55), 0.05, 0.95);
      const spurt = t <= c ? 0 : (t - c) / (1 - c);
      pose.travel = curve(cfg.tvSpurtCurve, spurt);
      heading = place(splineAt, pts, pose.travel);
    } else if (mode === 'propulsion') {
      heading = place(splineAt, pts, t);
    } else if (mode === 'trajectory') {
      const traj = trajectoryOf(move);
      const tt = remap(traj, t);
      heading = place(splineAt, traj.pts, tt);
      const f = flourishOf({ ...traj.entry, enabled: true }, move, t, heading);
      pose.rot += f.rot;
      pose.scale *= f.scale;
      pose.x += f.dx;
      pose.y += f.dy;
    } else {
      heading = place(splineAt, pts, t);
      const f = flourishOf(cfg, move, t, heading);
      pose.rot += f.rot;
      pose.scale *= f.scale;
      pose.x += f.dx;
      pose.y += f.dy;
    }
    pose.heading = heading;
    pose.rot += facingTurn(move, pose.travel);
    pose.head = { x: pose.x, y: pose.y };
    return pose;
  }

  const ZorvanAnimMotion = {
    DEFAULTS, OWN_MODES, curve, ease, moveDuration, jitter, seedOf, isRadial, resolveMoveCfg, splineAt, linearAt,
    facingTurn, effectiveMode, poseAt, clamp, wrap,
  };
  root.ZorvanAnimMotion = ZorvanAnimMotion;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanAnimMotion;
})(globalThis);
