import { describe, expect, it } from "vitest";
import { analyzeManuscript } from "../../../src/import/analysis/analyze";
import { buildUnits } from "../../../src/import/analysis/units";
import { readMarkdown } from "../../../src/import/markdown/markdown";
import { decided, headings, manuscript, outline, para, prose } from "./fixtures";

const body = prose(40);

describe("units", () => {
  it("cleans runs: invisible characters, tabs, doubled spaces, the ends of the line", () => {
    const { units } = buildUnits([
      { runs: [{ text: "  Hello\u00A0 \t wo\u200Brld  " }, { text: "  again", italic: true }, { text: "\u00AD " }] },
    ]);
    expect(units.map((unit) => unit.runs)).toEqual([[{ text: "Hello\u00A0 world " }, { text: "again", italic: true }]]);
  });

  it("counts blank lines and page breaks before each unit, one unit per line", () => {
    const { units } = buildUnits([
      para("One"),
      para(""),
      para(""),
      { runs: [{ text: "Two\n\nThree\fFour" }], listText: "1." },
      para("", { pageBreakBefore: true }),
      para("Five", { ornament: true }),
      para("Six\nSeven", { ornament: true }),
    ]);
    expect(
      units.map((unit) => [unit.text, unit.gapBefore, unit.pageBreakBefore, unit.listText ?? null, !!unit.ornament]),
    ).toEqual([
      ["One", 0, false, null, false],
      ["Two", 2, false, "1.", false],
      ["Three", 1, false, null, false],
      ["Four", 0, true, null, false],
      ["Five", 0, true, null, true],
      ["Six", 0, false, null, false],
      ["Seven", 0, false, null, false],
    ]);
  });

  it("makes an outline heading one unit of at most two lines, and keeps an empty heading labelled by its list", () => {
    const { units } = buildUnits([
      { runs: [{ text: "Chapter 3\nThe Storm\nat Sea" }], heading: 2 },
      { runs: [], heading: 2, listText: "Chapter 4" },
      { runs: [], heading: 2, listText: "•" },
    ]);
    expect(units.map((unit) => [unit.text, unit.original, unit.lines, unit.heading])).toEqual([
      ["Chapter 3 The Storm at Sea", "Chapter 3\nThe Storm\nat Sea", ["Chapter 3", "The Storm at Sea"], 2],
      ["", "", [], 2],
    ]);
  });

  it("puts every note's text in a list and a numbered placeholder in the run", () => {
    const { units, notes } = buildUnits([
      { runs: [{ text: "Word" }, { text: "", note: "First." }, { text: " and" }, { text: "", note: "Second." }] },
    ]);
    expect([units[0]!.text, notes]).toEqual(["Word\uE0000\uE001 and\uE0001\uE001", ["First.", "Second."]]);
  });
});

const level = (heading: number, text: string) => para(text, { heading });

