// The saved state of an unfinished import review: the meta part of its pending-import file. The
// review builds it at every autosave and reads it back on a resume; the library lists its rows
// from it. Keys are written in this order.

import type { ImportSource } from "./intake";
import type { BlockId } from "../wyst";
import type { AnalysisOptions, LeftAside, LeftAsideKind } from "./analysis/types";

export const PENDING_STATE_VERSION = 1;

/** The drawer open under the review's plan. */
export type ReviewDrawer = "aside" | "suggest";

/** A place of the preview as it was built: its type, the place that holds it and the place before it. */
export interface BaselinePlace {
  readonly type: string;
  readonly parentId: BlockId | undefined;
  readonly prevId: BlockId | undefined;
}

export interface PendingState {
  version: typeof PENDING_STATE_VERSION;
  /** The import's id; names the pending file. */
  id: string;
  /** The book's title, trimmed. */
  title: string;
  /** The file's name; empty for a paste. */
  fileName: string;
  formatKey: string;
  source: ImportSource;
  options: AnalysisOptions;
  author: string;
  /** Keys of the answered questions: the decision's kind, ":" and its content index. */
  answered: string[];
  /** Every kind of matter left aside during the review, with its latest analysis. */
  seen: [LeftAsideKind, LeftAside][];
  baseline: [BlockId, BaselinePlace][];
  /** The preview's block made from each content item. */
  blockIds: [number, BlockId][];
  /** The writer changed the preview since it was built. */
  edited: boolean;
  drawer: ReviewDrawer | null;
  words: number;
  /** Points still undecided. */
  points: number;
  /** When the review first began; kept across resumes. */
  createdAt: string;
  /** When this state was saved. */
  updatedAt: string;
}

/** A meta as it comes back from a pending file: refused unless it is of the version this front end writes. */
export function checkedPendingState(meta: Readonly<Record<string, unknown>>): PendingState {
  if (meta.version !== PENDING_STATE_VERSION)
    throw new Error(`pending import: version ${String(meta.version)} is not known`);
  return meta as unknown as PendingState;
}
