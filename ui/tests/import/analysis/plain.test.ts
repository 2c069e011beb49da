import { describe, expect, it } from "vitest";
import { analyzeManuscript } from "../../../src/import/analysis/analyze";
import type { AnalysisOptions } from "../../../src/import/analysis/types";
import type { ReadParagraph } from "../../../src/import/record";
import { analyzeLines, decided, headings, manuscript, outline, para, prose } from "./fixtures";

// Enough words per chapter for a believable structure (300 and more).
const long = (seed = 0) => prose(320, "en", seed);
const spaced = (lines: string[], gap = 1) =>
  lines.flatMap((line, at) => (at === 0 ? [line] : [...Array<string>(gap).fill(""), line]));

describe("keyword lines", () => {
  it.each([
    ["one blank line before: score 4, likely", 1, "likely"],
    ["two blank lines before: score 5, sure", 2, "sure"],
  ])("%s", (_name, gap, confidence) => {
    const lines = [1, 2, 3].flatMap((n) => [...Array<string>(gap).fill(""), `Chapter ${n}`, "", long(n)]).slice(gap);
    const result = analyzeLines(lines);
    expect(headings(result)).toEqual(["chapter Chapter 1 | ", "chapter Chapter 2 | ", "chapter Chapter 3 | "]);
    expect(decided(result, "chapter")).toEqual([
      ["chapter", "keywordLine", n(1, confidence), true],
      ["chapter", "keywordLine", confidence, true],
      ["chapter", "keywordLine", confidence, true],
    ]);
  });

  it("leaves a keyword line ending like a sentence in the text, and only points out one in a short run", () => {
    const result = analyzeLines(
      spaced(["Chapter One: The Storm.", long(), "Prologue", "Chapter 1", "Epilogue", long(1)]),
    );
    expect(headings(result)).toEqual([]);
    expect(decided(result, "prologue", "chapter", "epilogue")).toEqual([
      ["prologue", "keywordLine", "possible", false],
      ["chapter", "keywordLine", "possible", false],
      ["epilogue", "keywordLine", "possible", false],
    ]);
  });
});

// The first chapter has no blank lines before it: it scores like the others, minus the set-off.
function n(first: number, confidence: string) {
  return first === 1 && confidence === "sure" ? "likely" : confidence;
}

describe("numbered series", () => {
  it.each([
    ["1, 2, 4: one skip is allowed", ["1", "2", "4"], ["1", "2", "4"]],
    ["1, 2, 2, 3: one repeat is allowed", ["1", "2", "2", "3"], ["1", "2", "2", "3"]],
    ["1, 2, 4, 6: two skips are not", ["1", "2", "4", "6"], []],
    ["2, 3, 4: a series starts at 1", ["2", "3", "4"], []],
    ["I., II., III.", ["I.", "II.", "III."], ["I.", "II.", "III."]],
    ["1 alone is no series", ["1"], []],
  ])("%s", (_name, numbers, chapters) => {
    const result = analyzeLines(spaced(numbers.flatMap((number, at) => [number, long(at)])));
    expect(headings(result)).toEqual(chapters.map((number) => `chapter ${number} | `));
    for (const decision of decided(result, "chapter")) expect(decision).toEqual(["chapter", "series", "likely", true]);
  });

  it("starts again at 1 after a part, and takes a number with a title only when it is set off", () => {
    const lines = [
      "Part One",
      "",
      "1",
      "",
      long(),
      "",
      "2",
      "",
      long(1),
      "",
      "",
      "Part Two",
      "",
      "1",
      "",
      long(2),
      "",
      "3. The Storm",
      "",
      long(3),
    ];
    expect(headings(analyzeLines(lines))).toEqual([
      "part Part One | ",
      "chapter 1 | ",
      "chapter 2 | ",
      "part Part Two | ",
      "chapter 1 | ",
    ]);
  });
});

const chapterLook = { align: "center", runs: [] } as const;
const centredBold = (text: string): ReadParagraph => ({ ...chapterLook, runs: [{ text, bold: true }] });

