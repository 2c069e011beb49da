import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { refusalKind } from "../../../src/app/imports/refusal";
import type { OpenReview } from "../../../src/app/imports/review";
import { ImportsStore, lastSegment } from "../../../src/app/imports/store.svelte";
import type { ImportReview } from "../../../src/app/members";
import { RootStore } from "../../../src/app/root.svelte";
import { backend, type ImportedDocument } from "../../../src/backend/backend";
import { encodePendingImport } from "../../../src/backend/framing";
import { analyzeManuscript } from "../../../src/import/analysis/analyze";
import { LoopbackBackend } from "../../backend/loopback";

const back = new LoopbackBackend();
let store: ImportsStore;

/** A review that only records what the store did with it; each opening waits for `release`. */
class Opened implements ImportReview {
  disposed = false;
  readonly book = null;
  constructor(readonly saved: Parameters<OpenReview>[1]) {}
  save = async () => {};
  dispose = () => void (this.disposed = true);
}
let opened: Opened[] = [];
let hold: Promise<void> = Promise.resolve();
const openReview: OpenReview = async (_imports, saved) => {
  const review = new Opened(saved);
  opened.push(review);
  await hold;
  return review;
};
/** Every opening of a review waits until the answer is called. */
const holdOpenings = (): (() => void) => {
  let release!: () => void;
  hold = new Promise((resolve) => (release = resolve));
  return () => release();
};
const storeWith = (shownMs = 0) => new ImportsStore(new RootStore(), analyzeManuscript, openReview, backend, shownMs);
const paragraphsOf = () => store.read?.paragraphs.length;

const json = (value: unknown) => ({ body: JSON.stringify(value), headers: { "content-type": "application/json" } });
const answerRead = (document: ImportedDocument) => back.answers.set("import_read", json(document));
const refuse = (command: string, text: string) =>
  back.answers.set(command, { status: 500, body: text, headers: { "Tansel-Error-Kind": "import" } });

