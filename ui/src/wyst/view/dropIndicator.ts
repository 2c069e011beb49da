// Where a drag would drop, shown to the writer: a bar at a text position, a line above or below a
// block without text. It is drawn on the page's body (fixed, without pointer events), so that no
// clipping or stacking of the editor's ancestors hides it, and follows the page as it scrolls.
import type { DropTarget } from "./dragDrop";

export interface IndicatorBox {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

const BAR = 2;

/** The indicator's box in the viewport, or nothing when the target is not drawn. */
export function indicatorBox(target: DropTarget): IndicatorBox | undefined {
  const element = target.block.element;
  if (!element?.isConnected) return undefined;
  const block = element.getBoundingClientRect();
  if (target.side !== "inside") {
    const top = (target.side === "before" ? block.top : block.bottom) - BAR / 2;
    return { left: block.left, top, width: block.width, height: BAR };
  }
  const point = target.block.getDOMPoint(target.offset);
  const line = point && caretRect(point.node, point.offset);
  if (line) return { left: line.left - BAR / 2, top: line.top, width: BAR, height: line.height };
  // An empty text: the bar at the block's start, one line high.
  const lineHeight = Number.parseFloat(getComputedStyle(element).lineHeight);
  return {
    left: block.left - BAR / 2,
    top: block.top,
    width: BAR,
    height: Math.min(block.height, Number.isFinite(lineHeight) ? lineHeight : block.height),
  };
}

function caretRect(node: Node, offset: number): DOMRect | undefined {
  const range = document.createRange();
  range.setStart(node, offset);
  range.collapse(true);
  const rect = range.getClientRects()[0] ?? range.getBoundingClientRect();
  return rect.height > 0 ? rect : undefined;
}

/** Shows the indicator of the target until the returned function removes it. */
export function showDropIndicator(target: DropTarget): () => void {
  const indicator = document.createElement("div");
  indicator.className = "wyst-drop-indicator";
  indicator.setAttribute("aria-hidden", "true");
  indicator.dataset.wystUi = "";
  indicator.dataset.side = target.side;
  Object.assign(indicator.style, {
    position: "fixed",
    zIndex: "2147483647",
    pointerEvents: "none",
    borderRadius: "1px",
    background: "var(--wyst-drop-color, currentColor)",
  });
  const place = () => {
    const box = indicatorBox(target);
    indicator.hidden = !box;
    if (!box) return;
    Object.assign(indicator.style, {
      left: `${box.left}px`,
      top: `${box.top}px`,
      width: `${box.width}px`,
      height: `${box.height}px`,
    });
  };
  place();
  document.body.append(indicator);
  window.addEventListener("scroll", place, { capture: true, passive: true });
  return () => {
    window.removeEventListener("scroll", place, { capture: true });
    indicator.remove();
  };
}