describe("outline levels", () => {
  // Two headings of each level, the text after the deepest: the book's title is a single top heading.
  const outlineOf = (depth: number, textAfter = depth) =>
    [1, 2].flatMap((n) =>
      Array.from({ length: depth }, (_, at) => [
        level(at + 1, `Heading ${at + 1}.${n}`),
        ...(at + 1 === textAfter ? [para(body)] : []),
      ]).flat(),
    );

  it.each([
    ["one level: chapters", 1, 1, ["chapter"]],
    ["two levels: parts and chapters", 2, 2, ["part", "chapter"]],
    ["three levels with text after the third: part, chapter, scene", 3, 3, ["part", "chapter", "scene"]],
    [
      "text after the second of four: the window is the first three, the fourth is scenes",
      4,
      2,
      ["part", "chapter", "scene", "scene"],
    ],
  ])("%s", (_name, depth, textAfter, kinds) => {
    const result = analyzeManuscript(manuscript(outlineOf(depth, textAfter)));
    expect(headings(result)).toEqual(
      outlineOf(depth, textAfter).flatMap((p) =>
        p.heading ? [`${kinds[p.heading - 1]} ${p.runs[0]!.text} | ${p.runs[0]!.text}`] : [],
      ),
    );
    expect(decided(result)).toEqual(
      result.content.flatMap((item) =>
        item.type === "heading" ? [[item.placeType, "headingLevel", "sure", true]] : [],
      ),
    );
  });

  it("folds a fourth level above the text into the titles of the parts", () => {
    const result = analyzeManuscript(
      manuscript([
        level(1, "The First Age"),
        level(2, "Part 1"),
        level(3, "Chapter 1"),
        level(4, "Dawn"),
        para(body),
        level(2, "Part 2"),
        level(3, "Chapter 2"),
        level(4, "Noon"),
        para(body),
        level(1, "The Second Age\nReturn"),
        level(1, "The Third Age"),
        level(2, "Part 3"),
        level(3, "Chapter 3"),
        level(4, "Dusk"),
        para(body),
        level(1, "Afterthoughts"),
      ]),
    );
    expect(headings(result)).toEqual([
      "part Part 1 | The First Age · Part 1",
      "chapter Chapter 1 | ",
      "scene Dawn | Dawn",
      "part Part 2 | ",
      "chapter Chapter 2 | ",
      "scene Noon | Noon",
      "part Part 3 | The Third Age · Part 3",
      "chapter Chapter 3 | ",
      "scene Dusk | Dusk",
    ]);
    expect(decided(result, "part").filter(([, rule]) => rule === "foldedLevel")).toHaveLength(2);
    expect(result.removed).toEqual([
      { kind: "foldedHeading", count: 2, samples: ["The Second Age : Return", "Afterthoughts"] },
    ]);
  });

  it("gives a keyword heading its role whatever its level, and reads a title on the next heading of its level", () => {
    const result = analyzeManuscript(
      manuscript([
        level(1, "Prologue"),
        para(body),
        level(1, "Chapitre premier"),
        level(1, "Le départ"),
        para(body),
        level(1, "ÉPILOGUE"),
        para(body),
      ]),
    );
    expect(headings(result)).toEqual([
      "prologue Prologue | ",
      "chapter Chapitre premier | Le départ",
      "epilogue ÉPILOGUE | ",
    ]);
    expect(decided(result, "title")).toEqual([["title", "nextLine", "sure", true]]);
    expect(result.decisions.find((decision) => decision.kind === "title")!.original).toBe(
      "Chapitre premier\nLe départ",
    );
  });

  it("puts a list label in front of a heading, and takes a heading that is prose for body text", () => {
    const long = `Chapter ${"very ".repeat(50)}long`;
    const result = analyzeManuscript(
      manuscript([
        para("The Storm", { heading: 1, listText: "Chapter 1" }),
        para(body),
        para("", { heading: 1, listText: "Chapter 2" }),
        para(body),
        para("He went home and slept until noon.", { heading: 1 }),
        para(long, { heading: 1 }),
        para("Chapter 3.", { heading: 1 }),
        para(body),
      ]),
    );
    expect(headings(result)).toEqual([
      "chapter Chapter 1 | The Storm",
      "chapter Chapter 2 | ",
      "chapter Chapter 3. | ",
    ]);
    expect(decided(result, "label", "body")).toEqual([
      ["label", "listNumbering", "sure", true],
      ["label", "listNumbering", "sure", true],
      ["body", "headingSentence", "likely", true],
      ["body", "headingTooLong", "likely", true],
    ]);
  });

  it("reads sections from their word, sure when marked or set off", () => {
    const result = analyzeManuscript(
      manuscript([
        level(1, "Préface"),
        para(body),
        level(1, "Chapter 1"),
        para(body),
        level(1, "Chapter 2"),
        para(body),
        para("Acknowledgements"),
        para(body),
        para("Appendix B", { align: "center" }),
        para(body),
      ]),
    );
    expect(result.content.filter((item) => item.type === "heading" && item.placeType === "section")).toHaveLength(3);
    expect(decided(result, "section")).toEqual([
      ["section", "section", "sure", true],
      ["section", "section", "likely", true],
      ["section", "section", "sure", true],
    ]);
  });
});

describe("notes", () => {
  const withNote = (language: "en" | "fr") =>
    manuscript([
      para("Chapter 1", { heading: 1 }),
      para("Chapter 2", { heading: 1 }),
      { runs: [{ text: prose(30, language) + " word " }, { text: "", note: "See the map." }, { text: "." }] },
    ]);

  it.each([
    ["en", "word [Note: See the map.]."],
    ["fr", "word [Note : See the map.]."],
  ] as const)("are written into a %s text between that language's brackets", (language, ending) => {
    const result = analyzeManuscript(withNote(language));
    const paragraph = result.content.at(-1)!;
    expect(paragraph.type === "paragraph" && paragraph.runs[0]!.text.endsWith(ending)).toBe(true);
    expect([result.stats.notes, result.removed]).toEqual([1, []]);
  });

  it("keep the bracket's space after a word, and are left aside when not wanted in the text", () => {
    const read = manuscript([
      { runs: [{ text: "The word" }, { text: "", note: "A gloss." }, { text: " went on." }] },
      { runs: [{ text: "", note: "Alone." }] },
    ]);
    expect(outline(analyzeManuscript(read))).toEqual(["p The word [Note: A gloss.] went on.", "p [Note: Alone.]"]);
    const aside = analyzeManuscript(read, { notesInText: false });
    expect(outline(aside)).toEqual(["p The word went on."]);
    expect(aside.removed).toEqual([{ kind: "notes", count: 2, samples: ["A gloss.", "Alone."] }]);
  });
});

