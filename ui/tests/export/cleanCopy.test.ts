import { LoroDoc, LoroMap } from "loro-crdt";
import { describe, expect, it } from "vitest";
import type { Manifest } from "../../src/backend/backend";
import { readMeta, writeMeta } from "../../src/book";
import { CLEAN_COPY_ORIGIN, prepareCleanCopy, trimCleanCopyMeta } from "../../src/export/cleanCopy";
import { fixtureBook } from "./books";

const bookManifest: Manifest = {
  format: 1,
  id: "book-1",
  title: "Salt",
  schema: 3,
  words: 12,
  lastSentence: "The tide turned.",
  writtenBy: { tansel: "1.2.0", wyst: "0.1.9", loro: "1.17.1" },
  caret: { block: "b", offset: 2 },
  sessions: 4,
  firstSessionAt: "2025-01-01T09:00:00.000Z",
  writingDays: 3,
  createdAt: "2025-01-01T09:00:00.000Z",
};

const text = (bytes: Uint8Array) => new TextDecoder("utf-8", { fatal: false }).decode(bytes);

async function workedBook() {
  const book = await fixtureBook("Salt", [{ place: "chapter", title: "Tide", body: ["The tide turned."] }]);
  const doc = book.engine.doc;
  for (const [key, value] of Object.entries({
    stats: { sessions: 2 },
    caret: { block: "b", offset: 1 },
    planOpen: true,
    exportSettings: { format: "md" },
    goalReached: { at: "x" },
    goal: 80000,
    "schema:3": true,
    "reader:1": true,
  })) {
    writeMeta(doc, key, value);
  }
  const place = book.engine.children.find((block) => block.type === "region")!;
  const fields = doc
    .getTree("blocks")
    .getNodeByID(place.id as never)!
    .data.getOrCreateContainer("fields", new LoroMap());
  fields.set("goal", 3000);
  fields.set("goalReached", { at: "2025-02-01" });
  doc.commit();
  return book;
}

describe("trimming the copy's meta", () => {
  it("removes the working values and the places' reached goals in one commit, and keeps the rest", async () => {
    const book = await workedBook();
    const doc = new LoroDoc();
    doc.import(book.engine.doc.export({ mode: "snapshot" }));
    const origins: (string | undefined)[] = [];
    doc.subscribe((event) => void origins.push(event.origin));

    expect(trimCleanCopyMeta(doc)).toEqual([
      "stats",
      "caret",
      "planOpen",
      "exportSettings",
      "goalReached",
      "region.goalReached",
    ]);
    await Promise.resolve();
    expect(origins).toEqual([CLEAN_COPY_ORIGIN]);
    const meta = doc.getMap("tansel").toJSON() as Record<string, unknown>;
    expect(Object.keys(meta)).toEqual(expect.arrayContaining(["goal", "schema:3", "reader:1"]));
    for (const gone of ["stats", "caret", "planOpen", "exportSettings", "goalReached"])
      expect(meta).not.toHaveProperty(gone);
    const fields = doc.getTree("blocks").roots()[0]!.data.get("fields") as LoroMap;
    expect(fields.toJSON()).toEqual({ goal: 3000 });
    // The open book keeps everything.
    expect(readMeta(book.engine.doc, "caret")).toEqual({ block: "b", offset: 1 });
    book.engine.destroy();
  });

  it("makes no commit when there is nothing to remove", async () => {
    const book = await fixtureBook("Plain", ["Just text."]);
    const doc = new LoroDoc();
    doc.import(book.engine.doc.export({ mode: "snapshot" }));
    const before = doc.oplogVersion().toJSON();
    expect(trimCleanCopyMeta(doc)).toEqual([]);
    expect(doc.oplogVersion().toJSON()).toEqual(before);
    book.engine.destroy();
  });
});

describe("preparing the copy", () => {
  it("makes a new manifest without the working keys and a snapshot without history", async () => {
    const book = await workedBook();
    // A passage written and deleted again stays in the book's history, never in the copy.
    const deleted = new LoroDoc();
    deleted.import(book.engine.doc.export({ mode: "snapshot" }));
    const secret = deleted.getText("scratch");
    secret.insert(0, "A DELETED PASSAGE");
    deleted.commit();
    secret.delete(0, secret.length);
    deleted.commit();
    const full = deleted.export({ mode: "snapshot" });
    expect(text(full)).toContain("A DELETED PASSAGE");

    const copy = prepareCleanCopy(full, bookManifest, "(clean)", {
      newId: () => "new-id-1",
      now: new Date("2026-03-04T05:06:07.089Z"),
    });
    expect(copy.manifest).toEqual({
      format: 1,
      schema: 3,
      id: "new-id-1",
      title: "Salt (clean)",
      words: 12,
      createdAt: "2026-03-04T05:06:07.089Z",
      updatedAt: "2026-03-04T05:06:07.089Z",
      writtenBy: bookManifest.writtenBy,
      lastSentence: "The tide turned.",
    });
    expect(Object.keys(copy.manifest)).toEqual([
      "format",
      "schema",
      "id",
      "title",
      "words",
      "createdAt",
      "updatedAt",
      "writtenBy",
      "lastSentence",
    ]);
    expect(text(copy.snapshot)).not.toContain("A DELETED PASSAGE");

    const opened = new LoroDoc();
    opened.import(copy.snapshot);
    expect(opened.getMap("tansel").get("caret")).toBeUndefined();
    expect(opened.getMap("tansel").get("goal")).toBe(80000);
    expect(JSON.stringify(opened.getTree("blocks").toJSON())).toContain("The tide turned.");
    book.engine.destroy();
  });

  it.each([
    [
      "no words, no writer and an empty last sentence",
      { words: undefined, writtenBy: undefined, lastSentence: "" },
      { words: 0 },
      ["writtenBy", "lastSentence"],
    ],
    ["its words", { words: 3 }, { words: 3 }, []],
  ])("copies what the book has: %s", async (_, change, expected, absent) => {
    const book = await fixtureBook("Plain", ["Just text."]);
    const manifest = { ...bookManifest, ...change } as Manifest;
    const copy = prepareCleanCopy(book.engine.doc.export({ mode: "snapshot" }), manifest, "(net)");
    expect(copy.manifest).toMatchObject({ title: "Salt (net)", ...expected });
    for (const key of absent) expect(copy.manifest).not.toHaveProperty(key);
    expect(copy.manifest.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    book.engine.destroy();
  });
});
