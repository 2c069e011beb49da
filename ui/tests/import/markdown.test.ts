import { describe, expect, it } from "vitest";
import { readMarkdown } from "../../src/import/markdown/markdown";
import type { ReadParagraph } from "../../src/import/record";

const text = (paragraph: ReadParagraph) => paragraph.runs.map((run) => run.text).join("");
const para = (runs: string, extra: Partial<ReadParagraph> = {}): ReadParagraph => ({
  runs: [{ text: runs }],
  ...extra,
});
const empty: ReadParagraph = { runs: [] };

describe("readMarkdown blocks", () => {
  const cases: [string, string, ReadParagraph[]][] = [
    ["an ATX heading", "# Chapter one", [para("Chapter one", { heading: 1 })]],
    ["a hash without a space is text", "#Chapter", [para("#Chapter")]],
    ["a closing sequence is dropped", "## Title ##", [para("Title", { heading: 2 })]],
    ["six hashes at most", "###### Six\n####### Seven", [para("Six", { heading: 6 }), para("####### Seven")]],
    ["a setext heading of =", "Part one\n===", [para("Part one", { heading: 1 })]],
    ["a setext heading of -", "Part one\n---", [para("Part one", { heading: 2 })]],
    ["--- after a blank line is an ornament", "Text\n\n---", [para("Text"), empty, para("---", { ornament: true })]],
    ["== is text", "Text\n==", [para("Text ==")]],
    ["a spaced thematic break", "* * *", [para("* * *", { ornament: true })]],
    ["a tight thematic break", "***", [para("***", { ornament: true })]],
    [
      "--- under a bullet item is an ornament",
      "- item\n---",
      [para("item", { listText: "-" }), para("---", { ornament: true })],
    ],
    ["two blank lines give two empty paragraphs", "One\n\n\nTwo", [para("One"), empty, empty, para("Two")]],
    ["a blank line after a comment line gives none", "One\n<!-- note -->\n\nTwo", [para("One"), para("Two")]],
    ["a comment alone disappears", "<!-- note -->", []],
    [
      "a double-percent comment spanning lines joins its neighbours",
      "Before %%one\ntwo%% after",
      [para("Before  after")],
    ],
    [
      "a blank line after a footnote definition gives none",
      "Text[^1]\n\n[^1]: note\n\nNext",
      [para("Text"), empty, para("Next")],
    ],
    ["a definition's indented continuation is dropped", "[^a]: note\n  more of it\nBack", [para("Back")]],
    ["two trailing spaces make a hard break", "One  \ntwo", [para("One\ntwo")]],
    ["a trailing backslash makes a hard break", "One\\\ntwo", [para("One\ntwo")]],
    ["lines are joined with one space", "One   \t\n   two  ", [para("One two")]],
    [
      "dash, star and plus items",
      "- Yes, she said.\n* item\n+ item",
      [para("Yes, she said.", { listText: "-" }), para("item", { listText: "-" }), para("item", { listText: "-" })],
    ],
    ["an item continues on the next line", "- one\ntwo", [para("one two", { listText: "-" })]],
    ["a numbered item is text", "1. item", [para("1. item")]],
    ["a quote is text", "> quoted\n> > deeper", [para("quoted deeper")]],
    ["trailing empty paragraphs are dropped", "Text\n\n\n", [para("Text")]],
    ["an empty heading holds the next blank line", "Text\n#  \n\nMore", [para("Text"), para("More")]],
    ["an empty text", "", []],
    ["a leading byte-order mark", "\uFEFFText", [para("Text")]],
  ];
  it.each(cases)("%s", (_name, source, expected) => {
    expect(readMarkdown(source).paragraphs).toEqual(expected);
  });
});

