'use strict';
// Board geometry: the 81 node ids, neighbours and rays, player-facing
// coordinates, and positions on the drawing surface. Holds no game state.
(function (root) {
  const RINGS = 5;
  const LINES = 16;
  const PI2 = Math.PI * 2;
  const CENTER = 'center';
  const COORD_LETTERS = 'abcdefghijklmnop';
  const COORD_ORIGIN_LINE = 8;
  const NODE_RE = /^r([1-5])-s(\d{1,2})$/;

  const metrics = { cx: 0, cy: 0, radius: [0, 0, 0, 0, 0, 0] };
  let rotation = 0;

  const wrapLine = (line) => ((line % LINES) + LINES) % LINES;

  function nodeId(ring, line) {
    if (ring === 0) return CENTER;
    return 'r' + ring + '-s' + wrapLine(line);
  }

  // {ring, line} for a valid id, null for anything else; the hub is ring 0, line -1
  function parseNode(id) {
    if (id === CENTER) return { ring: 0, line: -1 };
    if (typeof id !== 'string') return null;
    const m = NODE_RE.exec(id);
    if (!m) return null;
    const line = Number(m[2]);
    if (line >= LINES || (m[2].length === 2 && m[2][0] === '0')) return null;
    return { ring: Number(m[1]), line };
  }

  const isNode = (id) => parseNode(id) !== null;

  function nodeName(id) {
    const p = parseNode(id);
    if (!p) return '';
    return p.ring === 0 ? 'Center' : 'R' + p.ring + '-L' + p.line;
  }

  function nodeCoord(id) {
    const p = parseNode(id);
    if (!p) return '';
    if (p.ring === 0) return '0';
    return p.ring + COORD_LETTERS[wrapLine(p.line - COORD_ORIGIN_LINE)];
  }

  const ALL_NODES = [CENTER];
  for (let r = 1; r <= RINGS; r++) for (let l = 0; l < LINES; l++) ALL_NODES.push(nodeId(r, l));
  const allNodes = () => ALL_NODES.slice();

  // Neighbour lists and rays depend only on the node, so they are built once.
  const cache = new Map();
  function cached(kind, id, build) {
    const key = kind + ':' + id;
    let v = cache.get(key);
    if (v === undefined) {
      const p = parseNode(id);
      v = p ? build(p) : [];
      cache.set(key, v);
    }
    return v.slice();
  }

  function getRadialNeighbors(id) {
    return cached('rn', id, ({ ring, line }) => {
      if (ring === 0) return Array.from({ length: LINES }, (_, l) => nodeId(1, l));
      const out = [nodeId(ring - 1, line)];
      if (ring < RINGS) out.push(nodeId(ring + 1, line));
      return out;
    });
  }

  function getCircularNeighbors(id) {
    return cached('cn', id, ({ ring, line }) =>
      ring === 0 ? [] : [nodeId(ring, line + 1), nodeId(ring, line - 1)]);
  }

  function getAdjacentNodes(id) {
    return cached('adj', id, () => getRadialNeighbors(id).concat(getCircularNeighbors(id)));
  }

  // Rays from a ring node: inward (through the hub and out along the opposite
  // line, one continuous diameter), then outward.
  function getRadialDirections(id) {
    return cached('rd', id, ({ ring, line }) => {
      if (ring === 0) {
        return Array.from({ length: LINES }, (_, l) =>
          Array.from({ length: RINGS }, (_, i) => nodeId(i + 1, l)));
      }
      const inward = [];
      for (let r = ring - 1; r >= 1; r--) inward.push(nodeId(r, line));
      inward.push(CENTER);
      for (let r = 1; r <= RINGS; r++) inward.push(nodeId(r, line + 8));
      const outward = [];
      for (let r = ring + 1; r <= RINGS; r++) outward.push(nodeId(r, line));
      return [inward, outward];
    }).map((ray) => ray.slice());
  }

  // Each circular ray ends on the start node itself, so a slide stops there.
  function getCircularDirections(id) {
    return cached('cd', id, ({ ring, line }) => {
      if (ring === 0) return [];
      const cw = [];
      const ccw = [];
      for (let k = 1; k <= LINES; k++) {
        cw.push(nodeId(ring, line + k));
        ccw.push(nodeId(ring, line - k));
      }
      return [cw, ccw];
    }).map((ray) => ray.slice());
  }

  // Nodes exactly two adjacency steps away, through any middle node.
  function getTwoStepSet(id) {
    return cached('two', id, () => {
      const seen = new Set();
      const out = [];
      for (const mid of getAdjacentNodes(id)) {
        for (const n of getAdjacentNodes(mid)) {
          if (n !== id && !seen.has(n)) {
            seen.add(n);
            out.push(n);
          }
        }
      }
      return out;
    });
  }

  function setBoardMetrics(cx, cy, radius) {
    metrics.cx = Number(cx) || 0;
    metrics.cy = Number(cy) || 0;
    if (Array.isArray(radius)) metrics.radius = radius.slice();
  }

  function getBoardMetrics() {
    return { cx: metrics.cx, cy: metrics.cy, radius: metrics.radius.slice() };
  }

  function setBoardRotation(angle) {
    rotation = Number.isFinite(angle) ? angle : 0;
  }

  const getBoardRotation = () => rotation;

  // Angle of a line on screen: line 0 at the top, growing clockwise.
  const lineAngle = (line) => (PI2 * line) / LINES - Math.PI / 2 + rotation;

  function nodePos(id) {
    const p = parseNode(id);
    if (!p) return null;
    if (p.ring === 0) return { x: metrics.cx, y: metrics.cy };
    const a = lineAngle(p.line);
    const r = metrics.radius[p.ring] || 0;
    return { x: metrics.cx + Math.cos(a) * r, y: metrics.cy + Math.sin(a) * r };
  }

  // Hit-testing: the node drawn closest to a point, with its distance. It
  // follows the drawing metrics and the view rotation, as nodePos does.
  function nearestNode(x, y) {
    let best = null;
    let bestD = Infinity;
    for (const id of ALL_NODES) {
      const p = nodePos(id);
      const d = Math.hypot(p.x - x, p.y - y);
      if (d < bestD) {
        bestD = d;
        best = id;
      }
    }
    return best === null ? null : { node: best, dist: bestD };
  }

  const ZorvanBoard = {
    RINGS, LINES, PI2, CENTER, COORD_LETTERS, COORD_ORIGIN_LINE,
    nodeId, parseNode, isNode, nodeName, nodeCoord, allNodes,
    getRadialNeighbors, getCircularNeighbors, getAdjacentNodes,
    getRadialDirections, getCircularDirections, getTwoStepSet,
    setBoardMetrics, getBoardMetrics, setBoardRotation, getBoardRotation, lineAngle, nodePos, nearestNode,
  };
  root.ZorvanBoard = ZorvanBoard;
  if (typeof module === 'object' && module.exports) module.exports = ZorvanBoard;
})(globalThis);
