import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { pasteSource, readHtml, readPasted } from "../../src/import/pasted/pasted";
import { readDeclarations } from "../../src/import/pasted/styles";
import type { ReadParagraph } from "../../src/import/record";

const clipboard = (name: string) =>
  readFileSync(resolve(import.meta.dirname, "../../../tests/fixtures/import/clipboard", name), "utf8");
const texts = (paragraphs: ReadParagraph[]) => paragraphs.map((p) => p.runs.map((run) => run.text).join(""));

describe("a Word clipboard", () => {
  const read = readHtml(clipboard("word.html"));
  const byText = (start: string) => read.paragraphs.find((p) => p.runs[0]?.text.startsWith(start));

  it("reads only the fragment, with the style rules and notes of the whole document", () => {
    expect(texts(read.paragraphs)).toEqual([
      "Chapter One",
      "The keeper counted the waves until dawn.",
      "She said nothing.",
      "Not bold bold",
      "A dash item",
      "A numbered item",
      "Kept added.",
      "Tab\t\tafter",
      "Shown",
      "After the break",
    ]);
    expect(read.source).toBe("word");
    expect(read.meta).toEqual({});
    expect(read.counts).toEqual({
      footnotes: 1,
      comments: 1,
      trackedChanges: true,
      textBoxes: 0,
      tables: 0,
      tocRemoved: false,
    });
  });

  it("keeps a heading without its style rule's bold", () => {
    expect(read.paragraphs[0]).toEqual({ runs: [{ text: "Chapter One" }], heading: 1 });
  });

  it("puts the footnote's text at its reference", () => {
    expect(byText("The keeper")!.runs).toEqual([
      { text: "The keeper counted the waves" },
      { text: "", note: "A lighthouse keeper's note." },
      { text: " until dawn." },
    ]);
  });

  it("honours class rules, inline styles that undo a tag, and alignment rules", () => {
    expect(byText("She")!.runs).toEqual([{ text: "She said nothing.", italic: true }]);
    expect(byText("Not bold")).toEqual({
      runs: [{ text: "Not bold " }, { text: "bold", bold: true }],
      align: "center",
    });
  });

  it("takes list labels from the marker comments and from mso-list:Ignore", () => {
    expect(byText("A dash")!.listText).toBe("–");
    expect(byText("A numbered")!.listText).toBe("1.");
  });

  it("drops deleted text, underlines inserted text and passes over comment references", () => {
    expect(byText("Kept")!.runs).toEqual([{ text: "Kept " }, { text: "added", underline: true }, { text: "." }]);
  });

  it("keeps a page break for the next paragraph", () => {
    expect(byText("After the break")!.pageBreakBefore).toBe(true);
    expect(read.paragraphs.filter((p) => p.pageBreakBefore)).toHaveLength(1);
  });
});

describe("clipboards of other writers", () => {
  it("reads a web editor's paste with its heading, emphasis, alignment and blank line", () => {
    const read = readHtml(clipboard("google.html"));
    expect(read.source).toBe("google");
    expect(read.paragraphs).toEqual([
      { runs: [{ text: "Part Two" }], heading: 2 },
      {
        runs: [
          { text: "The sea", italic: true },
          { text: " rose.", bold: true },
        ],
        align: "justify",
      },
      { runs: [] },
      { runs: [{ text: "* * *" }], align: "center" },
    ]);
  });

  it("reads an office suite's paste with its page break, table cells, picture and rule", () => {
    const read = readHtml(clipboard("libreoffice.html"));
    expect(read.source).toBe("libreoffice");
    expect(read.counts.tables).toBe(1);
    expect(read.paragraphs).toEqual([
      { runs: [{ text: "Chapitre premier" }], align: "center", pageBreakBefore: true },
      { runs: [{ text: "Cellule une" }], flags: ["table"] },
      { runs: [{ text: "Cellule deux" }], flags: ["table"] },
      { runs: [], ornament: true },
      { runs: [], ornament: true },
      { runs: [{ text: "Fin." }] },
    ]);
  });

  it("keeps line breaks as the rules of br say", () => {
    const read = readHtml(clipboard("cocoa.html"));
    expect(read.source).toBe("cocoa");
    expect(read.paragraphs).toEqual([
      { runs: [{ text: "One\ntwo" }] },
      { runs: [{ text: "One" }] },
      { runs: [] },
      { runs: [{ text: "two" }] },
      {
        runs: [
          { text: "All ", italic: true },
          { text: "of", italic: true, underline: true },
          { text: " it", italic: true },
        ],
      },
      { runs: [] },
      { runs: [{ text: "Trailing" }] },
    ]);
  });
});

