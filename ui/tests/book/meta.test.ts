import { describe, expect, it } from "vitest";
import { LoroDoc, UndoManager } from "loro-crdt";
import { createWyst, extension } from "../../src/wyst";
import {
  blockRef,
  caretAtStart,
  findBlock,
  readLegacyStats,
  readMeta,
  readStoredCaret,
  readerFloorOf,
  sameCaret,
  schemaOf,
  writeMeta,
  writeMetaKeys,
  writeStoredCaret,
  writtenBy,
  type BlockHandle,
  type BlockLookup,
} from "../../src/book/meta";

import { recordOrigins } from "./commits";

describe("meta writes", () => {
  it("are silent commits that undo passes over", () => {
    const doc = new LoroDoc();
    const undo = new UndoManager(doc, { excludeOriginPrefixes: ["wyst:silent"], mergeInterval: 0 });
    doc.getText("body").insert(0, "words");
    doc.commit();
    writeMeta(doc, "planOpen", true);
    writeMeta(doc, "typography", { face: "serif" });
    undo.undo();
    expect(doc.getText("body").toString()).toBe("");
    expect(readMeta(doc, "planOpen")).toBe(true);
    expect(readMeta(doc, "typography")).toEqual({ face: "serif" });
    expect(undo.canUndo()).toBe(false);
  });

  it("carry the key in their origin", () => {
    const doc = new LoroDoc();
    const origins = recordOrigins(doc);
    writeMeta(doc, "planOpen", false);
    writeStoredCaret(doc, { block: "1@1", offset: 2 });
    expect(origins).toEqual(["wyst:silent:planOpen", "wyst:silent:caret"]);
  });

  it("go through the transaction of the editor that holds the book, with their origin", async () => {
    const repairs: number[] = [];
    const engine = createWyst({
      extensions: [extension("watcher", { hooks: { onBeforeTransaction: () => void repairs.push(1) } })],
    });
    await engine.transact(() => undefined);
    repairs.length = 0;
    const origins = recordOrigins(engine.doc);
    writeMeta(engine, "planOpen", true);
    writeMetaKeys(engine, { goal: 10 }, "wyst:silent:goal");
    writeStoredCaret(engine, { block: "1@1", offset: 0 });
    expect(origins).toEqual(["wyst:silent:planOpen", "wyst:silent:goal", "wyst:silent:caret"]);
    expect(repairs).toHaveLength(3);
    expect([readMeta(engine.doc, "planOpen"), readMeta(engine.doc, "goal")]).toEqual([true, 10]);
    expect(engine.undo()).toBe(false);
    engine.destroy();
  });

  it("writeMetaKeys removes absent keys and sets the others in one commit", () => {
    const doc = new LoroDoc();
    writeMeta(doc, "goal", 50_000);
    writeMeta(doc, "goalReached", { words: 50_000, at: "2026-01-01T00:00:00.000Z" });
    const origins = recordOrigins(doc);
    writeMetaKeys(doc, { goal: undefined, goalReached: undefined, planOpen: true }, "wyst:silent:goal");
    expect(origins).toEqual(["wyst:silent:goal"]);
    expect(readMeta(doc, "goal")).toBeUndefined();
    expect(readMeta(doc, "goalReached")).toBeUndefined();
    expect(readMeta(doc, "planOpen")).toBe(true);
  });
});

describe("stored caret", () => {
  it.each([
    ["a valid caret", { block: "u:1@2", offset: 4 }, { block: "u:1@2", offset: 4 }],
    ["a numeric block", { block: 7, offset: 4 }, undefined],
    ["a text offset", { block: "u:1@2", offset: "4" }, undefined],
    ["an infinite offset", { block: "u:1@2", offset: Number.POSITIVE_INFINITY }, undefined],
    ["not an object", "u:1@2", undefined],
  ])("%s", (_, stored, expected) => {
    const doc = new LoroDoc();
    writeMeta(doc, "caret", stored);
    expect(readStoredCaret(doc)).toEqual(expected);
  });

  it("round-trips and compares", () => {
    const doc = new LoroDoc();
    expect(readStoredCaret(doc)).toBeUndefined();
    writeStoredCaret(doc, { block: "3@9", offset: 0 });
    expect(sameCaret(readStoredCaret(doc), { block: "3@9", offset: 0 })).toBe(true);
    expect(sameCaret(undefined, undefined)).toBe(true);
    expect(sameCaret({ block: "a", offset: 1 }, undefined)).toBe(false);
    expect(sameCaret({ block: "a", offset: 1 }, { block: "a", offset: 2 })).toBe(false);
  });
});

