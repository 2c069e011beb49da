// The walk of a .docx body in reading order: blocks, paragraphs, runs. Tables of contents,
// deleted text and computed field results are left out; text boxes follow the paragraph that
// anchors them; a page break inside a paragraph cuts it in two.

import { ParagraphBuilder, SizeRatios, type ParagraphProperties, type TextFormat } from "../paragraph";
import { noCounts, type ParagraphFlag, type ReadCounts, type ReadParagraph } from "../record";
import { attr, child, descendants, elementsOf, is } from "../xml";
import { FieldStack } from "./fields";
import { M, MC, W } from "./names";
import type { DocxNumbering } from "./numbering";
import { val, type DocxStyles, type StyleChain } from "./styles";

interface DocxProperties extends ParagraphProperties {
  chain: StyleChain;
  numbering: { numId: string; level: number | undefined } | undefined;
}

type Builder = ParagraphBuilder<DocxProperties>;

export type NoteTexts = Record<"footnoteReference" | "endnoteReference", ReadonlyMap<string, string>>;

const MATH_FORMAT: TextFormat = { italic: false, bold: false, underline: false, caps: false, size: 20 };
const SMALL_PICTURE_EMU = 1_440_000;
const SOFT_HYPHEN = /\u00ad/g;
const NOT_NEW_PAGE = new Set(["continuous", "nextColumn"]);
const CONTAINERS = new Set(["tr", "tc", "customXml", "smartTag", "dir", "ins", "moveTo"]);
const INLINE_CONTAINERS = new Set(["hyperlink", "smartTag", "customXml", "dir", "bdo"]);

/** The chosen branch of a compatibility block: its first choice, else its fallback. */
const chosenBranch = (element: Element): Element | undefined =>
  child(element, MC, "Choice") ?? child(element, MC, "Fallback");

const isTableOfContentsControl = (sdt: Element): boolean =>
  (val(child(child(child(sdt, W, "sdtPr"), W, "docPartObj"), W, "docPartGallery")) ?? "").toLowerCase() ===
  "table of contents";

/** The section breaks that start a new page: those followed by a section whose type is a new page. */
function pageStartingSections(body: Element): Set<Element> {
  const sections = descendants(body, W, "sectPr").filter(
    (section) => section.parentElement?.localName !== "sectPrChange",
  );
  const starting = new Set<Element>();
  sections.forEach((section, index) => {
    const next = sections[index + 1];
    if (next && !NOT_NEW_PAGE.has(val(child(next, W, "type")) ?? "nextPage")) starting.add(section);
  });
  return starting;
}

/** The text boxes inside a drawing, through the chosen branch of each compatibility block. */
function textBoxesIn(element: Element, found: Element[] = []): Element[] {
  for (const inner of elementsOf(element)) {
    if (is(inner, MC, "AlternateContent")) {
      const branch = chosenBranch(inner);
      if (branch) textBoxesIn(branch, found);
    } else if (is(inner, W, "txbxContent")) found.push(inner);
    else textBoxesIn(inner, found);
  }
  return found;
}

/** A picture is small when its first extent is at most 4 cm wide; one without an extent is large. */
function isLargeGraphic(element: Element): boolean {
  const extent = Array.from(element.getElementsByTagName("*")).find((inner) => inner.localName === "extent");
  const width = Number(extent?.getAttribute("cx"));
  return !(width > 0 && width <= SMALL_PICTURE_EMU);
}

export class DocxBodyReader {
  readonly paragraphs: ReadParagraph[] = [];
  readonly counts: ReadCounts = noCounts();
  private readonly sizes = new SizeRatios();
  private readonly fields = new FieldStack(() => {
    this.counts.tocRemoved = true;
    if (this.builder) this.builder.dropped = true;
  });
  private readonly pageStarting: Set<Element>;
  private pageBreakPending = false;
  /** The paragraph whose mark was deleted: the next paragraph joins it. */
  private keptOpen: Builder | undefined;
  /** The paragraph being built, and the text boxes met in it. */
  private builder: Builder | undefined;
  private textBoxes: Element[] = [];

