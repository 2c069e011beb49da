import { describe, expect, it, vi } from "vitest";
import { StretchRecorder, systemOffsetAt } from "../../../src/app/writing/recorder";
import { MINUTE } from "./fixtures";

const T = 1_000_000;

describe("the stretch recorder", () => {
  it.each([
    ["one change of 50 words counts as pasted", [50], { written: 0, pasted: 50, removed: 0 }],
    ["one change of 49 words counts as written", [49], { written: 49, pasted: 0, removed: 0 }],
    ["removing 200 words at once counts 200 removed", [-200], { written: 0, pasted: 0, removed: 200 }],
    ["changes add up by kind", [1, 1, 60, -3], { written: 2, pasted: 60, removed: 3 }],
  ])("%s", (_, deltas, counts) => {
    const recorder = new StretchRecorder(() => 60);
    let words = 500;
    deltas.forEach((delta, index) => {
      recorder.change(T + index * 1000, delta, words);
      words += delta;
    });
    expect(recorder.close()).toEqual({
      v: 1,
      k: "stretch",
      from: T,
      to: T + (deltas.length - 1) * 1000,
      offset: 60,
      ...counts,
      ms: 0,
      before: 500,
      after: words,
    });
  });

  it("keeps `after` at 0 or above and leaves the counts out when the word count is unknown", () => {
    const known = new StretchRecorder(() => 0);
    known.change(T, -10, 4);
    expect(known.peek()).toMatchObject({ before: 4, after: 0, removed: 10 });
    const unknown = new StretchRecorder(() => 0);
    unknown.change(T, 3);
    expect(unknown.peek()).not.toHaveProperty("before");
    expect(unknown.peek()).not.toHaveProperty("after");
  });

  it.each([
    [59_999, 59_999],
    [60_000, 0],
  ])("counts a keystroke gap of %i ms as %i ms of active time", (gap, ms) => {
    const recorder = new StretchRecorder(() => 0);
    recorder.keystroke(T, 0);
    recorder.keystroke(T + gap, 0);
    recorder.change(T + gap, 1, 0);
    expect(recorder.close()?.ms).toBe(ms);
  });

  it("records nothing for keystrokes that change no word count", () => {
    const recorder = new StretchRecorder(() => 0);
    for (let i = 0; i < 5; i++) {
      recorder.keystroke(T + i * 200, 10);
      recorder.change(T + i * 200, 0, 10);
    }
    expect(recorder.peek()).toBeUndefined();
    expect(recorder.close()).toBeUndefined();
    expect(recorder.open).toBeUndefined();
  });

  it.each([
    ["five quiet minutes", 5 * MINUTE, () => 0],
    ["a clock set back", -1, () => 0],
    ["a change of time zone", 1000, (time: number) => (time > T ? 120 : 0)],
  ])("closes the open stretch after %s, and the next event opens a new one", (_, later, offsetAt) => {
    const recorder = new StretchRecorder(offsetAt);
    recorder.change(T, 3, 0);
    const closed = recorder.change(T + later, 2, 3);
    expect(closed).toMatchObject({ from: T, to: T, written: 3 });
    expect(recorder.peek()).toMatchObject({ from: T + later, written: 2 });
  });

  it("keeps a stretch 4 min 59 s old open, and closeIfIdle closes it at 5 min", () => {
    const recorder = new StretchRecorder(() => 0);
    recorder.change(T, 3, 0);
    expect(recorder.closeIfIdle(T + 5 * MINUTE - 1)).toBeUndefined();
    expect(recorder.closeIfIdle(T + 5 * MINUTE)).toMatchObject({ written: 3 });
    expect(recorder.open).toBeUndefined();
  });

  it("reads the system offset as minutes east of UTC, never -0", () => {
    const offset = systemOffsetAt(T);
    expect(offset).toBe(-new Date(T).getTimezoneOffset() + 0);
    expect(Object.is(offset, -0)).toBe(false);
  });

  it("reads the system offset once a minute, and again in the next one", () => {
    // A zone whose offset moves between two minutes, as at a change of summer time.
    const minute = 40_000_000 * MINUTE;
    const read = vi.spyOn(Date.prototype, "getTimezoneOffset").mockImplementation(function (this: Date) {
      return this.getTime() < minute + MINUTE ? -60 : -120;
    });
    try {
      expect([minute, minute + 1, minute + MINUTE - 1].map(systemOffsetAt)).toEqual([60, 60, 60]);
      expect(read).toHaveBeenCalledTimes(1);
      expect(systemOffsetAt(minute + MINUTE)).toBe(120);
      expect(systemOffsetAt(minute - 1)).toBe(60);
      expect(read).toHaveBeenCalledTimes(3);
    } finally {
      read.mockRestore();
    }
  });
});
