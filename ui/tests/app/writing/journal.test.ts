import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BookJournals, WritingJournal, journalIdOf } from "../../../src/app/writing/journal";
import { MemoryBookFile, stretch } from "./fixtures";

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("the entry name rule", () => {
  it.each([
    ["journals/abc-1.loro", "abc-1"],
    ["journals/.loro", undefined],
    ["journals/a.b.loro", "a.b"],
    ["journals/x", undefined],
    ["journal/x.loro", undefined],
    ["book.loro", undefined],
  ])("%j is the journal of %j", (name, id) => {
    expect(journalIdOf(name)).toBe(id);
  });
});

describe("a writing journal", () => {
  it("reads back through its snapshot, skipping the elements that are no record", () => {
    const file = new MemoryBookFile();
    const good = stretch(10, 20);
    file.put(
      "a",
      [good, { ...good, v: 2 }, { ...good, to: 5 }, { ...good, offset: 1441 }, "text", { ...good, from: 11, extra: 1 }],
      {
        author: "Ana",
        alsoMe: ["z", 3 as unknown as string, "b"],
      },
    );
    const journal = WritingJournal.fromBytes("a", file.entries.get("journals/a.loro")!);
    expect(journal.records).toEqual([good, { ...good, from: 11 }]);
    expect([journal.author, journal.alsoMe, journal.dirty]).toEqual(["Ana", ["z", "b"], false]);
  });

  it("throws when its snapshot cannot be read", () => {
    expect(() => WritingJournal.fromBytes("a", new Uint8Array([1, 2, 3]))).toThrow();
  });

  it("refuses an invalid record and changes nothing", () => {
    const journal = new WritingJournal("a");
    expect(() => journal.append({ ...stretch(10, 20), ms: -1 })).toThrow(/^not a valid journal record: \{"v":1/);
    expect([journal.records, journal.dirty]).toEqual([[], false]);
  });

  it("writes a header only when it changes, de-duplicated and sorted", () => {
    const journal = new WritingJournal("a");
    expect(journal.setAlsoMe(["c", "b", "c", "B"])).toBe(true);
    expect(journal.alsoMe).toEqual(["B", "b", "c"]);
    journal.markSaved();
    expect(journal.setAlsoMe(["b", "c", "B"])).toBe(false);
    journal.setAuthor("");
    expect(journal.dirty).toBe(false);
    journal.setAuthor("Ana");
    expect(journal.dirty).toBe(true);
  });

  it("stays dirty when a save carried an earlier state than the last change", () => {
    const journal = new WritingJournal("a");
    journal.append(stretch(1, 2));
    const carried = journal.changes;
    journal.append(stretch(3, 4));
    journal.markSaved(carried);
    expect(journal.dirty).toBe(true);
    journal.markSaved(journal.changes);
    expect(journal.dirty).toBe(false);
  });
});

describe("the journals of a book", () => {
  it("reads its own, the writer's other computers in the order of mine, and summarises the rest", async () => {
    const file = new MemoryBookFile();
    for (const id of ["f2", "o2", "me", "f1", "o1"])
      file.put(id, [stretch(1, 2, { written: id.length })], { author: id });
    const journals = await BookJournals.load(file.calls, "book", { id: "me", mine: ["o1", "me", "o2", "absent"] });
    expect(journals.own.installId).toBe("me");
    expect(journals.others.map((journal) => journal.installId)).toEqual(["o1", "o2"]);
    expect(journals.foreign.map((summary) => [summary.id, summary.name])).toEqual([
      ["f2", "f2"],
      ["f1", "f1"],
    ]);
    expect(journals.ownRecordCount).toBe(1);
    expect(journals.entries()).toBeUndefined();
  });

  it("leaves out another computer's journal that cannot be read, and fails when its own cannot", async () => {
    const file = new MemoryBookFile();
    file.put("me", []);
    file.put("other", []);
    file.failing.add("journals/other.loro");
    const journals = await BookJournals.load(file.calls, "book", { id: "me", mine: ["me", "other"] });
    expect(journals.others).toEqual([]);
    expect(console.error).toHaveBeenCalledWith(
      "the journal of other could not be read, it is left out:",
      expect.any(Error),
    );
    file.failing.add("journals/me.loro");
    await expect(BookJournals.load(file.calls, "book", { id: "me", mine: ["me"] })).rejects.toThrow(
      "no entry journals/me.loro",
    );
  });

  it("starts an empty own journal that only a change makes an entry of", async () => {
    const journals = await BookJournals.load(new MemoryBookFile().calls, "book", { id: "me", mine: ["me"] });
    expect(journals.entries()).toBeUndefined();
    journals.append(stretch(1, 2), "Ana", ["x"]);
    const taken = journals.entries()!;
    expect(Object.keys(taken.entries)).toEqual(["journals/me.loro"]);
    const stored = WritingJournal.fromBytes("me", taken.entries["journals/me.loro"]!);
    expect([stored.records, stored.author, stored.alsoMe]).toEqual([[stretch(1, 2)], "Ana", ["x"]]);
    journals.markSaved(taken.carried);
    expect(journals.dirty).toBe(false);
  });

  it("moves journals between the writer's and the others' when mine changes", async () => {
    const file = new MemoryBookFile();
    for (const id of ["a", "b", "c"]) file.put(id, [stretch(1, 2)]);
    const journals = await BookJournals.load(file.calls, "book", { id: "me", mine: ["me", "a"] });
    await journals.syncMine(["me", "c", "b"]);
    expect(journals.others.map((journal) => journal.installId)).toEqual(["c", "b"]);
    expect(journals.foreign.map((summary) => summary.id)).toEqual(["a"]);
    expect(journals.lists).toHaveLength(3);
  });
});
