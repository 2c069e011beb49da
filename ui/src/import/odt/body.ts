// The walk of an .odt body: paragraphs and headings, lists with their labels, tables, sections
// and text boxes. Indexes and deleted text are left out; white space collapses as the format says.

import { ParagraphBuilder, SizeRatios, type ListLabel, type TextFormat } from "../paragraph";
import { noCounts, type ParagraphFlag, type ReadCounts, type ReadParagraph } from "../record";
import { attr, child, descendants, elementsOf, is } from "../xml";
import { DRAW, OFFICE, SVG, TABLE, TEXT } from "./names";
import type { OdtNumbering } from "./numbering";
import { halfPoints, type OdtChain, type OdtParagraphProperties, type OdtStyles } from "./styles";

type Builder = ParagraphBuilder<OdtParagraphProperties>;

interface ListContext {
  level: number;
  style: string | undefined;
}

interface ItemContext {
  labelGiven: boolean;
  header: boolean;
  start: number | undefined;
}

interface Context {
  flags: readonly ParagraphFlag[];
  list?: ListContext;
  item?: ItemContext;
}

/** 4 cm in half-points: a picture at most this wide is small. */
const SMALL_PICTURE = 113.4 * 2;
const SOFT_HYPHEN = /\u00ad/g;
const INDEXES = new Set([
  "table-of-content",
  "alphabetical-index",
  "user-index",
  "illustration-index",
  "table-index",
  "object-index",
  "bibliography",
]);
const DECLARATIONS = new Set([
  "sequence-decls",
  "variable-decls",
  "user-field-decls",
  "dde-connection-decls",
  "soft-page-break",
]);
const TABLE_CONTAINERS = new Set([
  "table-row",
  "table-cell",
  "table-header-rows",
  "table-rows",
  "table-row-group",
  "table-header-columns",
]);
const CHANGE_MARKS = new Set(["change-start", "change-end", "change"]);
const INLINE_PASSED = new Set([
  "page-number",
  "page-count",
  "bookmark",
  "bookmark-start",
  "bookmark-end",
  "reference-mark",
  "reference-mark-start",
  "reference-mark-end",
  "soft-page-break",
  "ruby-text",
  "sequence-decls",
]);

const positive = (value: string | null): number | undefined => {
  const parsed = Number.parseInt(value ?? "", 10);
  return parsed > 0 ? parsed : undefined;
};

/** The text boxes of a drawing element: itself when it is one, else those below it. */
const textBoxesOf = (element: Element): Element[] =>
  is(element, DRAW, "text-box") ? [element] : descendants(element, DRAW, "text-box");

const collapse = (text: string): string => text.replace(/\s+/g, " ").trim();

/** A note's text: each part of its body, spaces for the spacing elements, joined by single spaces. */
function noteText(note: Element): string {
  const body = child(note, TEXT, "note-body");
  if (!body) return "";
  const textOf = (node: Node): string => {
    if (node.nodeType === 3 || node.nodeType === 4) return node.nodeValue ?? "";
    if (node.nodeType !== 1) return "";
    const element = node as Element;
    if (element.namespaceURI === TEXT && ["s", "tab", "line-break"].includes(element.localName)) return " ";
    return Array.from(element.childNodes, textOf).join("");
  };
  return elementsOf(body)
    .map((part) => collapse(textOf(part)))
    .filter((text) => text !== "")
    .join(" ");
}

export class OdtBodyReader {
  readonly paragraphs: ReadParagraph[] = [];
  readonly counts: ReadCounts = noCounts();
  private readonly sizes = new SizeRatios();
  private pageBreakPending = false;
  private contentEmitted = false;
  private keptOpen: Builder | undefined;
  private readonly openDeletions = new Set<string>();
  private builder: Builder | undefined;
  private label: ListLabel | undefined;
  private keptLabel: ListLabel | undefined;
  private textBoxes: Element[] = [];
  private chains: OdtChain[] = [];
  private formats: { format: TextFormat; hidden: boolean }[] = [];
  private atSpace = true;

  constructor(
    private readonly styles: OdtStyles,
    private readonly numbering: OdtNumbering,
    private readonly deletions: ReadonlySet<string>,
  ) {}