describe("the look of the chapters", () => {
  const titles = ["The Storm", "The Calm", "The Return"];

  it("makes chapters of the lines that look like the sure ones, in a plain manuscript", () => {
    const paragraphs = [
      centredBold("Chapter 1"),
      para(long()),
      ...titles.flatMap((title, at) => [centredBold(title), para(long(at + 1))]),
    ];
    const result = analyzeManuscript(manuscript(paragraphs));
    expect(headings(result)).toEqual(["chapter Chapter 1 | ", ...titles.map((title) => `chapter ${title} | ${title}`)]);
    expect(decided(result, "chapter").slice(1)).toEqual(titles.map(() => ["chapter", "signature", "likely", true]));
  });

  it("only suggests them when the outline is followed, and needs three of them", () => {
    const outlined = [1, 2].flatMap((number) => [
      { ...centredBold(`Chapter ${number}`), heading: 1 },
      para(long(number)),
    ]);
    const suggested = analyzeManuscript(
      manuscript([...outlined, ...titles.flatMap((title) => [centredBold(title), para(long())])]),
    );
    expect(decided(suggested, "chapter").slice(2)).toEqual(
      titles.map(() => ["chapter", "signature", "possible", false]),
    );
    const two = analyzeManuscript(
      manuscript([...outlined, ...titles.slice(1).flatMap((title) => [centredBold(title), para(long())])]),
    );
    expect(decided(two, "chapter")).toHaveLength(2);
  });

  it("lowers a sure chapter that does not look like the others to likely", () => {
    const paragraphs = [1, 2, 3, 4, 5].flatMap((number) => [
      para(`Chapter ${number}`, number === 5 ? { align: "center" } : {}),
      para(""),
      para(long(number)),
      para(""),
    ]);
    paragraphs.splice(-4, 0, para(""));
    const result = analyzeManuscript(manuscript(paragraphs));
    expect(decided(result, "chapter").map(([, , confidence]) => confidence)).toEqual([
      "likely",
      "likely",
      "likely",
      "likely",
      "likely",
    ]);
    const alone = analyzeManuscript(manuscript(paragraphs.slice(-5)));
    expect(decided(alone, "chapter").map(([, , confidence]) => confidence)).toEqual(["sure"]);
  });
});

describe("sanity", () => {
  it("undoes a single chapter in 20,000 words", () => {
    const result = analyzeLines(["Chapter 1", ...Array.from({ length: 100 }, (_, at) => prose(200, "en", at))]);
    expect(headings(result)).toEqual([]);
    expect(result.decisions).toEqual([
      {
        index: 0,
        kind: "noStructure",
        rule: "tooFewChapters",
        confidence: "possible",
        original: "",
        applied: false,
        count: 1,
      },
    ]);
  });

  it("undoes chapters of fewer than 300 words each", () => {
    const result = analyzeLines(spaced([1, 2, 3, 4].flatMap((number) => [`Chapter ${number}`, prose(100)])));
    expect(decided(result)).toEqual([["noStructure", "tooManyChapters", "possible", false]]);
    expect(result.decisions[0]!.count).toBe(4);
  });
});

describe("suggestions from page breaks and blank lines", () => {
  const broken = (pages: number, words: number) =>
    manuscript(
      Array.from({ length: pages + 1 }, (_, at) =>
        para(prose(words, "en", at), at > 0 ? { pageBreakBefore: true } : {}),
      ),
    );

  it.each([
    ["two page breaks in 900 words", 2, 450, 2],
    ["one page break", 1, 900, 0],
    ["more than one page break per 300 words", 3, 50, 0],
  ])("%s", (_name, pages, words, suggested) => {
    expect(decided(analyzeManuscript(broken(pages, words)))).toEqual(
      Array(suggested).fill(["chapter", "pageBreak", "possible", false]),
    );
  });

  it("reads a short line pushed down by six blank lines as a possible chapter", () => {
    const result = analyzeLines(spaced([long(), long(1)]).concat(["", "", "", "", "", "", "The Storm", "", long(2)]));
    expect(decided(result)).toEqual([["chapter", "pagePush", "possible", false]]);
  });

  it.each([
    ["a rare extra blank line is likely a scene break", 5, 300, 1, "likely"],
    ["frequent ones are only possible", 10, 100, 2, "possible"],
  ])("%s", (_name, paragraphs, words, breaks, confidence) => {
    const lines = Array.from({ length: paragraphs }, (_, at) => [
      prose(words, "en", at),
      ...(at < breaks ? [""] : []),
    ]).flat();
    const result = analyzeLines(lines);
    expect(decided(result)).toEqual(Array(breaks).fill(["sceneBreak", "blankLine", confidence, false]));
    const applied = analyzeLines(lines, { blankLineBreaks: true });
    expect(outline(applied).filter((line) => line === "***")).toHaveLength(breaks);
    expect(decided(applied)).toEqual(Array(breaks).fill(["sceneBreak", "blankLine", confidence, true]));
  });
});