  constructor(
    private readonly body: Element,
    private readonly styles: DocxStyles,
    private readonly numbering: DocxNumbering,
    /** Note texts by id, one table per kind of reference: footnotes and endnotes number apart. */
    private readonly notes: NoteTexts,
  ) {
    this.pageStarting = pageStartingSections(body);
  }

  read(): void {
    this.blocks(this.body, []);
    if (this.keptOpen) this.finish(this.keptOpen);
    this.keptOpen = undefined;
    this.sizes.apply(20);
  }

  private blocks(container: Element, flags: readonly ParagraphFlag[]): void {
    for (const element of elementsOf(container)) this.block(element, flags);
  }

  private block(element: Element, flags: readonly ParagraphFlag[]): void {
    if (is(element, MC, "AlternateContent")) {
      const branch = chosenBranch(element);
      if (branch) this.blocks(branch, flags);
      return;
    }
    if (element.namespaceURI !== W) return;
    const name = element.localName;
    if (name === "p") this.paragraph(element, flags);
    else if (name === "tbl") {
      this.counts.tables++;
      this.blocks(element, flags.includes("table") ? flags : [...flags, "table"]);
    } else if (name === "sdt") {
      if (isTableOfContentsControl(element)) this.counts.tocRemoved = true;
      else {
        const content = child(element, W, "sdtContent");
        if (content) this.blocks(content, flags);
      }
    } else if (CONTAINERS.has(name)) this.blocks(element, flags);
  }

  private newBuilder(pPr: Element | undefined, flags: readonly ParagraphFlag[]): Builder {
    const chain = this.styles.paragraphChain(pPr);
    const properties: DocxProperties = {
      ...this.styles.paragraphProperties(pPr, chain),
      chain,
      numbering: this.styles.numbering(pPr, chain),
    };
    return new ParagraphBuilder(properties, flags);
  }

  private paragraph(element: Element, flags: readonly ParagraphFlag[]): void {
    const inTextBox = flags.includes("textBox");
    const pPr = child(element, W, "pPr");
    const outer = { builder: this.builder, textBoxes: this.textBoxes };
    let builder: Builder;
    if (!inTextBox && this.keptOpen) builder = this.keptOpen;
    else builder = this.newBuilder(pPr, flags);
    if (!inTextBox) this.keptOpen = undefined;
    this.builder = builder;
    this.textBoxes = [];
    if (this.fields.inDroppedWhole) builder.dropped = true;
    this.inline(element);
    builder = this.builder;
    const section = child(pPr, W, "sectPr");
    if (section && this.pageStarting.has(section)) builder.breakAfter = true;
    const markRPr = child(pPr, W, "rPr");
    const markDeleted = child(markRPr, W, "del") !== undefined || child(markRPr, W, "moveFrom") !== undefined;
    if (markDeleted) this.counts.trackedChanges = true;
    if (markDeleted && !inTextBox) this.keptOpen = builder;
    else this.finish(builder);
    const boxes = this.textBoxes;
    this.builder = outer.builder;
    this.textBoxes = outer.textBoxes;
    const boxFlags: ParagraphFlag[] = [...flags.filter((flag) => flag !== "textBox"), "textBox"];
    for (const box of boxes) this.blocks(box, boxFlags);
  }

  private finish(builder: Builder): void {
    if (builder.properties.tocStyle) {
      this.counts.tocRemoved = true;
    } else if ((!builder.dropped || builder.visible) && !(builder.split && !builder.hasContent)) {
      const { numbering } = builder.properties;
      const label = numbering && this.numbering.label(numbering.numId, numbering.level, builder.properties.chain);
      const paragraph = builder.toParagraph(label);
      if (builder.hasContent && this.pageBreakPending) {
        paragraph.pageBreakBefore = true;
        this.pageBreakPending = false;
      }
      this.paragraphs.push(paragraph);
      this.sizes.record(paragraph, builder);
    }
    if (builder.breakAfter) this.pageBreakPending = true;
  }

  private inline(container: Element): void {
    for (const element of elementsOf(container)) this.inlineElement(element);
  }

