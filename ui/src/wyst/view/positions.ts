// Mapping between a text block's DOM and its text offsets: a DOM point for an offset, the
// offset of a DOM point, and the block's own part of the document's selection.
import type { BlockSelection, DOMPoint } from "../block.svelte";
import type { EditorSelection } from "../selection.svelte";

/** The first text node under the root whose cumulated length reaches the offset; else the root's end. */
export function domPointAt(root: Element, offset: number): DOMPoint {
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  let total = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const length = (node as Text).data.length;
    if (total + length >= offset) return { node, offset: Math.max(0, offset - total) };
    total += length;
  }
  return { node: root, offset: root.childNodes.length };
}

/** The length of the text from the start of the root to the DOM point (0 when it cannot be reached). */
export function offsetOf(root: Element, node: Node, offset: number): number {
  const range = root.ownerDocument.createRange();
  range.setStart(root, 0);
  try {
    range.setEnd(node, offset);
  } catch {
    return 0;
  }
  return range.toString().length;
}

/**
 * The part of the selection's first range that lies in the element, in text offsets: the ends
 * outside the element are the text's start and end.
 */
export function selectionWithin(
  element: Element,
  selection: EditorSelection,
  length: number,
  offsetAt: (node: Node, offset: number) => number,
): BlockSelection | undefined {
  const range = selection.firstRange;
  if (!range) return undefined;
  const from = element.contains(range.startContainer) ? offsetAt(range.startContainer, range.startOffset) : 0;
  const to = element.contains(range.endContainer) ? offsetAt(range.endContainer, range.endOffset) : length;
  return { from, to, isCollapsed: from === to, direction: selection.direction };
}
