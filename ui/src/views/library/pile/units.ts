// The units of a pile of sheets (loose sheets, and the block of a ream) with their shape, their
// rest pose and the two bends that curl them. Pure arithmetic: the renderer only uploads it.

import { wordsOf } from "../words";

export const SHEET = { width: 2, height: 3, columns: 22, rows: 33, gap: 0.011 } as const;

/** The thickest ream drawn: a word count far beyond any book still draws an ordinary pile. */
export const THICKEST = 1.5;

export const hash01 = (x: number): number => {
  const v = Math.sin(127.1 * x + 11.3) * 43758.5453;
  return v - Math.floor(v);
};
export const hashSigned = (x: number): number => 2 * hash01(x) - 1;
export const clamp = (x: number, low: number, high: number): number => Math.min(high, Math.max(low, x));
export const lerp = (a: number, b: number, u: number): number => a + (b - a) * u;
export function smoothstep(a: number, b: number, x: number): number {
  const u = clamp((x - a) / (b - a), 0, 1);
  return u * u * (3 - 2 * u);
}

export type Composition = { sheets: number; block: number | null; m: number };

/** How a book of that many words is drawn: loose sheets alone, or a ream carrying three. */
export function composition(words: number): Composition {
  const w = wordsOf(words);
  if (w <= 1200) return { sheets: 1 + Math.ceil(w / 300), block: null, m: 0 };
  const t = Math.log(1 + w / 1000) / Math.log(121);
  const thick = Math.min(THICKEST, 0.05 + 0.85 * (Math.max(0, t - 0.165) / 0.835) ** 1.3);
  return { sheets: 3, block: thick, m: smoothstep(0.05, 0.7, t) };
}

export type Unit = {
  i: number;
  thick: number;
  m: number;
  parent: Unit | null;
  // shape
  base: Float32Array;
  points: Float32Array;
  normals: Float32Array;
  uv: Float32Array;
  index: Uint32Array;
  topCount: number;
  changed: boolean;
  // rest pose
  slot: number;
  ox: number;
  oy: number;
  turned: number;
  curve: number;
  flex: number;
  // flight character
  theta: number;
  spin: number;
  swerve: number;
  lift: number;
  phase: number;
  swings: number;
  start: number;
  span: number;
  a0x: number;
  a0y: number;
  // motion
  px: number;
  py: number;
  vx: number;
  vy: number;
  ang: number;
  vang: number;
  h: number;
  vh: number;
  sq: number;
  vsq: number;
  k: number;
  vk: number;
  dx: number;
  dy: number;
  rank: number;
  // flags
  landed: boolean;
  airborne: boolean;
  settle: boolean;
  visible: boolean;
  casts: boolean;
  receives: boolean;
  // derived pose
  x: number;
  y: number;
  z: number;
  tiltX: number;
  tiltY: number;
  rot: number;
  squash: number;
  turn: Float64Array;
  k0: number;
  kk: number;
  crease: number;
  rise: number;
  bent: number;
};

/** A unit before its fall: no motion, not landed, hidden, casting and receiving no shadow. */
export const WAITING = {
  px: 0,
  py: 0,
  vx: 0,
  vy: 0,
  ang: 0,
  vang: 0,
  h: 0,
  vh: 0,
  sq: 0,
  vsq: 0,
  k: 0,
  vk: 0,
  rank: 0,
  tiltX: 0,
  tiltY: 0,
  landed: false,
  airborne: false,
  settle: false,
  visible: false,
  casts: false,
  receives: false,
} as const satisfies Partial<Unit>;

type Grid = { positions: number[]; uv: number[]; index: number[] };

/** The top face: 23 × 34 vertices at height `thick`, two triangles per cell. */
function topFace(grid: Grid, thick: number): void {
  const { columns, rows } = SHEET;
  for (let row = 0; row <= rows; row++)
    for (let column = 0; column <= columns; column++) {
      grid.positions.push(-1 + (2 * column) / columns, 1.5 - (3 * row) / rows, thick);
      grid.uv.push(column / columns, 1 - row / rows);
    }
  for (let row = 0; row < rows; row++)
    for (let column = 0; column < columns; column++) {
      const a = row * (columns + 1) + column;
      const b = a + columns + 1;
      grid.index.push(a, b, a + 1, a + 1, b, b + 1);
    }
}

