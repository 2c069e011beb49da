import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { refusalKind } from "../../../src/app/imports/refusal";
import { ImportsStore, lastSegment } from "../../../src/app/imports/store.svelte";
import { RootStore } from "../../../src/app/root.svelte";
import { backend, type ImportedDocument } from "../../../src/backend/backend";
import type { ManuscriptRead } from "../../../src/import/record";
import { LoopbackBackend } from "../../backend/loopback";

const back = new LoopbackBackend();
const analyse = (read: ManuscriptRead) => read.paragraphs.length;
let store: ImportsStore<number>;

const json = (value: unknown) => ({ body: JSON.stringify(value), headers: { "content-type": "application/json" } });
const answerRead = (document: ImportedDocument) => back.answers.set("import_read", json(document));
const refuse = (command: string, text: string) =>
  back.answers.set(command, { status: 500, body: text, headers: { "Tansel-Error-Kind": "import" } });

beforeAll(async () => {
  (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(await back.start());
});
afterAll(() => back.stop());
beforeEach(() => {
  store = new ImportsStore(new RootStore(), analyse, backend, 0);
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
    expect(store.prepared?.source).toEqual({ format: "web", name: "" });
    expect(store.prepared?.result).toBe(2);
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
    ["a package its reader cannot make sense of", () => answerRead({ format: "docx", name: "n", parts: {} }), "unsupported"],
    ["a disk error", () => refuse("import_read", "disk: No such file or directory"), "unsupported"],
  ])("ends refused on %s", async (_name, arrange, kind) => {
    arrange();
    await store.fromPath("/m/novel.docx");
    expect([store.phase, store.error, store.formatKey, store.prepared]).toEqual(["refused", kind, kind, null]);
  });

  it("refuses a browser file over the limit as too large", async () => {
    await store.fromFile({ name: "big.docx", size: 209_715_201 } as File);
    expect([store.phase, store.error, store.fileName]).toEqual(["refused", "tooLarge", "big.docx"]);
  });

  it("stays shown as reading for a while, however quick it is", async () => {
    vi.useFakeTimers();
    store = new ImportsStore(new RootStore(), analyse, backend);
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
    expect([store.phase, store.formatKey, store.prepared?.result]).toEqual(["ready", "paste", 1]);
  });

  it("drops the answer of a cancelled reading", async () => {
    answerRead({ format: "text", name: "n", text: "a" });
    const reading = store.fromPath("/m/n.txt");
    store.cancel();
    await reading;
    expect([store.phase, store.id, store.fileName, store.prepared]).toEqual(["idle", "", "", null]);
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
    ["The part \"word/document.xml\" is not valid XML: oops", "unsupported"],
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
