import { afterEach, describe, expect, it, vi } from "vitest";
import { LoroDoc, LoroText } from "loro-crdt";
import { extension, Wyst, type TextBehavior, type TextBlock } from "../../src/wyst";
import { fullPreset } from "../../src/wyst/presets";
import {
  bookManifestFields,
  createBookEditor,
  recordingErrorSink,
  newBook,
  readRegionTypes,
  titlePlaceholder,
  withReadableBook,
} from "../../src/book/editor";
import { bindRegionTypes, hasOptionalTitle, regionConfigOf } from "../../src/book/region/binding";
import { lastSentence } from "../../src/book/words";
import { readMeta, readStoredCaret, writeMeta, writeMetaKeys, writeStoredCaret } from "../../src/book/meta";
import { RegionTypes } from "../../src/book/placeTypes.svelte";
import { roleOfLevel } from "../../src/book/placeLabels";
import { REGION, type RegionBlock } from "../../src/book/region/block.svelte";
import { regionsOf } from "../../src/book/region/regions.svelte";
import { bookDoc, snapshotOf } from "./fixtures";
import { changeMessages } from "./commits";
import { add, paragraphExtension, type Outline } from "./engine";

const preset = { preset: [paragraphExtension] };
const WRITTEN = { tansel: "1.0.0", wyst: "0.1.9", loro: "1.17.1" };

afterEach(() => vi.restoreAllMocks());

function novelEditor(snapshot?: Uint8Array) {
  const types = RegionTypes.fromTemplate();
  const editor = createBookEditor(snapshot, types, preset);
  bindRegionTypes(editor, types);
  return editor;
}

describe("the book editor", () => {
  it("counts words outside place titles with the book's rule", async () => {
    const editor = novelEditor();
    add(editor, ["chapter:Five words in this title", ["In 2024 — she left.", ["scene:Title", ["日本語の文章です"]]]]);
    add(editor, ["chapter:Empty body with title", []]);
    await editor.transact(() => undefined);
    const japanese = [...new Intl.Segmenter(undefined, { granularity: "word" }).segment("日本語の文章です")].filter(
      (s) => s.isWordLike,
    ).length;
    expect(regionsOf(editor)!.list.map((entry) => entry.wordCount)).toEqual([4 + japanese, japanese, 0]);
    expect(bookManifestFields(editor, WRITTEN)).toMatchObject({ words: 4 + japanese, format: 1, schema: 1 });
  });

  it("reads its places again when the text's tree, a place's data or a title changes, not for the book's meta or a paragraph", async () => {
    const editor = novelEditor();
    const chapter = add(editor, ["chapter:One", ["A paragraph."]]) as RegionBlock;
    await editor.transact(() => undefined);
    const regions = regionsOf(editor)!;
    const paragraph = editor.blocks.get(chapter.children[0]!.id)!.textBehavior as TextBehavior;
    const changes: [string, () => void, boolean][] = [
      ["the stored caret", () => writeStoredCaret(editor.doc, { block: "u:x", offset: 3 }), false],
      ["another meta key", () => writeMeta(editor.doc, "planOpen", true), false],
      ["a paragraph's text", () => (paragraph.container.insert(0, "Yes. "), editor.doc.commit()), false],
      ["a place's title", () => (chapter.titleText.insert(3, "!"), editor.doc.commit()), true],
      ["a place's type", () => (chapter.node.data.set("regionType", "part"), editor.doc.commit()), true],
      ["a new block", () => (editor.tree.createNode(chapter.id), editor.doc.commit()), true],
    ];
    const seen = changes.map(([name, change]) => {
      const before = regions.revision;
      change();
      return [name, regions.revision !== before];
    });
    expect(seen).toEqual(changes.map(([name, , reads]) => [name, reads]));
  });

  it("numbers places with the book's types and shows their title placeholders", async () => {
    const editor = novelEditor();
    const part = add(editor, [
      "part:",
      [
        ["chapter:", [["scene:", []]]],
        ["epilogue:", []],
        ["lieu:", []],
      ],
    ]) as RegionBlock;
    await editor.transact(() => undefined);
    const labels = regionsOf(editor)!.list.map((entry) => `${entry.type}:${entry.index ?? "-"}:${entry.prefix}`);
    expect(labels).toEqual([
      "part:1:Part 1",
      "chapter:1:Chapter 1",
      "scene:1:Scene 1",
      "epilogue:-:Epilogue",
      "lieu:-:",
    ]);
    const placeholders = [part, ...editor.blocksOfType(REGION)].map((block) => [
      (block as RegionBlock).regionType,
      titlePlaceholder(block),
    ]);
    expect(Object.fromEntries(placeholders)).toEqual({
      part: "Part title",
      chapter: "Chapter title",
      scene: "",
      epilogue: "Add a title",
      lieu: "Simple place",
    });
    expect(editor.placeholders).toMatchObject({ enabled: true, show: "empty" });
    expect(editor.placeholders.text.paragraph).toBe("");
    expect(hasOptionalTitle(editor, "prologue")).toBe(true);
    expect(hasOptionalTitle(editor, "chapter")).toBe(false);
    expect(hasOptionalTitle(new Wyst(), "prologue")).toBe(false);
    expect(roleOfLevel(regionConfigOf(editor), 1)).toBe("part");
    expect(regionConfigOf(new Wyst()).defaultType).toBe("section-1");
  });

  it("repairs uids of the snapshot when it is built", () => {
    const snapshot = snapshotOf(bookDoc([{ text: "a" }, { text: "b", uid: "u:x" }, { text: "c", uid: "u:x" }]));
    const editor = novelEditor(snapshot);
    const uids = editor.children.map((block) => block.uid);
    expect(new Set(uids).size).toBe(3);
    expect(uids.every((uid) => uid?.startsWith("u:"))).toBe(true);
  });

  it("writes the last sentence of the book's plain text", async () => {
    const editor = novelEditor();
    add(editor, ["chapter:Title", ["First paragraph. It ends here."]]);
    add(editor, "Later. The very end.");
    await editor.transact(() => undefined);
    expect(bookManifestFields(editor, WRITTEN).lastSentence).toBe("The very end.");
  });

  // Read from the end of the book, the last sentence must still be that of the whole plain text.
  it.each([
    ["blank paragraphs after the text", [["chapter:Title", ["Early. Later on."]], "", "   "], "Later on."],
    [
      "an empty place last: its title",
      [
        ["chapter:Title", ["Body text."]],
        ["chapter:Closing title", []],
      ],
      "Closing title",
    ],
    ["a line break inside the last paragraph", ["First line.\nSecond. Last one."], "Last one."],
    [
      "the last scene ends with a blank paragraph",
      [["part:P", [["chapter:C", [["scene:S", ["Deep. Inside.", ""]]]]]]],
      "Inside.",
    ],
    ["an empty book", [], ""],
  ] as const)("finds the last sentence with %s", async (_case, blocks, expected) => {
    const editor = novelEditor();
    for (const block of blocks as readonly Outline[]) add(editor, block);
    await editor.transact(() => undefined);
    const whole = editor.serialize("text");
    expect(bookManifestFields(editor, WRITTEN).lastSentence).toBe(expected);
    expect(expected).toBe(lastSentence(typeof whole === "string" ? whole : ""));
  });
});