describe("a title on the line after a label", () => {
  // A chapter heading holding only its label, then a short line: the line is its title when it looks like it.
  const chapters = (label: Partial<ReadParagraph>, next: ReadParagraph) =>
    analyzeManuscript(
      manuscript([
        para("Chapter 1", { heading: 1, ...label }),
        next,
        para(long()),
        para("Chapter 2", { heading: 1 }),
        para(long(1)),
      ]),
    );

  it.each([
    ["centred under a centred label", { align: "center" }, para("The Storm", { align: "center" }), true],
    ["larger than the body", {}, para("The Storm", { sizeRatio: 1.2 }), true],
    ["in capitals under a label in capitals", { caps: true }, para("THE STORM"), true],
    ["plain under a plain label", {}, para("The Storm"), false],
    ["ending like a sentence", { align: "center" }, para("The storm came.", { align: "center" }), false],
    ["on a new page", { align: "center" }, para("The Storm", { align: "center", pageBreakBefore: true }), false],
    ["longer than 60 characters", { align: "center" }, para("The Storm ".repeat(7).trim(), { align: "center" }), false],
  ] as const)("%s: taken %s", (_name, label, next, taken) => {
    const result = chapters(label, next);
    const text = next.runs.map((run) => run.text).join("");
    expect(outline(result).slice(0, 2)).toEqual(
      taken ? [`chapter Chapter 1 | ${text}`, `p ${long()}`] : ["chapter Chapter 1 | ", `p ${text}`],
    );
    expect(decided(result, "title")).toEqual(taken ? [["title", "nextLineLook", "likely", true]] : []);
  });
});

describe("scene breaks", () => {
  const text = (lines: string[]) => outline(analyzeLines(spaced(lines)));

  it("turns an ornament between paragraphs into a sure scene break", () => {
    const result = analyzeLines(spaced(["Rain fell.", "* * *", "It stopped.", "❦", "Night came."]));
    expect(outline(result)).toEqual(["p Rain fell.", "***", "p It stopped.", "***", "p Night came."]);
    expect(decided(result)).toEqual([
      ["sceneBreak", "ornament", "sure", true],
      ["sceneBreak", "ornament", "sure", true],
    ]);
  });

  it.each([
    ["at the start", ["* * *", "Rain fell.", "It stopped."], ["p Rain fell.", "p It stopped."]],
    ["at the end", ["Rain fell.", "It stopped.", "* * *"], ["p Rain fell.", "p It stopped."]],
    ["doubled", ["Rain fell.", "* * *", "# # #", "It stopped."], ["p Rain fell.", "***", "p It stopped."]],
  ])("drops one %s, uncounted", (_name, lines, expected) => {
    expect(text(lines)).toEqual(expected);
  });

  it("drops one right after a heading, and keeps a lone dash between dialogue lines unless it is centred", () => {
    const result = analyzeManuscript(
      manuscript([
        para("Chapter 1", { heading: 1 }),
        para("***"),
        para(long()),
        para("Chapter 2", { heading: 1 }),
        para(long(1)),
      ]),
    );
    expect(outline(result).slice(0, 2)).toEqual(["chapter Chapter 1 | ", `p ${long()}`]);
    const dialogue = [para("— Oui."), para("—"), para("— Non.")];
    expect(outline(analyzeManuscript(manuscript(dialogue)))).toEqual(["d Oui.", "p —", "d Non."]);
    dialogue[1]!.align = "center";
    expect(outline(analyzeManuscript(manuscript(dialogue)))).toEqual(["d Oui.", "***", "d Non."]);
  });
});