  private inlineElement(element: Element): void {
    const ns = element.namespaceURI;
    const name = element.localName;
    if (ns === MC && name === "AlternateContent") {
      const branch = chosenBranch(element);
      if (branch) this.inline(branch);
    } else if (ns === M) {
      if (name === "oMath" || name === "oMathPara") this.math(element);
    } else if (ns !== W) {
      return;
    } else if (name === "r") this.run(element);
    else if (name === "ins" || name === "moveTo") {
      this.markTracked();
      this.inline(element);
    } else if (name === "del" || name === "moveFrom") this.markTracked();
    else if (INLINE_CONTAINERS.has(name)) this.inline(element);
    else if (name === "sdt") {
      if (isTableOfContentsControl(element)) {
        this.counts.tocRemoved = true;
        this.current.dropped = true;
      } else {
        const content = child(element, W, "sdtContent");
        if (content) this.inline(content);
      }
    } else if (name === "fldSimple") this.fields.simple(element, () => this.inline(element));
  }

  private get current(): Builder {
    if (!this.builder) throw new Error("inline content outside a paragraph");
    return this.builder;
  }

  private markTracked(): void {
    this.counts.trackedChanges = true;
    this.current.raise("trackedChanges");
  }

  private math(element: Element): void {
    this.current.raise("math");
    if (this.fields.suppressed) return;
    const text = descendants(element, M, "t")
      .map((t) => t.textContent ?? "")
      .join("");
    this.addText(text, MATH_FORMAT);
  }

  private addText(text: string, format: TextFormat): void {
    const kept = text.replace(SOFT_HYPHEN, "");
    if (kept !== "" && !this.fields.suppressed) this.current.addText(kept, format);
  }

  private run(run: Element): void {
    const { format, hidden } = this.styles.runFormat(child(run, W, "rPr"), this.current.properties.chain);
    this.runChildren(run, format, hidden);
  }

  private runChildren(container: Element, format: TextFormat, hidden: boolean): void {
    for (const element of elementsOf(container)) {
      if (is(element, MC, "AlternateContent")) {
        const branch = chosenBranch(element);
        if (branch) this.runChildren(branch, format, hidden);
      } else if (is(element, W, "fldChar")) this.fields.character(element);
      else if (is(element, W, "instrText")) this.fields.instruction(element.textContent ?? "");
      else if (!hidden && element.namespaceURI === W) this.runContent(element, format);
    }
  }

  private runContent(element: Element, format: TextFormat): void {
    switch (element.localName) {
      case "t":
        return this.addText(element.textContent ?? "", format);
      case "tab":
      case "ptab":
        return this.addText("\t", format);
      case "cr":
        return this.addText("\n", format);
      case "noBreakHyphen":
        return this.addText("-", format);
      case "br": {
        const type = attr(element, W, "type");
        return type === "page" || type === "column" ? this.pageBreak() : this.addText("\n", format);
      }
      case "sym":
        return this.symbol(element, format);
      case "footnoteReference":
      case "endnoteReference": {
        const note = this.notes[element.localName].get(attr(element, W, "id") ?? "");
        if (note !== undefined && !this.fields.suppressed) this.current.addNote(note);
        return;
      }
      case "drawing":
      case "pict":
      case "object":
        return this.drawing(element);
    }
  }

  private symbol(element: Element, format: TextFormat): void {
    if (this.fields.suppressed) return;
    const code = attr(element, W, "char") ?? "";
    const value = /^[0-9a-f]+$/i.test(code) ? Number.parseInt(code, 16) : NaN;
    // F000 to F0FF are a symbol font's own glyphs: no character stands for them.
    const valid = !Number.isNaN(value) && !(value >= 0xf000 && value <= 0xf0ff) && value <= 0x10ffff;
    this.current.addSymbol(valid ? String.fromCodePoint(value) : "\ufffd", format);
  }

  private drawing(element: Element): void {
    if (this.fields.suppressed) return;
    const boxes = textBoxesIn(element);
    this.counts.textBoxes += boxes.length;
    this.textBoxes.push(...boxes);
    if (boxes.length === 0) this.current.addGraphic(isLargeGraphic(element));
  }

  /** A page break inside a paragraph: what came before is a paragraph of its own. */
  private pageBreak(): void {
    if (this.fields.suppressed) return;
    if (this.current.hasContent) {
      const rest = this.current.continuation();
      this.finish(this.current);
      this.builder = rest;
    }
    this.pageBreakPending = true;
  }
}
