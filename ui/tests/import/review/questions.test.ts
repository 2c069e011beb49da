// The review's questions: which decisions are asked and how, the points and their labels, and
// the questions that the writer's own edits of the preview settle.
import { describe, expect, it } from "vitest";
import { changePlaceType, movePlace } from "../../../src/book/structure";
import type { ImportDecision } from "../../../src/import/analysis/types";
import {
  baselineOf,
  isAsked,
  planDoubtsOf,
  pointsOf,
  questionKind,
  questionStates,
  questionsOf,
  shortened,
} from "../../../src/import/review/questions";
import { RegionTypes } from "../../../src/book";
import { h, p, previewOf } from "./fixtures";

const decision = (
  kind: string,
  rule: string,
  confidence: ImportDecision["confidence"],
  applied: boolean,
  extra: Partial<ImportDecision> = {},
): ImportDecision => ({
  index: 0,
  kind,
  rule,
  confidence,
  applied,
  original: "",
  ...extra,
});

describe("which decisions become questions", () => {
  it.each<[string, ImportDecision, boolean, string | undefined]>([
    ["a sure, applied chapter is not asked", decision("chapter", "keywordLine", "sure", true), false, "other"],
    ["a likely chapter asks to read it as a place", decision("chapter", "keywordLine", "likely", true), true, "place"],
    ["a possible applied place is a point to check", decision("scene", "signature", "possible", true), true, "other"],
    [
      "an unapplied chapter shows a possible chapter",
      decision("chapter", "pageBreak", "possible", false),
      true,
      "chapter",
    ],
    ["an unapplied part asks nothing", decision("part", "keywordLine", "possible", false), true, undefined],
    ["no structure asks nothing", decision("noStructure", "tooFewChapters", "possible", false), true, undefined],
    ["the opening text", decision("openingText", "frontMatter", "possible", false), true, "opening"],
    ["a heading made text", decision("body", "headingSentence", "likely", true), true, "other"],
    ["matter left aside belongs to the drawer", decision("toc", "extra", "likely", false), false, "other"],
    [
      "blank-line scene breaks belong to the drawer",
      decision("sceneBreak", "blankLine", "likely", false),
      false,
      "other",
    ],
    [
      "guillemet exchanges belong to the drawer",
      decision("guillemetExchanges", "exchange", "possible", false),
      false,
      "other",
    ],
  ])("%s", (_name, given, asked, kind) => {
    expect(isAsked(given)).toBe(asked);
    expect(questionKind(given)).toBe(kind);
  });

  it.each([
    ["  Chapter   One\n", "Chapter One"],
    ["x".repeat(38), "x".repeat(38)],
    [`${"word ".repeat(7)}and more`, "word word word word word word word and…"],
  ])("shortens %j to %j", (text, expected) => {
    expect(shortened(text)).toBe(expected);
  });
});

describe("the questions over a preview", () => {
  const content = [p("Before."), h("chapter"), p("a"), h("chapter"), p("b"), h("chapter"), p("c"), p("The Harbour")];
  const decisions: ImportDecision[] = [
    decision("openingText", "frontMatter", "possible", false, { count: 1 }),
    decision("chapter", "keywordLine", "likely", true, { index: 1, original: "Chapter 1" }),
    decision("chapter", "keywordLine", "likely", true, { index: 3, original: "Chapter 2" }),
    decision("chapter", "keywordLine", "likely", true, { index: 5, original: "Chapter 3" }),
    decision("chapter", "pageBreak", "possible", false, { index: 7, original: "The Harbour" }),
    decision("part", "keywordLine", "possible", false, {
      index: 6,
      original: "Part Two of the long road home to the sea",
    }),
    decision("noStructure", "tooFewChapters", "possible", false),
  ];

  async function preview() {
    const built = await previewOf(content);
    const baseline = baselineOf(built.editor);
    const states = (answered: string[] = [], openingText?: "keep" | "drop" | "chapter") =>
      questionStates({
        decisions,
        editor: built.editor,
        blockIds: built.blockIds,
        baseline,
        answered: new Set(answered),
        openingText,
      });
    const open = (answered?: string[]) =>
      states(answered)
        .filter((state) => state.open)
        .map((state) => state.key);
    return { ...built, states, open };
  }

  it("asks about places, the possible chapter and the opening, and counts every undecided point", async () => {
    const { states, types } = await preview();
    const all = states();
    expect(pointsOf(all, types).map((point) => point.label)).toEqual([
      "1 block before the first place",
      "Chapter 1 · read as Chapter",
      "Chapter 2 · read as Chapter",
      "Chapter 3 · read as Chapter",
      "The Harbour · read as Chapter",
      "Part Two of the long road home to the… · read as Part",
      "No clear chapters in this file",
    ]);
    const questions = questionsOf(all, types);
    expect(questions.map((question) => [question.key, question.kind, question.as, question.other])).toEqual([
      ["openingText:0", "opening", "Chapter", "chapter"],
      ["chapter:1", "place", "Chapter", "part"],
      ["chapter:3", "place", "Chapter", "part"],
      ["chapter:5", "place", "Chapter", "part"],
      ["chapter:7", "chapter", "Chapter", "part"],
    ]);
    const doubts = planDoubtsOf(all);
    expect([doubts.marks.size, doubts.ghosts.size, doubts.opening]).toEqual([3, 1, true]);
    expect(pointsOf(states(["chapter:1"]), types)).toHaveLength(6);
  });

  it("settles a place question when the writer moves or retypes that place, not when others change", async () => {
    const { editor, blockIds, open } = await preview();
    const base = ["openingText:0", "chapter:1", "chapter:3", "chapter:5", "chapter:7"];
    expect(open()).toEqual(base);
    // Two chapters change places: both are settled, the first stays asked.
    await movePlace(editor, blockIds.get(5)!, "up");
    expect(open()).toEqual(["openingText:0", "chapter:1", "chapter:7"]);
    await changePlaceType(editor, blockIds.get(1)!, "part");
    expect(open()).toEqual(["openingText:0", "chapter:7"]);
    editor.undo();
    editor.undo();
    await editor.nextTick();
    expect(open()).toEqual(base);
  });

  it("settles the opening question when its text is gone or the option decides it", async () => {
    const { editor, blockIds, states } = await preview();
    const opening = () => states().find((state) => state.key === "openingText:0")!;
    expect(states([], "drop").find((state) => state.key === "openingText:0")!.open).toBe(false);
    expect(states([], "chapter").find((state) => state.key === "openingText:0")!.open).toBe(false);
    editor.deleteNode(blockIds.get(0)!);
    await editor.transact(() => undefined);
    expect([opening().answered, opening().open]).toEqual([true, false]);
  });

  it("names the book's own types", async () => {
    const { states } = await preview();
    const types = { ...RegionTypes.fromTemplate("novel").types };
    types.chapter = { ...types.chapter!, name: "Chapitre" };
    expect(questionsOf(states(), types)[1]!.as).toBe("Chapitre");
  });
});