beforeAll(async () => {
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(await back.start());
});
afterAll(() => back.stop());
beforeEach(() => {
  opened = [];
  hold = Promise.resolve();
  store = storeWith();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  back.answers.clear();
  back.received.length = 0;
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("a reading", () => {
  it("of a paste is ready with the paste's format key and no name", async () => {
    const reading = store.fromPaste({ html: "<h1>Un</h1><p>Texte</p>", text: "Un\nTexte" });
    expect([store.phase, store.fileName, store.formatKey]).toEqual(["reading", "", "paste"]);
    expect(store.id).toMatch(/^[0-9a-f-]{36}$/);
    await reading;
    expect(store.phase).toBe("ready");
    expect(store.formatKey).toBe("paste");
    expect(store.source).toEqual({ format: "web", name: "" });
    expect(paragraphsOf()).toBe(2);
    // A paste names no title: the writer gives one before the review.
    expect(store.title).toBe("");
  });

  it("of a path is named after its last segment and keyed by its format", async () => {
    answerRead({ format: "markdown", name: "Roman", text: "# Un" });
    await store.fromPath("C:\\Livres\\Roman.md");
    expect(back.lastJson()).toEqual({ path: "C:\\Livres\\Roman.md" });
    expect([store.phase, store.fileName, store.formatKey, store.error]).toEqual(["ready", "Roman.md", "markdown", ""]);
  });

  it.each([
    ["a refusal of the back end", () => refuse("import_read", "import:pages"), "pages"],
    ["a format without a reader", () => answerRead({ format: "epub", name: "n", parts: {} }), "notYet"],
    [
      "a package its reader cannot make sense of",
      () => answerRead({ format: "docx", name: "n", parts: {} }),
      "unsupported",
    ],
    ["a disk error", () => refuse("import_read", "disk: No such file or directory"), "unsupported"],
  ])("ends refused on %s", async (_name, arrange, kind) => {
    arrange();
    await store.fromPath("/m/novel.docx");
    expect([store.phase, store.error, store.formatKey, store.result]).toEqual(["refused", kind, kind, null]);
  });

  it("refuses a browser file over the limit as too large", async () => {
    await store.fromFile({ name: "big.docx", size: 209_715_201 } as File);
    expect([store.phase, store.error, store.fileName]).toEqual(["refused", "tooLarge", "big.docx"]);
  });

  it("stays shown as reading for a while, however quick it is", async () => {
    vi.useFakeTimers();
    store = storeWith(450);
    const reading = store.fromPaste({ text: "Un" });
    await vi.advanceTimersByTimeAsync(449);
    expect(store.phase).toBe("reading");
    await vi.advanceTimersByTimeAsync(1);
    await reading;
    expect(store.phase).toBe("ready");
  });

  it("drops the answer of a reading that a newer one replaced", async () => {
    answerRead({ format: "text", name: "first", text: "a\nb\nc" });
    const first = store.fromPath("/m/first.txt");
    const second = store.fromPaste({ text: "only" });
    await Promise.all([first, second]);
    expect([store.phase, store.formatKey, paragraphsOf()]).toEqual(["ready", "paste", 1]);
  });

  it("drops the answer of a cancelled reading", async () => {
    answerRead({ format: "text", name: "n", text: "a" });
    const reading = store.fromPath("/m/n.txt");
    store.cancel();
    await reading;
    expect([store.phase, store.id, store.fileName, store.read, store.result]).toEqual(["idle", "", "", null, null]);
  });
});

describe("the manuscripts named at launch", () => {
  it("read the first path only", async () => {
    back.answers.set("import_take_opened", json(["/m/a.md", "/m/b.md"]));
    answerRead({ format: "markdown", name: "a", text: "Un" });
    await store.takeOpened();
    expect(back.received.map((call) => call.command)).toEqual(["import_take_opened", "import_read"]);
    expect(back.lastJson()).toEqual({ path: "/m/a.md" });
    expect([store.phase, store.fileName]).toEqual(["ready", "a.md"]);
  });

  it.each([
    ["an empty list", () => back.answers.set("import_take_opened", json([]))],
    ["a failed take", () => back.answers.set("import_take_opened", { status: 500, body: "gone" })],
  ])("start nothing on %s", async (_name, arrange) => {
    arrange();
    await store.takeOpened();
    expect(store.phase).toBe("idle");
    expect(back.received.map((call) => call.command)).toEqual(["import_take_opened"]);
  });
});

describe("refusalKind and lastSegment", () => {
  it.each([
    ["import:legacyDoc", "legacyDoc"],
    ["bad request: import:corrupt", "corrupt"],
    ["import:notYet (docx files cannot be imported yet)", "notYet"],
    ["import:bogus", "unsupported"],
    ['The part "word/document.xml" is not valid XML: oops', "unsupported"],
  ])("%s is %s", (text, kind) => {
    expect(refusalKind(new Error(text))).toBe(kind);
  });

  it.each([
    ["/home/anne/Roman.md", "Roman.md"],
    ["C:\\Users\\Anne\\Mon roman.final.docx", "Mon roman.final.docx"],
    ["Roman.md", "Roman.md"],
    ["/m/", ""],
  ])("the last segment of %s", (path, name) => {
    expect(lastSegment(path)).toBe(name);
  });
});

// A prologue and twelve chapters, each with a line of dialogue and a scene break.
const BODY = [
  "— Where are you going? she asked.",
  "He said nothing for a long while, looking at the harbour lights.",
  "* * *",
  "Night fell on the town and nobody came down to the boats.",
];
const NOVEL = [
  "# Prologue",
  "The sea was grey that morning.",
  ...Array.from({ length: 12 }, (_, i) => [`# Chapter ${i + 1}`, ...BODY]).flat(),
].join("\n\n");

describe("a ready import", () => {
  it.each([
    ["a file whose meta names no title", "/m/Mon roman.final.docx", "Mon roman.final"],
    ["a path with backslashes", "C:\\Livres\\ Le Large .txt", "Le Large"],
  ])("takes its title from %s", async (_name, path, title) => {
    answerRead({
      format: "text",
      name: lastSegment(path),
      text: "Just one line of text, long enough to be prose and not a title at all.",
    });
    await store.fromPath(path);
    expect(store.title).toBe(title);
  });

  it("tells what was found in the manuscript and how many words it holds", async () => {
    answerRead({ format: "markdown", name: "Salt.md", text: NOVEL });
    await store.fromPath("/m/Salt.md");
    expect(store.found).toEqual({ prologue: 1, parts: 0, chapters: 12, scenes: 12 });
    expect(store.stats).toEqual({ words: 6 + 12 * (6 + 12 + 12), chapters: 12, dialogue: 12 });
    expect(store.summary).toBe("A prologue and twelve chapters. 12 lines of dialogue, 12 scene breaks.");
    expect([store.formatKey, store.formatLabel, store.title]).toEqual(["markdown", "Markdown", "Salt"]);
  });

  it("analyses the read again under other options, and keeps them", async () => {
    answerRead({ format: "markdown", name: "Salt.md", text: NOVEL });
    await store.fromPath("/m/Salt.md");
    const first = store.result;
    store.restructure({ openingText: "drop" });
    expect(store.options).toEqual({ openingText: "drop" });
    expect(store.result).not.toBe(first);
    store.cancel();
    expect([store.options, store.title, store.source, store.formatLabel]).toEqual([{}, "", null, ""]);
  });
});

describe("starting the review", () => {
  it("is refused without a result or with a blank title", async () => {
    expect(await store.review()).toBe(false);
    await store.fromPaste({ text: "Un" });
    expect(await store.review()).toBe(false);
    store.title = "   ";
    expect(await store.review()).toBe(false);
    expect(opened).toEqual([]);
  });

  it("opens one review, however often it is asked while the first opens", async () => {
    await store.fromPaste({ text: "Un" });
    store.title = "Un";
    const release = holdOpenings();
    const first = store.review();
    expect(await store.review()).toBe(true);
    release();
    expect(await first).toBe(true);
    expect(opened).toHaveLength(1);
    expect(store.reviewing).toBe(opened[0]);
    expect(opened[0]!.saved).toBeUndefined();
  });

  it("disposes a review that finished opening after its import was cancelled", async () => {
    await store.fromPaste({ text: "Un" });
    store.title = "Un";
    const release = holdOpenings();
    const starting = store.review();
    store.cancel();
    release();
    await starting;
    expect([store.reviewing, opened[0]!.disposed]).toEqual([null, true]);
  });

  it("disposes the review under way when the import is cancelled, once the screen has let it go", async () => {
    await store.fromPaste({ text: "Un" });
    store.title = "Un";
    await store.review();
    store.cancel();
    expect([store.reviewing, opened[0]!.disposed]).toEqual([null, false]);
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve));
    expect(opened[0]!.disposed).toBe(true);
  });
});