  read(body: Element): void {
    this.blocks(body, { flags: [] });
    if (this.keptOpen) this.finish(this.keptOpen, this.keptLabel);
    this.keptOpen = undefined;
    this.sizes.apply(24);
  }

  private blocks(container: Element, context: Context): void {
    for (const element of elementsOf(container)) this.block(element, context);
  }

  private block(element: Element, context: Context): void {
    const ns = element.namespaceURI;
    const name = element.localName;
    if (ns === DRAW) this.textBoxBlocks(textBoxesOf(element), context.flags);
    else if (ns === TABLE) {
      if (name === "table") {
        this.counts.tables++;
        this.blocks(element, { ...context, flags: withFlag(context.flags, "table") });
      } else if (TABLE_CONTAINERS.has(name)) this.blocks(element, context);
    } else if (ns !== TEXT) return;
    else if (INDEXES.has(name)) this.counts.tocRemoved = true;
    else if (name === "tracked-changes") this.counts.trackedChanges = true;
    else if (DECLARATIONS.has(name)) return;
    else if (name === "p" || name === "h") this.paragraph(element, context);
    else if (name === "list") this.list(element, context);
    else if (name === "section" || name === "numbered-paragraph") this.blocks(element, context);
    else if (CHANGE_MARKS.has(name)) this.changeMark(element);
  }

  private textBoxBlocks(boxes: readonly Element[], flags: readonly ParagraphFlag[]): void {
    this.counts.textBoxes += boxes.length;
    for (const box of boxes) this.blocks(box, { flags: withFlag(flags, "textBox") });
  }

  private list(element: Element, context: Context): void {
    const list: ListContext = {
      level: (context.list?.level ?? 0) + 1,
      style: attr(element, TEXT, "style-name") ?? context.list?.style,
    };
    const continues =
      attr(element, TEXT, "continue-numbering") === "true" || attr(element, TEXT, "continue-list") !== null;
    if (list.level === 1 && list.style !== undefined && !continues) this.numbering.restart(list.style);
    for (const item of elementsOf(element)) {
      if (!is(item, TEXT, "list-item") && !is(item, TEXT, "list-header")) continue;
      const itemContext: ItemContext = {
        labelGiven: false,
        header: item.localName === "list-header",
        start: positive(attr(item, TEXT, "start-value")),
      };
      this.blocks(item, { flags: context.flags, list, item: itemContext });
    }
  }

  private listLabel(element: Element, properties: OdtParagraphProperties, context: Context): ListLabel | undefined {
    const { list, item } = context;
    if (list && item) {
      if (item.labelGiven) return undefined;
      item.labelGiven = true;
      const style = list.style ?? properties.listStyle;
      if (item.header || style === undefined) return undefined;
      return this.numbering.listLabel(style, list.level, item.start);
    }
    if (!is(element, TEXT, "h") || attr(element, TEXT, "is-list-header") === "true") return undefined;
    const restart = attr(element, TEXT, "restart-numbering") === "true";
    return this.numbering.outlineLabel(
      headingLevel(element),
      restart ? positive(attr(element, TEXT, "start-value")) : undefined,
    );
  }

  private paragraph(element: Element, context: Context): void {
    const inTextBox = context.flags.includes("textBox");
    const outer = {
      builder: this.builder,
      label: this.label,
      textBoxes: this.textBoxes,
      chains: this.chains,
      formats: this.formats,
    };
    if (!inTextBox && this.keptOpen) {
      this.builder = this.keptOpen;
      this.label = this.keptLabel;
    } else {
      const properties = this.styles.paragraphProperties(attr(element, TEXT, "style-name"));
      if (is(element, TEXT, "h")) properties.heading = headingLevel(element);
      this.label = this.listLabel(element, properties, context);
      this.builder = new ParagraphBuilder(properties, context.flags);
    }
    if (!inTextBox) this.keptOpen = undefined;
    const builder = this.builder;
    this.atSpace = true;
    this.textBoxes = [];
    this.chains = [builder.properties.chain];
    this.formats = [this.styles.format(this.chains)];
    this.inline(element);
    if (this.openDeletions.size > 0 && !inTextBox) {
      this.keptOpen = builder;
      this.keptLabel = this.label;
    } else this.finish(builder, this.label);
    const boxes = this.textBoxes;
    ({
      builder: this.builder,
      label: this.label,
      textBoxes: this.textBoxes,
      chains: this.chains,
      formats: this.formats,
    } = outer);
    this.textBoxBlocks(boxes, context.flags);
  }

