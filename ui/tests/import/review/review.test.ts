// The review as the imports store and the screen drive it: the drawers' items and answers, the
// confirmation before an edited preview is redone, the saved state and its resumption, renaming,
// and "Create the book".
import type { LoroText } from "loro-crdt";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { writeMeta } from "../../../src/book/meta";
import type { AnalysisResult, LeftAside } from "../../../src/import/analysis/types";
import { asideItems, keepAnswer, suggestionsOf, type AsideItem } from "../../../src/import/review/drawers";
import { ImportReview } from "../../../src/app/imports/importReview.svelte";
import { checkedPendingState } from "../../../src/import/pending-state";
import { contentWords } from "../../../src/import/review/state";
import { readPlainText } from "../../../src/import/plainText";
import { manuscript, para, prose } from "../analysis/fixtures";
import { Host, previewOf, startReview, withoutIds } from "./fixtures";
import { noCounts, type ManuscriptRead, type ReadParagraph } from "../../../src/import/record";
import { createBookEditor, readRegionTypes, RegionTypes } from "../../../src/book";
import { fullPreset } from "../../../src/wyst/presets";

const long = (seed: number) => prose(320, "en", seed);
const likelyChapters = () =>
  readPlainText(["Chapter 1", "", long(1), "", "Chapter 2", "", long(2), "", "Chapter 3", "", long(3)].join("\n"));

const aside = (kind: LeftAside["kind"], count = 1): LeftAside => ({ kind, count, samples: [] });
const resultWith = (patch: Partial<AnalysisResult>): AnalysisResult => ({
  content: [],
  decisions: [],
  removed: [],
  meta: {},
  stats: { words: 0, gapBaseline: 1, dialogueLines: 0, notes: 0 },
  ...patch,
});

beforeEach(() => localStorage.clear());
afterEach(() => vi.useRealTimers());

describe("the drawers", () => {
  it("lists the matter seen in order, then the notes and the opening; only some can be kept", () => {
    const seen = new Map(
      [aside("endMarker"), aside("toc", 4), aside("notes", 2), aside("copyright")].map((entry) => [entry.kind, entry]),
    );
    const result = resultWith({
      stats: { words: 0, gapBaseline: 1, dialogueLines: 0, notes: 2 },
      decisions: [
        {
          index: 0,
          kind: "openingText",
          rule: "frontMatter",
          confidence: "possible",
          original: "",
          applied: false,
          count: 3,
        },
      ],
    });
    const items = (options = {}, openingLeftAside = false) =>
      asideItems({ seen, result, options, openingLeftAside }).map(
        (item) => `${item.kind}:${item.count}:${item.keepable ? (item.kept ? "kept" : "off") : "-"}`,
      );
    expect(items()).toEqual(["endMarker:1:-", "toc:4:off", "copyright:1:off", "notes:2:kept", "openingText:3:kept"]);
    expect(items({ keep: ["copyright"], notesInText: false, openingText: "drop" })).toEqual([
      "endMarker:1:-",
      "toc:4:off",
      "copyright:1:kept",
      "notes:2:off",
      "openingText:3:off",
    ]);
    // The opening's blocks deleted by hand count as left aside.
    expect(items({}, true).at(-1)).toBe("openingText:3:off");
  });

  it.each<[string, AsideItem, object, object]>([
    [
      "keeping a kind adds it",
      { ...aside("toc"), keepable: true, kept: false },
      { keep: ["alsoBy"] },
      { keep: ["alsoBy", "toc"] },
    ],
    [
      "leaving it aside again takes it out",
      { ...aside("toc"), keepable: true, kept: true },
      { keep: ["toc", "alsoBy"] },
      { keep: ["alsoBy"] },
    ],
    ["the notes leave the text", { ...aside("notes"), keepable: true, kept: true }, {}, { notesInText: false }],
    [
      "the opening comes back",
      { ...aside("openingText"), keepable: true, kept: false },
      { openingText: "drop" },
      { openingText: "keep" },
    ],
    ["the opening goes", { ...aside("openingText"), keepable: true, kept: true }, {}, { openingText: "drop" }],
  ])("%s", (_name, item, options, expected) => {
    expect(keepAnswer(item, options)).toEqual({ key: `aside:${item.kind}`, options: expected });
  });

  it("suggests what the analysis found, with a sample from the read", () => {
    const read = manuscript([
      para("Il dit bonjour."),
      para("  « Tu viens ? — Non. » reprit-elle, longtemps après la pluie du soir."),
      para("x", {
        runs: [
          { text: " ", underline: true },
          { text: "souligné", underline: true },
        ],
      }),
    ]);
    const result = resultWith({
      content: [
        { type: "paragraph", runs: [{ text: "a" }] },
        { type: "sceneBreak" },
        { type: "paragraph", runs: [{ text: "After   the break" }] },
      ],
      decisions: [
        { index: 1, kind: "sceneBreak", rule: "blankLine", confidence: "likely", original: "ignored", applied: true },
        { index: 4, kind: "sceneBreak", rule: "blankLine", confidence: "likely", original: "", applied: true },
        {
          index: 0,
          kind: "guillemetExchanges",
          rule: "exchange",
          confidence: "possible",
          original: "",
          applied: false,
          count: 6,
        },
        {
          index: 0,
          kind: "underlineAsItalic",
          rule: "underline",
          confidence: "possible",
          original: "",
          applied: false,
          count: 12,
        },
      ],
    });
    expect(suggestionsOf(result, read).map(({ id, count, applied, sample }) => [id, count, applied, sample])).toEqual([
      ["blankLines", 2, true, "⏎ ⏎  After the break"],
      ["guillemetExchanges", 6, false, "« Tu viens ? — Non. » reprit-elle, lon…"],
      ["underlineAsItalic", 12, false, "souligné"],
    ]);
  });
});