describe("resuming a pending import", () => {
  const state = (version: number) => ({
    version,
    id: "p-1",
    title: "Le Large",
    fileName: "large.txt",
    formatKey: "text",
    source: { format: "text", name: "large.txt" },
    options: { openingText: "drop" },
    author: "Anne",
    answered: ["chapter:3"],
    drawer: "aside",
    edited: true,
  });
  const read = { paragraphs: [{ runs: [{ text: "Un" }] }], meta: {}, counts: {} };
  const stored = (version: number) =>
    back.answers.set("import_pending_load", {
      body: encodePendingImport(state(version), read, new Uint8Array([7, 8])),
      headers: { "content-type": "application/octet-stream" },
    });

  it("takes the import back from its saved state and opens the review on it", async () => {
    stored(1);
    await store.resume("p-1");
    expect(back.lastJson()).toEqual({ id: "p-1" });
    expect([store.phase, store.id, store.title, store.fileName, store.formatKey, store.formatLabel]).toEqual([
      "ready",
      "p-1",
      "Le Large",
      "large.txt",
      "text",
      "Text",
    ]);
    expect([store.options, store.read, store.source]).toEqual([
      { openingText: "drop" },
      read,
      { format: "text", name: "large.txt" },
    ]);
    expect(store.result?.content).toEqual([{ type: "paragraph", runs: [{ text: "Un" }] }]);
    expect(store.reviewing).toBe(opened[0]);
    expect(opened[0]!.saved?.state).toEqual(state(1));
    expect([...opened[0]!.saved!.snapshot]).toEqual([7, 8]);
  });

  it.each([
    ["a state of another version", () => stored(2), "pending import: version 2 is not known"],
    [
      "a pending import that is gone",
      () => refuse("import_pending_load", "bad request: no pending import p-1"),
      "no pending import p-1",
    ],
  ])("passes on %s and stays idle", async (_name, arrange, message) => {
    await store.fromPaste({ text: "Un" });
    arrange();
    await expect(store.resume("p-1")).rejects.toThrow(message);
    expect([store.phase, store.id, store.reviewing, opened]).toEqual(["idle", "", null, []]);
  });

  it("is ignored while a review is open", async () => {
    stored(1);
    await store.resume("p-1");
    back.received.length = 0;
    await store.resume("p-1");
    expect([back.received, opened.length]).toEqual([[], 1]);
  });

  it("disposes a review overtaken by another import while it opened", async () => {
    stored(1);
    const release = holdOpenings();
    const resuming = store.resume("p-1");
    await vi.waitFor(() => expect(opened).toHaveLength(1));
    const reading = store.fromPaste({ text: "Autre" });
    release();
    await Promise.all([resuming, reading]);
    expect([store.reviewing, opened[0]!.disposed, store.formatKey]).toEqual([null, true, "paste"]);
  });
});