  private finish(builder: Builder, label: ListLabel | undefined): void {
    const { properties } = builder;
    if (properties.tocStyle) {
      this.counts.tocRemoved = true;
      return;
    }
    const paragraph = builder.toParagraph(label);
    const content = builder.hasContent;
    if ((content && this.pageBreakPending) || (properties.masterBreak && this.contentEmitted))
      paragraph.pageBreakBefore = true;
    if (content) {
      this.pageBreakPending = false;
      this.contentEmitted = true;
    }
    this.paragraphs.push(paragraph);
    this.sizes.record(paragraph, builder);
    if (properties.breakAfter) this.pageBreakPending = true;
  }

  private get current(): { format: TextFormat; hidden: boolean } {
    const top = this.formats.at(-1);
    if (!top) throw new Error("text outside a paragraph");
    return top;
  }

  private inline(container: Element): void {
    for (const node of container.childNodes) {
      if (node.nodeType === 3 || node.nodeType === 4) this.text(node.nodeValue ?? "");
      else if (node.nodeType === 1) this.inlineElement(node as Element);
    }
  }

  private text(raw: string): void {
    let text = raw.replace(/[ \t\r\n]+/g, " ");
    if (this.atSpace && text.startsWith(" ")) text = text.slice(1);
    if (this.add(text)) this.atSpace = text.endsWith(" ");
  }

  /** Adds text in the current format; answers whether anything was left to add. */
  private add(text: string): boolean {
    const kept = text.replace(SOFT_HYPHEN, "");
    if (kept === "") return false;
    this.atSpace = false;
    const { format, hidden } = this.current;
    if (!hidden) this.builder?.addText(kept, format);
    return true;
  }

  private inlineElement(element: Element): void {
    const ns = element.namespaceURI;
    const name = element.localName;
    if (ns === DRAW) this.drawing(element);
    else if (ns === OFFICE && name === "annotation") this.counts.comments++;
    else if (ns !== TEXT) return;
    else if (name === "span") this.span(element);
    else if (name === "s") this.add(" ".repeat(positive(attr(element, TEXT, "c")) ?? 1));
    else if (name === "tab") this.add("\t");
    else if (name === "line-break") this.add("\n");
    else if (name === "note") this.note(element);
    else if (name === "tracked-changes") this.counts.trackedChanges = true;
    else if (CHANGE_MARKS.has(name)) this.changeMark(element);
    else if (!INLINE_PASSED.has(name)) this.inline(element);
  }

  private span(element: Element): void {
    this.chains.push(this.styles.chain(attr(element, TEXT, "style-name"), "text"));
    this.formats.push(this.styles.format(this.chains));
    this.inline(element);
    this.chains.pop();
    this.formats.pop();
  }

  private note(element: Element): void {
    this.counts.footnotes++;
    if (!this.current.hidden) this.builder?.addNote(noteText(element));
    this.atSpace = false;
  }

  private drawing(element: Element): void {
    const boxes = textBoxesOf(element);
    if (boxes.length > 0) {
      this.textBoxes.push(...boxes);
      return;
    }
    if (descendants(element, DRAW, "image").length === 0 || descendants(element, DRAW, "object").length > 0) return;
    const width = halfPoints(attr(element, SVG, "width"), 0);
    this.builder?.addGraphic(!(width !== undefined && width > 0 && width <= SMALL_PICTURE));
  }

  private changeMark(element: Element): void {
    this.counts.trackedChanges = true;
    this.builder?.raise("trackedChanges");
    const id = attr(element, TEXT, "change-id") ?? attr(element, TEXT, "id");
    if (id === null || !this.deletions.has(id)) return;
    if (element.localName === "change-start") this.openDeletions.add(id);
    else if (element.localName === "change-end") this.openDeletions.delete(id);
  }
}

const withFlag = (flags: readonly ParagraphFlag[], flag: ParagraphFlag): readonly ParagraphFlag[] =>
  flags.includes(flag) ? flags : [...flags, flag];

/** A heading's level: 1 when absent or 0, at most 9. */
const headingLevel = (element: Element): number => Math.min(positive(attr(element, TEXT, "outline-level")) ?? 1, 9);
