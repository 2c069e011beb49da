// The pile's motion: the fall or settle of its units, their landings, springs and curls, the
// draping of each sheet over those below, and when the pile may sleep. No drawing here.

import { WAITING, bend, clamp, hash01, hashSigned, lerp, smoothstep, stack, surfaceAt, type Unit } from "./units";

export type PileSettings = {
  slowness: number;
  disorder: number;
  curvature: number;
  reaction: number;
  breath: number;
  lightAngle: number;
  placeholder: string;
  capture?: boolean;
};

export const DEFAULT_SETTINGS: Omit<PileSettings, "placeholder"> = {
  slowness: 1,
  disorder: 0.5,
  curvature: 0.5,
  reaction: 0.6,
  breath: 0.3,
  lightAngle: -40,
};

export const STEP = {
  substep: 1 / 120,
  longestFrame: 0.1,
  rankEase: 10,
  overhang: 0.1,
  overhangFade: 0.3,
  drapeBelow: 0.3,
  stillBelow: 0.001,
  breathFps: 20,
  calmEase: 2,
  openDelay: 0.16,
  fade: 0.15,
  cameraEase: 0.4,
} as const;

export type ShowMode = "fall" | "settle";

type Vec = { x: number; y: number };

/** Per-unit values of the simulation that the unit record does not hold. */
type Track = { target: number; targetRate: number; fx: number; fy: number };

export class PileSimulation {
  units: Unit[] = [];
  top = -1;
  topZ = 0;
  total = 0;
  clock = 0;
  time = 0;
  end = 0;
  shown = -1;
  mode: ShowMode = "fall";
  puff = { x: 1, y: 0, a: 0 };
  jolt = { x: 0, v: 0 };
  pointer = { x: 9, y: 9, vx: 0, vy: 0, inside: false };
  held: Vec = { x: 0, y: 0 };
  reach: Vec = { x: 8, y: 6 };
  calm = 1;
  motion = 0;
  asleep = false;
  breathing = false;
  private tracks: Track[] = [];
  private raise = new Float32Array(0);

  constructor(
    readonly settings: PileSettings,
    readonly reducedMotion: () => boolean,
  ) {}

  get m(): number {
    return this.units[0]?.m ?? 0;
  }

  /** Shows a book of that many words: rebuilds the units when the count changed, and schedules a new fall. */
  show(words: number, mode: ShowMode): void {
    if (words !== this.shown) {
      const built = stack(words);
      this.units = built.units;
      this.total = built.total;
      this.shown = words;
      this.tracks = this.units.map(() => ({ target: 0, targetRate: 0, fx: 0, fy: 0 }));
    }
    this.mode = mode;
    this.schedule();
  }

  private schedule(): void {
    const scale = this.settings.slowness * (this.mode === "fall" ? 0.6 : 1);
    const roots = this.units.filter((u) => !u.parent);
    this.end = 0;
    roots.forEach((u, index) => {
      const block = u.thick > 0;
      const d = (block ? lerp(2.2, 0.75, u.m) : 3.2 - 0.2 * (roots.length - 1)) * scale;
      u.span = d * (0.92 + 0.16 * hash01(7.7 * u.i) * (1 - u.m));
      const landing = d * 1.08 + index * (block ? lerp(0.5, 0.25, u.m) : 0.42) * scale;
      u.start = landing - u.span;
      this.end = Math.max(this.end, landing);
    });
    if (this.mode === "settle") this.end = 0;
    for (const u of this.units) {
      if (u.parent) {
        const p = u.parent;
        Object.assign(u, {
          theta: p.theta,
          swerve: p.swerve,
          spin: p.spin,
          lift: p.lift,
          phase: p.phase,
          swings: p.swings,
          start: p.start,
          span: p.span,
        });
      }
      Object.assign(u, WAITING);
      if (this.mode === "settle") {
        u.settle = true;
        u.start = 0;
        u.span = (0.42 + 0.07 * u.i) * scale;
        u.lift = 0.2 + 0.08 * u.i;
        u.casts = true;
        u.receives = true;
        this.end = Math.max(this.end, u.span);
      }
    }
    this.clock = 0;
    this.top = -1;
    this.topZ = 0;
    this.jolt = { x: 0, v: 0 };
    this.puff = { x: 1, y: 0, a: 0 };
    this.asleep = false;
    this.calm = 1;
    if (this.reducedMotion()) {
      // Nothing moves: the pile is at rest at once.
      this.asleep = true;
      this.calm = 0;
      for (const u of this.units) this.rest(u);
      this.top = this.units.length - 1;
      const last = this.units[this.top];
      this.topZ = last ? last.slot + last.thick : 0;
    }
    this.pose();
  }