describe("dialogue", () => {
  const lines = (texts: string[], extra: Partial<ReadParagraph>[] = []) =>
    outline(analyzeManuscript(manuscript(texts.map((text, at) => para(text, extra[at] ?? {})))));

  it("takes lines opened by a long dash, cutting the dash and its space", () => {
    expect(lines(["— Bonjour, dit-il.", "—Tu viens ?", "–\u00A0Oui.", "Il partit."])).toEqual([
      "d Bonjour, dit-il.",
      "d Tu viens ?",
      "d Oui.",
      "p Il partit.",
    ]);
  });

  it("takes a hyphen directly followed by a word only when the text writes dialogue with dashes", () => {
    expect(lines(["-Hello.", "Text."])).toEqual(["p -Hello.", "p Text."]);
    expect(lines(["- One.", "- Two.", "- Three.", "-Hello."])).toEqual(["d One.", "d Two.", "d Three.", "d Hello."]);
  });

  it("leaves a run of three short unpunctuated dash lines as a list", () => {
    expect(lines(["- eggs", "- milk", "- bread", "Then she left."])).toEqual([
      "p - eggs",
      "p - milk",
      "p - bread",
      "p Then she left.",
    ]);
    expect(lines(["- eggs", "- milk", "Then she left."])).toEqual(["d eggs", "d milk", "p Then she left."]);
  });

  it("takes a dash list item and a dialogue style as they are, and leaves an attribution alone", () => {
    expect(
      lines(
        ["Yes.", "No.", "The sea is everything.", "— Jules Verne"],
        [{ listText: "–" }, { styleName: "Dialogue" }, { runs: [{ text: "The sea is everything.", italic: true }] }],
      ),
    ).toEqual(["d Yes.", "d No.", "p The sea is everything.", "p — Jules Verne"]);
  });

  it("counts the dialogue lines", () => {
    expect(analyzeLines(["— Oui.", "— Non.", "Fin de la scène."]).stats.dialogueLines).toBe(2);
  });
});

describe("exchanges in guillemets", () => {
  const exchanges = (count: number) =>
    Array.from({ length: count }, (_, at) => [`« Bonjour ${at}, dit-il.`, "— Tu viens ? »", "Elle sortit."]).flat();

  it.each([
    [4, false, []],
    [5, false, [["guillemetExchanges", "exchange", "possible", false]]],
    [5, true, [["guillemetExchanges", "exchange", "possible", true]]],
  ] as const)("%i exchanges, rewritten: %s", (count, rewrite, decisions) => {
    const options: AnalysisOptions = { guillemetExchanges: rewrite };
    const result = analyzeLines(exchanges(count), options);
    expect(decided(result)).toEqual(decisions);
    expect(outline(result).slice(0, 2)).toEqual(
      rewrite ? ["d Bonjour 0, dit-il.", "d Tu viens ?"] : ["p « Bonjour 0, dit-il.", "d Tu viens ? »"],
    );
    if (decisions.length > 0) expect(result.decisions[0]!.count).toBe(5);
  });
});

describe("underline as italic", () => {
  const underlined = (chars: number, italic: number) =>
    manuscript([
      {
        runs: [
          { text: "a".repeat(chars), underline: true },
          { text: "b".repeat(italic), italic: true },
          { text: " ".repeat(1) + "c".repeat(2000) },
        ],
      },
    ]);

  it.each([
    ["10 underlined characters and no italic", 10, 0, true],
    ["9 underlined characters", 9, 0, false],
    ["italic above 0.005 of the text", 10, 11, false],
  ])("%s", (_name, chars, italic, suggested) => {
    const result = analyzeManuscript(underlined(chars, italic));
    expect(decided(result)).toEqual(suggested ? [["underlineAsItalic", "underline", "possible", false]] : []);
  });

  it("makes the underlined text italic with the option", () => {
    const result = analyzeManuscript(underlined(12, 0), { underlineAsItalic: true });
    expect([result.decisions[0]!.count, result.content[0]]).toEqual([
      12,
      { type: "paragraph", runs: [{ text: "a".repeat(12), italic: true }, { text: ` ${"c".repeat(2000)}` }] },
    ]);
  });
});

