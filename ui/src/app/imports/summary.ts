// What the import card tells of an analysed manuscript: what was found, in one or two sentences,
// and what was left aside.

import { contentWords } from "../../import/review/state";
import type { AnalysisResult, ContentItem } from "../../import/analysis/types";
import { activeI18n } from "../../i18n/active";
import { texts } from "../../i18n/texts";

export interface FoundCounts {
  prologue: number;
  parts: number;
  chapters: number;
  /** Scene breaks and scene headings. */
  scenes: number;
}

export interface ImportStats {
  words: number;
  chapters: number;
  dialogue: number;
}

const headingsOf = (content: readonly ContentItem[], type: string): number =>
  content.filter((item) => item.type === "heading" && item.placeType === type).length;

export function foundCounts(result: AnalysisResult): FoundCounts {
  const { content } = result;
  return {
    prologue: headingsOf(content, "prologue"),
    parts: headingsOf(content, "part"),
    chapters: headingsOf(content, "chapter"),
    scenes: content.filter((item) => item.type === "sceneBreak").length + headingsOf(content, "scene"),
  };
}

export function importStats(result: AnalysisResult, found: FoundCounts): ImportStats {
  return { words: contentWords(result.content), chapters: found.chapters, dialogue: result.stats.dialogueLines };
}

const figure = (n: number): string => activeI18n()?.formatNumber(n) ?? String(n);
/** Up to twelve in words, larger counts in figures. */
const counted = (n: number): string => texts.import.summary.numbers[n] ?? figure(n);
const sentence = (text: string): string => `${text.charAt(0).toUpperCase()}${text.slice(1)}.`;

export function summarySentence(found: FoundCounts, scenes: number, dialogue: number): string {
  const words = texts.import.summary;
  const listed = [
    ...(found.prologue > 0 ? [words.prologue] : []),
    ...(found.parts > 0 ? [words.parts(found.parts, counted(found.parts))] : []),
    ...(found.chapters > 0 ? [words.chapters(found.chapters, counted(found.chapters))] : []),
  ];
  const first = listed.length > 0 ? sentence(words.list(listed)) : words.noChapter;
  const second = [
    ...(dialogue > 0 ? [words.dialogue(dialogue, figure(dialogue))] : []),
    ...(scenes > 0 ? [words.scenes(scenes, figure(scenes))] : []),
  ];
  return second.length > 0 ? `${first} ${sentence(second.join(", "))}` : first;
}

/** "Left aside: …." with the kinds the card has a text for; empty when none. */
export function leftOutLine(result: AnalysisResult): string {
  const names = texts.import.removed as Readonly<Record<string, string>>;
  const listed = result.removed.filter((item) => Object.hasOwn(names, item.kind)).map((item) => names[item.kind]!);
  return listed.length > 0 ? texts.import.leftOut(listed) : "";
}

/** The label of a format key; empty for none, "File" for a key without its own. */
export function formatLabel(key: string): string {
  if (key === "") return "";
  const labels = texts.import.format as Readonly<Record<string, string>>;
  return Object.hasOwn(labels, key) && key !== "other" ? labels[key]! : texts.import.format.other;
}