describe("the saved state", () => {
  it("refuses a state of another version", () => {
    expect(() => checkedPendingState({ version: 2 })).toThrow("pending import: version 2 is not known");
  });

  it("counts the words of the paragraphs and dialogue lines only", () => {
    expect(
      contentWords([
        { type: "heading", role: "chapter", placeType: "chapter", label: "Chapter 1", title: "Storm Here" },
        { type: "paragraph", runs: [{ text: "Il " }, { text: "pleut fort." }] },
        { type: "dialogue", runs: [{ text: "— Oui." }] },
      ]),
    ).toBe(4);
  });
});

describe("a review's life", () => {
  it("saves its state after a pause, and resumes on it with its answers and its edits", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const { review, host, backend, app } = await startReview(likelyChapters());
    expect(review.questions.map((question) => question.key)).toEqual(["chapter:0", "chapter:2", "chapter:4"]);
    review.agree("chapter:0");
    review.toggleDrawer("aside");
    review.setAuthor("Ana Ruiz");
    expect(backend.savePendingImport).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1200);
    expect(backend.savePendingImport).toHaveBeenCalledTimes(1);
    const [meta, read, snapshot] = vi.mocked(backend.savePendingImport).mock.calls[0]!;
    expect(read).toBe(host.read);
    expect(meta).toMatchObject({
      version: 1,
      id: host.id,
      title: "The Keeper",
      answered: ["chapter:0"],
      drawer: "aside",
      author: "Ana Ruiz",
      points: 2,
      edited: false,
      words: 960,
    });
    expect(app.library.loadPending).toHaveBeenCalled();

    const again = ImportReview.resume({ app, backend }, new Host(host.read), checkedPendingState(meta), snapshot);
    expect(again.questions.map((question) => question.key)).toEqual(["chapter:2", "chapter:4"]);
    expect([again.drawer, again.author, again.book!.edited]).toEqual(["aside", "Ana Ruiz", false]);
    const resumedEdited = ImportReview.resume(
      { app, backend },
      new Host(host.read),
      checkedPendingState({ ...meta, edited: true }),
      snapshot,
    );
    expect(resumedEdited.book!.edited).toBe(true);
    for (const one of [review, again, resumedEdited]) one.dispose();
  });

  it("asks before an answer redoes a preview the writer edited; Redo applies it", async () => {
    const { review, host } = await startReview(likelyChapters());
    const first = review.book!;
    await first.engine!.insert("paragraph", { text: "Mine." });
    expect(first.edited).toBe(true);
    await review.answer("suggest:blankLines", { blankLineBreaks: true });
    expect([review.confirming, host.restructured]).toEqual(["suggest:blankLines", []]);
    review.cancelConfirm();
    await review.answer("suggest:blankLines", { blankLineBreaks: true });
    await review.confirm();
    expect([review.confirming, host.restructured]).toEqual([undefined, [{ blankLineBreaks: true }]]);
    expect(review.book).not.toBe(first);
    expect(review.book!.edited).toBe(false);
    review.dispose();
  });

  it("counts the writer's text and places as edits, not the plan shown nor a change undone", async () => {
    const { review } = await startReview(likelyChapters());
    const book = review.book!;
    const editor = book.engine!;
    book.planOpen = !book.planOpen;
    writeMeta(editor.doc, "planOpen", book.planOpen);
    expect(book.edited).toBe(false);
    const text = editor.doc.getTree("blocks").roots()[0]!.data.get("text") as LoroText;
    text.insert(0, "x");
    editor.doc.commit();
    expect(book.edited).toBe(true);
    text.delete(0, 1);
    editor.doc.commit();
    expect(book.edited).toBe(false);
    review.dispose();
  });

  it("keeps its title when renamed blank, and creates the book with the title and the author", async () => {
    localStorage.setItem("tansel.export.author", "Someone Else");
    const { review, host, library, created, backend } = await startReview(likelyChapters());
    review.rename("   ");
    expect(host.title).toBe("The Keeper");
    review.rename("  The Lighthouse ");
    expect(host.title).toBe("The Lighthouse");
    review.setAuthor(" Ana Ruiz ");

    await review.create();
    expect(review.card).toBe("create");
    expect(created).toEqual([]);
    await review.confirmCard();
    expect(created).toEqual([{ title: "The Lighthouse", words: 960 }]);
    expect(localStorage.getItem("tansel.export.author")).toBe("Ana Ruiz");
    expect(backend.dropPendingImport).toHaveBeenCalledWith(host.id);
    expect(library.openBook).toHaveBeenCalledWith("new-book");
    expect(host.cancel).toHaveBeenCalledTimes(1);
    expect(review.creating).toBe(false);
  });

  it("creates the book that the editor's own build of the content would store", async () => {
    const para = (text: string, extra: Partial<ReadParagraph> = {}): ReadParagraph => ({ runs: [{ text }], ...extra });
    const read: ManuscriptRead = {
      paragraphs: [
        para("Part One", { heading: 1 }),
        para("The Harbour", { heading: 2 }),
        {
          runs: [
            { text: "She waited by the " },
            { text: "lamp", italic: true },
            { text: " all " },
            { text: "night", bold: true },
            { text: "." },
          ],
        },
        para("— Will he come back?"),
        para("* * *", { align: "center" }),
        para(long(4)),
        para("The Keeper", { heading: 2 }),
        para(long(5)),
      ],
      meta: {},
      counts: noCounts(),
    };
    const { review, host, stored } = await startReview(read);
    await review.createNow();
    expect(stored).toHaveLength(1);
    const expected = await previewOf([...host.result.content]);
    const types = RegionTypes.fromTemplate("novel");
    const created = createBookEditor(stored[0], readRegionTypes(stored[0]!) ?? types, { preset: fullPreset });
    const shown = withoutIds(created.serialize("json"));
    expect(shown).toEqual(withoutIds(expected.editor.serialize("json")));
    // The content is all there: the places, the marks and the dialogue line.
    expect(JSON.stringify(shown)).toContain('"italic":true');
    expect(Object.keys(readRegionTypes(stored[0]!)!.types)).toContain("chapter");
    created.destroy();
    expected.editor.destroy();
  });

  it("leaves the review as it was when the creation fails, and passes the error on", async () => {
    const { review, library, host } = await startReview(likelyChapters());
    library.importPreview.mockRejectedValueOnce(new Error("disk: full"));
    await expect(review.createNow()).rejects.toThrow("disk: full");
    expect([review.creating, host.cancel.mock.calls.length, review.book !== null]).toEqual([false, 0, true]);
    review.dispose();
  });

  it("still opens the new book when dropping the pending import fails", async () => {
    const { review, library, backend, host } = await startReview(likelyChapters());
    vi.mocked(backend.dropPendingImport).mockRejectedValueOnce(new Error("disk: busy"));
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    await review.createNow();
    expect(logged).toHaveBeenCalledWith("pending import:", expect.any(Error));
    expect(library.openBook).toHaveBeenCalledWith("new-book");
    expect(host.cancel).toHaveBeenCalled();
  });
});
