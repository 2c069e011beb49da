// The walk of a pasted document's body: blocks become paragraphs, inline formatting becomes
// runs, line breaks and page breaks are kept, and Word's list markers, notes and hidden parts
// are understood.

import { appendText, type Alignment, type ReadCounts, type ReadParagraph, type ReadRun } from "../record";
import { collapse, isNoteArea, noteReference, type Notes } from "./notes";
import { alignmentOf, readDeclarations, rulesFor, type Declarations, type StyleRules } from "./styles";

interface TextFormat {
  bold: boolean;
  italic: boolean;
  underline: boolean;
  pre: boolean;
  align?: Alignment;
}

interface Gathered {
  runs: ReadRun[];
  heading?: number;
  align?: Alignment;
  listText?: string;
  touched: boolean;
  image: boolean;
  ornament: boolean;
}

const TEXT_NODE = 3;
const ELEMENT_NODE = 1;
const COMMENT_NODE = 8;

const SKIPPED = new Set([
  "script",
  "style",
  "meta",
  "head",
  "title",
  "link",
  "noscript",
  "template",
  "svg",
  "math",
  "object",
  "iframe",
]);
const BLOCKS = new Set([
  "p",
  "div",
  "h1",
  "h2",
  "h3",
  "h4",
  "h5",
  "h6",
  "li",
  "ul",
  "ol",
  "dl",
  "dt",
  "dd",
  "blockquote",
  "pre",
  "center",
  "address",
  "section",
  "article",
  "header",
  "footer",
  "main",
  "nav",
  "aside",
  "figure",
  "figcaption",
  "form",
  "fieldset",
  "table",
  "thead",
  "tbody",
  "tfoot",
  "tr",
  "td",
  "th",
  "caption",
]);
const BOLD_TAGS = new Set(["b", "strong"]);
const ITALIC_TAGS = new Set(["i", "em", "cite", "dfn", "var"]);
const UNDERLINE_TAGS = new Set(["u", "ins"]);
const HEADING_TAG = /^h([1-6])$/;
const LIST_IGNORE = /mso-list:\s*ignore/i;

const fresh = (): Gathered => ({ runs: [], touched: false, image: false, ornament: false });
const isBlank = (runs: ReadRun[]) => /^\s*$/.test(runs.map((run) => run.text).join(""));

export class HtmlBodyReader {
  readonly paragraphs: ReadParagraph[] = [];
  private paragraph = fresh();
  private breaks = 0;
  private blockDepth = 0;
  private tableDepth = 0;
  private pageBreak = false;
  private atSpace = true;
  private lastPre = false;
  private marker: string | null = null;

  constructor(
    private readonly rules: StyleRules,
    private readonly notes: Notes,
    readonly counts: ReadCounts,
  ) {}

  read(body: Node): ReadParagraph[] {
    this.children(body, { bold: false, italic: false, underline: false, pre: false });
    this.finish();
    return this.paragraphs;
  }

  private children(node: Node, format: TextFormat): void {
    for (const child of Array.from(node.childNodes)) this.node(child, format);
  }

  private node(node: Node, format: TextFormat): void {
    if (node.nodeType === COMMENT_NODE) this.comment((node as Comment).data);
    else if (node.nodeType === TEXT_NODE) this.text(node.nodeValue ?? "", format);
    else if (node.nodeType === ELEMENT_NODE) this.element(node as Element, format);
  }

  /** Word writes a list item's label between "[if !supportLists]" and "[endif]". */
  private comment(data: string): void {
    if (/^\s*\[if !supportLists\]/.test(data)) this.marker = "";
    else if (/^\s*\[endif\]/.test(data) && this.marker !== null) {
      const label = collapse(this.marker);
      if (label) this.paragraph.listText = label;
      this.marker = null;
    }
  }

  private text(raw: string, format: TextFormat): void {
    if (this.marker !== null) {
      this.marker += raw;
      return;
    }
    let text = format.pre ? raw.replace(/\r\n?/g, "\n") : raw.replace(/[ \t\r\n\f]+/g, " ");
    if (!format.pre && this.atSpace && text.startsWith(" ")) text = text.slice(1);
    if (text) this.addText(text, format);
  }

  private element(element: Element, inherited: TextFormat): void {
    const tag = element.tagName.toLowerCase();
    if (this.marker !== null) {
      this.marker += element.textContent ?? "";
      return;
    }
    if (SKIPPED.has(tag)) return;
    if (tag === "del" || element.classList.contains("msoDel")) {
      this.counts.trackedChanges = true;
      return;
    }
    const reference = noteReference(element);
    if (reference !== null) return this.noteAt(reference);
    if (isNoteArea(element)) return;
    if (LIST_IGNORE.test(element.getAttribute("style") ?? "")) {
      const label = collapse(element.textContent ?? "");
      if (label) this.paragraph.listText = label;
      return;
    }
    const set = this.declarations(element, tag);
    if (set.hidden) return;
    const format = this.formatOf(tag, inherited, set);
    if (tag === "br") this.lineBreak(set);
    else if (tag === "hr") {
      this.finish();
      this.paragraph.ornament = true;
      this.finish();
    } else if (tag === "img") {
      this.placeBreaks(false);
      this.paragraph.image = true;
      this.paragraph.align ??= format.align;
    } else if (set.tabs !== undefined) this.addText("\t".repeat(set.tabs), { ...format, pre: false });
    else if (BLOCKS.has(tag)) this.block(element, tag, format, set);
    else this.children(element, format);
  }

