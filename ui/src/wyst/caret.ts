// The caret after an edit: the engine applies every edit itself, so it also keeps the caret in
// view, through every scrolling ancestor and the visual viewport. Also the large-document
// Ctrl+Home/End, and the content-defined chunks that let long block lists skip drawing.
import { ContainerBlock, type EditorBlock } from "./block.svelte";
import type { Wyst } from "./wyst.svelte";

const CARET_MARGIN = 8;
const SUBPIXEL = 0.5;
export const LARGE_DOCUMENT = 800;
const CHUNK_MODULUS = 64;
const SCROLLING = new Set(["auto", "scroll", "hidden"]);
const REVEAL_SCROLLING = new Set(["auto", "scroll", "overlay"]);

export interface CaretRect {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

/** What the document and the selection looked like when a scroll was asked for. */
export interface ChangeSnapshot {
  operations: number;
  placements: number;
}

interface PendingScroll {
  frame: number;
  forced: boolean;
  snapshot: ChangeSnapshot | undefined;
}

const pending = new WeakMap<Wyst, PendingScroll>();

export function changeSnapshot(wyst: Wyst): ChangeSnapshot {
  return { operations: operationCount(wyst), placements: wyst.selection.placements };
}

function operationCount(wyst: Wyst): number {
  return wyst.doc.opCount();
}

/** Brings the caret into view on the next frame: with a snapshot only when something changed by then. */
export function scheduleCaretScroll(wyst: Wyst, snapshot?: ChangeSnapshot): void {
  let scroll = pending.get(wyst);
  if (!scroll) {
    const window = wyst.selection.root?.ownerDocument.defaultView ?? globalThis;
    if (typeof window.requestAnimationFrame !== "function") return;
    scroll = { frame: 0, forced: false, snapshot };
    pending.set(wyst, scroll);
    const current = scroll;
    current.frame = window.requestAnimationFrame(() => {
      pending.delete(wyst);
      runScheduledScroll(wyst, current);
    });
  }
  if (!snapshot) scroll.forced = true;
}

/** Cancels a pending caret-scroll frame (the engine's destroy). */
export function cancelCaretScroll(wyst: Wyst): void {
  const scroll = pending.get(wyst);
  if (!scroll) return;
  pending.delete(wyst);
  (wyst.selection.root?.ownerDocument.defaultView ?? globalThis).cancelAnimationFrame?.(scroll.frame);
}

function runScheduledScroll(wyst: Wyst, scroll: PendingScroll): void {
  const { snapshot } = scroll;
  if (!scroll.forced && snapshot) {
    const now = changeSnapshot(wyst);
    if (now.operations === snapshot.operations && now.placements === snapshot.placements) return;
  }
  const root = wyst.selection.root;
  if (!root || !root.isConnected || wyst.readonly || wyst.composing) return;
  const container = root.getRootNode() as Document | ShadowRoot;
  const active = container.activeElement;
  if (!active || !root.contains(active)) return;
  if (!wyst.selection.reflects(wyst.selection.domSelection())) return;
  scrollCaretIntoView(root);
}

// ---- measuring

function lineHeightOf(element: Element): number {
  const style = getComputedStyle(element);
  const line = parseFloat(style.lineHeight);
  if (Number.isFinite(line)) return line;
  return 1.2 * (parseFloat(style.fontSize) || 16);
}

/** The caret's rectangle at a DOM point, or none. */
export function caretRect(node: Node, offset: number, element?: Element): CaretRect | undefined {
  const document = node.ownerDocument!;
  const range = document.createRange();
  range.setStart(node, offset);
  range.collapse(true);
  const rect = [...range.getClientRects()].find((r) => r.height > 0);
  if (rect) return { top: rect.top, bottom: rect.bottom, left: rect.left, right: rect.left };
  const after = characterRect(node, offset, "after");
  if (after) return { top: after.top, bottom: after.bottom, left: after.left, right: after.left };
  const before = characterRect(node, offset, "before");
  if (before) return { top: before.top, bottom: before.bottom, left: before.right, right: before.right };
  const block = (node.nodeType === 1 ? (node as Element) : node.parentElement)?.closest("[data-block-id]") ?? element;
  if (!block) return undefined;
  const box = block.getBoundingClientRect();
  if (box.width === 0 && box.height === 0) return undefined;
  const layoutHeight = (block as HTMLElement).offsetHeight || box.height;
  const height = lineHeightOf(block) * (layoutHeight > 0 ? box.height / layoutHeight : 1);
  if (height === 0) return undefined;
  return { top: box.top, bottom: box.top + height, left: box.left, right: box.left };
}

function characterRect(node: Node, offset: number, side: "after" | "before"): DOMRect | undefined {
  let text: Node | null | undefined;
  let at: number;
  if (node.nodeType === 3) {
    text = node;
    at = side === "after" ? offset : offset - 1;
  } else {
    text = node.childNodes[side === "after" ? offset : offset - 1];
    if (text?.nodeType !== 3) return undefined;
    at = side === "after" ? 0 : (text as Text).data.length - 1;
  }
  const data = (text as Text).data;
  if (at < 0 || at >= data.length) return undefined;
  const range = node.ownerDocument!.createRange();
  range.setStart(text, at);
  range.setEnd(text, at + 1);
  return [...range.getClientRects()].find((r) => r.height > 0);
}

// ---- scrolling

/** The correction that brings [a, b] inside [s, e] with a margin; 0 when it is already inside. */
export function correction(a: number, b: number, s: number, e: number): number {
  const slack = e - s - (b - a);
  const margin = Math.max(0, Math.min(slack / 2, CARET_MARGIN));
  const start = s + margin;
  const end = e - margin;
  let delta = 0;
  if (slack < 0 || a < start) delta = a - start;
  else if (b > end) delta = b - end;
  return Math.abs(delta) < SUBPIXEL ? 0 : delta;
}

function padding(value: string, size: number, scale: number): number {
  if (value.endsWith("%")) return (parseFloat(value) / 100) * size * scale;
  const number = parseFloat(value);
  return Number.isFinite(number) ? number * scale : 0;
}

function parentOf(element: Element): Element | null {
  if (element.assignedSlot) return element.assignedSlot;
  if (element.parentElement) return element.parentElement;
  const root = element.getRootNode();
  return root instanceof ShadowRoot ? root.host : null;
}

function focusRect(root: HTMLElement): CaretRect | undefined {
  const selection = root.ownerDocument.getSelection();
  const node = selection?.focusNode;
  if (!node || !root.contains(node)) return undefined;
  return caretRect(node, selection.focusOffset, root);
}

/**
 * Where the caret last stood in view with nothing to scroll: its line, the horizontal band it
 * may move in, the window's size, and the scrolling ancestors with their boxes. A caret still on
 * that line and inside that band, with every one of those boxes where it was, needs no scroll:
 * typing along a line then costs one caret measure, not a walk over every ancestor's styles.
 */
interface ClearView {
  top: number;
  bottom: number;
  left: number;
  right: number;
  width: number;
  height: number;
  scrollers: { element: Element; box: DOMRect }[];
}

const clearViews = new WeakMap<HTMLElement, ClearView>();

function stillClear(clear: ClearView | undefined, rect: CaretRect, view: Window | null): boolean {
  if (!clear || !view) return false;
  if (rect.top !== clear.top || rect.bottom !== clear.bottom || rect.left < clear.left || rect.right > clear.right) {
    return false;
  }
  if (view.innerWidth !== clear.width || view.innerHeight !== clear.height) return false;
  return clear.scrollers.every(({ element, box }) => {
    const now = element.getBoundingClientRect();
    return now.top === box.top && now.bottom === box.bottom && now.left === box.left && now.right === box.right;
  });
}

/** The band [start, end] inside which a caret of that width needs no horizontal correction. */
function clearBand(start: number, end: number, width: number): [number, number] {
  const margin = Math.max(0, Math.min((end - start - width) / 2, CARET_MARGIN));
  return [start + margin - SUBPIXEL, end - margin + SUBPIXEL];
}

/** Scrolls every scrolling ancestor, then the window, so that the caret is in view. */
export function scrollCaretIntoView(root: HTMLElement): void {
  const document = root.ownerDocument;
  const selection = document.getSelection();
  const focus = selection?.focusNode;
  if (!focus || !root.contains(focus)) return;
  let rect = focusRect(root);
  if (!rect) return;
  if (stillClear(clearViews.get(root), rect, document.defaultView)) return;
  clearViews.delete(root);
  const first = rect;
  const scrollers: ClearView["scrollers"] = [];
  let bandLeft = -Infinity;
  let bandRight = Infinity;
  let moved = false;
  const html = document.documentElement;
  const skipBody = getComputedStyle(html).overflow === "visible";
  let element: Element | null = focus.nodeType === 1 ? (focus as Element) : focus.parentElement;
  for (; element && element !== html; element = parentOf(element)) {
    if (element === document.body && skipBody) continue;
    const style = getComputedStyle(element);
    const box = element.getBoundingClientRect();
    const scaleX = (element as HTMLElement).offsetWidth ? box.width / (element as HTMLElement).offsetWidth : 1;
    const scaleY = (element as HTMLElement).offsetHeight ? box.height / (element as HTMLElement).offsetHeight : 1;
    let dx = 0;
    let dy = 0;
    const scrollsY = SCROLLING.has(style.overflowY) && element.scrollHeight > element.clientHeight;
    const scrollsX = SCROLLING.has(style.overflowX) && element.scrollWidth > element.clientWidth;
    if (scrollsY || scrollsX) scrollers.push({ element, box });
    if (scrollsY) {
      const top = box.top + element.clientTop * scaleY + padding(style.scrollPaddingTop, element.clientHeight, scaleY);
      const bottom =
        box.top +
        (element.clientTop + element.clientHeight) * scaleY -
        padding(style.scrollPaddingBottom, element.clientHeight, scaleY);
      dy = correction(rect.top, rect.bottom, top, bottom);
    }
    if (scrollsX) {
      const left =
        box.left + element.clientLeft * scaleX + padding(style.scrollPaddingLeft, element.clientWidth, scaleX);
      const right =
        box.left +
        (element.clientLeft + element.clientWidth) * scaleX -
        padding(style.scrollPaddingRight, element.clientWidth, scaleX);
      dx = correction(rect.left, rect.right, left, right);
      const [start, end] = clearBand(left, right, rect.right - rect.left);
      bandLeft = Math.max(bandLeft, start);
      bandRight = Math.min(bandRight, end);
    }
    if (dx !== 0 || dy !== 0) {
      element.scrollBy({ left: dx / (scaleX || 1), top: dy / (scaleY || 1), behavior: "instant" });
      rect = focusRect(root) ?? rect;
      moved = true;
    }
    if (style.position === "fixed") return;
  }
  const view = document.defaultView;
  if (!view) return;
  const viewport = view.visualViewport;
  const width = viewport?.width ?? view.innerWidth;
  const height = viewport?.height ?? view.innerHeight;
  const offsetTop = viewport?.offsetTop ?? 0;
  const offsetLeft = viewport?.offsetLeft ?? 0;
  const scrolling = getComputedStyle(document.scrollingElement ?? html);
  const dy = correction(
    rect.top,
    rect.bottom,
    offsetTop + padding(scrolling.scrollPaddingTop, height, 1),
    offsetTop + height - padding(scrolling.scrollPaddingBottom, height, 1),
  );
  const dx = correction(
    rect.left,
    rect.right,
    offsetLeft + padding(scrolling.scrollPaddingLeft, width, 1),
    offsetLeft + width - padding(scrolling.scrollPaddingRight, width, 1),
  );
  if (dx !== 0 || dy !== 0) view.scrollBy({ left: dx, top: dy, behavior: "instant" });
  else if (!moved) {
    const [start, end] = clearBand(
      offsetLeft + padding(scrolling.scrollPaddingLeft, width, 1),
      offsetLeft + width - padding(scrolling.scrollPaddingRight, width, 1),
      rect.right - rect.left,
    );
    clearViews.set(root, {
      top: first.top,
      bottom: first.bottom,
      left: Math.max(bandLeft, start),
      right: Math.min(bandRight, end),
      width: view.innerWidth,
      height: view.innerHeight,
      scrollers,
    });
  }
}

/** Scrolls the block into view when the caret (or the block) lies outside the visible band. */
export function revealBlock(wyst: Wyst, block?: EditorBlock): void {
  const selection = wyst.selection.domSelection();
  const focus = selection?.focusNode;
  let rect: { top: number; bottom: number } | undefined;
  if (focus && selection) {
    const range = focus.ownerDocument!.createRange();
    range.setStart(focus, selection.focusOffset);
    const box = range.getBoundingClientRect();
    if (box.height > 0 || box.top !== 0) rect = box;
  }
  const element = (focus && wyst.selection.blockAt(focus)?.element) ?? block?.element;
  if (!element) return;
  rect ??= element.getBoundingClientRect();
  const view = element.ownerDocument.defaultView!;
  let top = 0;
  let bottom = view.innerHeight;
  for (let at = element.parentElement; at; at = at.parentElement) {
    const style = getComputedStyle(at);
    if (!REVEAL_SCROLLING.has(style.overflowY) || at.scrollHeight <= at.clientHeight) continue;
    const box = at.getBoundingClientRect();
    top = Math.max(top, box.top);
    bottom = Math.min(bottom, box.bottom);
  }
  if (rect.top < top || rect.bottom > bottom) element.scrollIntoView({ block: "nearest", inline: "nearest" });
}

// ---- large documents

/**
 * Ctrl or Cmd+Home and End in a document of at least 800 blocks, or whose edge block is a
 * container (a place): the browser's own move does not reach a text nested among the
 * container's controls. Answers whether it took the key.
 */
export function handleDocumentEdgeKey(wyst: Wyst, event: KeyboardEvent): boolean {
  if (event.key !== "Home" && event.key !== "End") return false;
  if (!(event.ctrlKey || event.metaKey) || event.altKey || wyst.composing) return false;
  const isText = (block: EditorBlock) => block.textBehavior !== undefined;
  const home = event.key === "Home";
  const edge = home ? wyst.children[0] : wyst.children[wyst.children.length - 1];
  if (wyst.blocks.size < LARGE_DOCUMENT && !(edge instanceof ContainerBlock)) return false;
  let target: EditorBlock | undefined;
  if (home) {
    target = edge && (isText(edge) ? edge : edge.findForward(isText));
  } else {
    const last = wyst.lastVisibleBlock;
    target = last && (isText(last) ? last : last.findBackward(isText));
  }
  if (target && !target.element) wyst.drawBlock(target);
  if (!target?.element) return false;
  const point = target.getDOMPoint(home ? 0 : (target.textBehavior?.text.length ?? 0));
  if (!point) return false;
  const selection = wyst.selection;
  const dom = selection.domSelection();
  if (event.shiftKey && dom?.anchorNode && selection.owns(dom.anchorNode)) {
    selection.setBaseAndExtent(dom.anchorNode, dom.anchorOffset, point.node, point.offset);
  } else {
    selection.setBaseAndExtent(point.node, point.offset, point.node, point.offset);
  }
  event.preventDefault();
  const chosen = target;
  revealBlock(wyst, chosen);
  const view = chosen.element?.ownerDocument.defaultView;
  view?.requestAnimationFrame(() => view.requestAnimationFrame(() => revealBlock(wyst, chosen)));
  return true;
}

// ---- chunks

export interface Chunk {
  key: string;
  blocks: EditorBlock[];
}

/** 32-bit FNV-1a over the UTF-16 code units. */
export function fnv1a(text: string): number {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619);
  }
  return hash >>> 0;
}

export const startsChunk = (id: string) => fnv1a(id) % CHUNK_MODULUS === 0;

/** Cuts the blocks where an id hashes to a multiple of 64; unchanged chunks keep their object. */
export function chunks(blocks: readonly EditorBlock[], previous: readonly Chunk[] = []): Chunk[] {
  const old = new Map(previous.map((chunk) => [chunk.key, chunk]));
  const result: Chunk[] = [];
  let current: EditorBlock[] = [];
  const close = () => {
    if (current.length === 0) return;
    const key = current[0]!.id;
    const before = old.get(key);
    const same =
      before && before.blocks.length === current.length && before.blocks.every((block, i) => block === current[i]);
    result.push(same ? before : { key, blocks: current });
    current = [];
  };
  for (const block of blocks) {
    if (current.length > 0 && startsChunk(block.id)) close();
    current.push(block);
  }
  close();
  return result;
}

let visibilitySupport: boolean | undefined;

/** Whether the browser supports `content-visibility: auto` (tested once). */
export function contentVisibilitySupported(): boolean {
  visibilitySupport ??=
    typeof CSS !== "undefined" && typeof CSS.supports === "function" && CSS.supports("content-visibility", "auto");
  return visibilitySupport;
}
