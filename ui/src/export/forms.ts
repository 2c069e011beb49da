// What each block kind of a book gives the export, one row per kind: the paragraphs and dialogue
// lines its text becomes, its nested blocks taken by their own rows. A kind without a row gives
// nothing and is named to the writer by the export view; a test holds every kind the book's
// editor registers to a row or to the kinds known to carry no text of the book.
import type { Delta } from "loro-crdt";
import type { ContentRun } from "../book/contentItems";
import { ContainerBlock, LIST, LIST_ITEM, listKind, validStart, type EditorBlock, type ListKind } from "../wyst";

/** Where a row puts what its block gives. */
export interface FormSink {
  /** One paragraph or dialogue line; `lead` is set before its text and counts no words. */
  text(type: "paragraph" | "dialogue", runs: ContentRun[], lead?: string): void;
  /** Blocks nested in the block, each given by its own row. */
  blocks(blocks: readonly EditorBlock[]): void;
}

export type ExportForm = (block: EditorBlock, sink: FormSink) => void;

/** The kinds that carry no text of the book (pictures, films, files, a rule): they have no row. */
export const WITHOUT_EXPORT_FORM: readonly string[] = ["divider", "image", "video", "file"];

const ownRuns = (block: EditorBlock): ContentRun[] => {
  const text = block.textBehavior;
  return text ? blockRuns(text.container.toDelta()) : [];
};

/** Every nested block, folded ones too. */
const childrenOf = (block: EditorBlock): readonly EditorBlock[] =>
  block instanceof ContainerBlock ? block.children : [];

/** The block's own text as one item, then its nested blocks. */
const textForm =
  (type: "paragraph" | "dialogue"): ExportForm =>
  (block, sink) => {
    sink.text(type, ownRuns(block));
    sink.blocks(childrenOf(block));
  };

const BULLETS: Readonly<Record<Exclude<ListKind, "ordered">, string>> = { bullet: "• ", todo: "☐ " };

/** The marker an item of the list begins with: "• ", "1. ", "☐ " or "☑ ". */
function itemMarker(kind: ListKind, number: number, item: EditorBlock): string {
  if (kind === "ordered") return `${number}. `;
  if (kind === "todo" && item.node.data.get("checked") === true) return "☑ ";
  return BULLETS[kind];
}

/** One paragraph per item, beginning with its marker; an item's nested lists and blocks follow it. */
const listForm: ExportForm = (list, sink) => {
  const kind = listKind(list.node.data.get("listType"));
  let number = validStart(kind, list.node.data.get("start")) ?? 1;
  for (const item of childrenOf(list)) {
    if (item.type !== LIST_ITEM) {
      sink.blocks([item]);
      continue;
    }
    sink.text("paragraph", ownRuns(item), itemMarker(kind, number++, item));
    sink.blocks(childrenOf(item));
  }
};

export const EXPORT_FORMS: Readonly<Record<string, ExportForm>> = {
  paragraph: textForm("paragraph"),
  heading: textForm("paragraph"),
  blockquote: textForm("paragraph"),
  callout: textForm("paragraph"),
  code: textForm("paragraph"),
  toggle: textForm("paragraph"),
  dialogue: textForm("dialogue"),
  [LIST]: listForm,
  // An item stands in a list; one found alone is still a bulleted line.
  [LIST_ITEM]: (item, sink) => {
    sink.text("paragraph", ownRuns(item), BULLETS.bullet);
    sink.blocks(childrenOf(item));
  },
};

/** The row of a kind, none when it has no export form. */
export const exportFormOf = (type: string): ExportForm | undefined =>
  Object.hasOwn(EXPORT_FORMS, type) ? EXPORT_FORMS[type] : undefined;

const marked = (value: unknown) => value !== undefined && value !== null && value !== false;

/** The runs of a block's text: italic and bold kept, every other mark dropped, equal neighbours joined. */
export function blockRuns(delta: readonly Delta<string>[]): ContentRun[] {
  const runs: ContentRun[] = [];
  let last: ContentRun | undefined;
  for (const piece of delta) {
    if (typeof piece.insert !== "string" || piece.insert === "") continue;
    const attributes = piece.attributes as Record<string, unknown> | undefined;
    const italic = marked(attributes?.italic);
    const bold = marked(attributes?.bold);
    if (last && (last.italic === true) === italic && (last.bold === true) === bold) {
      last.text += piece.insert;
      continue;
    }
    last = { text: piece.insert };
    if (italic) last.italic = true;
    if (bold) last.bold = true;
    runs.push(last);
  }
  return runs;
}
