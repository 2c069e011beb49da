import { afterEach, describe, expect, it, vi } from "vitest";
import { countWords } from "../../src/wyst";
import {
  graphemeAfter,
  graphemeBefore,
  markAt,
  normalizeRuns,
  settleMarkEdges,
  wordRange,
  type Run,
} from "../../src/wyst/text-utils";

afterEach(() => vi.unstubAllGlobals());

describe("word ranges", () => {
  it.each([
    ["backwards over three spaces and the word", "one word   ", 11, "backward", "other", { from: 4, to: 11 }],
    ["backwards inside a word", "one word", 6, "backward", "other", { from: 4, to: 6 }],
    ["backwards stops at a line break", "one\n   ", 7, "backward", "other", { from: 4, to: 7 }],
    [
      "forwards takes the word and the space after it elsewhere",
      "word next",
      0,
      "forward",
      "other",
      { from: 0, to: 5 },
    ],
    ["forwards takes the word only on the Mac", "word next", 0, "forward", "mac", { from: 0, to: 4 }],
    ["forwards on the Mac skips spaces then a word", "a   next", 1, "forward", "mac", { from: 1, to: 8 }],
    ["forwards elsewhere takes spaces alone", "a   next", 1, "forward", "other", { from: 1, to: 4 }],
    ["at the start going back is empty", "word", 0, "backward", "other", { from: 0, to: 0 }],
    ["at the end going forward is empty", "word", 4, "forward", "other", { from: 4, to: 4 }],
    ["a dotted abbreviation is cut at its dots", "e.g. this", 3, "backward", "other", { from: 2, to: 3 }],
  ] as const)("%s", (_, text, offset, direction, platform, expected) => {
    expect(wordRange(text, offset, direction, { platform })).toEqual(expected);
  });

  it("cuts words the same way without a segmenter", () => {
    vi.stubGlobal("Intl", { ...Intl, Segmenter: undefined });
    expect(wordRange("one word   ", 11, "backward", { language: "x-none" })).toEqual({ from: 4, to: 11 });
    expect(wordRange("word next", 0, "forward", { language: "x-none" })).toEqual({ from: 0, to: 5 });
  });
});

describe("graphemes", () => {
  it.each([
    ["a flag of two code points", "🇫🇷x", 0, 4, "after"],
    ["a flag before the index", "x🇫🇷", 5, 4, "before"],
    ["a family joined by zero-width joiners", "👨‍👩‍👧", 8, 8, "before"],
    ["a letter with a combining accent", "e\u0301", 0, 2, "after"],
    ["nothing at the start", "ab", 0, 0, "before"],
    ["nothing beyond the end", "ab", 2, 0, "after"],
  ] as const)("%s", (_, text, index, length, side) => {
    expect(side === "after" ? graphemeAfter(text, index) : graphemeBefore(text, index)).toBe(length);
  });
});

describe("word count", () => {
  it.each([
    ["two ASCII words", "hello world", 2],
    ["Latin letters with accents", "élan vital", 2],
    ["an empty text", "", 0],
  ])("counts %s", (_, text, count) => {
    expect(countWords(text)).toBe(count);
  });

  it("counts two words without a segmenter too", () => {
    vi.stubGlobal("Intl", { ...Intl, Segmenter: undefined });
    expect(countWords("hello world", "x-none")).toBe(2);
  });

  it("counts the segmenter's words in Japanese written without spaces", () => {
    const text = "今日は良い天気です";
    const words = [...new Intl.Segmenter("ja", { granularity: "word" }).segment(text)].filter(
      (s) => s.isWordLike,
    ).length;
    expect(words).toBeGreaterThan(1);
    expect(countWords(text, "ja")).toBe(words);
  });
});

describe("run lists", () => {
  it("answers a normal list unchanged", () => {
    const runs: Run[] = [{ insert: "a", attributes: { bold: true } }, { insert: "b" }];
    expect(normalizeRuns(runs)).toBe(runs);
  });

  it("drops empty runs and false marks and joins equal neighbours, keeping embeds apart", () => {
    const embed = { image: 1 };
    const runs: Run[] = [
      { insert: "a", attributes: { bold: true, italic: false } },
      { insert: "" },
      { insert: "b", attributes: { bold: true } },
      { insert: "c", attributes: { link: null } },
      { insert: embed },
      { insert: "d" },
    ];
    expect(normalizeRuns(runs)).toEqual([
      { insert: "ab", attributes: { bold: true } },
      { insert: "c" },
      { insert: embed },
      { insert: "d" },
    ]);
  });

  it.each([
    ["inside a bold stretch", 2, true],
    ["at its end", 3, undefined],
    ["at the start of the text", 0, undefined],
  ])("finds the mark %s", (_, offset, value) => {
    const runs: Run[] = [{ insert: "abc", attributes: { bold: true } }, { insert: "d" }];
    expect(markAt(runs, offset, "bold")).toBe(value);
  });
});

describe("mark edges after typing", () => {
  const bold = { bold: true };
  it.each([
    [
      "typed between two bold letters takes bold",
      [{ insert: "a", attributes: bold }, { insert: "X" }, { insert: "b", attributes: bold }],
      1,
      2,
      [{ start: 1, end: 2, name: "bold", value: true }],
    ],
    [
      "typed after the last bold letter loses it",
      [{ insert: "abX", attributes: bold }],
      2,
      3,
      [{ start: 2, end: 3, name: "bold", value: undefined }],
    ],
    [
      "typed after a bold word before plain text stays plain",
      [{ insert: "ab", attributes: bold }, { insert: "X c" }],
      2,
      3,
      [],
    ],
    ["a skipped mark is left alone", [{ insert: "abX", attributes: bold }], 2, 3, [], ["bold"]],
    ["plain text needs nothing", [{ insert: "abc" }], 1, 2, []],
  ] as [string, Run[], number, number, unknown[], string[]?][])("%s", (_, runs, from, to, changes, skip = []) => {
    const length = runs.reduce((sum, run) => sum + (run.insert as string).length, 0);
    expect(settleMarkEdges(runs, 0, from, to, length, skip)).toEqual(changes);
  });
});
