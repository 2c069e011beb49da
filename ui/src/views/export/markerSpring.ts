// The name field's marker moving to its gap: a damped spring stepped once per animation frame.
const STIFFNESS = 520;
const DAMPING = 2 * Math.sqrt(STIFFNESS) * 0.42;
const LONGEST_STEP = 1 / 30;

export interface SpringState {
  position: number;
  velocity: number;
}

/** One frame of `elapsed` seconds towards the target; true when the marker has come to rest there. */
export function stepSpring(state: SpringState, target: number, elapsed: number): boolean {
  const step = Math.min(Math.max(elapsed, 0), LONGEST_STEP);
  state.velocity += ((target - state.position) * STIFFNESS - state.velocity * DAMPING) * step;
  state.position += state.velocity * step;
  const resting = Math.abs(target - state.position) < 0.2 && Math.abs(state.velocity) < 2;
  if (resting) {
    state.position = target;
    state.velocity = 0;
  }
  return resting;
}

/** The index of the centre nearest to x (ties go to the first). */
export function nearestIndex(centres: readonly number[], x: number): number {
  let best = 0;
  for (let i = 1; i < centres.length; i += 1) if (Math.abs(centres[i]! - x) < Math.abs(centres[best]! - x)) best = i;
  return best;
}
