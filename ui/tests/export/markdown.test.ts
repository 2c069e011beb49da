import { readFileSync, writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { escapeMarkdown, headingMarkdown, headingText, markdownText, runMarkdown } from "../../src/export/markdown";
import type { ExportHeading, ExportItem, ExportModel, ExportRun } from "../../src/export/model";

const MODELS = resolve(import.meta.dirname, "../../../tests/fixtures/export/models");

const heading = (role: ExportHeading["role"], label: string, title: string): ExportHeading => ({
  type: "heading",
  role,
  depth: 3,
  label,
  title,
});
const paragraph = (...runs: ExportRun[]): ExportItem => ({ type: "paragraph", runs });
const text = (title: string, ...content: ExportItem[]) => markdownText({ title, content });

describe("escapeMarkdown", () => {
  it.each([
    ["1. First", "1\\. First"],
    ["12) Twelfth", "12\\) Twelfth"],
    ["  3. indented", "  3\\. indented"],
    ["1.5 litres", "1.5 litres"],
    ["- item", "\\- item"],
    ["+ item", "\\+ item"],
    ["-\nnext", "\\-\nnext"],
    ["---", "---"],
    ["-item", "-item"],
    ["well-known - yes", "well-known - yes"],
    ["a_b", "a\\_b"],
    ["x|y", "x\\|y"],
    ["\\ ` * _ { } [ ] < > # ~", "\\\\ \\` \\* \\_ \\{ \\} \\[ \\] \\< \\> \\# \\~"],
    ["line\n- two\r+ three\u2028 4. four\u2029- five", "line\n\\- two\r\\+ three\u2028 4\\. four\u2029\\- five"],
  ])("escapes %j in body text as %j", (plain, escaped) => {
    expect(escapeMarkdown(plain)).toBe(escaped);
  });

  it("leaves the vertical bar alone in headings and escapes the rest there too", () => {
    expect(escapeMarkdown("x|y #1 a_b ~", false)).toBe("x|y \\#1 a\\_b \\~");
  });
});

describe("runMarkdown", () => {
  it.each([
    [{ text: " word ", italic: true }, " *word* "],
    [{ text: "  word ", italic: true }, "  *word* "],
    [{ text: "strong", bold: true }, "**strong**"],
    [{ text: "both", bold: true, italic: true }, "***both***"],
    [{ text: " ", bold: true }, " "],
    [{ text: "\u00a0\t", italic: true }, "\u00a0\t"],
    [{ text: "" }, ""],
    [{ text: "- dash", italic: true }, "*\\- dash*"],
    [{ text: "one\n- two" }, "one\n\\- two"],
    [{ text: "\ufeffa|b\ufeff", bold: true }, "\ufeff**a\\|b**\ufeff"],
  ] as [ExportRun, string][])("writes %j as %j", (run, markdown) => {
    expect(runMarkdown(run)).toBe(markdown);
  });
});

describe("headings", () => {
  it.each([
    [heading("chapter", "Chapter 3", "The Storm"), "### Chapter 3 · The Storm", "Chapter 3 · The Storm"],
    [heading("part", "Part II", ""), "## Part II", "Part II"],
    [heading("scene", "", "At sea"), "#### At sea", "At sea"],
    [heading("chapter", "", ""), "### ", ""],
    [heading("chapter", "Chapter #1", "x|y_z"), "### Chapter \\#1 · x|y\\_z", "Chapter #1 · x|y_z"],
  ])("%j gives the line %j and the text %j", (item, line, plain) => {
    expect(headingMarkdown(item)).toBe(line);
    expect(headingText(item)).toBe(plain);
  });
});

describe("markdownText", () => {
  it("gives one line feed for an empty model", () => {
    expect(text("")).toBe("\n");
  });

  it("puts the title first and separates every item by one blank line", () => {
    expect(
      text("Night", heading("chapter", "Chapter 1", "The Storm"), paragraph({ text: "Hello" }), { type: "sceneBreak" }),
    ).toBe("# Night\n\n### Chapter 1 · The Storm\n\nHello\n\n* * *\n");
  });

  it("writes a dialogue behind its dash, runs side by side, and a paragraph of no runs as an empty piece", () => {
    const model = text(
      "a|b",
      { type: "dialogue", runs: [{ text: "- Go", italic: true }, { text: " now" }] },
      paragraph({ text: "a", italic: true }, { text: "b", bold: true }),
      paragraph(),
      paragraph({ text: "end" }),
    );
    expect(model).toBe("# a|b\n\n— *\\- Go* now\n\n*a***b**\n\n\n\nend\n");
  });

  it("marks a chapter with three signs however deep it lies", () => {
    expect(text("", { ...heading("chapter", "Chapter 9", ""), depth: 0 })).toBe(
      text("", heading("chapter", "Chapter 9", "")),
    );
  });
});

describe("the Markdown of the fixture novel", () => {
  it("equals its golden text", () => {
    const model = JSON.parse(readFileSync(resolve(MODELS, "whole.json"), "utf8")) as ExportModel;
    const path = resolve(MODELS, "whole.md");
    if (process.env.TANSEL_WRITE_GOLDEN === "1") writeFileSync(path, markdownText(model));
    expect(markdownText(model)).toBe(readFileSync(path, "utf8"));
  });
});
