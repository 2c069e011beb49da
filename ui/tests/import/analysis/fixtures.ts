// Small reads for the analysis tests, and a compact picture of what the analysis made of them.

import { analyzeManuscript } from "../../../src/import/analysis/analyze";
import type { AnalysisOptions, AnalysisResult, ContentItem, ImportDecision } from "../../../src/import/analysis/types";
import { readPlainText } from "../../../src/import/plainText";
import { noCounts, type ManuscriptRead, type ReadMeta, type ReadParagraph } from "../../../src/import/record";

/** A paragraph of one plain run (no run for ""), with the evidence a word processor leaves. */
export const para = (text: string, extra: Partial<ReadParagraph> = {}): ReadParagraph => ({
  runs: text === "" ? [] : [{ text }],
  ...extra,
});

export const manuscript = (paragraphs: ReadParagraph[], meta: ReadMeta = {}): ManuscriptRead => ({
  paragraphs,
  meta,
  counts: noCounts(),
});

export const analyzeLines = (lines: string[], options?: AnalysisOptions): AnalysisResult =>
  analyzeManuscript(readPlainText(lines.join("\n")), options);

const ENGLISH = "the keeper walked along the shore and she was not afraid of the night that came from the sea".split(
  " ",
);
const FRENCH = "le gardien marchait dans la nuit et elle ne avait pas peur de la mer qui montait sur les rochers".split(
  " ",
);

/** A sentence of prose of about `words` words, ending with a full stop. */
export function prose(words: number, language: "en" | "fr" = "en", seed = 0): string {
  const vocabulary = language === "en" ? ENGLISH : FRENCH;
  const text = Array.from({ length: words }, (_, at) => vocabulary[(at * 7 + seed * 3) % vocabulary.length]).join(" ");
  return `${text[0]!.toUpperCase()}${text.slice(1)}.`;
}

const itemText = (item: ContentItem) => ("runs" in item ? item.runs.map((run) => run.text).join("") : "");

/** One line per item: "chapter Chapter 1 | The Storm", "p …", "d …", "***". */
export const outline = (result: AnalysisResult): string[] =>
  result.content.map((item) => {
    if (item.type === "heading") return `${item.placeType} ${item.label} | ${item.title}`;
    if (item.type === "sceneBreak") return "***";
    return `${item.type === "paragraph" ? "p" : "d"} ${itemText(item)}`;
  });

/** The decisions as [kind, rule, confidence, applied], optionally only those of some kinds. */
export const decided = (result: AnalysisResult, ...kinds: string[]): [string, string, string, boolean][] =>
  result.decisions
    .filter((decision: ImportDecision) => kinds.length === 0 || kinds.includes(decision.kind))
    .map((decision) => [decision.kind, decision.rule, decision.confidence, decision.applied]);

export const headings = (result: AnalysisResult) => outline(result).filter((line) => !/^(?:p|d) |^\*\*\*$/u.test(line));
