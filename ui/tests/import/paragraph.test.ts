// The pieces the package readers share: list numerals, the paragraph builder and size ratios.
import { describe, expect, it } from "vitest";
import { numeral } from "../../src/import/numerals";
import { ParagraphBuilder, SizeRatios, type ParagraphProperties, type TextFormat } from "../../src/import/paragraph";

describe("list numerals", () => {
  it.each<[number, string, string]>([
    [7, "decimal", "7"],
    [7, "decimalZero", "07"],
    [12, "decimalZero", "12"],
    [4, "upperRoman", "IV"],
    [1994, "upperRoman", "MCMXCIV"],
    [9, "lowerRoman", "ix"],
    [1, "upperLetter", "A"],
    [26, "upperLetter", "Z"],
    [27, "upperLetter", "AA"],
    [28, "lowerLetter", "ab"],
    [703, "upperLetter", "AAA"],
    [5, "ordinal", "5"],
    [0, "upperLetter", "0"],
    [0, "upperRoman", "0"],
  ])("writes %i in %s as %s", (value, format, written) => {
    expect(numeral(value, format)).toBe(written);
  });
});

const PLAIN: ParagraphProperties = { align: "left", pageBreakBefore: false, bottomBorder: false, tocStyle: false };
const format = (size = 24, look: Partial<TextFormat> = {}): TextFormat => ({
  italic: false,
  bold: false,
  underline: false,
  caps: false,
  size,
  ...look,
});

describe("the paragraph builder", () => {
  it.each([["-"], ["\u2010"], ["\u2013"], ["\u2014"], ["\u2015"], ["\u2212"]])(
    "keeps the dash bullet %j as the label",
    (dash) => {
      const builder = new ParagraphBuilder(PLAIN, []);
      builder.addText("item", format());
      expect(builder.toParagraph({ bullet: true, text: dash })).toEqual({
        runs: [{ text: "item" }],
        align: "left",
        listText: dash,
      });
    },
  );

  it("flags other bullets, after the flags of the paragraph's context", () => {
    const builder = new ParagraphBuilder(PLAIN, ["table"]);
    builder.addText("item", format());
    expect(builder.toParagraph({ bullet: true, text: "\u2022" })).toEqual({
      runs: [{ text: "item" }],
      align: "left",
      flags: ["table", "bullet"],
    });
  });

  it("takes the size of most characters, the first met on a tie, and never merges into a note", () => {
    const builder = new ParagraphBuilder(PLAIN, []);
    builder.addText("abc", format(20));
    builder.addNote("");
    builder.addText("   def", format(30));
    expect(builder.size).toBe(20);
    builder.addNote("a note");
    builder.addText("g", format(30));
    expect(builder.size).toBe(30);
    expect(builder.runs).toEqual([{ text: "abc   def" }, { text: "", note: "a note" }, { text: "g" }]);
  });

  it("makes a paragraph with capitals only when every visible character was set in them", () => {
    const builder = new ParagraphBuilder(PLAIN, []);
    builder.addText("ONE", format(24, { caps: true }));
    builder.addText("  ", format());
    expect(builder.toParagraph(undefined).caps).toBe(true);
    builder.addText("two", format());
    expect(builder.toParagraph(undefined).caps).toBeUndefined();
  });

  it("keeps a continuation's properties but its page break and marks it", () => {
    const builder = new ParagraphBuilder({ ...PLAIN, pageBreakBefore: true, heading: 2 }, ["textBox"]);
    const rest = builder.continuation();
    expect([rest.split, rest.properties.pageBreakBefore, rest.properties.heading, rest.flags]).toEqual([
      true,
      false,
      2,
      ["textBox"],
    ]);
  });
});

describe("size ratios", () => {
  const emitted = (ratios: SizeRatios, ...pieces: [string, number][]) => {
    const builder = new ParagraphBuilder(PLAIN, []);
    for (const [text, size] of pieces) builder.addText(text, format(size));
    const paragraph = builder.toParagraph(undefined);
    ratios.record(paragraph, builder);
    return paragraph;
  };

  it("divides by the body size over all paragraphs, to two decimals with a half going up", () => {
    const ratios = new SizeRatios();
    const title = emitted(ratios, ["Title", 27]);
    const body = emitted(ratios, ["A body paragraph", 24], ["small", 16]);
    const small = emitted(ratios, ["tiny", 15]);
    const blank = emitted(ratios);
    ratios.apply(20);
    expect([title.sizeRatio, body.sizeRatio, small.sizeRatio, blank.sizeRatio]).toEqual([1.13, 1, 0.63, undefined]);
  });
});
