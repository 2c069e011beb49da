// The paragraph: the default block type, one text with marks.
import type { EditorBlock } from "../block.svelte";
import type { Caret } from "../bookmarks";
import { extension, type FragmentItem } from "../extension";
import { runsToHtml } from "../html";
import { runsToMarkdown } from "../markdown";
import { SILENT_ORIGIN } from "../history.svelte";
import { readPendingTreeChanges } from "../pending";
import { TextBehavior, TextBlock, type SplitRecord } from "../text.svelte";
import { swapUids } from "../uids";
import type { Wyst } from "../wyst.svelte";
import ParagraphView from "./Paragraph.svelte";
import {
  PARAGRAPH_HTML_RULES,
  PARAGRAPH_MARKDOWN_RULES,
  paragraphFromHtml,
  paragraphFromMarkdown,
} from "./paragraph-readers";

export class Paragraph extends TextBlock {
  static override placeholder = "Start writing...";
  static override markdownRules = PARAGRAPH_MARKDOWN_RULES;
  static override fromMarkdown = paragraphFromMarkdown;
  static override htmlRules = PARAGRAPH_HTML_RULES;
  static override fromHTML = paragraphFromHtml;
  static override toMarkdown = (item: FragmentItem) => runsToMarkdown(item.delta);
  static override toHtml = (item: FragmentItem) => paragraphHtml("p", item);
}

/** An element of the given tag around the item's inline HTML; nothing for an empty text. */
export function paragraphHtml(tag: string, item: FragmentItem): string {
  const html = runsToHtml(item.delta);
  return html === "" ? "" : `<${tag}>${html}</${tag}>`;
}

/**
 * Cuts the block at the split offset: the tail goes into a new block of `type` right after it,
 * which takes the caret; the uid follows the text when the block is left empty.
 */
export function splitInto(wyst: Wyst, block: EditorBlock, split: SplitRecord, type: string, props = {}): Caret {
  const text = block.behaviors.get("text") as TextBehavior;
  text.delete({ from: split.offset, to: text.length });
  const created = wyst.insertPending(type, { ...props, delta: split.delta }, block.parent?.id, block.index + 1);
  swapUids(wyst, block, created);
  return { block: created, offset: 0 };
}

/** The default split of every text block whose type has no split rule of its own. */
function defaultSplit(wyst: Wyst, block: EditorBlock, split: SplitRecord): Caret | undefined {
  if (!(block.behaviors.get("text") instanceof TextBehavior)) return undefined;
  return splitInto(wyst, block, split, "paragraph");
}

/** Never leaves the document without a block. */
function keepOneBlock(wyst: Wyst): void {
  const changes = readPendingTreeChanges(wyst.doc, wyst.tree.id);
  if (changes.removals && wyst.tree.roots().length === 0) wyst.insertPending("paragraph");
}

async function insertAtGap(
  wyst: Wyst,
  data: { parentId?: EditorBlock["id"]; insertIndex?: number } = {},
): Promise<EditorBlock> {
  let block: EditorBlock | undefined;
  await wyst.transact(() => {
    block = wyst.insertPending("paragraph", {}, data.parentId, data.insertIndex);
    return { block, offset: 0 };
  });
  return block!;
}

export const paragraphExtension = extension("paragraph", {
  block: Paragraph,
  defaultBlock: true,
  component: ParagraphView,
  slashCommands: [
    {
      title: "Text",
      icon: "¶",
      aliases: ["paragraph", "p", "plain"],
      group: "text",
      order: 0,
      run: (wyst: Wyst) => wyst.exec("paragraph"),
    },
  ],
  actions: {
    paragraph: (wyst) => wyst.exec("block:transform", { type: "paragraph" }),
    "gap:click": (wyst, data) => insertAtGap(wyst, data as Parameters<typeof insertAtGap>[1]),
  },
  hooks: {
    // The first block of a new document is not the writer's change: undo never takes it away.
    onInit: (wyst) => {
      if (wyst.isEmpty)
        void wyst.transact(() => void wyst.insertPending("paragraph"), { origin: `${SILENT_ORIGIN}:init` });
    },
    onBeforeTransaction: (wyst) => keepOneBlock(wyst),
    onSplit: defaultSplit,
  },
});
