// The five export formats in the toolbar's order, and the choices a book keeps under
// `exportSettings` in its meta, read back value by value.
import type { ExportFormat } from "../../backend/backend";
import { STYLES, type PageSize, type Style } from "../../export/model";

export const FORMAT_IDS = ["docx", "pdf", "epub", "md", "net"] as const;
export type FormatId = (typeof FORMAT_IDS)[number];

export interface FormatRow {
  readonly id: FormatId;
  readonly extension: string;
  /** The back end lays out pages for the preview. */
  readonly paged: boolean;
  /** The style, the title page and the author's name apply. */
  readonly layout: boolean;
}

export const FORMATS: Readonly<Record<FormatId, FormatRow>> = {
  docx: { id: "docx", extension: "docx", paged: true, layout: true },
  pdf: { id: "pdf", extension: "pdf", paged: true, layout: true },
  epub: { id: "epub", extension: "epub", paged: false, layout: true },
  md: { id: "md", extension: "md", paged: false, layout: false },
  net: { id: "net", extension: "tansel", paged: false, layout: false },
};

/** The formats `export_file` writes; the clean copy has its own command. */
export const isFileFormat = (format: FormatId): format is ExportFormat => format !== "net";

export const SETTINGS_KEY = "exportSettings";

export const REFRESH_DELAY_MS = 300;
export const PAGE_WIDTH: Readonly<Record<Style, number>> = { manuscript: 357, book: 319 };
export const PAGE_RATIO: Readonly<Record<PageSize, number>> = { a4: 297 / 210, letter: 11 / 8.5 };
export const BOOK_PAGE_RATIO = 20 / 13;
export const WORDS_PER_PAGE: Readonly<Record<Style, number>> = { manuscript: 250, book: 290 };
/** A page this close above or below the visible area counts as visible. */
export const VISIBLE_MARGIN_PX = 300;
export const MARKDOWN_SHOWN = 12_000;
export const EPUB_SAMPLE_BLOCKS = 40;

export interface StoredExportSettings {
  readonly format: FormatId;
  readonly style: Style;
  readonly titlePage: boolean;
  readonly selection: readonly string[] | null;
}

/** Each value that is not of its form falls back alone; nothing stored gives the defaults. */
export function readExportSettings(stored: unknown): StoredExportSettings {
  const value =
    stored !== null && typeof stored === "object" && !Array.isArray(stored) ? (stored as Record<string, unknown>) : {};
  const { format, style, titlePage, selection } = value;
  return {
    format: FORMAT_IDS.includes(format as FormatId) ? (format as FormatId) : "pdf",
    style: STYLES.includes(style as Style) ? (style as Style) : "manuscript",
    titlePage: typeof titlePage === "boolean" ? titlePage : true,
    selection: Array.isArray(selection) ? selection.filter((id): id is string => typeof id === "string") : null,
  };
}

/** The file name of a written path: what follows its last "/" or "\". */
export const fileNameOf = (path: string): string =>
  path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);

/** At most `MARKDOWN_SHOWN` characters (code points), then "…". */
export function shownMarkdown(text: string): string {
  const characters = Array.from(text);
  return characters.length > MARKDOWN_SHOWN ? characters.slice(0, MARKDOWN_SHOWN).join("") + "…" : text;
}