// The four walls of a block, in order: bottom edge, right, top, left (corner, direction, outward normal).
const WALLS = [
  { from: [-1, -1.5], along: [2, 0], out: [0, -1], cells: SHEET.columns, shift: 0.13 },
  { from: [1, -1.5], along: [0, 3], out: [1, 0], cells: SHEET.rows, shift: 0.37 },
  { from: [1, 1.5], along: [-2, 0], out: [0, 1], cells: SHEET.columns, shift: 0.61 },
  { from: [-1, 1.5], along: [0, -3], out: [-1, 0], cells: SHEET.rows, shift: 0.83 },
] as const;

/** A block's walls: layers rising from 0 to `thick`, all but the top one jittered like pages. */
function walls(grid: Grid, thick: number, i: number): void {
  const layers = clamp(Math.ceil(thick / 0.025), 1, 16);
  const jitter = Math.min(0.02, 0.4 * thick);
  WALLS.forEach((wall, w) => {
    const first = grid.positions.length / 3;
    for (let layer = 0; layer <= layers; layer++) {
      const side = layer === layers ? 0 : jitter * hashSigned(layer * 17.3 + i * 3.1 + w);
      for (let cell = 0; cell <= wall.cells; cell++) {
        const f = cell / wall.cells;
        grid.positions.push(
          wall.from[0] + wall.along[0] * f + wall.out[0] * side,
          wall.from[1] + wall.along[1] * f + wall.out[1] * side,
          (thick * layer) / layers,
        );
        grid.uv.push(f + wall.shift + i, (layer / layers) * thick * 4);
      }
    }
    for (let layer = 0; layer < layers; layer++)
      for (let cell = 0; cell < wall.cells; cell++) {
        const a = first + layer * (wall.cells + 1) + cell;
        const b = a + wall.cells + 1;
        grid.index.push(a, a + 1, b, a + 1, b + 1, b);
      }
  });
}

function unit(i: number, thick: number, m: number, parent: Unit | null): Unit {
  const grid: Grid = { positions: [], uv: [], index: [] };
  topFace(grid, thick);
  const topCount = grid.index.length;
  if (thick > 0) walls(grid, thick, i);
  const s = i % 2 === 1 ? 1 : -1;
  const a = 0.5 * hashSigned(3.7 * i + 2) + 0.5;
  const base = new Float32Array(grid.positions);
  return {
    i,
    thick,
    m,
    parent,
    base,
    points: new Float32Array(base),
    normals: new Float32Array(base.length),
    uv: new Float32Array(grid.uv),
    index: new Uint32Array(grid.index),
    topCount,
    changed: true,
    slot: 0,
    ox: 0,
    oy: 0,
    turned: 0,
    curve: 1,
    flex: 1 / (1 + 60 * thick),
    theta: Math.PI / 2 + s * (0.5 + 0.7 * hash01(9.1 * i)),
    spin: s * (1.1 + 0.7 * hash01(6.7 * i)),
    swerve: s * (0.5 + 0.5 * hash01(5.3 * i)),
    lift: lerp(5, 8.5, m) + 0.6 * hash01(2.9 * i),
    phase: 6.28 * hash01(8.3 * i),
    swings: 1.5 + 0.5 * hash01(4.1 * i),
    start: 0,
    span: 1,
    a0x: Math.cos(a),
    a0y: Math.sin(a),
    ...WAITING,
    dx: 1,
    dy: 0,
    x: 0,
    y: 0,
    z: 0,
    rot: 0,
    squash: 0,
    turn: new Float64Array([1, 0, 0, 0, 1, 0, 0, 0, 1]),
    k0: 0,
    kk: 0,
    crease: 0,
    rise: 0,
    bent: Number.NaN,
  };
}

export type Stack = { units: Unit[]; total: number; m: number };