describe("front matter", () => {
  const chapters = [1, 2].flatMap((number) => [para(`Chapter ${number}`, { heading: 1 }), para(long(number))]);

  it("sets the title page aside, taking the title and the author from it", () => {
    const front = [
      para("The Lighthouse", { sizeRatio: 2 }),
      para("by Jane Doe"),
      para("A Novel"),
      para("85,000 words"),
      para("jane@example.com"),
      para("Draft", { styleName: "Subtitle" }),
    ];
    const result = analyzeManuscript(manuscript([...front, ...chapters], { author: "Someone Else" }));
    expect([result.meta, result.removed]).toEqual([
      { title: "The Lighthouse", author: "Jane Doe" },
      [{ kind: "titlePage", count: 6, samples: ["The Lighthouse", "by Jane Doe", "A Novel"] }],
    ]);
  });

  it("takes the author from the line after the file's title, and drops the lines that repeat the creator", () => {
    const read = manuscript([para("The Lighthouse"), para("Jane Doe"), ...chapters], {
      title: "The Lighthouse",
      creator: "Microsoft Office User",
    });
    expect(analyzeManuscript(read).meta).toEqual({
      title: "The Lighthouse",
      author: "Jane Doe",
      creator: "Microsoft Office User",
    });
    const byCreator = analyzeManuscript(
      manuscript([para("JANE DOE"), para("Un roman"), ...chapters], { creator: "Jane Doe" }),
    );
    expect([byCreator.meta.author, byCreator.removed]).toEqual([
      "Jane Doe",
      [{ kind: "titlePage", count: 2, samples: ["JANE DOE", "Un roman"] }],
    ]);
  });

  it("keeps an epigraph with its attribution and a dedication, but not a run of three short italic lines", () => {
    const italic = (text: string): ReadParagraph => ({ runs: [{ text, italic: true }] });
    const result = analyzeManuscript(
      manuscript([italic("For my mother"), italic("The sea is everything."), para("— Jules Verne"), ...chapters]),
    );
    expect(outline(result).slice(0, 3)).toEqual(["p For my mother", "p The sea is everything.", "p — Jules Verne"]);
    expect(decided(result, "epigraph", "dedication")).toEqual([
      ["dedication", "frontMatter", "likely", true],
      ["epigraph", "frontMatter", "likely", true],
    ]);
    const poem = analyzeManuscript(manuscript([italic("Roses"), italic("Violets"), italic("Daisies"), ...chapters]));
    expect(decided(poem, "dedication")).toEqual([]);
  });

  it.each([
    ["keep", ["p One.", "p Two.", "p Three.", "p Four.", "chapter Chapter 1 | "], false],
    ["drop", ["chapter Chapter 1 | "], true],
    ["chapter", ["chapter  | ", "p One.", "p Two.", "p Three.", "p Four.", "chapter Chapter 1 | "], true],
  ] as const)("points out four paragraphs before the first chapter, option %s", (openingText, start, applied) => {
    const result = analyzeManuscript(
      manuscript([para("One."), para("Two."), para("Three."), para("Four."), ...chapters]),
      { openingText },
    );
    expect(outline(result).slice(0, start.length)).toEqual(start);
    expect(result.decisions.find((decision) => decision.kind === "openingText")).toEqual({
      index: 0,
      kind: "openingText",
      rule: "frontMatter",
      confidence: "possible",
      original: "",
      applied,
      count: 4,
    });
    if (openingText === "drop")
      expect(result.removed).toEqual([{ kind: "openingText", count: 4, samples: ["One.", "Two.", "Three."] }]);
    if (openingText === "chapter")
      expect(decided(result, "chapter")[0]).toEqual(["chapter", "openingText", "possible", true]);
  });

  it("says nothing of three short paragraphs before the first chapter", () => {
    const result = analyzeManuscript(manuscript([para("One."), para("Two."), para("Three."), ...chapters]));
    expect(decided(result, "openingText")).toEqual([]);
  });
});

describe("the author from the file", () => {
  it.each([
    ["Jane Doe", "Jane Doe"],
    ["Microsoft Office User", undefined],
    ["Utilisateur de Microsoft Office", undefined],
    ["admin", undefined],
  ])("the creator %s gives the author %s", (creator, author) => {
    expect(analyzeManuscript(manuscript([para(long())], { creator })).meta.author).toBe(author);
  });
});
