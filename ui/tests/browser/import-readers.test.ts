// The DOCX and ODT readers with the browser's own XML parser: manuscripts written by python-docx
// and LibreOffice, and small hand-written packages for what those cannot write.
import type { Page } from "playwright-core";
import { beforeAll, describe, expect, it } from "vitest";
import type { ManuscriptRead, ReadParagraph } from "../../src/import/record";
import { docxParts, fixtureParts, odtParts, type DocxCase, type OdtCase, type Parts } from "../import/packages";
import { analyzeManuscript } from "../../src/import/analysis/analyze";
import { expected, novel, shape, summary } from "../import/analysis/novel";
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
      runs: [
        { text: "It was " },
        { text: "night", italic: true },
        { text: " and " },
        { text: "cold", bold: true },
        { text: "." },
      ],
      sizeRatio: 1,
    },
  ],
  ["Before the break", { runs: [{ text: "Before the break" }] }],
  ["after the break", { pageBreakBefore: true }],
  [
    "A sentence",
    { runs: [{ text: "A sentence with a note" }, { text: "", note: "The note's text." }, { text: " in the middle." }] },
  ],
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
    for (const absent of ["Chapter 1\t1", "Part One\t", "gone", "hidden", "Too long?", "7"])
      expect(all).not.toContain(absent);
    expect(manuscript.meta).toEqual({ title: "Le Phare", creator: "Anne Martin" });
    expect(manuscript.counts).toMatchObject({
      footnotes: 1,
      comments: 1,
      trackedChanges: true,
      tables: 1,
      tocRemoved: true,
    });
  });

  it("makes the small picture's paragraph an ornament and not the large one's", () => {
    const pictures = manuscript.paragraphs.filter(
      (paragraph) => paragraph.runs.length === 0 && paragraph.heading === undefined,
    );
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

const p = (content: string, properties = "") =>
  `<w:p>${properties ? `<w:pPr>${properties}</w:pPr>` : ""}${content}</w:p>`;
const r = (text: string, properties = "") =>
  `<w:r>${properties ? `<w:rPr>${properties}</w:rPr>` : ""}<w:t xml:space="preserve">${text}</w:t></w:r>`;
const style = (id: string, name: string, inner = "", attributes = "") =>
  `<w:style w:type="paragraph" w:styleId="${id}"${attributes}><w:name w:val="${name}"/>${inner}</w:style>`;
const characterStyle = (id: string, inner: string) =>
  `<w:style w:type="character" w:styleId="${id}"><w:name w:val="${id}"/>${inner}</w:style>`;
const NORMAL = style("Normal", "Normal", "", ' w:default="1"');

describe("the DOCX reader", () => {
  it.each<[string, DocxCase, Partial<ReadParagraph>[]]>([
    [
      "a heading style without an outline level, an alias and an own level 9",
      {
        styles:
          NORMAL +
          style("H2", "heading 2", '<w:basedOn w:val="Normal"/>') +
          style("Big", "Titre", '<w:aliases w:val="Chapitre, Heading 1"/>'),
        body:
          p(r("Two"), '<w:pStyle w:val="H2"/>') +
          p(r("One"), '<w:pStyle w:val="Big"/>') +
          p(r("None"), '<w:pStyle w:val="H2"/><w:outlineLvl w:val="9"/>') +
          p(r("Body")),
      },
      [{ heading: 2, styleName: "heading 2" }, { heading: 1, styleName: "Titre" }, { styleName: "heading 2" }, {}],
    ],
    [
      "toggles flipped by the paragraph style and again by the character style, and a run's own off",
      {
        styles:
          NORMAL + style("Loud", "Loud", "<w:rPr><w:b/></w:rPr>") + characterStyle("Strong", "<w:rPr><w:b/></w:rPr>"),
        body:
          p(r("twice", '<w:rStyle w:val="Strong"/>') + r(" once"), '<w:pStyle w:val="Loud"/>') +
          p(r("own off", '<w:b w:val="0"/>'), '<w:pStyle w:val="Loud"/>'),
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
      [
        { runs: [{ text: "cs plain", bold: true }] },
        { runs: [{ text: "SHOUT ed" }], caps: true },
        { runs: [{ text: "seen" }] },
      ],
    ],
    [
      "body text of 12 pt with titles of 18 pt, and runs that differ only in size merged",
      {
        styles:
          NORMAL + '<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="24"/></w:rPr></w:rPrDefault></w:docDefaults>',
        body:
          p(r("Title", '<w:sz w:val="36"/>')) + p(r("Body text ") + r("goes on", '<w:sz w:val="20"/>') + r(" and on.")),
      },
      [
        { runs: [{ text: "Title" }], sizeRatio: 1.5 },
        { runs: [{ text: "Body text goes on and on." }], sizeRatio: 1 },
      ],
    ],
    [
      "alignment from the paragraph and its style",
      {
        styles: NORMAL + style("Centred", "Centred", '<w:pPr><w:jc w:val="center"/></w:pPr>'),
        body:
          p(r("a"), '<w:pStyle w:val="Centred"/>') +
          p(r("b"), '<w:jc w:val="both"/>') +
          p(r("c"), '<w:jc w:val="end"/>') +
          p(r("d"), '<w:jc w:val="odd"/>'),
      },
      [{ align: "center" }, { align: "justify" }, { align: "right" }, { align: "left" }],
    ],
    [
      "page breaks: at a paragraph's start, in an empty paragraph, and a page break before from the style",
      {
        styles: NORMAL + style("NewPage", "New page", "<w:pPr><w:pageBreakBefore/></w:pPr>"),
        body:
          p(r("one")) +
          p('<w:r><w:br w:type="page"/></w:r>' + r("two")) +
          p('<w:r><w:br w:type="page"/></w:r>') +
          p(r("three")) +
          p(r("four"), '<w:pStyle w:val="NewPage"/>'),
      },
      [
        { runs: [{ text: "one" }] },
        { runs: [{ text: "two" }], pageBreakBefore: true },
        { runs: [] },
        { runs: [{ text: "three" }], pageBreakBefore: true },
        { pageBreakBefore: true },
      ],
    ],
    [
      "a line break, a column break, tabs, a no-break hyphen and soft hyphens",
      {
        body: p(
          '<w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:tab/><w:t>c</w:t><w:noBreakHyphen/><w:t>d\u00ade</w:t><w:br w:type="column"/><w:t>f</w:t></w:r>',
        ),
      },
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
      [
        { runs: [{ text: "first" }] },
        { runs: [{ text: "second" }], pageBreakBefore: true },
        { runs: [{ text: "third" }] },
        { runs: [{ text: "fourth" }] },
      ],
    ],
  ])("reads %s", async (_case, given, expected) => {
    const paragraphs = (await read("docx", docxParts(given))).paragraphs;
    expect(paragraphs).toHaveLength(expected.length);
    paragraphs.forEach((paragraph, index) => expect(paragraph).toMatchObject(expected[index]!));
    const keys = ["heading", "pageBreakBefore", "caps"] as const;
    paragraphs.forEach((paragraph, index) => {
      for (const key of keys)
        if (!(key in expected[index]!)) expect(paragraph[key], `${key} of ${index}`).toBeUndefined();
    });
  });

  const levels = (levels: string) =>
    `<w:abstractNum w:abstractNumId="0">${levels}</w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>`;
  const level = (index: number, format: string, text: string, extra = "") =>
    `<w:lvl w:ilvl="${index}"><w:start w:val="1"/><w:numFmt w:val="${format}"/><w:lvlText w:val="${text}"/>${extra}</w:lvl>`;
  const item = (text: string, ilvl = 0, numId = "1") =>
    p(r(text), `<w:numPr><w:ilvl w:val="${ilvl}"/><w:numId w:val="${numId}"/></w:numPr>`);

  it.each<[string, DocxCase, (string | undefined)[]]>([
    [
      "a decimal list",
      { numbering: levels(level(0, "decimal", "%1.")), body: item("a") + item("b") + item("c") },
      ["1.", "2.", "3."],
    ],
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
    const paragraphs = (await read("docx", docxParts({ numbering: levels(level(0, "bullet", "•")), body: item("a") })))
      .paragraphs;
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
          p(
            `<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>TOC \\o</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>${r("Entry one")}`,
          ) +
          p(`${r("Entry two")}<w:r><w:fldChar w:fldCharType="end"/></w:r>`) +
          p(
            `${r("Dated ")}${field("DATE \\@ yyyy", "2026")}${r(", on page ")}<w:fldSimple w:instr=" PAGE ">${r("4")}</w:fldSimple>${r(", see ")}${field("REF x \\h", "the map")}`,
          ) +
          "<w:sdt><w:sdtContent>" +
          p(r("In a plain control")) +
          "</w:sdtContent></w:sdt>",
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
        body: p(
          r("Said") +
            '<w:r><w:footnoteReference w:id="1"/></w:r>' +
            r(" and") +
            '<w:r><w:endnoteReference w:id="1"/><w:endnoteReference w:id="8"/></w:r>',
        ),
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
          p(
            `${r("sentence")}<w:del w:id="2"><w:r><w:delText> struck</w:delText></w:r></w:del><w:moveTo w:id="3">${r(" moved")}</w:moveTo><w:moveFrom w:id="4">${r(" old place")}</w:moveFrom>`,
          ) +
          "<w:del>" +
          p(r("Deleted block")) +
          "</w:del>" +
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
    const drawing = (cx: number) =>
      `<w:r><w:drawing><wp:inline xmlns:wp="urn:wp"><wp:extent cx="${cx}" cy="10"/></wp:inline></w:drawing></w:r>`;
    const read_ = await read(
      "docx",
      docxParts({
        body:
          p(drawing(1_440_000)) +
          p(drawing(1_440_001)) +
          p('<w:r><w:pict><v:shape xmlns:v="urn:v"/></w:pict></w:r>') +
          p(
            `${r("x = ")}<m:oMathPara><m:oMath><m:r><m:t>a</m:t></m:r><m:r><m:t>+b</m:t></m:r></m:oMath></m:oMathPara>`,
          ) +
          p('<w:r><w:sym w:char="2605"/></w:r>') +
          p(`${r("Star ")}<w:r><w:sym w:char="f0b7"/></w:r>`) +
          p(
            `<mc:AlternateContent><mc:Choice Requires="w14">${r("chosen")}</mc:Choice><mc:Fallback>${r("fallback")}</mc:Fallback></mc:AlternateContent>`,
          ),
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
    const paragraphs = (
      await read(
        "docx",
        docxParts({ body: p("", border) + p(r("Text"), border) + p("", '<w:pBdr><w:bottom w:val="nil"/></w:pBdr>') }),
      )
    ).paragraphs;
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
    [
      "the Strict form",
      docxParts({ body: p(r("x")), namespace: "http://purl.oclc.org/ooxml/wordprocessingml/main" }),
      'Not a .docx: "word/document.xml" has no body',
    ],
    [
      "a broken main part",
      { ...docxParts({ body: "" }), "word/document.xml": "<w:document" },
      'The part "word/document.xml" is not valid XML: ',
    ],
    [
      "broken styles",
      { ...docxParts({ body: "", styles: "" }), "word/styles.xml": "<a><b></a>" },
      'The part "styles" is not valid XML: ',
    ],
  ])("refuses %s", async (_case, parts, error) => {
    const message = await failure("docx", parts);
    expect(message?.startsWith(error), message).toBe(true);
    if (error.endsWith(": ")) expect(message!.length).toBeGreaterThan(error.length);
  });
});

const para = (content: string, styleName?: string) =>
  `<text:p${styleName ? ` text:style-name="${styleName}"` : ""}>${content}</text:p>`;
const odtStyle = (name: string, inner = "", attributes = "", family = "paragraph") =>
  `<style:style style:name="${name}" style:family="${family}"${attributes}>${inner}</style:style>`;
const textProps = (attributes: string) => `<style:text-properties ${attributes}/>`;
const paragraphProps = (attributes: string) => `<style:paragraph-properties ${attributes}/>`;

describe("the ODT reader", () => {
  it.each<[string, OdtCase, Partial<ReadParagraph>[]]>([
    [
      "heading levels: 2, 12 as 9, none as 1, and a style's outline level",
      {
        styles: odtStyle("Heading_20_3", "", ' style:default-outline-level="3"'),
        body:
          '<text:h text:outline-level="2">Two</text:h><text:h text:outline-level="12">Twelve</text:h><text:h>Bare</text:h>' +
          para("Styled", "Heading_20_3") +
          para("Plain"),
      },
      [{ heading: 2 }, { heading: 9 }, { heading: 1 }, { heading: 3, styleName: "Heading 3" }, {}],
    ],
    [
      "style names: decoded names, Standard and the automatic styles based on it, a display name",
      {
        styles:
          odtStyle("Standard") +
          odtStyle("Heading_20_1") +
          odtStyle("Text_20_body", "", ' style:display-name="Text body" style:parent-style-name="Standard"'),
        automatic:
          odtStyle("P1", "", ' style:parent-style-name="Standard"') +
          odtStyle("P2", paragraphProps('fo:text-align="center"'), ' style:parent-style-name="Text_20_body"'),
        body: para("a", "Heading_20_1") + para("b", "Standard") + para("c", "P1") + para("d", "P2"),
      },
      [{ styleName: "Heading 1" }, {}, {}, { styleName: "Text body", align: "center" }],
    ],
    [
      "a span of 150 % in a paragraph of 12 pt",
      {
        styles:
          '<style:default-style style:family="paragraph">' +
          textProps('fo:font-size="12pt"') +
          "</style:default-style>",
        automatic: odtStyle("T1", textProps('fo:font-size="150%" fo:font-weight="bold"'), "", "text"),
        body:
          para('<text:span text:style-name="T1">Chapter one</text:span> ends') +
          para("Body text of the chapter, long enough to weigh.") +
          para("More body text."),
      },
      [
        { runs: [{ text: "Chapter one", bold: true }, { text: " ends" }], sizeRatio: 1.5 },
        { sizeRatio: 1 },
        { sizeRatio: 1 },
      ],
    ],
    [
      "white space: runs collapsed, text:s counted, the leading space dropped, tabs and line breaks",
      {
        body:
          para('  Two   words<text:s text:c="3"/>then<text:tab/>tab<text:line-break/>line') +
          para("So\u00adft <text:span> spaced</text:span>"),
      },
      [{ runs: [{ text: "Two words   then\ttab\nline" }] }, { runs: [{ text: "Soft spaced" }] }],
    ],
    [
      "page breaks: a master page, except before the first text; break before and after",
      {
        styles:
          odtStyle("Chapter", "", ' style:master-page-name="Standard"') +
          odtStyle("Ends", paragraphProps('fo:break-after="page"')) +
          odtStyle("Starts", paragraphProps('fo:break-before="page"')),
        body:
          para("", "Chapter") +
          para("First", "Chapter") +
          para("Second", "Chapter") +
          para("Closing", "Ends") +
          para("") +
          para("Next") +
          para("Own", "Starts"),
      },
      [
        { styleName: "Chapter" },
        { runs: [{ text: "First" }], styleName: "Chapter" },
        { pageBreakBefore: true, styleName: "Chapter" },
        { styleName: "Ends" },
        { runs: [] },
        { pageBreakBefore: true },
        { pageBreakBefore: true, styleName: "Starts" },
      ],
    ],
    [
      "formats through span chains: italic, oblique, weights, underline, capitals and hidden text",
      {
        automatic:
          odtStyle("I", textProps('fo:font-style="italic"'), "", "text") +
          odtStyle("B", textProps('fo:font-weight="700"'), ' style:parent-style-name="I"', "text") +
          odtStyle("N", textProps('fo:font-weight="normal" style:text-underline-style="solid"'), "", "text") +
          odtStyle("C", textProps('fo:text-transform="uppercase"'), "", "text") +
          odtStyle("H", textProps('text:display="none"'), "", "text"),
        body:
          para(
            '<text:span text:style-name="I">a</text:span><text:span text:style-name="B">b<text:span text:style-name="N">c</text:span></text:span>',
          ) +
          para(
            '<text:span text:style-name="C">loud</text:span> <text:span text:style-name="C">words</text:span><text:span text:style-name="H"> gone</text:span>',
          ),
      },
      [
        {
          runs: [
            { text: "a", italic: true },
            { text: "b", italic: true, bold: true },
            { text: "c", italic: true, underline: true },
          ],
        },
        { runs: [{ text: "loud words" }], caps: true },
      ],
    ],
  ])("reads %s", async (_case, given, expected) => {
    const paragraphs = (await read("odt", odtParts(given))).paragraphs;
    expect(paragraphs).toHaveLength(expected.length);
    paragraphs.forEach((paragraph, index) => expect(paragraph).toMatchObject(expected[index]!));
    paragraphs.forEach((paragraph, index) => {
      for (const key of ["heading", "pageBreakBefore", "styleName"] as const) {
        if (!(key in expected[index]!)) expect(paragraph[key], `${key} of ${index}`).toBeUndefined();
      }
    });
  });

  const listStyle = (name: string, levels: string) =>
    `<text:list-style style:name="${name}">${levels}</text:list-style>`;
  const bulletLevel = (level: number, char: string) =>
    `<text:list-level-style-bullet text:level="${level}" text:bullet-char="${char}"/>`;
  const numberLevel = (level: number, attributes: string) =>
    `<text:list-level-style-number text:level="${level}" ${attributes}/>`;
  const list = (styleName: string | undefined, items: string[], attributes = "") =>
    `<text:list${styleName ? ` text:style-name="${styleName}"` : ""}${attributes}>${items.map((item) => `<text:list-item>${item}</text:list-item>`).join("")}</text:list>`;

  it.each<[string, OdtCase, (string | undefined)[]]>([
    [
      "chapters numbered with a prefix and a suffix",
      {
        styles: listStyle(
          "L1",
          numberLevel(1, 'style:num-format="1" style:num-prefix="Chapter " style:num-suffix="."'),
        ),
        body: list("L1", [para("Opening"), para("Second") + para("its second paragraph")]),
      },
      ["Chapter 1.", "Chapter 2.", undefined],
    ],
    [
      "dash bullets and round bullets",
      {
        styles: listStyle("D", bulletLevel(1, "–")) + listStyle("R", bulletLevel(1, "•")),
        body: list("D", [para("dash")]) + list("R", [para("round")]),
      },
      ["–", undefined],
    ],
    [
      "nested levels shown together, a restart by a new list and a continued list",
      {
        styles: listStyle(
          "N",
          numberLevel(1, 'style:num-format="I" style:num-suffix="."') +
            numberLevel(2, 'style:num-format="a" text:display-levels="2" style:num-suffix=")"'),
        ),
        body:
          list("N", [para("one") + list(undefined, [para("one a"), para("one b")]), para("two")]) +
          list("N", [para("restarted")]) +
          list("N", [para("continued")], ' text:continue-numbering="true"') +
          `<text:list text:style-name="N"><text:list-item text:start-value="7">${para("seventh")}</text:list-item><text:list-header>${para("header")}</text:list-header></text:list>`,
      },
      ["I.", "I.a)", "I.b)", "II.", "I.", "II.", "VII.", undefined],
    ],
    [
      "a paragraph style's list style, and numbered headings of the outline",
      {
        styles:
          listStyle("S", numberLevel(1, 'style:num-format="A"')) +
          odtStyle("Item", "", ' style:list-style-name="S"') +
          '<text:outline-style style:name="Outline"><text:outline-level-style text:level="1" style:num-format="1" style:num-prefix="Part "/></text:outline-style>',
        body:
          list(undefined, [para("a", "Item"), para("b", "Item")]) +
          '<text:h text:outline-level="1">First part</text:h><text:h text:outline-level="1" text:is-list-header="true">Unnumbered</text:h>' +
          '<text:h text:outline-level="1" text:restart-numbering="true" text:start-value="5">Fifth</text:h><text:h text:outline-level="2">No level</text:h>',
      },
      ["A", "B", "Part 1", undefined, "Part 5", undefined],
    ],
  ])("labels %s", async (_case, given, labels) => {
    const paragraphs = (await read("odt", odtParts(given))).paragraphs;
    expect(paragraphs.map((paragraph) => paragraph.listText)).toEqual(labels);
  });

  it("flags a round bullet", async () => {
    const paragraphs = (
      await read("odt", odtParts({ styles: listStyle("R", bulletLevel(1, "•")), body: list("R", [para("round")]) }))
    ).paragraphs;
    expect(paragraphs[0]).toMatchObject({ flags: ["bullet"] });
  });

  it("places notes, counts comments and drops indexes and deleted text", async () => {
    const read_ = await read(
      "odt",
      odtParts({
        styles: odtStyle("Contents_20_1", "", ' style:display-name="Contents 1"'),
        body:
          '<text:tracked-changes><text:changed-region text:id="ct1"><text:deletion><text:p>struck words</text:p></text:deletion></text:changed-region>' +
          '<text:changed-region xml:id="ct2"><text:deletion/></text:changed-region><text:changed-region text:id="ct3"><text:insertion/></text:changed-region></text:tracked-changes>' +
          "<text:table-of-content><text:index-body><text:p>Chapter 1 .... 3</text:p></text:index-body></text:table-of-content>" +
          para("In a contents style", "Contents_20_1") +
          para(
            'Said<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>A  note<text:tab/>here.</text:p><text:p/><text:p>More.</text:p></text:note-body></text:note> aloud' +
              "<office:annotation><dc:creator>Ed</dc:creator><text:p>Cut this?</text:p></office:annotation>.",
          ) +
          para(
            'Kept<text:change text:change-id="ct1"/> and <text:change-start text:change-id="ct3"/>added<text:change-end text:change-id="ct3"/>',
          ) +
          para('Half <text:change-start text:change-id="ct2"/>') +
          para('<text:change-end text:change-id="ct2"/>whole') +
          para("After"),
        meta: "<meta:initial-creator> Anne Martin </meta:initial-creator><dc:creator>Someone Else</dc:creator><dc:title>Le Phare</dc:title>",
      }),
    );
    expect(read_.paragraphs.map((paragraph) => [paragraph.runs, paragraph.flags])).toEqual([
      [[{ text: "Said" }, { text: "", note: "A note here. More." }, { text: " aloud." }], undefined],
      [[{ text: "Kept and added" }], ["trackedChanges"]],
      [[{ text: "Half whole" }], ["trackedChanges"]],
      [[{ text: "After" }], undefined],
    ]);
    expect(read_.counts).toEqual({
      footnotes: 1,
      comments: 1,
      trackedChanges: true,
      textBoxes: 0,
      tables: 0,
      tocRemoved: true,
    });
    expect(read_.meta).toEqual({ title: "Le Phare", creator: "Anne Martin" });
  });

  it("weighs pictures by their width, takes tables and text boxes after their paragraph", async () => {
    const picture = (width: string) =>
      `<draw:frame svg:width="${width}"><draw:image xlink:href="Pictures/a.png"/></draw:frame>`;
    const read_ = await read(
      "odt",
      odtParts({
        body:
          para(picture("3cm")) +
          para(picture("10cm")) +
          para(picture("4cm")) +
          para('<draw:frame svg:width="1cm"><draw:object/><draw:image/></draw:frame>') +
          para(`Anchor<draw:frame svg:width="5cm"><draw:text-box>${para("Boxed")}</draw:text-box></draw:frame> text`) +
          `<table:table><table:table-row><table:table-cell>${para("Cell")}</table:table-cell></table:table-row></table:table>` +
          `<draw:frame><draw:text-box>${para("Block box")}</draw:text-box></draw:frame>`,
      }),
    );
    expect(read_.paragraphs.map((paragraph) => [textOf(paragraph), paragraph.ornament, paragraph.flags])).toEqual([
      ["", true, undefined],
      ["", undefined, undefined],
      ["", true, undefined],
      ["", undefined, undefined],
      ["Anchor text", undefined, undefined],
      ["Boxed", undefined, ["textBox"]],
      ["Cell", undefined, ["table"]],
      ["Block box", undefined, ["textBox"]],
    ]);
    expect(read_.counts).toMatchObject({ textBoxes: 2, tables: 1 });
  });

  it.each<[string, string, ManuscriptRead["meta"]]>([
    [
      "the first creator without an initial one",
      "<dc:creator> Ed </dc:creator><dc:creator>Other</dc:creator>",
      { creator: "Ed" },
    ],
    ["a blank title and creator as none", "<dc:title>  </dc:title><meta:initial-creator> </meta:initial-creator>", {}],
  ])("takes %s from the meta", async (_case, meta, expected) => {
    expect((await read("odt", odtParts({ body: para("x"), meta }))).meta).toEqual(expected);
  });

  it.each<[string, Parts, string]>([
    [
      "a spreadsheet",
      odtParts({ body: "", mimetype: "application/vnd.oasis.opendocument.spreadsheet\n" }),
      "Not an .odt text document (application/vnd.oasis.opendocument.spreadsheet)",
    ],
    [
      "a package without content.xml",
      { mimetype: "application/vnd.oasis.opendocument.text" },
      "Not an .odt: content.xml is missing",
    ],
    [
      "content without a text body",
      { "content.xml": '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"/>' },
      "Not an .odt: content.xml has no text body",
    ],
    [
      "broken styles",
      { ...odtParts({ body: "" }), "styles.xml": "<office:document-styles>" },
      'The part "styles.xml" is not valid XML: ',
    ],
    ["broken meta", { ...odtParts({ body: "" }), "meta.xml": "<a></b>" }, 'The part "meta.xml" is not valid XML: '],
  ])("refuses %s", async (_case, parts, error) => {
    const message = await failure("odt", parts);
    expect(message?.startsWith(error), message).toBe(true);
  });
});

const escapeXml = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;");
const HEADING_STYLES = [1, 2]
  .map((level) => style(`Heading${level}`, `heading ${level}`, `<w:pPr><w:outlineLvl w:val="${level - 1}"/></w:pPr>`))
  .join("");

/** A novel as a word processor writes it: by heading styles, or by the look of its headings alone. */
function novelDocx(language: "en" | "fr", headings: "styles" | "looks"): Parts {
  const body = novel(language, shape)
    .map((block) => {
      const text = escapeXml(block.text);
      if (block.kind === "break") return p(r(text), '<w:jc w:val="center"/>');
      if (block.kind !== "heading") return p(r(text));
      return headings === "styles"
        ? p(r(text), `<w:pStyle w:val="Heading${block.level}"/>`)
        : p(
            r(text, `<w:b/><w:sz w:val="${block.level === 1 ? 40 : 32}"/>`),
            `<w:jc w:val="center"/>${block.level === 1 ? "<w:pageBreakBefore/>" : ""}`,
          );
    })
    .join("");
  return docxParts({
    styles:
      NORMAL +
      HEADING_STYLES +
      '<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="24"/></w:rPr></w:rPrDefault></w:docDefaults>',
    body,
  });
}

describe.each(["fr", "en"] as const)(
  "a %s DOCX manuscript of 30 chapters in 3 parts, with scene breaks and dialogue",
  (language) => {
    it.each(["styles", "looks"] as const)(
      "gives its parts, chapters, dialogue and breaks when its headings are marked by %s",
      async (headings) => {
        const result = analyzeManuscript(await read("docx", novelDocx(language, headings)));
        expect(summary(result)).toEqual(expected);
      },
    );
  },
);
