import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Announcer } from "../../../src/app/writing/announcer";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the announcer", () => {
  it("shows an announcement 900 ms after it is raised, one at a time in order", () => {
    const shown: (string | undefined)[] = [];
    const announcer = new Announcer((current) => shown.push(current && String(current.duration)));
    announcer.announce({ kind: "recognised" });
    announcer.announce({ kind: "recognised", duration: Infinity, delay: 100 });
    vi.advanceTimersByTime(100);
    expect(announcer.current?.duration).toBe(Infinity);
    vi.advanceTimersByTime(799);
    expect(announcer.queue).toEqual([]);
    vi.advanceTimersByTime(1);
    expect([announcer.current?.duration, announcer.queue.length]).toEqual([Infinity, 1]);
    announcer.done();
    expect(announcer.current).toMatchObject({ kind: "recognised", action: undefined, duration: 8000, delay: 900 });
    announcer.done();
    expect(shown).toEqual(["Infinity", "8000", undefined]);
  });

  it("drops what is pending and queued when stopped", () => {
    const announcer = new Announcer(() => {});
    announcer.announce({ kind: "recognised", delay: 0 });
    announcer.announce({ kind: "recognised" });
    vi.advanceTimersByTime(0);
    announcer.stop();
    vi.advanceTimersByTime(1000);
    expect([announcer.current, announcer.queue.length, announcer.timers.size]).toEqual([undefined, 0, 0]);
  });
});
