import { afterEach, describe, expect, it } from "vitest";
import { formatLabel, leftOutLine, summarySentence, type FoundCounts } from "../../../src/app/imports/summary";
import type { AnalysisResult, LeftAsideKind } from "../../../src/import/analysis/types";
import { setActiveI18n } from "../../../src/i18n/active";
import { I18n } from "../../../src/i18n/i18n.svelte";

const found = (counts: Partial<FoundCounts>): FoundCounts => ({
  prologue: 0,
  parts: 0,
  chapters: 0,
  scenes: 0,
  ...counts,
});

afterEach(() => setActiveI18n(new I18n(null)));

describe("the summary sentence", () => {
  it.each([
    [{ prologue: 1, chapters: 12 }, 30, 200, "A prologue and twelve chapters. 200 lines of dialogue, 30 scene breaks."],
    [{ parts: 1, chapters: 13 }, 0, 0, "A part and 13 chapters."],
    [
      { prologue: 1, parts: 2, chapters: 1 },
      1,
      1,
      "A prologue, two parts and a chapter. 1 line of dialogue, 1 scene break.",
    ],
    [{ chapters: 0 }, 0, 0, "No chapter found: you will be able to show them at the check."],
    [{}, 3, 0, "No chapter found: you will be able to show them at the check. 3 scene breaks."],
    [{ chapters: 1200 }, 0, 1500, "1,200 chapters. 1,500 lines of dialogue."],
  ])("for %j, %i scene breaks and %i lines of dialogue", (counts, scenes, dialogue, text) => {
    setActiveI18n(new I18n(null));
    expect(summarySentence(found(counts), scenes, dialogue)).toBe(text);
  });

  it("counts in the interface's language", () => {
    const french = new I18n(null);
    french.setLocale("fr");
    setActiveI18n(french);
    expect(summarySentence(found({ prologue: 1, chapters: 12 }), 0, 2)).toMatch(/^Un prologue et douze chapitres\. 2 /);
  });
});

describe("the card's other lines", () => {
  const removed = (...kinds: LeftAsideKind[]) =>
    ({ removed: kinds.map((kind) => ({ kind, count: 1, samples: [] })) }) as unknown as AnalysisResult;

  it.each([
    [removed(), ""],
    [removed("whole-italic", "openingText"), ""],
    [
      removed("titlePage", "toc", "whole-bold", "notes"),
      "Left aside: the title page, the table of contents, the notes.",
    ],
  ])("leaves aside %j", (result, line) => {
    expect(leftOutLine(result)).toBe(line);
  });

  it.each([
    ["docx", "Word"],
    ["paste", "Pasted"],
    ["encrypted", "Protected"],
    ["tooLarge", "File"],
    ["other", "File"],
    ["", ""],
  ])("labels the format %s %s", (key, label) => {
    expect(formatLabel(key)).toBe(label);
  });
});
