// Copy and cut: a selected range cut into fragment items (also across nested blocks), and the
// three forms written to the clipboard: the engine's lossless JSON, Markdown as plain text and
// HTML. The same items are what a paste inserts (paste.ts) and what a drag carries.
import { Files } from "./assets/files.svelte";
import type { EditorBlock, Props } from "./block.svelte";
import { rangeItems } from "./clipboard-items";
import { CLIPBOARD_FORMAT, type FragmentItem } from "./extension";
import { itemHtml, itemMarkdown, plainText } from "./forms";
import { currentRange, deleteRange, type BlockRange } from "./input";
import type { Wyst } from "./wyst.svelte";

/** The payload of `application/x-wyst+json`. */
export interface ClipboardPayload {
  version: 1;
  blocks: FragmentItem[];
  assets?: Record<string, unknown>;
}

const MEDIA_PROPS = ["ref", "src"];

function withoutMedia(item: FragmentItem): FragmentItem {
  const props: Props | undefined = item.props && { ...item.props };
  for (const key of MEDIA_PROPS) if (props && typeof props[key] === "string") props[key] = "";
  const children = item.children?.map(withoutMedia);
  return { ...item, ...(props ? { props } : {}), ...(children ? { children } : {}) };
}

/** The plain-text form: the bare characters of a part of one block, else the items as Markdown. */
export function clipboardText(wyst: Wyst, items: readonly FragmentItem[], oneBlock: boolean): string {
  const only = items[0];
  if (oneBlock && items.length === 1 && only && !only.children?.length && only.delta) return plainText(only.delta);
  const bare = items.map(withoutMedia);
  return bare
    .map((item, i) => itemMarkdown(wyst, item, { before: bare[i - 1], after: bare[i + 1] }))
    .filter((text) => text !== "")
    .join("\n\n");
}

export function clipboardHtml(wyst: Wyst, items: readonly FragmentItem[]): string {
  return items
    .map((item) => itemHtml(wyst, item))
    .filter((html) => html !== "")
    .join("\n");
}

/** What a write of the clipboard did: whether anything was written, and which blocks were left out. */
export interface ClipboardWrite {
  written: boolean;
  dropped: EditorBlock[];
}

/** Writes the three forms of the selected range; `written` is false when there was nothing to write. */
export function writeClipboard(wyst: Wyst, transfer: DataTransfer, range = currentRange(wyst)): ClipboardWrite {
  if (!range) return { written: false, dropped: [] };
  const { items, dropped } = rangeItems(wyst, range);
  if (items.length === 0) return { written: false, dropped };
  const files = Files.get(wyst);
  const assets = files.embedAssets(items);
  const payload: ClipboardPayload = { version: 1, blocks: items, ...(assets ? { assets } : {}) };
  transfer.setData(CLIPBOARD_FORMAT, JSON.stringify(payload));
  transfer.setData("text/plain", clipboardText(wyst, items, range.startBlock === range.endBlock));
  transfer.setData("text/html", clipboardHtml(wyst, files.externalize(items, { inline: true })));
  return { written: true, dropped };
}

/** Copy: a collapsed selection is left to the browser; otherwise the engine writes the clipboard. */
export function handleCopy(wyst: Wyst, event: ClipboardEvent): void {
  wyst.selection.sync();
  if (wyst.selection.isCollapsed) return;
  event.preventDefault();
  if (event.clipboardData) writeClipboard(wyst, event.clipboardData);
}

/**
 * Cut: copies, then deletes the range, but only when the clipboard holds all of it: a range of
 * which some block gave no item (a type this version does not know) is copied and kept, so
 * that a cut never loses what the clipboard does not carry.
 */
export async function handleCut(wyst: Wyst, event: ClipboardEvent): Promise<void> {
  wyst.selection.sync();
  if (wyst.selection.isCollapsed) return;
  event.preventDefault();
  const transfer = event.clipboardData;
  if (!transfer) return;
  if (wyst.readonly) {
    writeClipboard(wyst, transfer);
    return;
  }
  wyst.scheduleCaretScroll();
  const range = currentRange(wyst);
  const { written, dropped } = writeClipboard(wyst, transfer, range);
  if (!range || !written) return;
  if (dropped.length > 0) {
    wyst.warn(
      `cut: block type(s) [${[...new Set(dropped.map((block) => block.type))].join(", ")}] cannot be carried: copied, nothing deleted`,
    );
    return;
  }
  const caret = deleteRange(wyst, range);
  if (!caret) return;
  wyst.isolateUndoStep();
  await wyst.transact(() => caret);
}