describe("the book editor on the full preset", () => {
  it("applies bold, italic, underline, code and strike-through", async () => {
    const editor = createBookEditor(undefined, RegionTypes.fromTemplate("novel"), { preset: fullPreset });
    const block = (await editor.insert("paragraph", { text: "abcdef" })) as TextBlock;
    const marks = ["bold", "italic", "underline", "code", "strikethrough"];
    marks.forEach((mark, i) => block.behavior.applyMark(mark, true, { from: i, to: i + 1 }));
    await editor.transact(() => undefined);
    expect(block.delta.slice(0, 5).map((run) => Object.keys(run.attributes ?? {}))).toEqual(
      marks.map((mark) => [mark]),
    );
    editor.destroy();
  });

  it("reports a failing extension to the recorder it is given, and keeps the text", async () => {
    const recorded: unknown[] = [];
    vi.spyOn(console, "error").mockImplementation(() => {});
    const failing = extension("failing", {
      hooks: {
        onBeforeTransaction: () => {
          throw new Error("broken hook");
        },
      },
    });
    const editor = createBookEditor(undefined, RegionTypes.fromTemplate("novel"), {
      preset: fullPreset,
      bookExtensions: [failing],
      errors: recordingErrorSink((error) => recorded.push(error)),
    });
    const block = await editor.insert("paragraph", { text: "kept" });
    expect(editor.blocks.get(block.id)?.textBehavior?.text).toBe("kept");
    expect(recorded.map(String)).toContain('Error: editor: hook onBeforeTransaction of "failing" failed: broken hook');
    editor.destroy();
  });
});

describe("meta in an open book", () => {
  it("stays put when the writer undoes", async () => {
    const editor = novelEditor();
    const paragraph = add(editor, "first words");
    await editor.transact(() => undefined);
    (paragraph.node.data.get("text") as LoroText).insert(11, " and more");
    await editor.transact(() => undefined);
    writeMeta(editor.doc, "planOpen", true);
    writeMetaKeys(
      editor.doc,
      { goal: 1000, goalReached: { words: 1000, at: "2026-01-01T00:00:00.000Z" } },
      "wyst:silent:goal",
    );
    expect(editor.undo()).toBe(true);
    expect(paragraph.textBehavior?.text).toBe("first words");
    expect(readMeta(editor.doc, "planOpen")).toBe(true);
    expect(readMeta(editor.doc, "goal")).toBe(1000);
  });
});