describe("block references", () => {
  const withUid: BlockHandle = { id: "1@5", uid: "u:0@5" };
  const bare: BlockHandle = { id: "2@5", uid: undefined };
  const editor = (children: BlockHandle[]): BlockLookup => ({
    doc: new LoroDoc(),
    children,
    blocks: new Map(children.map((b) => [b.id, b])),
    blockByUid: (uid) => children.find((b) => b.uid === uid),
  });

  it("prefer the uid and resolve both forms", () => {
    const ed = editor([withUid, bare]);
    expect(blockRef(withUid)).toBe("u:0@5");
    expect(blockRef(bare)).toBe("2@5");
    expect(findBlock(ed, "u:0@5")).toBe(withUid);
    expect(findBlock(ed, "2@5")).toBe(bare);
    expect(findBlock(ed, "u:9@9")).toBeUndefined();
    expect(findBlock(ed, "1@5")).toBe(withUid);
  });

  it("caretAtStart writes the first block and nothing for an empty book", () => {
    const empty = editor([]);
    caretAtStart(empty);
    expect(readStoredCaret(empty.doc)).toBeUndefined();
    const ed = editor([withUid, bare]);
    caretAtStart(ed);
    expect(readStoredCaret(ed.doc)).toEqual({ block: "u:0@5", offset: 0 });
  });
});

describe("schema marks", () => {
  it.each([
    ["no mark", [], 1, 1],
    ["schema keys with a non-integer suffix", ["schema:2", "schema:3", "schema:x", "schema:"], 3, 1],
    ["only reader keys decide the format", ["schema:3", "reader:2", "reader:1.5"], 3, 2],
  ])("%s", (_, keys, schema, floor) => {
    const doc = new LoroDoc();
    for (const key of keys) doc.getMap("tansel").set(key, { app: "1.0.0" });
    doc.commit();
    expect(schemaOf(doc)).toBe(schema);
    expect(readerFloorOf(doc)).toBe(floor);
  });
});

describe("legacy statistics", () => {
  it.each([
    ["missing", undefined, { sessions: 0, firstSessionAt: null, days: {} }],
    ["not an object", [1, 2], { sessions: 0, firstSessionAt: null, days: {} }],
    [
      "partly broken",
      { sessions: 2.5, firstSessionAt: 12, days: { "2024-01-01": 300, "2024-01-02": "many", "2024-01-03": null } },
      { sessions: 0, firstSessionAt: null, days: { "2024-01-01": 300 } },
    ],
    [
      "whole",
      { sessions: 4, firstSessionAt: "2024-01-01T08:00:00Z", days: { "2024-01-01": 10 } },
      { sessions: 4, firstSessionAt: "2024-01-01T08:00:00Z", days: { "2024-01-01": 10 } },
    ],
  ])("%s", (_, stored, expected) => {
    const doc = new LoroDoc();
    if (stored !== undefined) writeMeta(doc, "stats", stored);
    expect(readLegacyStats(doc)).toEqual(expected);
  });
});

describe("writtenBy", () => {
  it("records the versions and falls back when the shell fails", async () => {
    expect(await writtenBy(async () => "0.4.2")).toEqual({ tansel: "0.4.2", wyst: "0.1.9", loro: "1.17.1" });
    expect((await writtenBy(() => Promise.reject(new Error("no shell")))).tansel).toBe("unknown");
  });
});