  private rest(u: Unit): void {
    Object.assign(u, {
      landed: true,
      airborne: false,
      visible: true,
      casts: true,
      receives: true,
      h: 0,
      vh: 0,
      px: this.held.x,
      py: this.held.y,
    });
  }

  /** Moves the pile on by `dt` seconds, in substeps short enough for its springs. */
  advance(dt: number): void {
    const cut = Math.min(dt, STEP.longestFrame);
    const steps = Math.max(1, Math.ceil(cut / STEP.substep - 1e-9));
    this.motion = 0;
    for (let n = 0; n < steps; n++) this.substep(cut / steps);
    this.pose();
    this.drape();
    this.settleCalm(cut);
  }

  private substep(dt: number): void {
    this.time += dt;
    this.clock += dt;
    for (const u of this.units) {
      if (u.landed) continue;
      if (u.settle) this.settling(u, dt);
      else if (!u.parent) this.flight(u, dt);
    }
    for (const u of this.units) if (u.parent && !u.landed && !u.settle) this.ride(u);
    for (const u of this.units) {
      if (u.landed) this.landedMotion(u, dt);
      this.curl(u, dt);
    }
    const puffFade = Math.exp(-4 * dt);
    this.puff.a *= puffFade;
    const pointerFade = Math.exp(-7 * dt);
    this.pointer.vx *= pointerFade;
    this.pointer.vy *= pointerFade;
    this.jolt.v += (-220 * this.jolt.x - 14 * this.jolt.v) * dt;
    this.jolt.x += this.jolt.v * dt;
    this.motion += (Math.abs(this.jolt.v) + Math.abs(this.jolt.x)) * dt;
  }

  private flight(u: Unit, dt: number): void {
    if (this.clock < u.start) return;
    const r = (this.clock - u.start) / u.span;
    if (r >= 1) return this.land(u);
    const q = 1 - r;
    const m = u.m;
    const o = lerp(q ** 2.2, q, m);
    const heading = u.theta + u.swerve * o;
    const spread = (1 - m) ** 1.5;
    const sway = 1.1 * Math.sin(6.283 * r * u.swings + u.phase) * q ** 1.1 * (1 - m) ** 2;
    const x = Math.cos(heading) * this.reach.x * spread * o - Math.sin(heading) * sway + this.held.x * (1 - o);
    const y = Math.sin(heading) * this.reach.y * spread * o + Math.cos(heading) * sway + this.held.y * (1 - o);
    const h = u.lift * lerp(q ** 1.4, 1 - r * r, m);
    if (u.airborne) {
      u.vx = (x - u.px) / dt;
      u.vy = (y - u.py) / dt;
      u.vh = (h - u.h) / dt;
    }
    u.airborne = true;
    u.visible = true;
    u.px = x;
    u.py = y;
    u.h = h;
    u.ang = u.spin * o * (1 - 0.8 * m);
    u.casts = h < 0.07;
    this.motion += 1;
  }

  private settling(u: Unit, dt: number): void {
    if (this.clock < u.start) return;
    const r = (this.clock - u.start) / u.span;
    u.visible = true;
    u.airborne = true;
    if (r >= 1) return this.softLanding(u);
    const h = u.lift * (1 - r) ** 3;
    u.vh = (h - u.h) / dt;
    u.h = h;
    u.px = this.held.x;
    u.py = this.held.y;
    this.motion += 1;
  }

