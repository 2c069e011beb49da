import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AUTOSAVE_MS, PendingAutosave, type AutosaveCalls } from "../../../src/import/review/autosave";
import type { PendingState } from "../../../src/import/pending-state";

/** The back end's two calls, each answered when the test lets it. */
class Calls implements AutosaveCalls {
  readonly log: string[] = [];
  private waiting: (() => void)[] = [];
  held = false;
  failing = false;
  savePendingImport = (meta: { id: string; n?: unknown }) => this.answer(`save ${String(meta.n)}`);
  dropPendingImport = (id: string) => this.answer(`drop ${id}`);
  /** Lets the oldest held call answer. */
  release(): void {
    this.waiting.shift()?.();
  }
  private answer(what: string): Promise<void> {
    this.log.push(`${what} begins`);
    return new Promise((resolve, reject) => {
      const end = () => {
        this.log.push(`${what} ends`);
        if (this.failing) reject(new Error("disk: full"));
        else resolve();
      };
      if (this.held) this.waiting.push(end);
      else end();
    });
  }
}

let calls: Calls;
let edits: number;
let autosave: PendingAutosave;
let snapshot: Uint8Array | null;
const listed = vi.fn(async () => {});
const content = {
  savedState: () => ({ id: "p", n: edits }) as unknown as PendingState,
  read: () => ({}),
  snapshot: () => snapshot,
};

beforeEach(() => {
  vi.useFakeTimers();
  calls = new Calls();
  edits = 0;
  snapshot = new Uint8Array([1]);
  listed.mockClear();
  autosave = new PendingAutosave(content, calls, listed);
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the autosave", () => {
  it("saves once, the pause after the last of quick changes, with the state of that moment", async () => {
    for (let i = 0; i < 10; i++) {
      edits++;
      autosave.schedule();
      await vi.advanceTimersByTimeAsync(100);
    }
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS - 101);
    expect(calls.log).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls.log).toEqual(["save 10 begins", "save 10 ends"]);
    expect(listed).toHaveBeenCalledTimes(1);
  });

  it("runs one save at a time, and a failed one does not stop the next", async () => {
    calls.held = true;
    calls.failing = true;
    const first = autosave.save();
    await vi.advanceTimersByTimeAsync(0);
    edits++;
    const second = autosave.save();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.log).toEqual(["save 0 begins"]);
    calls.release();
    await expect(first).rejects.toThrow("disk: full");
    calls.failing = false;
    await vi.advanceTimersByTimeAsync(0);
    calls.release();
    await second;
    expect(calls.log).toEqual(["save 0 begins", "save 0 ends", "save 1 begins", "save 1 ends"]);
  });

  it("logs a failed scheduled save and saves again at the next change", async () => {
    calls.failing = true;
    autosave.schedule();
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(console.error).toHaveBeenCalledWith("pending import:", expect.any(Error));
    calls.failing = false;
    autosave.schedule();
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    expect(calls.log.filter((line) => line.endsWith("begins"))).toHaveLength(2);
  });

  it("holds a scheduled save until the window has settled, but never a save asked for", async () => {
    let settle = () => {};
    const settling = new PendingAutosave(
      content,
      calls,
      listed,
      () => new Promise<void>((resolve) => (settle = resolve)),
    );
    settling.schedule();
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS * 10);
    expect(calls.log).toEqual([]);
    edits++;
    settle();
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.log).toEqual(["save 1 begins", "save 1 ends"]);

    settling.schedule();
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    edits++;
    await settling.save();
    settle();
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS);
    // The asked-for save took the place of the one that was settling.
    expect(calls.log).toEqual(["save 1 begins", "save 1 ends", "save 2 begins", "save 2 ends"]);
  });

  it("saves nothing while the review has no preview", async () => {
    snapshot = null;
    await autosave.save();
    expect(calls.log).toEqual([]);
  });

  it("discards after the save under way, and then never saves again", async () => {
    calls.held = true;
    const saving = autosave.save();
    await vi.advanceTimersByTimeAsync(0);
    autosave.schedule();
    const waiting = autosave.save();
    const discarding = autosave.discard("p");
    await vi.advanceTimersByTimeAsync(0);
    calls.release();
    await saving;
    await waiting;
    await vi.advanceTimersByTimeAsync(0);
    calls.release();
    await discarding;
    autosave.schedule();
    await vi.advanceTimersByTimeAsync(AUTOSAVE_MS * 2);
    // The save that waited its turn was skipped: the drop is the last word.
    expect(calls.log).toEqual(["save 0 begins", "save 0 ends", "drop p begins", "drop p ends"]);
    expect(autosave.disposed).toBe(true);
  });
});