describe("whole-text formatting", () => {
  const text = (italic: number, plain: number) =>
    manuscript([
      { runs: [{ text: "a".repeat(italic), italic: true }, { text: "b".repeat(plain) }] },
      para("Chapter 1", { heading: 1 }),
    ]);

  it("takes italic off a body that is 950 parts in 1,000 italic, counting the units", () => {
    const result = analyzeManuscript(
      manuscript([
        { runs: [{ text: "a".repeat(500), italic: true }] },
        { runs: [{ text: "b".repeat(450), italic: true }, { text: "c".repeat(50) }] },
      ]),
    );
    expect(result.content.flatMap((item) => ("runs" in item ? item.runs : [])).some((run) => run.italic)).toBe(false);
    expect(result.removed).toEqual([{ kind: "whole-italic", count: 2, samples: [] }]);
  });

  it.each([
    ["at 0.9 of the body", 90, 10],
    ["below 100 characters", 95, 4],
  ])("keeps italic %s", (_name, italic, plain) => {
    const result = analyzeManuscript(text(italic, plain));
    expect([result.removed, result.content[0]!.type === "paragraph" && result.content[0]!.runs[0]!.italic]).toEqual([
      [],
      true,
    ]);
  });
});

describe("matter left aside", () => {
  const chapters = (count: number, keyword = "Chapter") =>
    Array.from({ length: count }, (_, at) => [
      para(`${keyword} ${at + 1}`, { heading: 1 }),
      para(prose(60, "en", at)),
    ]).flat();

  it("leaves aside a titled table of contents, without the heading that follows it", () => {
    const result = analyzeManuscript(
      manuscript([
        para("Contents"),
        para("Chapter 1 ........ 3"),
        para("Chapter 2 ........ 9"),
        para("Epilogue 21"),
        para("Chapter 1"),
        ...chapters(2).slice(1),
      ]),
    );
    expect(result.removed).toEqual([
      { kind: "toc", count: 4, samples: ["Contents", "Chapter 1 ........ 3", "Chapter 2 ........ 9"] },
    ]);
    expect(outline(result)[0]).toBe("p Chapter 1");
  });

  it("finds a table without a title from its entries echoed by the chapters", () => {
    const toc = ["Chapitre 1", "Chapitre 2", "Chapitre 3"].map((text) => para(text));
    const result = analyzeManuscript(manuscript([...toc, ...chapters(3, "Chapitre")]));
    expect(result.removed).toEqual([{ kind: "toc", count: 3, samples: ["Chapitre 1", "Chapitre 2", "Chapitre 3"] }]);
    const unechoed = analyzeManuscript(manuscript([...toc, para(prose(60))]));
    expect(unechoed.removed).toEqual([]);
  });

  it.each([
    ["one prose line", 1],
    ["two prose lines", 2],
    ["three prose lines", 3],
  ])("finds a table without a title after %s", (_name, lines) => {
    const before = Array.from({ length: lines }, (_, at) => para(prose(60, "en", at)));
    const toc = ["Chapitre 1", "Chapitre 2", "Chapitre 3"].map((text) => para(text));
    const result = analyzeManuscript(manuscript([...before, ...toc, ...chapters(3, "Chapitre")]));
    expect(result.removed).toEqual([{ kind: "toc", count: 3, samples: ["Chapitre 1", "Chapitre 2", "Chapitre 3"] }]);
  });

  it("finds a table without a title one line after a lone heading-like line", () => {
    const toc = ["Chapitre 1", "Chapitre 2", "Chapitre 3"].map((text) => para(text));
    const before = [para(prose(60)), para(prose(60, "en", 1)), para("Épilogue"), para(prose(60, "en", 2))];
    const result = analyzeManuscript(manuscript([...before, ...toc, ...chapters(3, "Chapitre")]));
    expect(result.removed).toEqual([{ kind: "toc", count: 3, samples: ["Chapitre 1", "Chapitre 2", "Chapitre 3"] }]);
  });

  it("leaves aside the author's other books and the copyright lines, or keeps them when asked", () => {
    const paragraphs = [
      para("© 2024 Jane Doe"),
      para("Tous droits réservés."),
      para("Du même auteur"),
      para("La Mer"),
      para("Les Vents"),
      para("— Copyright, dit-il."),
      para("The copyrighted letter was lost."),
      ...chapters(2),
    ];
    const result = analyzeManuscript(manuscript(paragraphs));
    expect(result.removed).toEqual([
      { kind: "copyright", count: 2, samples: ["© 2024 Jane Doe", "Tous droits réservés."] },
      { kind: "alsoBy", count: 3, samples: ["Du même auteur", "La Mer", "Les Vents"] },
    ]);
    const kept = analyzeManuscript(manuscript(paragraphs), { keep: ["copyright", "alsoBy"] });
    expect(kept.removed).toEqual([]);
    expect(decided(kept, "alsoBy", "copyright")).toEqual([
      ["copyright", "extra", "likely", false],
      ["copyright", "extra", "likely", false],
      ["alsoBy", "extra", "likely", false],
    ]);
    expect(outline(kept).slice(0, 5)).toEqual([
      "p © 2024 Jane Doe",
      "p Tous droits réservés.",
      "p Du même auteur",
      "p La Mer",
      "p Les Vents",
    ]);
  });

  it.each([["THE END"], ["Fin."], ["# # #"], ["-30-"]])("leaves aside the end mark %s, but only at the end", (mark) => {
    const result = analyzeManuscript(manuscript([...chapters(2), para(mark)]));
    expect(result.removed).toEqual([{ kind: "endMarker", count: 1, samples: [mark] }]);
    expect(analyzeManuscript(manuscript([para(mark), ...chapters(2)])).removed).toEqual([]);
  });
});

