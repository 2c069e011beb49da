// The export model: the record that carries a book's exportable text and layout choices to the
// back end's reader (src/export/export_model.*), which refuses anything else. Its items are the
// book's flat content items, a heading carrying its depth.
import type { ContentHeading, ContentItem, ContentRun } from "../book/contentItems";

export type { HeadingRole } from "../book/contentItems";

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

export interface ExportSettings {
  style: Style;
  titlePage: boolean;
  pageSize: PageSize;
  face: Face;
  paragraphs: ParagraphScheme;
  spacing: Spacing;
}

export type ExportRun = ContentRun;
export type ExportHeading = ContentHeading<{ depth: number }>;
export type ExportItem = ContentItem<{ depth: number }>;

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