/** The units of a pile of that many words in their rest pose: blocks first, the top sheet last. */
export function stack(words: number): Stack {
  const { sheets, block, m } = composition(words);
  const units: Unit[] = [];
  let height = 0;
  const ream = block === null ? null : unit(0, block, m, null);
  if (ream) {
    ream.ox = 0.025 * hashSigned(1);
    ream.oy = 0.02 * hashSigned(2);
    ream.turned = 0.02 * hashSigned(3);
    ream.slot = height;
    height += ream.thick + SHEET.gap / 2;
    units.push(ream);
  }
  const c = ream ? 0.35 : 1;
  for (let j = 0; j < sheets; j++) {
    const sheet = unit(units.length, 0, m, ream);
    const s = 0.35 + (0.65 * (sheets - 1 - j)) / Math.max(1, sheets - 1);
    sheet.ox = 0.2 * s * c * Math.cos(2.4 * j);
    sheet.oy = 0.2 * s * c * Math.sin(2.4 * j);
    sheet.turned = (j % 2 === 1 ? 1 : -1) * (0.35 + 0.65 * hash01(4.3 * j + 1)) * 0.12 * s * c;
    sheet.curve = 1 + (5 * j) / Math.max(1, sheets - 1);
    height += SHEET.gap;
    sheet.slot = height;
    units.push(sheet);
  }
  return { units, total: height, m };
}

/** Bends a unit's shape by its resting curl and its lift fold; returns whether it was bent. */
export function bend(u: Unit): void {
  const { base, points, normals, k0, kk, a0x, a0y, dx, dy, crease } = u;
  let rise = -Infinity;
  for (let v = 0; v < base.length; v += 3) {
    const x = base[v]!;
    const y = base[v + 1]!;
    const z = base[v + 2]!;
    const along = x * a0x + y * a0y;
    const g = k0 * along;
    const sg = Math.sin(g);
    const moved = sg / k0 - along;
    let bx = x + moved * a0x;
    let by = y + moved * a0y;
    let bz = (1 - Math.cos(g)) / k0;
    let nx = -sg * a0x;
    let ny = -sg * a0y;
    let nz = Math.cos(g);
    const beyond = bx * dx + by * dy - crease;
    if (beyond > 0) {
      const e = kk * beyond;
      const se = Math.sin(e);
      const fold = se / kk - beyond;
      bx += fold * dx;
      by += fold * dy;
      bz += (1 - Math.cos(e)) / kk;
      nx -= se * dx;
      ny -= se * dy;
      nz *= Math.cos(e);
    }
    const length = Math.hypot(nx, ny, nz) || 1;
    nx /= length;
    ny /= length;
    nz /= length;
    points[v] = bx + nx * z;
    points[v + 1] = by + ny * z;
    points[v + 2] = bz + nz * z;
    normals[v] = nx;
    normals[v + 1] = ny;
    normals[v + 2] = nz;
    if (points[v + 2]! > rise) rise = points[v + 2]!;
  }
  u.rise = rise;
  u.changed = true;
}

/** The height of a unit's bent surface above a point of its frame, and how far outside it the point lies. */
export function surfaceAt(u: Unit, x: number, y: number): { height: number; outside: number } {
  let px = x;
  let py = y;
  let height = 0;
  const beyond = px * u.dx + py * u.dy - u.crease;
  if (beyond > 0) {
    const e = Math.min(1, u.kk * beyond);
    const undo = Math.asin(e) / u.kk - beyond;
    px += undo * u.dx;
    py += undo * u.dy;
    height = (1 - Math.sqrt(1 - e * e)) / u.kk;
  }
  const along = px * u.a0x + py * u.a0y;
  const p = clamp(u.k0 * along, -1, 1);
  const undo = Math.asin(p) / u.k0 - along;
  px += undo * u.a0x;
  py += undo * u.a0y;
  height += (1 - Math.sqrt(1 - p * p)) / u.k0;
  return { height: (height + u.thick) * (1 + u.squash), outside: Math.max(Math.abs(px) - 1, Math.abs(py) - 1.5) };
}
