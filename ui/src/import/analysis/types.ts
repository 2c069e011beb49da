// The analysis's options, its working units and its result.

import type { HeadingRole, ParsedHeading } from "../headings/headings";
import type { ContentItem as SharedContentItem } from "../../book/contentItems";
import type { Alignment, ParagraphFlag, ReadMeta } from "../record";

export interface AnalysisOptions {
  /** Extra blank lines between body paragraphs become scene breaks. */
  blankLineBreaks?: boolean;
  /** Exchanges written « … — … » are rewritten as dialogue lines. */
  guillemetExchanges?: boolean;
  underlineAsItalic?: boolean;
  /** Kinds of extra matter kept in the text instead of left aside. */
  keep?: ExtraKind[];
  /** Notes are written into the text between brackets; false leaves them aside. */
  notesInText?: boolean;
  /** The text before the first place: kept as an untitled opening, left aside, or made a chapter. */
  openingText?: "keep" | "drop" | "chapter";
}

export type ExtraKind = "toc" | "alsoBy" | "copyright";
export type PlaceKind = HeadingRole | "section";
export type UnitKind = "body" | "dialogue" | "sceneBreak" | "folded" | PlaceKind;
export type Confidence = "sure" | "likely" | "possible";
export type PlaceRule = "headingLevel" | "keyword" | "keywordLine" | "series" | "signature" | "section" | "openingText";

/** A run as the analysis keeps it: underline is read, but never reaches the content. */
export interface UnitRun {
  text: string;
  italic?: true;
  bold?: true;
  underline?: true;
}

/** One line of the read (or one outline heading) as the passes see and change it. */
export interface AnalysisUnit {
  source: number;
  original: string;
  runs: UnitRun[];
  text: string;
  gapBefore: number;
  pageBreakBefore: boolean;
  kind: UnitKind;
  heading?: number;
  /** A heading's first line and, when there are more, the rest joined by a space. */
  lines: string[];
  label: string;
  title: string;
  number: number | null;
  parsed: ParsedHeading | null;
  labelOnly: boolean;
  rule?: PlaceRule;
  confidence?: Confidence;
  /** The kind is settled for good: later passes leave the unit alone. */
  forced: boolean;
  styleName?: string;
  align?: Alignment;
  sizeRatio?: number;
  caps?: true;
  flags?: ParagraphFlag[];
  listText?: string;
  ornament?: true;
  /** Whether the text is shaped as a title, remembered with the text it was worked out for. */
  titleShape?: { text: string; shaped: boolean };
}

export type { ContentRun } from "../../book/contentItems";
export type ContentItem = SharedContentItem<{ placeType: PlaceKind }>;

export interface ImportDecision {
  /** The position in the content of the item concerned; 0 for a decision on the whole text. */
  index: number;
  kind: string;
  rule: string;
  confidence: Confidence;
  /** The unit's original text; empty for a decision on the whole text. */
  original: string;
  /** The content already follows it. */
  applied: boolean;
  count?: number;
}

export type LeftAsideKind =
  | "notes"
  | "whole-italic"
  | "whole-bold"
  | "whole-underline"
  | "endMarker"
  | ExtraKind
  | "bookTitle"
  | "titlePage"
  | "openingText"
  | "foldedHeading";

export interface LeftAside {
  kind: LeftAsideKind;
  count: number;
  samples: string[];
}

export interface AnalysisStats {
  words: number;
  gapBaseline: number;
  dialogueLines: number;
  notes: number;
}

export interface AnalysisResult {
  content: ContentItem[];
  decisions: ImportDecision[];
  removed: LeftAside[];
  meta: ReadMeta;
  stats: AnalysisStats;
}