  /** A rider keeps its place on its block while the block falls. */
  private ride(u: Unit): void {
    const p = u.parent!;
    Object.assign(u, {
      visible: p.visible,
      airborne: p.airborne,
      casts: p.casts,
      px: p.px,
      py: p.py,
      vx: p.vx,
      vy: p.vy,
      h: p.h,
      vh: p.vh,
      ang: p.ang,
    });
  }

  private grounded(u: Unit): void {
    this.rest(u);
    u.vx = 0;
    u.vy = 0;
    u.ang = 0;
    u.vang = 0;
    if (u.i > this.top) {
      this.top = u.i;
      this.topZ = u.slot + u.thick;
    }
  }

  private land(u: Unit): void {
    const travel = { x: u.vx, y: u.vy };
    const riders = this.units.filter((each) => each.parent === u);
    for (const each of [u, ...riders]) this.grounded(each);
    const angle = 6.28 * hash01(3.9 * u.i + 1);
    const speed = Math.hypot(travel.x, travel.y);
    const direction =
      u.m < 0.5 && speed > 0
        ? { x: travel.x / speed, y: travel.y / speed }
        : { x: Math.cos(angle), y: Math.sin(angle) };
    this.puff = { ...direction, a: 1 };
    const impact = u.thick > 0 ? u.m * lerp(0.3, 1, Math.min(1, u.thick / 0.5)) : 0;
    this.jolt.v -= 0.4 * impact;
    const { reaction } = this.settings;
    for (const below of this.units) {
      if (!below.landed) continue;
      if (below.thick > 0 && below.i <= u.i) below.vsq += below === u ? -impact * 1.2 : -0.5 * impact;
      const depth = this.top - below.i;
      if (below.thick > 0 || depth > 4) continue;
      const f = 0.6 ** depth;
      below.vk += lerp(3, 8, impact) * reaction * f;
      below.vh += 1.3 * impact * 0.8 ** depth;
      const push = 0.3 * f + 0.3 * impact * f;
      const turn = 0.7 * hashSigned(2.1 * below.i);
      below.vx += push * (direction.x * Math.cos(turn) - direction.y * Math.sin(turn));
      below.vy += push * (direction.x * Math.sin(turn) + direction.y * Math.cos(turn));
      const whole = below === u || below.parent === u ? 1 : 1 - smoothstep(0.02, 0.08, below.k);
      this.turnCurlToward(below, direction, whole);
    }
  }

  private softLanding(u: Unit): void {
    this.grounded(u);
    if (u.thick > 0) return;
    const angle = 6.28 * hash01(3.9 * u.i + 0.001 * this.shown);
    this.puff = { x: Math.cos(angle), y: Math.sin(angle), a: 0.7 };
    for (const below of this.units) {
      const depth = u.i - below.i;
      if (!below.landed || below.thick > 0 || depth < 0 || depth > 3) continue;
      below.vk += 1.6 * this.settings.reaction * 0.6 ** depth;
    }
  }

  /** Turns a unit's curl direction (in its own frame) toward a world direction by `share`. */
  private turnCurlToward(u: Unit, world: Vec, share: number): void {
    const local = this.toLocalDirection(u, world);
    const x = lerp(u.dx, local.x, share);
    const y = lerp(u.dy, local.y, share);
    const length = Math.hypot(x, y);
    if (length > 1e-6) {
      u.dx = x / length;
      u.dy = y / length;
    }
  }

  private toLocalDirection(u: Unit, world: Vec): Vec {
    const c = Math.cos(-u.rot);
    const s = Math.sin(-u.rot);
    return { x: world.x * c - world.y * s, y: world.x * s + world.y * c };
  }

