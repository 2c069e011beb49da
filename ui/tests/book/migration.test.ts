import { describe, expect, it, vi } from "vitest";
import { LoroDoc, LoroText } from "loro-crdt";
import {
  BookTooNewError,
  MigrationError,
  loadBookDocument,
  migrationSteps,
  stampNewDocument,
  type MigrationStep,
} from "../../src/book/migration";
import { readMeta, schemaOf } from "../../src/book/meta";
import { blockTexts } from "../../src/book/uids";
import { CURRENT_MARKS, bookDoc, snapshotOf } from "./fixtures";
import { changeMessages, recordOrigins } from "./commits";

function uids(snapshot: Uint8Array): string[] {
  const doc = new LoroDoc();
  doc.import(snapshot);
  return doc
    .getTree("blocks")
    .getNodes()
    .map((node) => String(node.data.get("uid")));
}

function loaded(snapshot: Uint8Array): LoroDoc {
  const doc = new LoroDoc();
  doc.import(snapshot);
  return doc;
}

describe("loadBookDocument", () => {
  it("migrates a schema-1 book after keeping a copy", async () => {
    const old = bookDoc([
      { text: "Once upon a time" },
      { text: "there was", uid: "u:shared" },
      { type: "region", regionType: "chapter", text: "One", uid: "u:shared", children: [{ text: "inside" }] },
    ]);
    const keep = vi.fn(async (_from: number) => {});
    const result = await loadBookDocument(snapshotOf(old), [], migrationSteps, { keep, app: "1.2.3" });

    expect(keep).toHaveBeenCalledExactlyOnceWith(1);
    expect(result).toMatchObject({ migrated: true, from: 1, to: 3 });
    const doc = loaded(result.snapshot);
    expect(changeMessages(doc).slice(-2)).toEqual(["tansel:migrate:1>2", "tansel:migrate:2>3"]);
    expect(readMeta(doc, "schema:2")).toEqual({ app: "1.2.3" });
    expect(readMeta(doc, "schema:3")).toEqual({ app: "1.2.3" });
    const all = uids(result.snapshot);
    expect(new Set(all).size).toBe(4);
    expect(all.every((uid) => uid.startsWith("u:"))).toBe(true);
    expect(all.filter((uid) => uid === "u:shared")).toHaveLength(1);
    expect(blockTexts(doc)).toEqual(["Once upon a time", "there was", "One", "inside"]);
  });

  it("answers a current book without updates with the very bytes it was given", async () => {
    const snapshot = snapshotOf(bookDoc([{ text: "done", uid: "u:a" }], CURRENT_MARKS));
    const keep = vi.fn();
    const result = await loadBookDocument(snapshot, [], migrationSteps, { keep });
    expect(result.snapshot).toBe(snapshot);
    expect(result).toMatchObject({ migrated: false, from: 3, to: 3 });
    expect(keep).not.toHaveBeenCalled();
  });

  it("exports a new snapshot when journal updates were imported", async () => {
    const doc = bookDoc([{ text: "draft", uid: "u:a" }], CURRENT_MARKS);
    const snapshot = snapshotOf(doc);
    const before = doc.oplogVersion();
    (doc.getTree("blocks").roots()[0]!.data.get("text") as LoroText).insert(5, "ed");
    doc.commit();
    const update = doc.export({ mode: "update", from: before });
    const result = await loadBookDocument(snapshot, [update]);
    expect(result.snapshot).not.toBe(snapshot);
    expect(blockTexts(loaded(result.snapshot))).toEqual(["drafted"]);
    expect(result.migrated).toBe(false);
  });

  it("heals a current book whose uids collide, and says so with a new snapshot", async () => {
    const snapshot = snapshotOf(
      bookDoc(
        [
          { text: "a", uid: "u:x" },
          { text: "b", uid: "u:x" },
        ],
        CURRENT_MARKS,
      ),
    );
    const result = await loadBookDocument(snapshot, []);
    expect(result.snapshot).not.toBe(snapshot);
    expect(new Set(uids(result.snapshot)).size).toBe(2);
    expect(changeMessages(loaded(result.snapshot)).at(-1)).toBe("tansel:heal");
  });

  it("gives the uid to the block of the smaller peer", async () => {
    const a = bookDoc([{ text: "mine", uid: "u:same" }], CURRENT_MARKS, 300n);
    const b = bookDoc([{ text: "theirs", uid: "u:same" }], {}, 20n);
    a.import(b.export({ mode: "update" }));
    const result = await loadBookDocument(snapshotOf(a), []);
    const doc = loaded(result.snapshot);
    const owner = doc
      .getTree("blocks")
      .getNodes()
      .find((node) => node.data.get("uid") === "u:same");
    expect(owner?.id.endsWith("@20")).toBe(true);
  });

  it("refuses a too-new book before keep", async () => {
    const snapshot = snapshotOf(bookDoc([{ text: "future" }], { ...CURRENT_MARKS, "reader:2": { app: "9.0.0" } }));
    const keep = vi.fn();
    const refusal = await loadBookDocument(snapshot, [], migrationSteps, { keep }).catch((e: unknown) => e);
    expect(refusal).toBeInstanceOf(BookTooNewError);
    expect(refusal).toMatchObject({ floor: 2, known: 1 });
    expect((refusal as Error).message).toBe(
      "This book was written with a newer Tansel (it needs format 2, this one knows 1). Update Tansel to open it.",
    );
    expect(keep).not.toHaveBeenCalled();
  });

  it("migrates an empty book to the current schema", async () => {
    const result = await loadBookDocument(new Uint8Array(), []);
    expect(result).toMatchObject({ migrated: true, from: 1, to: 3 });
    expect(readMeta(loaded(result.snapshot), "schema:3")).toEqual({ app: "unknown" });
  });

  it("stops when keeping the copy fails, before any migration", async () => {
    const keep = vi.fn(async () => {
      throw new Error("disk: full");
    });
    await expect(loadBookDocument(snapshotOf(bookDoc([{ text: "x" }])), [], migrationSteps, { keep })).rejects.toThrow(
      "disk: full",
    );
  });

  it("runs only the steps above the book's schema", async () => {
    const run = vi.fn();
    const steps: MigrationStep[] = [
      { to: 2, run },
      { to: 3, run: () => {} },
      { to: 4, run: () => {}, floor: true },
    ];
    const snapshot = snapshotOf(bookDoc([{ text: "x", uid: "u:1" }], CURRENT_MARKS));
    const result = await loadBookDocument(snapshot, [], steps, { app: "2.0.0" });
    expect(run).not.toHaveBeenCalled();
    expect(result).toMatchObject({ from: 3, to: 4 });
    const doc = loaded(result.snapshot);
    expect(readMeta(doc, "reader:4")).toEqual({ app: "2.0.0" });
    expect(changeMessages(doc).at(-1)).toBe("tansel:migrate:3>4");
  });

  describe("fails with its own text", () => {
    const old = () => snapshotOf(bookDoc([{ text: "one" }, { text: "two" }]));
    const failures: Array<[string, MigrationStep[], string]> = [
      ["a broken chain", [{ to: 3, run: () => {} }], "the steps are not a chain: step 0 goes to 3, not 2"],
      [
        "a later gap",
        [
          { to: 2, run: () => {} },
          { to: 4, run: () => {} },
        ],
        "the steps are not a chain: step 1 goes to 4, not 3",
      ],
      [
        "a failing step",
        [
          {
            to: 2,
            run: () => {
              throw new Error("boom");
            },
          },
        ],
        "Step 1>2 failed: boom",
      ],
      [
        "a step that throws a text",
        [
          {
            to: 2,
            run: () => {
              throw "plain";
            },
          },
        ],
        "Step 1>2 failed: plain",
      ],
      [
        "a step that edits text",
        [
          {
            to: 2,
            run: (doc) => {
              (doc.getTree("blocks").roots()[1]!.data.get("text") as LoroText).insert(0, "X");
            },
          },
        ],
        "the migration changed block 1 (the text or the order)",
      ],
      [
        "a step that reorders blocks",
        [
          {
            to: 2,
            run: (doc) => {
              doc.getTree("blocks").roots()[1]!.moveBefore(doc.getTree("blocks").roots()[0]!);
            },
          },
        ],
        "the migration changed block 0 (the text or the order)",
      ],
      [
        "a step that adds a block",
        [
          {
            to: 2,
            run: (doc) => {
              doc.getTree("blocks").createNode();
            },
          },
        ],
        "the migration changed the number of blocks (2 to 3)",
      ],
    ];
    it.each(failures)("%s", async (_, steps, message) => {
      const failure = await loadBookDocument(old(), [], steps).catch((e: unknown) => e);
      expect(failure).toBeInstanceOf(MigrationError);
      expect((failure as Error).message).toBe(message);
    });
  });
});

describe("stampNewDocument", () => {
  it("writes the marks of every step in one creation commit", () => {
    const doc = new LoroDoc();
    const origins = recordOrigins(doc);
    stampNewDocument(doc, "1.0.0");
    expect(origins).toEqual(["wyst:silent:create"]);
    expect(changeMessages(doc)).toEqual(["tansel:create"]);
    expect(schemaOf(doc)).toBe(3);
    expect(readMeta(doc, "schema:2")).toEqual({ app: "1.0.0" });
  });
});