describe("readHtml on small pieces", () => {
  const cases: [string, string, ReadParagraph[]][] = [
    [
      "text outside any block",
      "One<br><br>two",
      [{ runs: [{ text: "One" }] }, { runs: [] }, { runs: [{ text: "two" }] }],
    ],
    ["white space collapsed", "<p>  a \n\t b  </p>", [{ runs: [{ text: "a b" }] }]],
    ["preformatted text kept", "<pre>a  b\r\nc</pre>", [{ runs: [{ text: "a  b\nc" }] }]],
    ["a hidden paragraph", '<p style="mso-hide:all">gone</p><p>kept</p>', [{ runs: [{ text: "kept" }] }]],
    ["scripts and styles passed over", "<p>a<script>b()</script><style>p{}</style></p>", [{ runs: [{ text: "a" }] }]],
    ["a center element", "<center>mid</center>", [{ runs: [{ text: "mid" }], align: "center" }]],
    [
      "a tab count that is no number",
      '<p>a<span style="mso-tab-count:x">  </span>b</p>',
      [{ runs: [{ text: "a\tb" }] }],
    ],
    ["a heading of white space is dropped", "<h2> </h2><p>x</p>", [{ runs: [{ text: "x" }] }]],
    ["a heading of no-break spaces is blank", "<h2>&nbsp;</h2>", [{ runs: [] }]],
    [
      "a note reference by position",
      '<p>a<span class="MsoFootnoteReference">[1]</span></p><div style="mso-element:endnote-list"><div style="mso-element:endnote"><p>the note</p></div></div>',
      [{ runs: [{ text: "a" }, { text: "", note: "the note" }] }],
    ],
    [
      "a note after a line break",
      '<p>a<br><a style="mso-footnote-id:n1">1</a></p><div style="mso-element:footnote-list"><div id="n1" style="mso-element:footnote">n</div></div>',
      [{ runs: [{ text: "a\n" }, { text: "", note: "n" }] }],
    ],
  ];
  it.each(cases)("%s", (_name, html, expected) => {
    expect(readHtml(html).paragraphs).toEqual(expected);
  });
});

describe("declarations", () => {
  const cases: [string, ReturnType<typeof readDeclarations>][] = [
    ["font-weight: BOLD !important", { bold: true }],
    ["font-weight: 600", { bold: true }],
    ["font-weight: 400; font-style: oblique", { bold: false, italic: true }],
    ["font: italic bold 12px serif", { italic: true, bold: true }],
    ["text-decoration: none", { underline: false }],
    ["text-decoration-line: underline overline", { underline: true }],
    ["text-align: -webkit-center", { align: "center" }],
    ["text-align: start", {}],
    ["white-space: pre-wrap", { pre: true }],
    ["white-space: normal", { pre: false }],
    ["break-before: page", { pageBreak: true }],
    ["page-break-before: auto", {}],
    ["mso-tab-count: 3", { tabs: 3 }],
    ["mso-tab-count: 0", { tabs: 1 }],
    ["display: none", { hidden: true }],
    ["color: red; margin", {}],
  ];
  it.each(cases)("%s", (list, expected) => {
    expect(readDeclarations(list)).toEqual(expected);
  });
});

describe("the source of a paste", () => {
  const cases: [string, string][] = [
    ['<b id="docs-internal-guid-1">x</b> <meta name="generator" content="LibreOffice">', "google"],
    ['<meta content="LIBREOFFICE 7"> class=MsoNormal', "libreoffice"],
    ['<meta name="Generator" content="Cocoa HTML Writer"> MsoNormal', "cocoa"],
    ["<style>p.p1 {margin: 0}</style>", "cocoa"],
    ["<style>xp.p1 {margin: 0}</style>", "web"],
    ['<html xmlns:w="urn:schemas-microsoft-com:office:word">', "word"],
    ["<p class=msonormal>x</p>", "word"],
    ["<p>x</p>", "web"],
  ];
  it.each(cases)("%s is %s", (html, source) => {
    expect(pasteSource(html)).toBe(source);
  });
});

describe("readPasted", () => {
  it("falls back to the plain text when the HTML yields no text", () => {
    expect(readPasted({ html: clipboard("images-only.html"), text: "Line one\r\nLine two" })).toEqual({
      paragraphs: [{ runs: [{ text: "Line one" }] }, { runs: [{ text: "Line two" }] }],
      meta: {},
      counts: { footnotes: 0, comments: 0, trackedChanges: false, textBoxes: 0, tables: 0, tocRemoved: false },
      source: "text",
    });
  });

  it.each([
    ["blank HTML", { html: "  ", text: "plain" }, "text"],
    ["no HTML", { text: "plain" }, "text"],
    ["HTML with text", { html: "<p>rich</p>", text: "plain" }, "web"],
  ])("takes %s as the right source", (_name, input, source) => {
    expect(readPasted(input).source).toBe(source);
  });

  it("reads nothing from an empty clipboard but one empty paragraph", () => {
    expect(readPasted({}).paragraphs).toEqual([{ runs: [] }]);
  });
});
