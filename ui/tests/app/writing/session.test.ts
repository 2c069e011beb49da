// The writing session inside a real open book: a real editor, the real save cycle and the real
// identity store, with the book file and the identity record kept in memory.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LoroText } from "loro-crdt";
import { OpenBook } from "../../../src/app/openBook/openBook.svelte";
import { IdentityStore } from "../../../src/app/identity/store";
import { RootStore } from "../../../src/app/root.svelte";
import { WritingJournal } from "../../../src/app/writing/journal";
import { systemOffsetAt } from "../../../src/app/writing/recorder";
import { WritingSession } from "../../../src/app/writing/session.svelte";
import { FakeBackend, bookWithJournal, entryOf, services } from "../../openbook/fakeBackend";
import { MINUTE, MemoryIdentity, stretch } from "./fixtures";

const books: OpenBook[] = [];

beforeEach(() => {
  vi.useFakeTimers({
    now: new Date("2026-03-05T09:00:00Z"),
    toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"],
  });
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  for (const book of books.splice(0)) book.release();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** One installation of the program: its identity record and its writer's name. */
class Computer {
  readonly record: MemoryIdentity;
  constructor(
    readonly id: string,
    readonly writerName = "",
  ) {
    this.record = new MemoryIdentity(id);
  }

  async open(back: FakeBackend, bookId = "b") {
    const app = new RootStore();
    const identity = new IdentityStore(app, this.record);
    let session: WritingSession | undefined;
    const withSession = {
      ...services,
      // The author tag asks the real back end for the id; this installation's id is the record's.
      authorTag: undefined,
      session: (owner: ConstructorParameters<typeof WritingSession>[0]) =>
        (session = new WritingSession(owner, { calls: back.backend, identity, writerName: () => this.writerName })),
    };
    const book = new OpenBook(app, back.books.get(bookId)!.entry, back.backend, withSession);
    books.push(book);
    await book.open();
    return { book, session: session! };
  }
}

async function library() {
  const back = new FakeBackend();
  const { snapshot } = await bookWithJournal("b");
  back.add(entryOf("b", "Book", { schema: 3, words: 0 }), snapshot);
  return back;
}

async function type(book: OpenBook, text: string, keys = true): Promise<void> {
  const engine = book.engine!;
  const node = engine.tree.getNodes().find((each) => each.data.get("type") === "paragraph")!;
  const container = node.data.get("text") as LoroText;
  if (keys) book.session?.keystroke();
  container.insert(container.length, text);
  await engine.transact(() => undefined);
  await vi.advanceTimersByTimeAsync(0);
}

const journalIn = (back: FakeBackend, id: string) => {
  const bytes = back.entries.get("b")?.get(`journals/${id}.loro`);
  return bytes ? WritingJournal.fromBytes(id, bytes) : undefined;
};

async function close(book: OpenBook) {
  await book.flush();
  book.release();
  books.splice(books.indexOf(book), 1);
}

describe("recording", () => {
  it("writes no journal entry for a book opened and closed without writing", async () => {
    const back = await library();
    const { book } = await new Computer("me").open(back);
    await close(book);
    expect(back.count("book_save_with_entries")).toBe(0);
    expect(back.entries.get("b")?.size ?? 0).toBe(0);
  });

  it("records 12 typed words as one stretch, saved in this computer's entry with the manifest's figures", async () => {
    const back = await library();
    const { book } = await new Computer("me", "Ana").open(back);
    const start = Date.now();
    for (let i = 0; i < 12; i++) {
      await type(book, i === 0 ? "word" : " word");
      await vi.advanceTimersByTimeAsync(1000);
    }
    await close(book);
    const journal = journalIn(back, "me")!;
    expect(journal.records).toHaveLength(1);
    const [record] = journal.records;
    expect(Object.keys(record!)).toEqual([
      "v",
      "k",
      "from",
      "to",
      "offset",
      "written",
      "pasted",
      "removed",
      "ms",
      "before",
      "after",
    ]);
    expect(record).toEqual({
      v: 1,
      k: "stretch",
      from: start,
      to: start + 11_000,
      offset: systemOffsetAt(start),
      written: 12,
      pasted: 0,
      removed: 0,
      ms: 11_000,
      before: 0,
      after: 12,
    });
    expect(journal.author).toBe("Ana");
    expect(back.books.get("b")!.entry.manifest).toMatchObject({
      sessions: 1,
      firstSessionAt: new Date(start).toISOString(),
      writingDays: 1,
    });
  });

  it("counts one change of 60 words as pasted", async () => {
    const back = await library();
    const { book, session } = await new Computer("me").open(back);
    await type(book, Array(60).fill("w").join(" "), false);
    expect(session.recorder.peek()).toMatchObject({ written: 0, pasted: 60 });
    expect(session.period).toMatchObject({ words: 0, pasted: 60, result: 60, other: 0 });
  });

  it("lets an undo move the baseline only: the next typed word counts as 1", async () => {
    const back = await library();
    const { book, session } = await new Computer("me").open(back);
    await type(book, "one two three");
    await vi.advanceTimersByTimeAsync(2000);
    book.engine!.history.undo();
    await vi.advanceTimersByTimeAsync(0);
    expect(session.nowWords).toBe(0);
    await type(book, "four");
    expect(session.recorder.peek()).toMatchObject({ written: 4, removed: 0, before: 0, after: 1 });
    expect(session.period).toMatchObject({ words: 4, result: 1, other: -3 });
  });

  it("leaves the journal dirty when a record closes while the save carrying it is under way", async () => {
    const back = await library();
    const { book, session } = await new Computer("me").open(back);
    await type(book, "one");
    session.closeStretch();
    back.gates.book_save_with_entries.hold();
    const saving = book.save();
    await vi.advanceTimersByTimeAsync(0);
    session.cut();
    back.gates.book_save_with_entries.release();
    await saving;
    expect(session.journals!.dirty).toBe(true);
    await book.save();
    expect(journalIn(back, "me")!.records.map((record) => record.k)).toEqual(["stretch", "cut"]);
    expect(session.journals!.dirty).toBe(false);
  });

  it("closes a stretch idle for five minutes at the next tick", async () => {
    const back = await library();
    const { book, session } = await new Computer("me").open(back);
    await type(book, "one");
    await vi.advanceTimersByTimeAsync(5 * MINUTE + 60_000);
    expect(session.recorder.open).toBeUndefined();
    expect(session.journals!.ownRecordCount).toBe(1);
  });

  it("counts what an earlier opening recorded, skipping invalid records of the stored journal", async () => {
    const back = await library();
    const first = new WritingJournal("me");
    first.doc.getList("records").push(stretch(Date.now() - 60 * MINUTE, Date.now() - 50 * MINUTE, { written: 7 }));
    first.doc.getList("records").push({ ...stretch(1, 2), v: 2 });
    first.doc.commit();
    back.entries.set("b", new Map([["journals/me.loro", first.toBytes()]]));
    const { session } = await new Computer("me").open(back);
    expect([session.todayWords, session.writingDays, session.sessions]).toEqual([7, 1, 1]);
  });

  it("keeps counting in memory when the journals cannot be opened", async () => {
    const back = await library();
    back.failing.set("book_entry_names", "disk: gone");
    const { book, session } = await new Computer("me").open(back);
    await type(book, "one two");
    await close(book);
    expect(session.journals).toBeUndefined();
    expect(session.sessions).toBe(1);
    expect(back.count("book_save_with_entries")).toBe(0);
    expect(console.error).toHaveBeenCalledWith(
      "the writing journals of this book could not be opened, no record is read or written this time:",
      expect.any(Error),
    );
  });
});

describe("the writer's other computers", () => {
  /** A book that computer A wrote in, then closed. */
  async function writtenOn(a: Computer) {
    const back = await library();
    const { book } = await a.open(back);
    await type(book, "written elsewhere");
    await close(book);
    return back;
  }

  it("are offered to a new computer; “It’s me” claims one, notes its name and refuses the others", async () => {
    const a = new Computer("aaaa", "Ana");
    const c = new Computer("cccc", "Cy");
    const back = await writtenOn(a);
    const { book: third } = await c.open(back);
    await type(third, " more");
    await close(third);
    const b = new Computer("bbbb");
    const { book, session } = await b.open(back);
    expect(session.candidates.map((row) => [row.id, row.name, row.writingDays])).toEqual([
      ["aaaa", "Ana", 1],
      ["cccc", "Cy", 1],
    ]);
    await session.claim("aaaa");
    expect(session.candidates).toEqual([]);
    expect(b.record.record).toMatchObject({ mine: ["bbbb", "aaaa"], refused: ["cccc"], names: { aaaa: "Ana" } });
    expect(session.journals!.own.alsoMe).toEqual(["aaaa"]);
    expect(session.writingDays).toBe(1);
    await close(book);
    expect(journalIn(back, "bbbb")!.alsoMe).toEqual(["aaaa"]);
  });

  it("recognise each other through one book, with an announcement whose Undo takes it back", async () => {
    const a = new Computer("aaaa", "Ana");
    const b = new Computer("bbbb", "Ana");
    const back = await writtenOn(a);
    const { book: onB, session: sessionB } = await b.open(back);
    await sessionB.claim("aaaa");
    await close(onB);

    const { session } = await a.open(back);
    expect(a.record.record.mine).toEqual(["aaaa", "bbbb"]);
    expect(a.record.sent).toContain("name bbbb ");
    expect(session.journals!.others.map((journal) => journal.installId)).toEqual(["bbbb"]);
    expect(session.journals!.own.alsoMe).toEqual(["bbbb"]);
    expect(session.candidates).toEqual([]);
    expect(session.authors.people[0]).toMatchObject({ computers: 2, ids: ["aaaa", "bbbb"] });
    expect(session.announced).toBeUndefined();
    await vi.advanceTimersByTimeAsync(900);
    expect(session.announced).toMatchObject({ kind: "recognised", duration: 8000 });
    await session.announced!.action!();
    expect(a.record.record).toMatchObject({ mine: ["aaaa"], refused: ["bbbb"] });
    expect(session.journals!.foreign.map((summary) => summary.id)).toEqual(["bbbb"]);
  });

  it("are not recognised again once refused", async () => {
    const a = new Computer("aaaa");
    const b = new Computer("bbbb");
    const back = await writtenOn(a);
    const { book: onB, session: sessionB } = await b.open(back);
    await sessionB.claim("aaaa");
    await close(onB);
    await a.record.identityRefuse("bbbb");
    const { session } = await a.open(back);
    expect(a.record.record.mine).toEqual(["aaaa"]);
    expect(session.candidates).toEqual([]);
  });

  it.each([
    ["“I’m a new author” refuses every row", (session: WritingSession) => session.startAsNew(), ["aaaa"], []],
    [
      "“Later” stores nothing and the offer comes back",
      async (session: WritingSession) => session.later(),
      [],
      ["aaaa"],
    ],
  ])("%s", async (_, answer, refused, offeredAgain) => {
    const a = new Computer("aaaa");
    const b = new Computer("bbbb");
    const back = await writtenOn(a);
    const first = await b.open(back);
    await answer(first.session);
    expect(first.session.candidates).toEqual([]);
    expect(b.record.record).toMatchObject({ mine: ["bbbb"], refused });
    await close(first.book);
    const again = await b.open(back);
    expect(again.session.candidates.map((row) => row.id)).toEqual(offeredAgain);
  });

  it("are no longer offered once this computer recorded a stretch in the book", async () => {
    const a = new Computer("aaaa");
    const b = new Computer("bbbb");
    const back = await writtenOn(a);
    const first = await b.open(back);
    first.session.later();
    await type(first.book, " mine too");
    await close(first.book);
    const again = await b.open(back);
    expect(again.session.candidates).toEqual([]);
  });

  it("join the writer's computers through “It’s me” on a person of the authors list, un-refusing them", async () => {
    const a = new Computer("aaaa", "Ana");
    const b = new Computer("bbbb");
    const back = await writtenOn(a);
    const first = await b.open(back);
    await first.session.startAsNew();
    await close(first.book);
    const { session } = await b.open(back);
    const person = session.authors.people.find((each) => !each.you)!;
    expect(person).toMatchObject({ key: "aaaa", name: "Ana", computers: 1, writingDays: 1 });
    await session.claimAuthor("aaaa");
    expect(b.record.record).toMatchObject({ mine: ["bbbb", "aaaa"], refused: [], names: { aaaa: "Ana" } });
    expect(session.authors.people).toHaveLength(1);
    expect(b.record.sent.slice(-3)).toEqual(["unrefuse aaaa", "addMine aaaa", "name aaaa Ana"]);
  });
});
