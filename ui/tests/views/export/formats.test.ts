import { describe, expect, it } from "vitest";
import type { ExportItem, ExportModel } from "../../../src/export/model";
import { epubSample } from "../../../src/views/export/epubSample";
import { fileNameOf, readExportSettings } from "../../../src/views/export/formats";

describe("the stored export choices", () => {
  it.each([
    ["nothing", undefined, { format: "pdf", style: "manuscript", titlePage: true, selection: null }],
    ["a list", ["md"], { format: "pdf", style: "manuscript", titlePage: true, selection: null }],
    [
      "every value",
      { format: "net", style: "book", titlePage: false, selection: ["a", "b"] },
      { format: "net", style: "book", titlePage: false, selection: ["a", "b"] },
    ],
    [
      "values of the wrong form",
      { format: "odt", style: "Book", titlePage: "yes", selection: "a" },
      { format: "pdf", style: "manuscript", titlePage: true, selection: null },
    ],
    [
      "a selection with other items",
      { format: "epub", selection: ["a", 2, null, "b"] },
      { format: "epub", style: "manuscript", titlePage: true, selection: ["a", "b"] },
    ],
  ])("read from %s", (_, stored, expected) => {
    expect(readExportSettings(stored)).toEqual(expected);
  });

  it.each([
    ["/home/lou/Tansel/Exports/Salt.pdf", "Salt.pdf"],
    ["C:\\Users\\lou\\Tansel\\Exports\\Salt.epub", "Salt.epub"],
    ["Salt.md", "Salt.md"],
  ])("names the written file of %s", (path, name) => {
    expect(fileNameOf(path)).toBe(name);
  });
});

const heading = (role: "part" | "chapter" | "scene", label: string, title: string): ExportItem => ({
  type: "heading",
  role,
  depth: 1,
  label,
  title,
});
const paragraph = (text: string, extra: Partial<{ italic: true; bold: true }> = {}): ExportItem => ({
  type: "paragraph",
  runs: [{ text, ...extra }],
});
const modelOf = (content: ExportItem[]) => ({ content }) as ExportModel;

describe("the first chapter on an e-reader", () => {
  it("opens at the first chapter and stops at the next heading that is not a scene", () => {
    const sample = epubSample(
      modelOf([
        heading("part", "Part I", "Shore"),
        paragraph("Before the chapter."),
        heading("chapter", "Chapter 1", "Tide"),
        paragraph("First."),
        { type: "dialogue", runs: [{ text: "Go.", bold: true, italic: true }] },
        heading("scene", "Scene 2", ""),
        paragraph("After the scene.", { bold: true }),
        { type: "sceneBreak" },
        paragraph("After the break."),
        heading("chapter", "Chapter 2", "Sand"),
        paragraph("Not shown."),
      ]),
    );
    expect(sample.label).toBe("Chapter 1");
    expect(sample.title).toBe("Tide");
    expect(sample.blocks).toEqual([
      { kind: "paragraph", runs: [{ text: "First." }], flush: true },
      { kind: "paragraph", runs: [{ text: "— " }, { text: "Go.", emphasis: "italic" }], flush: false },
      { kind: "break", text: "Scene 2" },
      { kind: "paragraph", runs: [{ text: "After the scene.", emphasis: "bold" }], flush: true },
      { kind: "break", text: "* * *" },
      { kind: "paragraph", runs: [{ text: "After the break." }], flush: true },
    ]);
  });

  it("takes the first heading when there is no chapter, and at most 40 blocks", () => {
    const many = Array.from({ length: 60 }, (_, n) => paragraph(`Line ${n}.`));
    const sample = epubSample(modelOf([heading("part", "Part I", ""), ...many]), false);
    expect(sample.label).toBe("Part I");
    expect(sample.blocks).toHaveLength(40);
    expect(sample.blocks.every((block) => block.kind === "paragraph" && !block.flush)).toBe(true);
  });

  it("starts at the beginning of a book without headings", () => {
    const sample = epubSample(modelOf([paragraph("Only text.")]));
    expect([sample.label, sample.title, sample.blocks.length]).toEqual(["", "", 1]);
  });
});