  private landedMotion(u: Unit, dt: number): void {
    const depth = Math.max(0, this.top - u.i);
    u.rank += (depth - u.rank) * (1 - Math.exp(-STEP.rankEase * dt));
    const stiffness = 74 - 8 * Math.min(u.rank, 6);
    const damping = 2 * Math.sqrt(stiffness) * 0.42;
    u.vx += (stiffness * (this.held.x - u.px) - damping * u.vx) * dt;
    u.vy += (stiffness * (this.held.y - u.py) - damping * u.vy) * dt;
    u.px += u.vx * dt;
    u.py += u.vy * dt;
    const turnTarget = -0.012 * u.vx * (1 + 0.4 * u.rank);
    u.vang += (stiffness * (turnTarget - u.ang) - damping * u.vang) * dt;
    u.ang += u.vang * dt;
    if (u.h > 0 || u.vh > 0) {
      u.vh -= 6 * dt;
      u.h += u.vh * dt;
      if (u.h <= 0) {
        u.h = 0;
        u.vh = 0;
      }
    }
    if (u.thick > 0) {
      u.vsq += (-300 * u.sq - 16 * u.vsq) * dt;
      u.sq += u.vsq * dt;
      if (Math.abs(u.sq) + Math.abs(u.vsq) < 0.0005) {
        u.sq = 0;
        u.vsq = 0;
      }
    }
    const moving =
      Math.abs(u.vx) +
      Math.abs(u.vy) +
      Math.abs(u.vang) +
      Math.abs(u.vh) +
      Math.abs(u.vsq) +
      Math.abs(this.held.x - u.px) +
      Math.abs(this.held.y - u.py);
    this.motion += moving * dt;
  }

  /** Distance from the pointer to the unit's rectangle, and the pointer's direction in the unit's frame. */
  private pointerNear(u: Unit): { p: number; toward: Vec } {
    const { pointer } = this;
    if (!pointer.inside || !u.landed) return { p: 0, toward: { x: 0, y: 0 } };
    const local = this.toLocalDirection(u, { x: pointer.x - u.x, y: pointer.y - u.y });
    const distance = Math.hypot(Math.max(0, Math.abs(local.x) - 1), Math.max(0, Math.abs(local.y) - 1.5));
    const length = Math.hypot(local.x, local.y) || 1;
    return { p: 1 - smoothstep(0.1, 1.5, distance), toward: { x: local.x / length, y: local.y / length } };
  }

  private curl(u: Unit, dt: number): void {
    const track = this.tracks[u.i]!;
    const rank = u.landed ? u.rank : 0;
    const { reaction, breath } = this.settings;
    const { p, toward } = this.pointerNear(u);
    const w = Math.min(1, 1.6 * Math.hypot(this.pointer.vx, this.pointer.vy));
    const speed = Math.hypot(u.vx, u.vy);
    const f = Math.min(1, 0.5 * speed);
    const breathing =
      u.thick > 0 || this.reducedMotion()
        ? 0
        : 0.09 * breath * 0.6 ** rank * (0.55 + 0.45 * Math.sin(0.55 * this.time + 1.7 * u.i)) * this.calm;
    const fallCurl = u.landed ? 0 : Math.min(0.35, 0.04 * Math.abs(u.vh));
    const target = Math.min(0.85, reaction * 0.6 ** rank * (1.25 * p + 0.9 * w * p + 0.8 * f)) + breathing + fallCurl;
    track.targetRate = (target - track.target) / dt;
    track.target = target;
    const stiffness = 74 - 8 * Math.min(rank, 6);
    const damping = 2 * Math.sqrt(stiffness) * 0.42;
    u.vk += (stiffness * (target - u.k) - damping * u.vk) * dt;
    u.k += u.vk * dt;
    // Following the breath is not motion: only the curl's departure from its target's own pace is.
    if (u.landed) this.motion += Math.abs(u.vk - track.targetRate) * dt;
    // The curl direction: toward the pointer, away from the motion, a slow wander, and the puff.
    const away = speed > 1e-6 ? this.toLocalDirection(u, { x: -u.vx / speed, y: -u.vy / speed }) : { x: 0, y: 0 };
    const puff = u.landed ? this.toLocalDirection(u, this.puff) : { x: 0, y: 0 };
    const puffShare = u.landed ? this.puff.a : 0;
    let x = toward.x * p + away.x * f + 0.04 * Math.cos(0.13 * this.time + 0.9 * u.i) + puff.x * puffShare;
    let y = toward.y * p + away.y * f + 0.04 * Math.sin(0.13 * this.time + 0.9 * u.i) + puff.y * puffShare;
    const length = Math.hypot(x, y);
    if (length < 1e-9) return;
    x /= length;
    y /= length;
    const ease = 1 - Math.exp(-(9 - Math.min(rank, 5)) * dt);
    const dx = lerp(u.dx, x, ease);
    const dy = lerp(u.dy, y, ease);
    const d = Math.hypot(dx, dy);
    if (d > 1e-9) {
      u.dx = dx / d;
      u.dy = dy / d;
    }
  }

