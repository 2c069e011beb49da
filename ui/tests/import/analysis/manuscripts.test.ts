// Whole manuscripts made here, as the readers read them, and the structure the analysis finds.

import { describe, expect, it } from "vitest";
import { analyzeManuscript } from "../../../src/import/analysis/analyze";
import { readMarkdown } from "../../../src/import/markdown/markdown";
import { readHtml } from "../../../src/import/pasted/pasted";
import { readPlainText } from "../../../src/import/plainText";
import { prose } from "./fixtures";
import { expected, novel, shape, summary } from "./novel";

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
    expect([result.meta.title, result.meta.author]).toEqual(
      language === "fr" ? ["La Mer grise", "Marie Dupont"] : ["The Grey Sea", "Jane Doe"],
    );
    expect(result.removed.map((aside) => [aside.kind, aside.count])).toEqual([
      ["endMarker", 1],
      ["titlePage", 3],
    ]);
    expect(result.stats.dialogueLines).toBe(expected.dialogue);
  });

  it("as Markdown, with its outline levels", () => {
    const text = blocks
      .map((block) =>
        block.kind === "heading"
          ? `${"#".repeat(block.level!)} ${block.text}`
          : block.kind === "break"
            ? "***"
            : block.text,
      )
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
      .flatMap((part) => [
        `# Part ${part}`,
        ...[1, 2, 3].flatMap((chapter) => [
          `## Chapter ${(part - 1) * 3 + chapter}`,
          ...[1, 2].flatMap((scene) => [`### Scene ${scene}`, prose(200, "en", scene)]),
        ]),
      ])
      .join("\n\n");
    expect(summary(analyzeManuscript(readMarkdown(markdown)))).toEqual({
      parts: 2,
      chapters: 6,
      scenes: 12,
      dialogue: 0,
      sceneBreaks: 0,
    });
  });
});