describe("the book's title", () => {
  it.each([
    [
      "a line styled as the title",
      [
        para("The Lighthouse", { styleName: "Title" }),
        ...[1, 2].flatMap((n) => [level(1, `Chapter ${n}`), para(body)]),
      ],
    ],
    [
      "the single heading above a deeper outline",
      [level(1, "The Lighthouse"), ...[1, 2].flatMap((n) => [level(2, `Chapter ${n}`), para(body)])],
    ],
  ])("is %s", (_name, paragraphs) => {
    const result = analyzeManuscript(manuscript(paragraphs));
    expect([result.meta.title, result.removed, headings(result)]).toEqual([
      "The Lighthouse",
      [{ kind: "bookTitle", count: 1, samples: ["The Lighthouse"] }],
      ["chapter Chapter 1 | ", "chapter Chapter 2 | "],
    ]);
  });

  it("does not replace the file's own title, and is no part heading", () => {
    const styled = analyzeManuscript(
      manuscript([para("Draft", { styleName: "titre" }), para(body)], { title: "The Lighthouse" }),
    );
    expect([styled.meta.title, styled.removed[0]!.kind]).toEqual(["The Lighthouse", "bookTitle"]);
    const part = analyzeManuscript(
      manuscript([level(1, "Part One"), level(2, "Chapter 1"), para(body), level(2, "Chapter 2"), para(body)]),
    );
    expect([part.meta.title, headings(part)[0]]).toEqual([undefined, "part Part One | "]);
  });
});

describe("numbering", () => {
  it("points out a repeated and a skipped number, but not chapter 1 again after a part", () => {
    const titles = ["Part 1", "Chapter 1", "Chapter 2", "Chapter 2", "Part 2", "Chapter 1", "Chapter 4", "Part 4"];
    const result = analyzeManuscript(
      manuscript(titles.flatMap((title) => [level(title.startsWith("Part") ? 1 : 2, title), para(body)])),
    );
    expect(
      result.decisions
        .filter((decision) => decision.rule === "numbering")
        .map((decision) => [decision.kind, decision.original]),
    ).toEqual([
      ["numberingDuplicate", "Chapter 2"],
      ["numberingGap", "Chapter 4"],
      ["numberingGap", "Part 4"],
    ]);
  });
});

describe("content and decisions", () => {
  it("is empty for a read without paragraphs or with blank ones only", () => {
    const empty = { content: [], decisions: [], removed: [] };
    for (const paragraphs of [[], [para(""), para("   ")]]) {
      const result = analyzeManuscript(manuscript(paragraphs));
      expect({ content: result.content, decisions: result.decisions, removed: result.removed }).toEqual(empty);
    }
  });

  it("writes runs without underline, sorts decisions by item and does not change the read", () => {
    const read = readMarkdown(`# Chapter 1\n\n${body}\n\n# Chapter 3\n\nSome *slanted* and **strong** words.\n`);
    read.paragraphs.at(-1)!.runs.push({ text: " and underlined", underline: true });
    const copy = structuredClone(read);
    const result = analyzeManuscript(read);
    expect(read).toEqual(copy);
    expect(result.content.at(-1)).toEqual({
      type: "paragraph",
      runs: [
        { text: "Some " },
        { text: "slanted", italic: true },
        { text: " and " },
        { text: "strong", bold: true },
        { text: " words. and underlined" },
      ],
    });
    expect(result.decisions.map((decision) => [decision.index, decision.kind])).toEqual([
      [0, "chapter"],
      [2, "chapter"],
      [2, "numberingGap"],
    ]);
  });
});
