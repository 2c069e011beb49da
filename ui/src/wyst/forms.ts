// The forms a block is written in when its type sets no serializer of its own: the engine JSON,
// plain text, Markdown, HTML and the clipboard's fragment item. Each is written from the block's
// own text and its children (ProseMirror's `textBetween` in spirit), so that no block kind can
// drop content; Markdown and HTML go through the fragment item and the class writers
// (`toMarkdown`, `toHtml`) of each type, falling back to the inline writers and paragraphs.
import type { BlockSerializer, EditorBlock, ItemWriterOptions, Props } from "./block.svelte";
import { CLIPBOARD_FORMAT, type FragmentItem } from "./extension";
import { escapeHtml, runsToHtml } from "./html";
import { runsToMarkdown } from "./markdown";
import { normalizeRuns, type Run } from "./text-utils";
import type { Wyst } from "./wyst.svelte";

function ownRuns(block: EditorBlock): Run[] | undefined {
  const text = block.textBehavior;
  return text ? [...normalizeRuns(text.container.toDelta() as Run[])] : undefined;
}

function childForms(block: EditorBlock, format: string): unknown[] {
  const children = block.asContainer()?.children ?? [];
  return children.map((child) => child.serialize(format)).filter((value) => value !== undefined);
}

const isText = (value: unknown): value is string => typeof value === "string" && value !== "";
const joinText = (parts: readonly string[], separator: string) => parts.filter((part) => part !== "").join(separator);

/** The plain text of runs. */
export function plainText(runs: readonly Run[] | undefined): string {
  return (runs ?? []).map((run) => (typeof run.insert === "string" ? run.insert : "")).join("");
}

function withProps<T extends object>(record: T, props: Props): T & { props?: Props } {
  return Object.keys(props).length > 0 ? { ...record, props } : record;
}

/** The fragment item of a whole block: its type, props, runs and children's items. */
export function wholeItem(block: EditorBlock): FragmentItem {
  const props = block.asContainer()?.clipboardProps() ?? block.ownProps();
  const item: FragmentItem = withProps({ type: block.type, partial: false as const }, props);
  const runs = ownRuns(block);
  if (runs) item.delta = runs;
  if (block.asContainer()) item.children = childForms(block, CLIPBOARD_FORMAT) as FragmentItem[];
  return item;
}

function writerOptions(
  wyst: Wyst,
  write: (wyst: Wyst, item: FragmentItem, options?: ItemWriterOptions) => string,
  separator: string,
) {
  const recurse = (item: FragmentItem, options: ItemWriterOptions = {}) => write(wyst, item, options);
  const recurseAll = (items: readonly FragmentItem[]) =>
    joinText(
      items.map((item, i) =>
        write(wyst, item, { before: items[i - 1], after: items[i + 1], siblingsBefore: items.slice(0, i) }),
      ),
      separator,
    );
  return { recurse, recurseAll };
}

/** An item as Markdown: its class's writer, else its text followed by its children's Markdown. */
export function itemMarkdown(wyst: Wyst, item: FragmentItem, options: ItemWriterOptions = {}): string {
  const helpers = writerOptions(wyst, itemMarkdown, "\n\n");
  const writer = wyst.registry.get(item.type)?.toMarkdown;
  if (writer) return writer(item, { ...options, ...helpers });
  return joinText([runsToMarkdown(item.delta), helpers.recurseAll(item.children ?? [])], "\n\n");
}

/** An item as HTML: its class's writer, else a paragraph of its text; a container wraps its children. */
export function itemHtml(wyst: Wyst, item: FragmentItem, options: ItemWriterOptions = {}): string {
  const helpers = writerOptions(wyst, itemHtml, "");
  const writer = wyst.registry.get(item.type)?.toHtml;
  if (writer) return writer(item, { ...options, ...helpers });
  const html = runsToHtml(item.delta);
  const own = html === "" ? "" : `<p>${html}</p>`;
  if (!item.children) return own;
  return `<div data-block-type="${escapeHtml(item.type)}">${own}${helpers.recurseAll(item.children)}</div>`;
}

export const defaultForms: Readonly<Record<string, BlockSerializer>> = {
  json: (block) => {
    const record: Record<string, unknown> = withProps({ id: block.id, type: block.type }, block.ownProps());
    const runs = ownRuns(block);
    if (runs)
      record.content = runs
        .filter((run) => typeof run.insert === "string")
        .map((run) => ({ text: run.insert, ...(run.attributes ?? {}) }));
    if (block.asContainer()) record.children = childForms(block, "json");
    return record;
  },
  text: (block) =>
    joinText(
      [block.textBehavior?.text ?? "", ...childForms(block, "text").filter(isText)],
      block.blockClass.textSeparator,
    ),
  markdown: (block) => itemMarkdown(block.wyst, block.serialize(CLIPBOARD_FORMAT) as FragmentItem),
  html: (block) => itemHtml(block.wyst, block.serialize(CLIPBOARD_FORMAT) as FragmentItem),
  [CLIPBOARD_FORMAT]: wholeItem,
};
