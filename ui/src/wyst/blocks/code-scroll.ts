// A code block scrolls sideways rather than wrapping; this keeps the caret clear of its edges.

/** How far inside the code block's edge the caret is kept. */
export const CARET_MARGIN = 24;

/** The caret's box; a collapsed range at a line's start or end may draw none, so its line's box stands in. */
function caretBox(range: Range): DOMRect | undefined {
  const rect = range.getBoundingClientRect();
  if (rect.width > 0 || rect.height > 0) return rect;
  return range.getClientRects()[0];
}

/** Scrolls a sideways-scrolling element so that a collapsed caret inside it stays the margin inside its edges. */
export function keepCaretClear(element: HTMLElement, selection: Selection | null): void {
  if (!selection || !selection.isCollapsed || selection.rangeCount === 0 || !element.contains(selection.anchorNode))
    return;
  if (element.scrollWidth <= element.clientWidth) return;
  const caret = caretBox(selection.getRangeAt(0));
  if (!caret) return;
  const box = element.getBoundingClientRect();
  const left = box.left + element.clientLeft + CARET_MARGIN;
  const right = box.left + element.clientLeft + element.clientWidth - CARET_MARGIN;
  if (caret.left < left) element.scrollLeft -= left - caret.left;
  else if (caret.right > right) element.scrollLeft += caret.right - right;
}
