// The export model: the record that carries a book's exportable text and layout choices to the
// back end's reader (src/export/export_model.*), which refuses anything else.

export const EXPORT_MODEL_FORMAT = 1;

export const STYLES = ["manuscript", "book"] as const;
export const PAGE_SIZES = ["a4", "letter"] as const;
export const FACES = ["serif", "sans", "slab", "mono", "machine"] as const;
export const PARAGRAPH_SCHEMES = ["english", "french", "block"] as const;
export const SPACINGS = ["tight", "normal", "airy"] as const;

export type Style = (typeof STYLES)[number];
export type PageSize = (typeof PAGE_SIZES)[number];
export type Face = (typeof FACES)[number];
export type ParagraphScheme = (typeof PARAGRAPH_SCHEMES)[number];
export type Spacing = (typeof SPACINGS)[number];
export type HeadingRole = "part" | "chapter" | "scene";

export interface ExportSettings {
  style: Style;
  titlePage: boolean;
  pageSize: PageSize;
  face: Face;
  paragraphs: ParagraphScheme;
  spacing: Spacing;
}

/** A stretch of text with one emphasis; a flag is written only when it is true. */
export interface ExportRun {
  text: string;
  italic?: true;
  bold?: true;
}

export interface ExportHeading {
  type: "heading";
  role: HeadingRole;
  depth: number;
  label: string;
  title: string;
}

export interface ExportParagraph {
  type: "paragraph" | "dialogue";
  runs: ExportRun[];
}

export interface ExportSceneBreak {
  type: "sceneBreak";
}

export type ExportItem = ExportHeading | ExportParagraph | ExportSceneBreak;

export interface ExportModel {
  format: typeof EXPORT_MODEL_FORMAT;
  title: string;
  author: string;
  surname: string;
  language: string;
  words: number;
  settings: ExportSettings;
  content: ExportItem[];
}
