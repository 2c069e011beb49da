// The saved state of an unfinished review, the meta part of a pending import: enough to rebuild
// the review on the preview's snapshot after a restart.
import { countWords } from "../../book";
import type { BlockId } from "../../wyst";
import type { AnalysisOptions, ContentItem, LeftAside, LeftAsideKind } from "../analysis/types";
import type { ImportSource } from "../intake";
import type { Drawer } from "./drawers";
import type { BaselinePlace } from "./questions";

export const REVIEW_STATE_VERSION = 1;

export interface ReviewState {
  version: number;
  id: string;
  title: string;
  fileName: string;
  formatKey: string;
  source: ImportSource;
  options: AnalysisOptions;
  author: string;
  answered: string[];
  seen: [LeftAsideKind, LeftAside][];
  baseline: [BlockId, BaselinePlace][];
  blockIds: [number, BlockId][];
  edited: boolean;
  drawer: Drawer | null;
  words: number;
  points: number;
  createdAt: string;
  updatedAt: string;
}

/** The words of the analysed content: its paragraphs and dialogue lines. */
export function contentWords(content: readonly ContentItem[]): number {
  let words = 0;
  for (const item of content) if ("runs" in item) words += countWords(item.runs.map((run) => run.text).join(""));
  return words;
}

/** A saved state this review can take up; anything else is refused by its version. */
export function checkedState(state: Readonly<Record<string, unknown>>): ReviewState {
  if (state.version !== REVIEW_STATE_VERSION) throw new Error(`pending import: version ${String(state.version)} is not known`);
  return state as unknown as ReviewState;
}
