// The island's announcement line on the session's real announcer: one at a time, its countdown
// held while the pointer is over the island, and the next one taken when it ends.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Announcer, type Announcement } from "../../../src/app/writing/announcer";
import { AnnouncementLine, Countdown } from "../../../src/views/island/announcing.svelte";

beforeEach(() => vi.useFakeTimers({ now: 0, toFake: ["setTimeout", "clearTimeout", "Date"] }));
afterEach(() => vi.useRealTimers());

/** The session's side: an announcer whose changes set `announced`, and the island showing them. */
function island() {
  const source = { announced: undefined as Announcement | undefined, announcer: undefined as unknown as Announcer };
  const line = new AnnouncementLine(source);
  let cardOpen = false;
  source.announcer = new Announcer((current) => {
    source.announced = current;
    line.offer(cardOpen);
  });
  return {
    source,
    line,
    setOpen(open: boolean) {
      cardOpen = open;
      line.offer(open);
    },
  };
}

describe("the countdown", () => {
  it("ends after its duration, holds while paused, and leaves at least 1.2 s after a pause", () => {
    const ended = vi.fn();
    const countdown = new Countdown(8000, ended);
    countdown.start();
    vi.advanceTimersByTime(7500);
    countdown.pause();
    expect(countdown.bar).toMatchObject({ running: false });
    expect(countdown.bar.from).toBeCloseTo(500 / 8000);
    vi.advanceTimersByTime(60_000);
    expect(ended).not.toHaveBeenCalled();
    countdown.resume();
    expect(countdown.bar).toMatchObject({ running: true, ms: 1200 });
    vi.advanceTimersByTime(1199);
    expect(ended).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(ended).toHaveBeenCalledOnce();
  });

  it("keeps the time left when it is more than 1.2 s", () => {
    const countdown = new Countdown(8000, () => {});
    countdown.start();
    vi.advanceTimersByTime(3000);
    countdown.pause();
    countdown.resume();
    expect(countdown.bar.ms).toBe(5000);
  });

  it("never ends by itself with an infinite duration", () => {
    const ended = vi.fn();
    new Countdown(Infinity, ended).start();
    vi.advanceTimersByTime(10 * 60_000);
    expect(ended).not.toHaveBeenCalled();
  });
});

describe("the announcement line", () => {
  it("shows two announcements one after the other, a minute's hover keeping the first on screen", () => {
    const { source, line } = island();
    const first = vi.fn();
    source.announcer.announce({ kind: "recognised", action: first });
    source.announcer.announce({ kind: "recognised" });
    vi.advanceTimersByTime(900);
    expect(line.announcing).toBe(true);
    expect(line.shown?.action).toBe(first);
    vi.advanceTimersByTime(7000);
    line.hover(true);
    vi.advanceTimersByTime(60_000);
    expect(line.shown?.action).toBe(first);
    line.hover(false);
    vi.advanceTimersByTime(1199);
    expect(line.shown?.action).toBe(first);
    vi.advanceTimersByTime(1);
    // The second takes over at once; the first's text is not cleared over it.
    expect(line.announcing).toBe(true);
    expect(line.shown?.action).toBeUndefined();
    vi.advanceTimersByTime(600);
    expect(line.shown).toBeDefined();
    vi.advanceTimersByTime(7400);
    expect(line.announcing).toBe(false);
    expect(line.shown).toBeDefined();
    vi.advanceTimersByTime(600);
    expect(line.shown).toBeUndefined();
    expect(source.announced).toBeUndefined();
  });

  it("waits while the card is open and shows the announcement once it closes", () => {
    const { source, line, setOpen } = island();
    setOpen(true);
    source.announcer.announce({ kind: "recognised" });
    vi.advanceTimersByTime(5000);
    expect(line.announcing).toBe(false);
    setOpen(false);
    expect(line.announcing).toBe(true);
  });

  it("ends the announcement before its action runs, and the action runs once", async () => {
    const { source, line } = island();
    const seen: boolean[] = [];
    const action = vi.fn(() => void seen.push(line.announcing));
    source.announcer.announce({ kind: "recognised", action });
    vi.advanceTimersByTime(900);
    line.act();
    await Promise.resolve();
    expect(action).toHaveBeenCalledOnce();
    expect(seen).toEqual([false]);
    expect(source.announced).toBeUndefined();
  });
});
