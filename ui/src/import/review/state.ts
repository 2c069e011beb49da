// What the saved state of a review counts of the manuscript: the words of its text.
import { countWords } from "../../book";
import type { ContentItem } from "../analysis/types";

/** The words of the analysed content: its paragraphs and dialogue lines. */
export function contentWords(content: readonly ContentItem[]): number {
  let words = 0;
  for (const item of content) if ("runs" in item) words += countWords(item.runs.map((run) => run.text).join(""));
  return words;
}
