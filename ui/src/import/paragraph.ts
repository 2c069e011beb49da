// The paragraph builder shared by the package readers: it gathers a paragraph's runs while the
// reader walks its content, counts what the analysis weighs (capitals, sizes, symbols,
// pictures), and turns it into the record's paragraph.

import { appendText, type Alignment, type ParagraphFlag, type ReadParagraph, type ReadRun } from "./record";

/** What the paragraph's style and its own properties say about it. */
export interface ParagraphProperties {
  align: Alignment;
  heading?: number;
  styleName?: string;
  pageBreakBefore: boolean;
  bottomBorder: boolean;
  tocStyle: boolean;
}

/** The look of a piece of text; `size` is in half-points. */
export interface TextFormat {
  italic: boolean;
  bold: boolean;
  underline: boolean;
  caps: boolean;
  size: number;
}

export interface ListLabel {
  bullet: boolean;
  text: string;
}

/** "-", the hyphens and dashes U+2010 to U+2015, and the minus sign. */
const SINGLE_DASH = /^[-\u2010-\u2015\u2212]$/u;

/** Characters other than white space, in UTF-16 units: the counts are only weighed against each other. */
const visibleCount = (text: string): number => text.replace(/\s+/g, "").length;

export class ParagraphBuilder<Properties extends ParagraphProperties = ParagraphProperties> {
  readonly runs: ReadRun[] = [];
  readonly flags: ParagraphFlag[];
  visible = false;
  /** Characters of text (white space aside), and those set in capitals. */
  private characters = 0;
  private capitals = 0;
  /** Characters per size in half-points, in the order the sizes were met. */
  readonly sizes = new Map<number, number>();
  private symbols = 0;
  private symbolCharacters = 0;
  private graphics = 0;
  private largeGraphic = false;
  /** The paragraph lies in a table of contents. */
  dropped = false;
  /** A page-starting section ends with it. */
  breakAfter = false;

  constructor(
    readonly properties: Properties,
    flags: readonly ParagraphFlag[],
    /** The continuation of a paragraph cut by a page break. */
    readonly split = false,
  ) {
    this.flags = [...flags];
  }

  get hasContent(): boolean {
    return this.visible || this.symbols > 0 || this.graphics > 0;
  }

  raise(flag: ParagraphFlag): void {
    if (!this.flags.includes(flag)) this.flags.push(flag);
  }

  addText(text: string, format: TextFormat): void {
    const count = visibleCount(text);
    this.characters += count;
    if (format.caps) this.capitals += count;
    if (count > 0) this.sizes.set(format.size, (this.sizes.get(format.size) ?? 0) + count);
    if (count > 0) this.visible = true;
    appendText(this.runs, text, format);
  }

  addSymbol(character: string, format: TextFormat): void {
    this.symbols++;
    this.symbolCharacters += visibleCount(character);
    this.raise("symbol");
    this.addText(character, format);
  }

  addNote(text: string): void {
    if (text !== "") this.runs.push({ text: "", note: text });
  }

  addGraphic(large: boolean): void {
    this.graphics++;
    if (large) this.largeGraphic = true;
  }

  /** The font size that covers the most characters; the first met wins a tie. */
  get size(): number | undefined {
    let best: number | undefined;
    let most = 0;
    for (const [size, count] of this.sizes) {
      if (count > most) {
        best = size;
        most = count;
      }
    }
    return best;
  }

  /** The rest of a paragraph after a page break inside it. */
  continuation(): ParagraphBuilder<Properties> {
    return new ParagraphBuilder({ ...this.properties, pageBreakBefore: false }, this.flags, true);
  }

  toParagraph(label: ListLabel | undefined): ReadParagraph {
    const { properties } = this;
    const paragraph: ReadParagraph = { runs: this.runs, align: properties.align };
    if (properties.heading !== undefined) paragraph.heading = properties.heading;
    if (properties.styleName !== undefined) paragraph.styleName = properties.styleName;
    if (this.visible && this.capitals === this.characters) paragraph.caps = true;
    if (properties.pageBreakBefore) paragraph.pageBreakBefore = true;
    if (label && label.bullet && !SINGLE_DASH.test(label.text)) this.raise("bullet");
    else if (label && label.text !== "") paragraph.listText = label.text;
    const onlySymbols = this.symbols > 0 && this.symbolCharacters === this.characters;
    if (onlySymbols) paragraph.runs = [];
    const smallPictures = this.graphics > 0 && !this.largeGraphic && this.characters === 0;
    if (onlySymbols || smallPictures || (properties.bottomBorder && !this.hasContent)) paragraph.ornament = true;
    if (this.flags.length > 0) paragraph.flags = this.flags;
    return paragraph;
  }
}

/** Emitted paragraphs with their sizes, for each one's size against the body text's. */
export class SizeRatios {
  private readonly sized: { paragraph: ReadParagraph; size: number }[] = [];
  private readonly totals = new Map<number, number>();

  record(paragraph: ReadParagraph, builder: ParagraphBuilder<ParagraphProperties>): void {
    for (const [size, count] of builder.sizes) this.totals.set(size, (this.totals.get(size) ?? 0) + count);
    const size = builder.size;
    if (size !== undefined && paragraph.runs.length > 0) this.sized.push({ paragraph, size });
  }

  /** Sets `sizeRatio` to two decimals; `fallback` is the body size of a document without text. */
  apply(fallback: number): void {
    let body = fallback;
    let most = 0;
    for (const [size, count] of this.totals) {
      if (count > most) {
        body = size;
        most = count;
      }
    }
    for (const { paragraph, size } of this.sized) paragraph.sizeRatio = Math.round((size / body) * 100 + 1e-9) / 100;
  }
}