describe("a new book", () => {
  it("holds the template, the typography and the schema marks, stamped in one creation commit", async () => {
    const { snapshot, manifest } = await newBook({
      title: "Le Port",
      app: "1.2.0",
      typography: { face: "serif" },
      editor: preset,
      now: new Date("2026-03-01T10:00:00.123Z"),
    });
    const doc = new LoroDoc();
    doc.import(snapshot);
    expect(RegionTypes.read(doc)?.types).toEqual(RegionTypes.fromTemplate().types);
    expect(readMeta(doc, "typography")).toEqual({ face: "serif" });
    expect(readMeta(doc, "schema:2")).toEqual({ app: "1.2.0" });
    expect(readMeta(doc, "schema:3")).toEqual({ app: "1.2.0" });
    expect(changeMessages(doc).at(-1)).toBe("tansel:create");
    expect(readStoredCaret(doc)).toBeUndefined();
    expect(manifest).toEqual({
      format: 1,
      schema: 3,
      id: expect.stringMatching(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/),
      title: "Le Port",
      words: 0,
      createdAt: "2026-03-01T10:00:00.123Z",
      updatedAt: "2026-03-01T10:00:00.123Z",
    });
  });

  it("from a manuscript starts the caret at its first block", async () => {
    const { snapshot } = await newBook({
      title: "Imported",
      editor: preset,
      fill: async (editor) => {
        add(editor, "Opening line.");
        await editor.transact(() => undefined);
      },
    });
    const editor = novelEditor(snapshot);
    expect(readStoredCaret(editor.doc)).toEqual({ block: editor.children[0]!.uid, offset: 0 });
  });

  it("destroys its editor", async () => {
    const destroy = vi.spyOn(Wyst.prototype, "destroy");
    await newBook({ title: "x", editor: preset });
    expect(destroy).toHaveBeenCalledTimes(1);
  });
});

describe("reading place types of a closed book", () => {
  it("reads them from the snapshot and the journal", () => {
    const doc = bookDoc([]);
    const snapshot = snapshotOf(doc);
    const before = doc.oplogVersion();
    writeMeta(doc, "regionTypes", { scene: { level: 3, name: "Scene" } });
    const update = doc.export({ mode: "update", from: before });
    expect(readRegionTypes(snapshot)).toBeUndefined();
    expect(Object.keys(readRegionTypes(snapshot, [update])!.types)).toEqual(["scene"]);
  });
});

describe("withReadableBook", () => {
  const entry = { id: "b1", manifest: { title: "Closed book" } };
  const closedSources = (snapshot: Uint8Array) => ({
    readSnapshot: vi.fn(async () => snapshot),
    readJournal: vi.fn(async () => [] as Uint8Array[]),
    writingOf: vi.fn(async () => ({ days: 3 })),
    editor: preset,
  });

  it("uses the open book's editor when it is the one asked", async () => {
    const editor = novelEditor();
    const sources = {
      ...closedSources(new Uint8Array()),
      openBook: () => ({
        id: "b1",
        title: "Open title",
        editor,
        regionTypes: RegionTypes.fromTemplate(),
        writing: { days: 9 },
        words: 12,
      }),
    };
    const seen = await withReadableBook(entry, (book) => book, sources);
    expect(seen).toMatchObject({
      title: "Open title",
      engine: editor,
      writing: { days: 9 },
      words: 12,
      typography: undefined,
    });
    expect(sources.readSnapshot).not.toHaveBeenCalled();
  });

  it("assembles a closed book in memory, migrated, and destroys its editor", async () => {
    const snapshot = snapshotOf(
      bookDoc([{ type: "region", regionType: "chapter", text: "One", children: [{ text: "three little words" }] }]),
    );
    const sources = closedSources(snapshot);
    const destroy = vi.spyOn(Wyst.prototype, "destroy");
    const seen = await withReadableBook(
      entry,
      (book) => ({
        title: book.title,
        words: book.words,
        writing: book.writing,
        types: Object.keys(book.regionTypes.types).length,
        schema: readMeta(book.engine.doc, "schema:3"),
      }),
      sources,
    );
    expect(seen).toEqual({
      title: "Closed book",
      words: 3,
      writing: { days: 3 },
      types: 7,
      schema: { app: "unknown" },
    });
    expect(destroy).toHaveBeenCalledTimes(1);
  });

  it("destroys the editor when the callback throws", async () => {
    const destroy = vi.spyOn(Wyst.prototype, "destroy");
    const failing = withReadableBook(
      entry,
      () => {
        throw new Error("tool failed");
      },
      closedSources(snapshotOf(bookDoc([{ text: "x" }]))),
    );
    await expect(failing).rejects.toThrow("tool failed");
    expect(destroy).toHaveBeenCalledTimes(1);
  });
});