  /** The derived pose of every unit, and its bent shape. */
  private pose(): void {
    const { disorder, curvature } = this.settings;
    for (const u of this.units) {
      u.rot = -0.03 + 2 * u.turned * disorder + u.ang;
      u.x = 2 * u.ox * disorder + u.px;
      u.y = 2 * u.oy * disorder + u.py;
      u.z = u.slot + u.h + (u.parent ? u.parent.thick * u.parent.sq : 0);
      u.squash = u.sq;
      const follow = u.parent && !u.landed ? u.parent : u;
      if (follow === u) this.tilt(u);
      else {
        u.tiltX = follow.tiltX;
        u.tiltY = follow.tiltY;
      }
      rotation(u.turn, u.tiltX, u.tiltY, u.rot);
      const k0 = 0.0001 + 0.03 * curvature * (u.thick > 0 ? 0.2 : u.curve) * u.flex;
      u.kk = Math.max(u.k * u.flex, 0.0001);
      u.crease = Math.abs(u.dx) + 1.5 * Math.abs(u.dy) - (1.05 - 0.1 * Math.min(u.landed ? u.rank : 0, 4));
      const still = u.thick > 0 && u.kk < 0.001;
      if (still && u.bent === k0) continue;
      u.k0 = k0;
      u.bent = k0;
      bend(u);
    }
  }

  private tilt(u: Unit): void {
    if (u.landed || !u.airborne || u.settle) {
      u.tiltX = 0;
      u.tiltY = 0;
      return;
    }
    const v = Math.hypot(u.vx, u.vy);
    if (v < 1e-9) return;
    const limit = Math.asin(Math.min(1, u.h / 1.8));
    const a = Math.min(lerp(0.55, 0.05, u.m), 0.2 * v);
    u.tiltX = clamp((u.vy / v) * a, -limit, limit);
    u.tiltY = clamp((-u.vx / v) * a, -limit, limit);
  }

  /** Lays every visible sheet over the visible units below it. */
  private drape(): void {
    for (const sheet of this.units) {
      if (!sheet.visible || sheet.thick > 0) continue;
      const count = sheet.points.length / 3;
      if (this.raise.length < count) this.raise = new Float32Array(count);
      const raise = this.raise;
      raise.fill(0, 0, count);
      let touched = false;
      for (const lower of this.units) {
        if (lower.i >= sheet.i || !lower.visible) continue;
        touched = this.drapeOver(sheet, lower, raise, count) || touched;
      }
      if (!touched) continue;
      let largest = 0;
      for (let v = 0; v < count; v++) largest = Math.max(largest, raise[v]!);
      const whole = sheet.landed ? 0 : smoothstep(0, STEP.drapeBelow, sheet.h);
      for (let v = 0; v < count; v++) sheet.points[3 * v + 2]! += lerp(raise[v]!, largest, whole);
      sheet.changed = true;
    }
  }