describe("readMarkdown inline", () => {
  const cases: [string, string, ReadParagraph["runs"]][] = [
    [
      "emphasis and strong",
      "She *whispered* and **ran**",
      [{ text: "She " }, { text: "whispered", italic: true }, { text: " and " }, { text: "ran", bold: true }],
    ],
    ["intraword underscores", "snake_case_name", [{ text: "snake_case_name" }]],
    ["an unclosed star", "*not closed", [{ text: "*not closed" }]],
    ["triple delimiters", "***both***", [{ text: "both", italic: true, bold: true }]],
    ["underscore emphasis", "_quiet_ words", [{ text: "quiet", italic: true }, { text: " words" }]],
    [
      "intraword stars",
      "un*frigging*believable",
      [{ text: "un" }, { text: "frigging", italic: true }, { text: "believable" }],
    ],
    ["the rule of three", "*a**b*", [{ text: "a**b", italic: true }]],
    [
      "a nested strong",
      "*very **much** so*",
      [
        { text: "very ", italic: true },
        { text: "much", italic: true, bold: true },
        { text: " so", italic: true },
      ],
    ],
    ["an escaped star", "\\*not\\* emphasis", [{ text: "*not* emphasis" }]],
    ["a link keeps its text", "[the garden](garden.md)", [{ text: "the garden" }]],
    ["an emphasised link text", "[*the* garden](g.md)", [{ text: "the", italic: true }, { text: " garden" }]],
    ["an image is dropped", "Look ![map](m.png) here", [{ text: "Look  here" }]],
    ["a wiki link with a label", "[[Elena|her sister]]", [{ text: "her sister" }]],
    ["a wiki link without a label", "[[Elena]]", [{ text: "Elena" }]],
    ["a bracket that is no link", "[aside] and [b](", [{ text: "[aside] and [b](" }]],
    ["a backslash before a letter stays", "a\\b", [{ text: "a\\b" }]],
    ["a label with a space is no footnote", "a [^b c] d", [{ text: "a [^b c] d" }]],
    ["an empty label is no footnote", "a [^] d", [{ text: "a [^] d" }]],
    ["an escaped parenthesis stays in the target", "[a](b\\)c) d", [{ text: "a d" }]],
    ["links one after another", "[a](x) [b](y) [c](", [{ text: "a b [c](" }]],
  ];
  it.each(cases)("%s", (_name, source, expected) => {
    expect(readMarkdown(source).paragraphs[0]!.runs).toEqual(expected);
  });

  // Each of these took minutes when every opener scanned the rest of the text.
  const size = 100_000;
  it.each([
    ["unclosed link openers", "[".repeat(size) + "](", "[".repeat(size) + "]("],
    ["links without a closing parenthesis", "[a](".repeat(size), "[a](".repeat(size)],
    ["unclosed wiki links", "[[a ".repeat(size), "[[a ".repeat(size).trimEnd()],
    ["unclosed footnote labels", "[^".repeat(size), "[^".repeat(size)],
    ["images without a target", "![a](".repeat(size), "![a](".repeat(size)],
    ["closers without openers", "a* ".repeat(size / 2), "a* ".repeat(size / 2).trimEnd()],
    ["openers without closers", "*a ".repeat(size / 2), "*a ".repeat(size / 2).trimEnd()],
  ])("reads %s in one pass", (_name, source, expected) => {
    expect(readMarkdown(source).paragraphs.map(text)).toEqual([expected]);
  });

  it("reads emphasis nested fifty thousand deep", () => {
    const depth = size / 2;
    const runs = readMarkdown("*a ".repeat(depth) + "b" + " c*".repeat(depth)).paragraphs[0]!.runs;
    expect(runs).toEqual([{ text: "a ".repeat(depth) + "b" + " c".repeat(depth), italic: true }]);
  });

  it("gives an image alone nothing", () => {
    expect(readMarkdown("![map](m.png)").paragraphs).toEqual([]);
  });
});

describe("readMarkdown front matter and counts", () => {
  it.each([
    ["double quotes", '---\ntitle: "Les Heures"\nauthor: Anne Roy\n---\nText'],
    ["no quotes", "---\ntitle: Les Heures  \nauthor:   Anne Roy\n...\nText"],
    ["single quotes and a later key", "---\nTitle : 'Old'\ntitle: 'Les Heures'\nAUTHOR: Anne Roy\n---\nText"],
  ])("takes the title and the author (%s)", (_name, source) => {
    const read = readMarkdown(source);
    expect(read.meta).toEqual({ title: "Les Heures", author: "Anne Roy" });
    expect(read.paragraphs.map(text)).toEqual(["Text"]);
  });

  it("keeps an unclosed front matter as text and ignores empty values", () => {
    expect(readMarkdown("---\ntitle: Open").paragraphs).toEqual([para("---", { ornament: true }), para("title: Open")]);
    expect(readMarkdown('---\ntitle: ""\n---\nText').meta).toEqual({});
  });

  it("counts distinct footnote labels from references and definitions, and nothing else", () => {
    const read = readMarkdown("Text[^1] and more[^1][^x]\n\n[^1]: note\n[^2]: unused");
    expect(read.counts).toEqual({
      footnotes: 3,
      comments: 0,
      trackedChanges: false,
      textBoxes: 0,
      tables: 0,
      tocRemoved: false,
    });
    expect(read.paragraphs.map(text)).toEqual(["Text and more"]);
    expect(read.source).toBeUndefined();
  });
});
