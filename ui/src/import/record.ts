// The common record of every manuscript reader: a flat list of paragraphs with the evidence that
// the source left about each. The analysis reads nothing else, and an unfinished review stores it
// as it stands, so its shape is a stored format: keys are present only when they say something.

/** A piece of a paragraph's text; `note` marks a footnote or endnote at its reference (empty text). */
export interface ReadRun {
  text: string;
  italic?: true;
  bold?: true;
  underline?: true;
  note?: string;
}

export type Alignment = "left" | "center" | "right" | "justify";

/** What a reader raised about a paragraph, in the order first raised. */
export type ParagraphFlag = "table" | "textBox" | "trackedChanges" | "math" | "symbol" | "bullet";

export interface ReadParagraph {
  runs: ReadRun[];
  align?: Alignment;
  /** The outline level the document gives the paragraph, 1 to 9. */
  heading?: number;
  styleName?: string;
  caps?: true;
  pageBreakBefore?: true;
  listText?: string;
  ornament?: true;
  flags?: ParagraphFlag[];
  sizeRatio?: number;
}

export interface ReadMeta {
  title?: string;
  author?: string;
  creator?: string;
}

export interface ReadCounts {
  footnotes: number;
  comments: number;
  trackedChanges: boolean;
  textBoxes: number;
  tables: number;
  tocRemoved: boolean;
}

/** Where a paste came from. */
export type PasteSource = "google" | "libreoffice" | "cocoa" | "word" | "web" | "text";

export interface ManuscriptRead {
  paragraphs: ReadParagraph[];
  meta: ReadMeta;
  counts: ReadCounts;
  /** Only in the record of a paste. */
  source?: PasteSource;
}

export const noCounts = (): ReadCounts => ({
  footnotes: 0,
  comments: 0,
  trackedChanges: false,
  textBoxes: 0,
  tables: 0,
  tocRemoved: false,
});

/** Splits at CR LF, CR and LF; a final line end does not make a last, empty line. */
export function splitLines(text: string): string[] {
  const lines = text.split(/\r\n|\r|\n/);
  if (lines.length > 1 && lines.at(-1) === "") lines.pop();
  return lines;
}

/** Whether the text holds a character other than white space. */
export const hasVisible = (text: string): boolean => /\S/u.test(text);

/** Formatting of a run, compared to merge neighbours with the same look. */
type RunLook = { italic?: boolean; bold?: boolean; underline?: boolean };

const sameLook = (run: ReadRun, look: RunLook): boolean =>
  run.note === undefined &&
  !!run.italic === !!look.italic &&
  !!run.bold === !!look.bold &&
  !!run.underline === !!look.underline;

/** Appends text to the runs, merging it into the last run when that run looks the same and is no note. */
export function appendText(runs: ReadRun[], text: string, look: RunLook): void {
  const last = runs.at(-1);
  if (last && sameLook(last, look)) {
    last.text += text;
    return;
  }
  const run: ReadRun = { text };
  if (look.italic) run.italic = true;
  if (look.bold) run.bold = true;
  if (look.underline) run.underline = true;
  runs.push(run);
}