  private drapeOver(sheet: Unit, lower: Unit, raise: Float32Array, count: number): boolean {
    const cosine =
      normalZ(sheet.turn) * normalZ(lower.turn) +
      normalX(sheet.turn) * normalX(lower.turn) +
      normalY(sheet.turn) * normalY(lower.turn);
    if (cosine < 0.3) return false;
    const spacing = Math.max(0, sheet.slot - lower.slot - lower.thick);
    if (sheet.z - lower.z > lower.rise * (1 + lower.squash) + lower.thick + spacing + 0.02) return false;
    const passes = cosine < 0.9999 ? 3 : 1;
    const world = [0, 0, 0];
    const local = [0, 0, 0];
    let touched = false;
    for (let v = 0; v < count; v++) {
      for (let pass = 0; pass < passes; pass++) {
        const lifted = raise[v]!;
        toWorld(sheet, sheet.points[3 * v]!, sheet.points[3 * v + 1]!, sheet.points[3 * v + 2]! + lifted, world);
        toLocal(lower, world, local);
        const { height, outside } = surfaceAt(lower, local[0]!, local[1]!);
        const weight = 1 - smoothstep(STEP.overhang, STEP.overhang + STEP.overhangFade, outside);
        const deficit = height + spacing - local[2]!;
        if (weight <= 0 || deficit <= 0) break;
        raise[v] = lifted + (deficit * weight) / cosine;
        touched = true;
      }
    }
    return touched;
  }

  private settleCalm(dt: number): void {
    const reduced = this.reducedMotion();
    const breathOn = this.settings.breath > 0 && !reduced;
    this.breathing = false;
    // Units still waiting for their turn to fall are motion to come.
    if (this.falling) this.motion += 1;
    if (this.motion > STEP.stillBelow || (this.pointer.inside && !reduced)) {
      this.asleep = false;
      this.calm += (1 - this.calm) * (1 - Math.exp(-STEP.calmEase * dt));
    } else if (breathOn) {
      this.calm = 1;
      this.asleep = true;
      this.breathing = true;
    } else {
      this.calm = reduced || this.settings.breath <= 0 ? 0 : this.calm * Math.exp(-STEP.calmEase * dt);
      if (this.calm < 0.002) this.calm = 0;
      this.asleep = this.calm === 0;
    }
  }

  /** Wakes the pile and kicks the curl of the top sheets. */
  nudge(): void {
    this.calm = 1;
    this.asleep = false;
    if (this.reducedMotion()) return;
    const settling = this.units.some((u) => u.settle && !u.landed);
    const t = settling ? this.units.length - 1 : this.top;
    for (const u of this.units) {
      if (u.thick > 0 || !(u.landed || (u.settle && u.visible))) continue;
      u.vk += 3.2 * this.settings.reaction * 0.6 ** (t - u.i);
    }
  }

  /** Whether any unit is still to land. */
  get falling(): boolean {
    return this.units.some((u) => !u.landed);
  }
}

const normalX = (m: Float64Array) => m[2]!;
const normalY = (m: Float64Array) => m[5]!;
const normalZ = (m: Float64Array) => m[8]!;

/** Rx(a)·Ry(b)·Rz(c), row-major. */
function rotation(out: Float64Array, a: number, b: number, c: number): void {
  const [ca, sa, cb, sb, cc, sc] = [Math.cos(a), Math.sin(a), Math.cos(b), Math.sin(b), Math.cos(c), Math.sin(c)];
  out.set([
    cb * cc,
    -cb * sc,
    sb,
    ca * sc + sa * sb * cc,
    ca * cc - sa * sb * sc,
    -sa * cb,
    sa * sc - ca * sb * cc,
    sa * cc + ca * sb * sc,
    ca * cb,
  ]);
}

function toWorld(u: Unit, x: number, y: number, z: number, out: number[]): void {
  const m = u.turn;
  const sz = z * (1 + u.squash);
  out[0] = m[0]! * x + m[1]! * y + m[2]! * sz + u.x;
  out[1] = m[3]! * x + m[4]! * y + m[5]! * sz + u.y;
  out[2] = m[6]! * x + m[7]! * y + m[8]! * sz + u.z;
}

function toLocal(u: Unit, world: number[], out: number[]): void {
  const m = u.turn;
  const x = world[0]! - u.x;
  const y = world[1]! - u.y;
  const z = world[2]! - u.z;
  out[0] = m[0]! * x + m[3]! * y + m[6]! * z;
  out[1] = m[1]! * x + m[4]! * y + m[7]! * z;
  out[2] = m[2]! * x + m[5]! * y + m[8]! * z;
}
