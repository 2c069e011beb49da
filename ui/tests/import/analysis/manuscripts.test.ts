// Whole manuscripts made here, as the readers read them, and the structure the analysis finds.

import { describe, expect, it } from "vitest";
import { analyzeManuscript } from "../../../src/import/analysis/analyze";
import type { AnalysisResult } from "../../../src/import/analysis/types";
import { readMarkdown } from "../../../src/import/markdown/markdown";
import { readHtml } from "../../../src/import/pasted/pasted";
import { readPlainText } from "../../../src/import/plainText";
import { prose } from "./fixtures";

type Language = "en" | "fr";

const WORDS = {
  en: { chapter: "Chapter", part: ["Part One", "Part Two", "Part Three"], says: ["Where are you going?", "To the lighthouse, she said.", "Wait for me!"] },
  fr: { chapter: "Chapitre", part: ["Première partie", "Deuxième partie", "Troisième partie"], says: ["Où vas-tu ?", "Au phare, dit-elle.", "Attends-moi !"] },
};

interface Shape {
  parts: boolean;
  chapters: number;
  scenes: number;
}

/** The book as blocks: headings with their level, paragraphs, dialogue lines, scene-break ornaments. */
function novel(language: Language, { parts, chapters, scenes }: Shape) {
  const blocks: { kind: "heading" | "text" | "dialogue" | "break"; text: string; level?: number }[] = [];
  for (let chapter = 1; chapter <= chapters; chapter++) {
    if (parts && chapter % 10 === 1) blocks.push({ kind: "heading", text: WORDS[language].part[(chapter - 1) / 10]!, level: 1 });
    blocks.push({ kind: "heading", text: `${WORDS[language].chapter} ${chapter}`, level: parts ? 2 : 1 });
    for (let scene = 0; scene < scenes; scene++) {
      if (scene > 0) blocks.push({ kind: "break", text: "* * *" });
      blocks.push({ kind: "text", text: prose(120, language, chapter + scene) });
      for (const line of WORDS[language].says) blocks.push({ kind: "dialogue", text: `— ${line}` });
      blocks.push({ kind: "text", text: prose(90, language, chapter * scene) });
    }
  }
  return blocks;
}

/** The counts a writer checks after an import. */
function summary(result: AnalysisResult) {
  const count = (test: (item: AnalysisResult["content"][number]) => boolean) => result.content.filter(test).length;
  return {
    parts: count((item) => item.type === "heading" && item.placeType === "part"),
    chapters: count((item) => item.type === "heading" && item.placeType === "chapter"),
    scenes: count((item) => item.type === "heading" && item.placeType === "scene"),
    dialogue: count((item) => item.type === "dialogue"),
    sceneBreaks: count((item) => item.type === "sceneBreak"),
  };
}

const shape: Shape = { parts: true, chapters: 30, scenes: 3 };
const expected = { parts: 3, chapters: 30, scenes: 0, dialogue: 30 * 3 * 3, sceneBreaks: 30 * 2 };

describe.each(["fr", "en"] as const)("a %s manuscript of 30 chapters in 3 parts", (language) => {
  const blocks = novel(language, shape);

  it("as plain text, with a title page and a dedication, found from the words of its headings", () => {
    const front =
      language === "fr"
        ? ["La Mer grise", "", "par Marie Dupont", "", "roman", "", "", "À ma mère, qui aimait la mer.", "", ""]
        : ["The Grey Sea", "", "by Jane Doe", "", "A Novel", "", "", "For my mother, who loved the sea.", "", ""];
    const text = [...front, ...blocks.flatMap((block) => [block.text, ""]), "FIN"].join("\n");
    const result = analyzeManuscript(readPlainText(text));
    expect(summary(result)).toEqual(expected);
    expect([result.meta.title, result.meta.author]).toEqual(language === "fr" ? ["La Mer grise", "Marie Dupont"] : ["The Grey Sea", "Jane Doe"]);
    expect(result.removed.map((aside) => [aside.kind, aside.count])).toEqual([
      ["endMarker", 1],
      ["titlePage", 3],
    ]);
    expect(result.stats.dialogueLines).toBe(expected.dialogue);
  });

  it("as Markdown, with its outline levels", () => {
    const text = blocks
      .map((block) => (block.kind === "heading" ? `${"#".repeat(block.level!)} ${block.text}` : block.kind === "break" ? "***" : block.text))
      .join("\n\n");
    const result = analyzeManuscript(readMarkdown(`---\ntitle: The Book\n---\n\n${text}\n`));
    expect(summary(result)).toEqual(expected);
    expect(result.decisions.filter((decision) => decision.confidence !== "sure" || !decision.applied)).toEqual([]);
  });

  it("as a word processor's document pasted: outline levels and centred ornaments", () => {
    const html = blocks
      .map((block) => {
        if (block.kind === "heading") return `<h${block.level}>${block.text}</h${block.level}>`;
        if (block.kind === "break") return `<p style="text-align:center">* * *</p>`;
        return `<p>${block.text}</p>`;
      })
      .join("");
    const result = analyzeManuscript(readHtml(`<html><body>${html}</body></html>`));
    expect(summary(result)).toEqual(expected);
  });
});

describe("a manuscript of scenes marked by a word processor", () => {
  it("maps three outline levels with text after the third to parts, chapters and scenes", () => {
    const markdown = [1, 2]
      .flatMap((part) => [`# Part ${part}`, ...[1, 2, 3].flatMap((chapter) => [`## Chapter ${(part - 1) * 3 + chapter}`, ...[1, 2].flatMap((scene) => [`### Scene ${scene}`, prose(200, "en", scene)])])])
      .join("\n\n");
    expect(summary(analyzeManuscript(readMarkdown(markdown)))).toEqual({ parts: 2, chapters: 6, scenes: 12, dialogue: 0, sceneBreaks: 0 });
  });
});
