// The saves' snapshots of an open book are made once the writer's window is shown, or by the first
// save before then, and never after the book was released.
import { afterEach, describe, expect, it, vi } from "vitest";
import { CARET_WAIT_MS } from "../../src/app/openBook/caret";
import { OpenBook } from "../../src/app/openBook/openBook.svelte";
import { deferredSnapshots, snapshotsHere, type Snapshots } from "../../src/app/openBook/snapshots";
import { RootStore } from "../../src/app/root.svelte";
import { FakeBackend, bookWithJournal, entryOf, services } from "./fakeBackend";

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function counted() {
  const made: Snapshots[] = [];
  const stopped: Snapshots[] = [];
  const make = () => {
    const snapshots: Snapshots = {
      take: async () => ({ command: "book_save", body: new Uint8Array() }),
      stop: () => stopped.push(snapshots),
    };
    made.push(snapshots);
    return snapshots;
  };
  return { made, stopped, make };
}

describe("snapshots made when first needed", () => {
  it.each([
    ["nothing asked", [], 0, 0],
    ["started twice", ["start", "start"], 1, 0],
    ["taken, then started", ["take", "start"], 1, 0],
    ["started, then stopped", ["start", "stop"], 1, 1],
    ["stopped before any start", ["stop", "start"], 0, 0],
  ] as const)("%s: %i made, %i stopped", async (_, steps, made, stopped) => {
    const count = counted();
    const snapshots = deferredSnapshots(count.make);
    for (const step of steps) {
      if (step === "take") await snapshots.take({});
      else snapshots[step]();
    }
    expect([count.made.length, count.stopped.length]).toEqual([made, stopped]);
  });
});

describe("an open book's snapshots", () => {
  async function open() {
    vi.useFakeTimers({
      toFake: ["setTimeout", "clearTimeout", "performance", "requestAnimationFrame", "cancelAnimationFrame"],
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    const back = new FakeBackend();
    const { snapshot, journal } = await bookWithJournal("b", []);
    back.add(entryOf("b", "Book", { schema: 3, words: 0 }), snapshot, journal);
    const make = vi.fn(snapshotsHere);
    const book = new OpenBook(new RootStore(), back.books.get("b")!.entry, back.backend, {
      ...services,
      snapshots: make,
    });
    await book.open();
    return { book, make };
  }

  it("are made once the caret is put back (here: given up, no view shows the book), not during the opening", async () => {
    const { book, make } = await open();
    expect(make).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(CARET_WAIT_MS + 100);
    expect(make).toHaveBeenCalledTimes(1);
    book.release();
  });

  it("are made by a save before then, and not once the book is released", async () => {
    const first = await open();
    first.book.dirtySince = Date.now();
    await first.book.save();
    expect(first.make).toHaveBeenCalledTimes(1);
    first.book.release();

    const second = await open();
    second.book.release();
    await vi.advanceTimersByTimeAsync(CARET_WAIT_MS + 100);
    expect(second.make).not.toHaveBeenCalled();
  });
});
