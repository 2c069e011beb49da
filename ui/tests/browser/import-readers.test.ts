// The DOCX and ODT readers with the browser's own XML parser: manuscripts written by python-docx
// and LibreOffice, and small hand-written packages for what those cannot write.
import type { Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";
import type { ManuscriptRead, ReadParagraph } from "../../src/import/record";
import { docxParts, fixtureParts, odtParts, type DocxCase, type OdtCase, type Parts } from "../import/packages";
import { pageUrl, useBrowser } from "./harness";

const browser = useBrowser();
let page: Page;

beforeAll(async () => {
  page = await browser().newPage();
  await page.goto(pageUrl("tests/browser/pages/readers.html"));
  await page.waitForFunction(() => "readers" in window);
});

type Outcome = { read: ManuscriptRead } | { error: string };

const outcome = (format: "docx" | "odt", parts: Parts): Promise<Outcome> =>
  page.evaluate(
    ({ format, parts }) => {
      const readers = (window as unknown as { readers: Record<string, (parts: Parts) => ManuscriptRead> }).readers;
      try {
        return { read: readers[format]!(parts) };
      } catch (error) {
        return { error: (error as Error).message };
      }
    },
    { format, parts },
  );

async function read(format: "docx" | "odt", parts: Parts): Promise<ManuscriptRead> {
  const result = await outcome(format, parts);
  if ("error" in result) throw new Error(result.error);
  return result.read;
}

const failure = async (format: "docx" | "odt", parts: Parts): Promise<string | undefined> => {
  const result = await outcome(format, parts);
  return "error" in result ? result.error : undefined;
};

const textOf = (paragraph: ReadParagraph): string => paragraph.runs.map((run) => run.text).join("");
const texts = (read: ManuscriptRead): string[] => read.paragraphs.map(textOf);
const paragraphOf = (read: ManuscriptRead, start: string): ReadParagraph | undefined =>
  read.paragraphs.find((paragraph) => textOf(paragraph).startsWith(start));

/** What every fixture of the same manuscript must show, whichever program wrote it. */
const MANUSCRIPT: [string, Partial<ReadParagraph>][] = [
  ["Part One", { heading: 1, runs: [{ text: "Part One", bold: true }], sizeRatio: 1.27 }],
  ["Chapter 1", { heading: 2, sizeRatio: 1.18 }],
  [
    "It was",
    {
      runs: [{ text: "It was " }, { text: "night", italic: true }, { text: " and " }, { text: "cold", bold: true }, { text: "." }],
      sizeRatio: 1,
    },
  ],
  ["Before the break", { runs: [{ text: "Before the break" }] }],
  ["after the break", { pageBreakBefore: true }],
  ["A sentence", { runs: [{ text: "A sentence with a note" }, { text: "", note: "The note's text." }, { text: " in the middle." }] }],
  ["First", { listText: "1.", styleName: "List Number" }],
  ["Second", { listText: "2." }],
  ["Third", { listText: "3." }],
  ["Bulleted", { flags: ["bullet"] }],
  ["In a cell", { flags: ["table"] }],
  // The PAGE field's 7 is gone; a cross-reference's shown text depends on the writer.
  ["Page ", { runs: [{ text: expect.stringMatching(/^Page {2}of the book, /) }] }],
  ["Go to", { runs: [{ text: "Go to " }, { text: "the first chapter", underline: true }] }],
  ["Kept", { runs: [{ text: "Kept added" }] }],
  ["Joined", { runs: [{ text: "Joined together" }] }],
  ["Visible", { runs: [{ text: "Visible" }] }],
  ["Start of section two", { pageBreakBefore: true }],
];

describe.each([
  ["manuscript.docx", "docx"],
  ["libreoffice.docx", "docx"],
  ["manuscript.odt", "odt"],
] as const)("the manuscript written as %s", (fixture, format) => {
  let manuscript: ManuscriptRead;
  beforeAll(async () => {
    manuscript = await read(format, fixtureParts(fixture));
  });

  it.each(MANUSCRIPT)("reads the paragraph %j", (start, expected) => {
    expect(paragraphOf(manuscript, start)).toMatchObject(expected);
  });

  it("leaves out the table of contents, deleted words, hidden text and comments, and keeps the meta", () => {
    const all = texts(manuscript).join("|");
    for (const absent of ["Chapter 1\t1", "Part One\t", "gone", "hidden", "Too long?", "7"]) expect(all).not.toContain(absent);
    expect(manuscript.meta).toEqual({ title: "Le Phare", creator: "Anne Martin" });
    expect(manuscript.counts).toMatchObject({ footnotes: 1, comments: 1, trackedChanges: true, tables: 1, tocRemoved: true });
  });

  it("makes the small picture's paragraph an ornament and not the large one's", () => {
    const pictures = manuscript.paragraphs.filter((paragraph) => paragraph.runs.length === 0 && paragraph.heading === undefined);
    expect(pictures[0]).toMatchObject({ ornament: true });
    expect(pictures[1]?.ornament).toBeUndefined();
  });

  it("does not start a page after a continuous section", () => {
    expect(paragraphOf(manuscript, "After a continuous")?.pageBreakBefore).toBeUndefined();
  });
});

describe("the DOCX reader on python-docx's writing", () => {
  it("follows a text box's anchor with its text, flags a symbol-font dingbat as an ornament and an own outline level 9 as no heading", async () => {
    const manuscript = await read("docx", fixtureParts("manuscript.docx"));
    const all = texts(manuscript);
    expect(all.slice(all.indexOf("Anchor"), all.indexOf("Anchor") + 2)).toEqual(["Anchor", "Boxed text"]);
    expect(paragraphOf(manuscript, "Boxed")?.flags).toEqual(["textBox"]);
    expect(manuscript.counts.textBoxes).toBe(1);
    expect(paragraphOf(manuscript, "Kept")?.flags).toEqual(["trackedChanges"]);
    expect(manuscript.paragraphs.find((paragraph) => paragraph.flags?.includes("symbol"))).toEqual({
      runs: [],
      align: "left",
      ornament: true,
      flags: ["symbol"],
    });
    const notHeading = paragraphOf(manuscript, "Not a heading");
    expect(notHeading?.heading).toBeUndefined();
    expect(notHeading?.styleName).toBe("heading 1");
  });
});

const p = (content: string, properties = "") => `<w:p>${properties ? `<w:pPr>${properties}</w:pPr>` : ""}${content}</w:p>`;
const r = (text: string, properties = "") =>
  `<w:r>${properties ? `<w:rPr>${properties}</w:rPr>` : ""}<w:t xml:space="preserve">${text}</w:t></w:r>`;
const style = (id: string, name: string, inner = "", attributes = "") =>
  `<w:style w:type="paragraph" w:styleId="${id}"${attributes}><w:name w:val="${name}"/>${inner}</w:style>`;
const characterStyle = (id: string, inner: string) => `<w:style w:type="character" w:styleId="${id}"><w:name w:val="${id}"/>${inner}</w:style>`;
const NORMAL = style("Normal", "Normal", "", ' w:default="1"');

describe("the DOCX reader", () => {
  it.each<[string, DocxCase, Partial<ReadParagraph>[]]>([
    [
      "a heading style without an outline level, an alias and an own level 9",
      {
        styles: NORMAL + style("H2", "heading 2", '<w:basedOn w:val="Normal"/>') + style("Big", "Titre", '<w:aliases w:val="Chapitre, Heading 1"/>'),
        body: p(r("Two"), '<w:pStyle w:val="H2"/>') + p(r("One"), '<w:pStyle w:val="Big"/>') + p(r("None"), '<w:pStyle w:val="H2"/><w:outlineLvl w:val="9"/>') + p(r("Body")),
      },
      [{ heading: 2, styleName: "heading 2" }, { heading: 1, styleName: "Titre" }, { styleName: "heading 2" }, {}],
    ],
    [
      "toggles flipped by the paragraph style and again by the character style, and a run's own off",
      {
        styles: NORMAL + style("Loud", "Loud", "<w:rPr><w:b/></w:rPr>") + characterStyle("Strong", "<w:rPr><w:b/></w:rPr>"),
        body: p(r("twice", '<w:rStyle w:val="Strong"/>') + r(" once"), '<w:pStyle w:val="Loud"/>') + p(r("own off", '<w:b w:val="0"/>'), '<w:pStyle w:val="Loud"/>'),
      },
      [{ runs: [{ text: "twice" }, { text: " once", bold: true }] }, { runs: [{ text: "own off" }] }],
    ],
    [
      "complex-script toggles, caps from a property, underline none and a hidden run",
      {
        body:
          p(r("cs", '<w:rtl/><w:bCs/><w:b w:val="0"/>') + r(" plain", "<w:b/>")) +
          p(r("SHOUT", "<w:caps/>") + r(" ") + r("ed", '<w:caps/><w:u w:val="none"/>')) +
          p(r("seen") + r(" unseen", "<w:vanish/>")),
      },
      [{ runs: [{ text: "cs plain", bold: true }] }, { runs: [{ text: "SHOUT ed" }], caps: true }, { runs: [{ text: "seen" }] }],
    ],
    [
      "body text of 12 pt with titles of 18 pt, and runs that differ only in size merged",
      {
        styles: NORMAL + '<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="24"/></w:rPr></w:rPrDefault></w:docDefaults>',
        body: p(r("Title", '<w:sz w:val="36"/>')) + p(r("Body text ") + r("goes on", '<w:sz w:val="20"/>') + r(" and on.")),
      },
      [{ runs: [{ text: "Title" }], sizeRatio: 1.5 }, { runs: [{ text: "Body text goes on and on." }], sizeRatio: 1 }],
    ],
    [
      "alignment from the paragraph and its style",
      {
        styles: NORMAL + style("Centred", "Centred", '<w:pPr><w:jc w:val="center"/></w:pPr>'),
        body: p(r("a"), '<w:pStyle w:val="Centred"/>') + p(r("b"), '<w:jc w:val="both"/>') + p(r("c"), '<w:jc w:val="end"/>') + p(r("d"), '<w:jc w:val="odd"/>'),
      },
      [{ align: "center" }, { align: "justify" }, { align: "right" }, { align: "left" }],
    ],
    [
      "page breaks: at a paragraph's start, in an empty paragraph, and a page break before from the style",
      {
        styles: NORMAL + style("NewPage", "New page", "<w:pPr><w:pageBreakBefore/></w:pPr>"),
        body: p(r("one")) + p('<w:r><w:br w:type="page"/></w:r>' + r("two")) + p('<w:r><w:br w:type="page"/></w:r>') + p(r("three")) + p(r("four"), '<w:pStyle w:val="NewPage"/>'),
      },
      [{ runs: [{ text: "one" }] }, { runs: [{ text: "two" }], pageBreakBefore: true }, { runs: [] }, { runs: [{ text: "three" }], pageBreakBefore: true }, { pageBreakBefore: true }],
    ],
    [
      "a line break, a column break, tabs, a no-break hyphen and soft hyphens",
      { body: p('<w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:tab/><w:t>c</w:t><w:noBreakHyphen/><w:t>d\u00ade</w:t><w:br w:type="column"/><w:t>f</w:t></w:r>') },
      [{ runs: [{ text: "a\nb\tc-de" }] }, { runs: [{ text: "f" }], pageBreakBefore: true }],
    ],
    [
      "sections: the next section's type decides whether a page starts",
      {
        body:
          p(r("first"), '<w:sectPr><w:type w:val="nextPage"/></w:sectPr>') +
          p(r("second"), "<w:sectPr/>") +
          p(r("third"), '<w:sectPr><w:type w:val="continuous"/></w:sectPr>') +
          p(r("fourth")) +
          '<w:sectPr><w:type w:val="continuous"/></w:sectPr>',
      },
      [{ runs: [{ text: "first" }] }, { runs: [{ text: "second" }], pageBreakBefore: true }, { runs: [{ text: "third" }] }, { runs: [{ text: "fourth" }] }],
    ],
  ])("reads %s", async (_case, given, expected) => {
    const paragraphs = (await read("docx", docxParts(given))).paragraphs;
    expect(paragraphs).toHaveLength(expected.length);
    paragraphs.forEach((paragraph, index) => expect(paragraph).toMatchObject(expected[index]!));
    const keys = ["heading", "pageBreakBefore", "caps"] as const;
    paragraphs.forEach((paragraph, index) => {
      for (const key of keys) if (!(key in expected[index]!)) expect(paragraph[key], `${key} of ${index}`).toBeUndefined();
    });
  });

  const levels = (levels: string) => `<w:abstractNum w:abstractNumId="0">${levels}</w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>`;
  const level = (index: number, format: string, text: string, extra = "") =>
    `<w:lvl w:ilvl="${index}"><w:start w:val="1"/><w:numFmt w:val="${format}"/><w:lvlText w:val="${text}"/>${extra}</w:lvl>`;
  const item = (text: string, ilvl = 0, numId = "1") => p(r(text), `<w:numPr><w:ilvl w:val="${ilvl}"/><w:numId w:val="${numId}"/></w:numPr>`);

  it.each<[string, DocxCase, (string | undefined)[]]>([
    ["a decimal list", { numbering: levels(level(0, "decimal", "%1.")), body: item("a") + item("b") + item("c") }, ["1.", "2.", "3."]],
    [
      "chapters in Roman numerals",
      { numbering: levels(level(0, "upperRoman", "Chapter %1")), body: item("a") + item("b") + item("c") + item("d") },
      ["Chapter I", "Chapter II", "Chapter III", "Chapter IV"],
    ],
    [
      "a deeper level restarting after a higher one",
      {
        numbering: levels(level(0, "decimal", "%1.") + level(1, "lowerLetter", "%1.%2)")),
        body: item("a") + item("a1", 1) + item("a2", 1) + item("b") + item("b1", 1),
      },
      ["1.", "1.a)", "1.b)", "2.", "2.a)"],
    ],
    [
      "counters of two instances of one definition kept apart, a start override, and numId 0",
      {
        numbering:
          levels(level(0, "decimalZero", "%1")) +
          '<w:num w:numId="2"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="9"/></w:lvlOverride></w:num>',
        body: item("a") + item("b", 0, "2") + item("c") + item("d", 0, "2") + item("e", 0, "0") + item("f", 0, "7"),
      },
      ["01", "09", "02", "10", undefined, undefined],
    ],
    [
      "dash bullets kept as their dash, other bullets flagged, a format none",
      {
        numbering: levels(level(0, "bullet", " – ") + level(1, "bullet", "\uf0b7") + level(2, "none", "%3")),
        body: item("a") + item("b", 1) + item("c", 2),
      },
      ["–", undefined, undefined],
    ],
    [
      "the level of the paragraph's style, through a style link",
      {
        styles: NORMAL + style("Chap", "Chapter title", '<w:pPr><w:numPr><w:numId w:val="1"/></w:numPr></w:pPr>'),
        numbering:
          '<w:abstractNum w:abstractNumId="0"><w:numStyleLink w:val="Outline"/></w:abstractNum>' +
          `<w:abstractNum w:abstractNumId="5"><w:styleLink w:val="Outline"/>${level(0, "decimal", "%1.")}${level(1, "upperLetter", "%2", '<w:pStyle w:val="Chap"/>')}</w:abstractNum>` +
          '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>',
        body: p(r("a"), '<w:pStyle w:val="Chap"/>') + p(r("b"), '<w:pStyle w:val="Chap"/>'),
      },
      ["A", "B"],
    ],
  ])("labels %s", async (_case, given, labels) => {
    const paragraphs = (await read("docx", docxParts(given))).paragraphs;
    expect(paragraphs.map((paragraph) => paragraph.listText)).toEqual(labels);
  });

  it("gives a bullet other than a dash the flag bullet and no label", async () => {
    const paragraphs = (await read("docx", docxParts({ numbering: levels(level(0, "bullet", "•")), body: item("a") }))).paragraphs;
    expect(paragraphs[0]).toMatchObject({ flags: ["bullet"] });
    expect(paragraphs[0]?.listText).toBeUndefined();
  });

  it("drops tables of contents and computed field results but keeps what other fields show", async () => {
    const field = (instruction: string, shown: string) =>
      `<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> ${instruction} </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>${r(shown)}<w:r><w:fldChar w:fldCharType="end"/></w:r>`;
    const read_ = await read(
      "docx",
      docxParts({
        styles: NORMAL + style("TOC1", "toc 1"),
        body:
          p(r("In TOC style"), '<w:pStyle w:val="TOC1"/>') +
          '<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val="Table of Contents"/></w:docPartObj></w:sdtPr><w:sdtContent>' +
          p(r("In a contents control")) +
          "</w:sdtContent></w:sdt>" +
          p(`<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>TOC \\o</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>${r("Entry one")}`) +
          p(`${r("Entry two")}<w:r><w:fldChar w:fldCharType="end"/></w:r>`) +
          p(`${r("Dated ")}${field("DATE \\@ yyyy", "2026")}${r(", on page ")}<w:fldSimple w:instr=" PAGE ">${r("4")}</w:fldSimple>${r(", see ")}${field("REF x \\h", "the map")}`) +
          '<w:sdt><w:sdtContent>' + p(r("In a plain control")) + "</w:sdtContent></w:sdt>",
      }),
    );
    expect(texts(read_)).toEqual(["Dated , on page , see the map", "In a plain control"]);
    expect(read_.counts.tocRemoved).toBe(true);
  });

  it("places notes at their references, footnotes and endnotes apart, without counting separators", async () => {
    const note = (kind: string, id: string, text: string, type = "") =>
      `<w:${kind} w:id="${id}"${type ? ` w:type="${type}"` : ""}><w:p><w:r><w:t xml:space="preserve">${text}</w:t></w:r></w:p><w:p/><w:p>${r("  more ")}</w:p></w:${kind}>`;
    const read_ = await read(
      "docx",
      docxParts({
        footnotes: note("footnote", "0", "", "separator") + note("footnote", "1", " Foot   note "),
        endnotes: note("endnote", "0", "", "continuationSeparator") + note("endnote", "1", "End note"),
        comments: '<w:comment w:id="0"><w:p/></w:comment><w:comment w:id="1"><w:p/></w:comment>',
        body: p(r("Said") + '<w:r><w:footnoteReference w:id="1"/></w:r>' + r(" and") + '<w:r><w:endnoteReference w:id="1"/><w:endnoteReference w:id="8"/></w:r>'),
      }),
    );
    expect(read_.paragraphs[0]?.runs).toEqual([
      { text: "Said" },
      { text: "", note: "Foot note more" },
      { text: " and" },
      { text: "", note: "End note more" },
    ]);
    expect(read_.counts).toMatchObject({ footnotes: 2, comments: 2 });
  });

  it("joins the paragraphs around a deleted mark, keeps inserted and drops deleted text", async () => {
    const read_ = await read(
      "docx",
      docxParts({
        body:
          p(r("Half a "), '<w:rPr><w:del w:id="1" w:author="a"/></w:rPr>') +
          p(`${r("sentence")}<w:del w:id="2"><w:r><w:delText> struck</w:delText></w:r></w:del><w:moveTo w:id="3">${r(" moved")}</w:moveTo><w:moveFrom w:id="4">${r(" old place")}</w:moveFrom>`) +
          "<w:del>" + p(r("Deleted block")) + "</w:del>" +
          p(r("Clean")),
      }),
    );
    expect(read_.paragraphs.map((paragraph) => [textOf(paragraph), paragraph.flags])).toEqual([
      ["Half a sentence moved", ["trackedChanges"]],
      ["Clean", undefined],
    ]);
    expect(read_.counts.trackedChanges).toBe(true);
  });

  it("weighs pictures by their extent, takes formulas and symbols, and follows the chosen branch", async () => {
    const drawing = (cx: number) => `<w:r><w:drawing><wp:inline xmlns:wp="urn:wp"><wp:extent cx="${cx}" cy="10"/></wp:inline></w:drawing></w:r>`;
    const read_ = await read(
      "docx",
      docxParts({
        body:
          p(drawing(1_440_000)) +
          p(drawing(1_440_001)) +
          p('<w:r><w:pict><v:shape xmlns:v="urn:v"/></w:pict></w:r>') +
          p(`${r("x = ")}<m:oMathPara><m:oMath><m:r><m:t>a</m:t></m:r><m:r><m:t>+b</m:t></m:r></m:oMath></m:oMathPara>`) +
          p('<w:r><w:sym w:char="2605"/></w:r>') +
          p(`${r("Star ")}<w:r><w:sym w:char="f0b7"/></w:r>`) +
          p(`<mc:AlternateContent><mc:Choice Requires="w14">${r("chosen")}</mc:Choice><mc:Fallback>${r("fallback")}</mc:Fallback></mc:AlternateContent>`),
      }),
    );
    expect(read_.paragraphs).toEqual([
      { runs: [], align: "left", ornament: true },
      { runs: [], align: "left" },
      { runs: [], align: "left" },
      { runs: [{ text: "x = a+b" }], align: "left", flags: ["math"], sizeRatio: 1 },
      { runs: [], align: "left", ornament: true, flags: ["symbol"] },
      { runs: [{ text: "Star \ufffd" }], align: "left", flags: ["symbol"], sizeRatio: 1 },
      { runs: [{ text: "chosen" }], align: "left", sizeRatio: 1 },
    ]);
  });

  it("gives an empty bottom-bordered paragraph as an ornament", async () => {
    const border = '<w:pBdr><w:bottom w:val="single" w:sz="6"/></w:pBdr>';
    const paragraphs = (await read("docx", docxParts({ body: p("", border) + p(r("Text"), border) + p("", '<w:pBdr><w:bottom w:val="nil"/></w:pBdr>') }))).paragraphs;
    expect(paragraphs.map((paragraph) => paragraph.ornament)).toEqual([true, undefined, undefined]);
  });

  it.each<[string, Parts, string]>([
    ["no package relationships", {}, "Not a .docx: the package has no _rels/.rels"],
    [
      "no main document relationship",
      { "_rels/.rels": '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>' },
      "Not a .docx: no main document relationship in _rels/.rels",
    ],
    [
      "a missing main part",
      (() => {
        const parts = docxParts({ body: "" });
        delete parts["word/document.xml"];
        return parts;
      })(),
      'Not a .docx: the main document part "word/document.xml" is missing',
    ],
    ["the Strict form", docxParts({ body: p(r("x")), namespace: "http://purl.oclc.org/ooxml/wordprocessingml/main" }), 'Not a .docx: "word/document.xml" has no body'],
    ["a broken main part", { ...docxParts({ body: "" }), "word/document.xml": "<w:document" }, 'The part "word/document.xml" is not valid XML: '],
    ["broken styles", { ...docxParts({ body: "", styles: "" }), "word/styles.xml": "<a><b></a>" }, 'The part "styles" is not valid XML: '],
  ])("refuses %s", async (_case, parts, error) => {
    const message = await failure("docx", parts);
    expect(message?.startsWith(error), message).toBe(true);
    if (error.endsWith(": ")) expect(message!.length).toBeGreaterThan(error.length);
  });
});
