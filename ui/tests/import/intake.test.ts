import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { backend, type ImportedDocument } from "../../src/backend/backend";
import { MANUSCRIPT_LIMIT, ManuscriptIntake } from "../../src/import/intake";
import { readManuscript } from "../../src/import/manuscript";
import { readPlainText } from "../../src/import/plainText";
import type { ManuscriptRead, ReadParagraph } from "../../src/import/record";
import { LoopbackBackend } from "../backend/loopback";

const line = (text: string): ReadParagraph => ({ runs: [{ text }] });
const blank: ReadParagraph = { runs: [] };

describe("readPlainText", () => {
  const cases: [string, string, ReadParagraph[]][] = [
    ["an empty text", "", [blank]],
    ["two lines and a final line end", "One\nTwo\n", [line("One"), line("Two")]],
    ["every kind of line end", "a\r\nb\rc\nd", [line("a"), line("b"), line("c"), line("d")]],
    ["CR CR LF", "a\r\r\nb", [line("a"), blank, line("b")]],
    ["a line of spaces and tabs", " \t \nx", [blank, line("x")]],
    ["leading and trailing spaces kept", "   indented  ", [line("   indented  ")]],
    ["a line of no-break spaces", "\u00a0\u00a0", [blank]],
    ["one line end alone", "\n", [blank]],
    ["two line ends", "\n\n", [blank, blank]],
  ];
  it.each(cases)("%s", (_name, text, paragraphs) => {
    expect(readPlainText(text)).toEqual({
      paragraphs,
      meta: {},
      counts: { footnotes: 0, comments: 0, trackedChanges: false, textBoxes: 0, tables: 0, tocRemoved: false },
    });
  });
});

describe("readManuscript", () => {
  it.each([
    [{ format: "text", name: "a", text: "# One" }, [line("# One")]],
    [{ format: "markdown", name: "a", text: "# One" }, [{ runs: [{ text: "One" }], heading: 1 }]],
    [{ format: "markdown", name: "a" }, []],
    [{ format: "text", name: "a" }, [blank]],
  ])("reads %j with its format's reader", (document, paragraphs) => {
    expect(readManuscript(document).paragraphs).toEqual(paragraphs);
  });

  it.each([
    ["docx", "Not a .docx: the package has no _rels/.rels"],
    ["odt", "Not an .odt: content.xml is missing"],
  ])("hands the parts of a %s package to its reader", (format, error) => {
    expect(() => readManuscript({ format, name: "a", parts: {} })).toThrow(new Error(error));
  });

  it.each(["epub", "toString"])("refuses %s as not read yet", (format) => {
    expect(() => readManuscript({ format, name: "a", parts: {} })).toThrow(
      new Error(`import:notYet (${format} files cannot be imported yet)`),
    );
  });
});

describe("the intake roads", () => {
  const back = new LoopbackBackend();
  const analyse = vi.fn((read: ManuscriptRead) => ({ paragraphs: read.paragraphs.length }));
  const intake = new ManuscriptIntake(backend, analyse);
  const answer = (command: string, document: ImportedDocument) =>
    back.answers.set(command, { body: JSON.stringify(document), headers: { "content-type": "application/json" } });

  beforeAll(async () => {
    (window as unknown as { happyDOM: { setURL(url: string): void } }).happyDOM.setURL(await back.start());
  });
  afterAll(() => back.stop());
  afterEach(() => {
    back.answers.clear();
    back.received.length = 0;
    analyse.mockClear();
  });

  it("reads a path through import_read and analyses the read", async () => {
    answer("import_read", { format: "markdown", name: "Roman", text: "---\ntitle: Roman\n---\n# Un\n\nTexte" });
    const prepared = await intake.importPath("/m/Roman.md");
    expect(back.lastJson()).toEqual({ path: "/m/Roman.md" });
    expect(prepared.source).toEqual({ format: "markdown", name: "Roman" });
    expect(prepared.read.meta).toEqual({ title: "Roman" });
    expect(prepared.result).toEqual({ paragraphs: 3 });
    expect(analyse).toHaveBeenCalledWith(prepared.read);
  });

  it("sends a browser file's name and bytes to import_read_bytes", async () => {
    answer("import_read_bytes", { format: "text", name: "notes", text: "a\nb" });
    const prepared = await intake.importFile(new File(["a\r\nb"], "notes.txt"));
    const body = back.last().body;
    const nameLength = new DataView(body.buffer, body.byteOffset).getUint32(0, true);
    expect(back.last().command).toBe("import_read_bytes");
    expect(new TextDecoder().decode(body.slice(4, 4 + nameLength))).toBe("notes.txt");
    expect(new TextDecoder().decode(body.slice(4 + nameLength))).toBe("a\r\nb");
    expect(prepared.read.paragraphs).toEqual([line("a"), line("b")]);
  });

  it("refuses a file over the limit by its size, without reading it or calling the back end", async () => {
    const arrayBuffer = vi.fn();
    const huge = { name: "huge.docx", size: MANUSCRIPT_LIMIT + 1, arrayBuffer } as unknown as File;
    await expect(intake.importFile(huge)).rejects.toThrow("import:tooLarge");
    expect(arrayBuffer).not.toHaveBeenCalled();
    expect(back.received).toHaveLength(0);
  });

  it("passes a refusal of the back end on as its text", async () => {
    back.answers.set("import_read", { status: 500, body: "import:pages", headers: { "Tansel-Error-Kind": "import" } });
    await expect(intake.importPath("/m/Roman.pages")).rejects.toThrow("import:pages");
  });

  it("reads a paste without the back end, its source as the format", () => {
    const prepared = intake.importPaste({ html: "<p class=MsoNormal>Un</p>", text: "Un" });
    expect(prepared.source).toEqual({ format: "word", name: "" });
    expect(prepared.read.paragraphs).toEqual([line("Un")]);
    expect(intake.importPaste({ text: "plain" }).source).toEqual({ format: "text", name: "" });
    expect(back.received).toHaveLength(0);
  });
});
