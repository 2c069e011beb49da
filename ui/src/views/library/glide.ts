// The library's highlight: two damped springs move its top and bottom edges to the chosen row.

export type Glide = { top: number; bottom: number; vTop: number; vBottom: number };

const stiffnessOf = (outward: boolean) => (outward ? 560 : 250);

function spring(position: number, velocity: number, target: number, outward: boolean, dt: number) {
  const k = stiffnessOf(outward);
  const damping = 2 * Math.sqrt(k) * 0.72;
  const force = k * (target - position) - damping * velocity;
  const v = velocity + force * dt;
  return { position: position + v * dt, velocity: v };
}

/** One step of `dt` seconds toward the row's top and bottom. */
export function glideStep(glide: Glide, top: number, bottom: number, dt: number): Glide {
  const t = spring(glide.top, glide.vTop, top, top < glide.top, dt);
  const b = spring(glide.bottom, glide.vBottom, bottom, bottom > glide.bottom, dt);
  return { top: t.position, bottom: b.position, vTop: t.velocity, vBottom: b.velocity };
}

export function glideSettled(glide: Glide, top: number, bottom: number): boolean {
  const distance = Math.abs(glide.top - top) + Math.abs(glide.bottom - bottom);
  return distance < 0.4 && Math.abs(glide.vTop) < 1 && Math.abs(glide.vBottom) < 1;
}

export const glideHeight = (glide: Glide): number => Math.max(12, glide.bottom - glide.top);

export const reducedMotion = (): boolean =>
  typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