  private declarations(element: Element, tag: string): Declarations {
    const align = alignmentOf(element.getAttribute("align") ?? "");
    const ruled = rulesFor(element, this.rules);
    if (HEADING_TAG.test(tag)) delete ruled.bold;
    return { ...(align ? { align } : {}), ...ruled, ...readDeclarations(element.getAttribute("style") ?? "") };
  }

  private formatOf(tag: string, inherited: TextFormat, set: Declarations): TextFormat {
    return {
      bold: set.bold ?? (inherited.bold || BOLD_TAGS.has(tag)),
      italic: set.italic ?? (inherited.italic || ITALIC_TAGS.has(tag)),
      underline: set.underline ?? (inherited.underline || UNDERLINE_TAGS.has(tag)),
      pre: set.pre ?? (inherited.pre || tag === "pre"),
      align: set.align ?? (tag === "center" ? "center" : inherited.align),
    };
  }

  private lineBreak(set: Declarations): void {
    if (set.pageBreak) {
      this.finish();
      this.pageBreak = true;
      return;
    }
    this.breaks++;
    if (this.blockDepth > 0) this.paragraph.touched = true;
    this.atSpace = true;
  }

  private noteAt(id: string): void {
    const note = this.notes.take(id);
    if (!note) return;
    this.placeBreaks(false);
    this.paragraph.runs.push({ text: "", note });
    this.paragraph.touched = true;
  }

  private block(element: Element, tag: string, format: TextFormat, set: Declarations): void {
    this.finish();
    this.marker = null;
    if (set.pageBreak) this.pageBreak = true;
    this.paragraph.align = format.align;
    const heading = HEADING_TAG.exec(tag);
    if (heading) this.paragraph.heading = Number(heading[1]);
    if (tag === "table") {
      this.counts.tables++;
      this.tableDepth++;
    }
    this.blockDepth++;
    this.children(element, format);
    // Finished before the depth is lowered: the block's own trailing breaks stay inside it.
    this.finish();
    this.blockDepth--;
    if (tag === "table") this.tableDepth--;
  }

  private addText(text: string, format: TextFormat): void {
    this.placeBreaks(false);
    if (this.paragraph.runs.length === 0 && format.align) this.paragraph.align = format.align;
    appendText(this.paragraph.runs, text, {
      bold: format.bold || undefined,
      italic: format.italic || undefined,
      underline: format.underline || undefined,
    });
    this.paragraph.touched = true;
    this.atSpace = !format.pre && text.endsWith(" ");
    this.lastPre = format.pre;
  }

  private placeBreaks(atEnd: boolean): void {
    const count = this.breaks;
    if (count === 0) return;
    this.breaks = 0;
    const runs = this.paragraph.runs;
    if (runs.length > 0) {
      if (count === 1) {
        if (atEnd) return;
        const last = runs.at(-1)!;
        if (last.note !== undefined) runs.push({ text: "\n" });
        else last.text = `${this.lastPre ? last.text : last.text.replace(/ +$/, "")}\n`;
        this.atSpace = true;
        return;
      }
      this.finish();
      for (let extra = 1; extra < count; extra++) this.paragraphs.push({ runs: [] });
      return;
    }
    if (this.blockDepth === 0) for (let each = 0; each < count; each++) this.paragraphs.push({ runs: [] });
  }

  private finish(): void {
    this.placeBreaks(true);
    const gathered = this.paragraph;
    if (gathered.runs.length > 0 || gathered.touched || gathered.image || gathered.ornament) this.emit(gathered);
    this.paragraph = fresh();
    this.atSpace = true;
    this.lastPre = false;
  }

  private emit(gathered: Gathered): void {
    const runs = gathered.runs;
    if (!this.lastPre) {
      while (runs.length > 0) {
        const last = runs.at(-1)!;
        if (last.note !== undefined) break;
        last.text = last.text.replace(/ +$/, "");
        if (last.text) break;
        runs.pop();
      }
    }
    const blank = isBlank(runs);
    const paragraph: ReadParagraph = { runs: blank ? [] : runs };
    if (gathered.heading !== undefined && !blank) paragraph.heading = gathered.heading;
    if (gathered.align && gathered.align !== "left") paragraph.align = gathered.align;
    if (this.pageBreak) paragraph.pageBreakBefore = true;
    this.pageBreak = false;
    if (gathered.listText) paragraph.listText = gathered.listText;
    if (gathered.ornament || (blank && gathered.image)) paragraph.ornament = true;
    if (this.tableDepth > 0) paragraph.flags = ["table"];
    this.paragraphs.push(paragraph);
  }
}
