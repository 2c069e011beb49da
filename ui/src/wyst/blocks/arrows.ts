// ArrowUp on the first line or ArrowDown on the last line of a block with several lines (code,
// callout) leaves it; where no text block lies that way, an empty paragraph is opened for the caret.
import type { EditorBlock } from "../block.svelte";
import type { Wyst } from "../wyst.svelte";

/** Whether the key is a plain ArrowUp or ArrowDown. */
export const plainArrow = (event: KeyboardEvent): "up" | "down" | undefined =>
  event.shiftKey || event.ctrlKey || event.altKey || event.metaKey
    ? undefined
    : event.key === "ArrowDown"
      ? "down"
      : event.key === "ArrowUp"
        ? "up"
        : undefined;

/**
 * Opens an empty paragraph before or after the block for a collapsed caret on its first or last
 * line, when no text block lies that way; answers whether it did.
 */
export function leaveByArrow(wyst: Wyst, block: EditorBlock, text: string, way: "up" | "down"): boolean {
  const selection = block.selection;
  if (!selection || selection.from !== selection.to) return false;
  const onEdgeLine =
    way === "down" ? text.indexOf("\n", selection.from) === -1 : text.lastIndexOf("\n", selection.from - 1) === -1;
  if (!onEdgeLine) return false;
  const isText = (other: EditorBlock) => other.textBehavior !== undefined;
  if (way === "down" ? block.findForward(isText) : block.findBackward(isText)) return false;
  void wyst.transact(() => ({
    block: wyst.insertPending("paragraph", {}, block.parent?.id, block.index + (way === "down" ? 1 : 0)),
    offset: 0,
  }));
  return true;
}
