import { describe, expect, it } from "vitest";
import { nearestIndex, stepSpring } from "../../../src/views/export/markerSpring";

describe("the marker's spring", () => {
  it("takes one step of the spring's formula, the elapsed time capped at 1/30 s", () => {
    const state = { position: 0, velocity: 0 };
    stepSpring(state, 100, 1);
    expect(state.velocity).toBeCloseTo((100 * 520) / 30, 6);
    expect(state.position).toBeCloseTo((100 * 520) / 30 / 30, 6);
  });

  it("comes to rest exactly on its target within a second of 60 frames", () => {
    const state = { position: 0, velocity: 0 };
    let frames = 0;
    while (!stepSpring(state, 48, 1 / 60) && frames < 600) frames += 1;
    expect(frames).toBeLessThan(60);
    expect(state).toEqual({ position: 48, velocity: 0 });
  });

  it("does not stop while it passes through its target fast", () => {
    expect(stepSpring({ position: 48.1, velocity: 300 }, 48, 0)).toBe(false);
  });
});

describe("the nearest gap", () => {
  it.each([
    [[10, 40, 90], 0, 0],
    [[10, 40, 90], 24, 0],
    [[10, 40, 90], 26, 1],
    [[10, 40, 90], 500, 2],
    [[10, 40, 90], 25, 0],
  ])("of %j to %i is the one at %i", (centres, x, index) => {
    expect(nearestIndex(centres, x)).toBe(index);
  });
});
