import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { QUIET_MS, SETTLE_LIMIT_MS, windowSettled } from "../../../src/import/review/settled";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

/** Whether the wait has ended, followed through the fake clock. */
function follow(promise: Promise<void>): { ended: boolean } {
  const state = { ended: false };
  void promise.then(() => (state.ended = true));
  return state;
}

it("waits for the drawing, then for a pause without keys, clicks or scrolls", async () => {
  let drawn: number | undefined;
  const wait = follow(windowSettled(() => drawn));
  await vi.advanceTimersByTimeAsync(3000);
  expect(wait.ended).toBe(false);
  drawn = performance.now();
  await vi.advanceTimersByTimeAsync(QUIET_MS - 300);
  expect(wait.ended).toBe(false);
  for (const type of ["keydown", "pointerdown", "wheel"]) {
    dispatchEvent(new Event(type));
    await vi.advanceTimersByTimeAsync(QUIET_MS - 300);
    expect(wait.ended).toBe(false);
  }
  await vi.advanceTimersByTimeAsync(600);
  expect(wait.ended).toBe(true);
});

it("does not wait again for a pause that has passed since the drawing", async () => {
  dispatchEvent(new Event("keydown"));
  const drawn = performance.now();
  await vi.advanceTimersByTimeAsync(QUIET_MS);
  const wait = follow(windowSettled(() => drawn));
  await vi.advanceTimersByTimeAsync(300);
  expect(wait.ended).toBe(true);
});

it("ends at its limit for a window that never draws", async () => {
  const wait = follow(windowSettled(() => undefined));
  await vi.advanceTimersByTimeAsync(SETTLE_LIMIT_MS - 500);
  expect(wait.ended).toBe(false);
  await vi.advanceTimersByTimeAsync(1000);
  expect(wait.ended).toBe(true);
});
