// Normalisation: moves DOM selection ends the browser produced but the engine cannot edit at
// (between elements, in fillers, in inert parts, into blocks that isolate their selection,
// beyond empty blocks the browser skipped) to text positions of text blocks.
import type { EditorBlock } from "./block.svelte";
import type { EditorSelection } from "./selection.svelte";

const MEMORY_MS = 600;
const CONTROLS = "input, textarea, select, button";

type Direction = "forward" | "backward";

interface Point {
  node: Node;
  offset: number;
}

/** What the last key press remembers for the normalisation that follows the browser's move. */
export class KeyMemories {
  vertical: { key: string; block: EditorBlock; node: Node; offset: number; time: number } | undefined;
  home: { block: EditorBlock; node: Node; offset: number; time: number } | undefined;
  shiftAnchor: Point | undefined;
  direction: Direction | undefined;
  forward: { key: string; node: Node; offset: number } | undefined;

  clear(): void {
    this.vertical = this.home = this.shiftAnchor = this.forward = undefined;
    this.direction = undefined;
  }

  remember(event: KeyboardEvent, selection: EditorSelection): void {
    const { key, shiftKey, altKey, ctrlKey, metaKey } = event;
    const plain = !shiftKey && !altKey && !ctrlKey && !metaKey;
    const now = Date.now();
    const { anchorNode, anchorOffset, focusNode, focusOffset, isCollapsed, anchorBlock, focusBlock } = selection;
    if ((key === "ArrowUp" || key === "ArrowDown") && plain && isCollapsed && anchorBlock && anchorNode) {
      this.vertical = { key, block: anchorBlock, node: anchorNode, offset: anchorOffset, time: now };
    }
    if (key === "Home" && shiftKey && !altKey && !ctrlKey && !metaKey && focusBlock && focusNode) {
      this.home = { block: focusBlock, node: focusNode, offset: focusOffset, time: now };
    }
    if (shiftKey && !altKey && key.startsWith("Arrow") && anchorNode)
      this.shiftAnchor = { node: anchorNode, offset: anchorOffset };
    this.direction =
      key === "ArrowRight" || key === "ArrowDown"
        ? "forward"
        : key === "ArrowLeft" || key === "ArrowUp"
          ? "backward"
          : undefined;
    if ((key === "ArrowRight" || key === "ArrowDown") && plain && isCollapsed && focusNode) {
      this.forward = { key, node: focusNode, offset: focusOffset };
    }
  }
}

const isText = (block: EditorBlock) => block.textBehavior !== undefined;

function textLength(block: EditorBlock): number {
  return block.textBehavior?.text.length ?? 0;
}

/** A text node of this editor, outside inert parts, inside a text block's element. */
function isValid(selection: EditorSelection, node: Node | null): node is Text {
  if (!node || node.nodeType !== 3 || !selection.owns(node)) return false;
  if (selection.closestOwn(node, "[data-wyst-inert]")) return false;
  const block = selection.blockAt(node);
  return !!block && isText(block) && !!block.element?.contains(node);
}

function nextOutside(node: Node, root: Node): Node | null {
  for (let at: Node | null = node; at && at !== root; at = at.parentNode) {
    if (at.nextSibling) return at.nextSibling;
  }
  return null;
}

function lastInside(node: Node): Node {
  let at = node;
  while (at.lastChild) at = at.lastChild;
  return at;
}

/** The text nodes after (or before) a DOM point inside the root, in document order. */
function* textsFrom(root: Node, point: Point, direction: Direction): Generator<Text> {
  const walker = root.ownerDocument!.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const { node, offset } = point;
  if (direction === "forward") {
    let start: Node | null;
    if (node.nodeType === 3) start = nextOutside(node, root);
    else start = offset < node.childNodes.length ? node.childNodes[offset]! : nextOutside(node, root);
    if (!start) return;
    if (start.nodeType === 3) yield start as Text;
    walker.currentNode = start;
    for (let at = walker.nextNode(); at; at = walker.nextNode()) yield at as Text;
  } else {
    walker.currentNode = node.nodeType !== 3 && offset > 0 ? lastInside(node.childNodes[offset - 1]!) : node;
    if (walker.currentNode !== node && walker.currentNode.nodeType === 3) yield walker.currentNode as Text;
    for (let at = walker.previousNode(); at; at = walker.previousNode()) yield at as Text;
  }
}

function nearestValid(
  selection: EditorSelection,
  point: Point,
  direction: Direction,
  skip?: (text: Text) => boolean,
): Text | undefined {
  const root = selection.root;
  if (!root) return undefined;
  for (const text of textsFrom(root, point, direction)) {
    if (isValid(selection, text) && !skip?.(text)) return text;
  }
  return undefined;
}

/** Where a caret lands in a found text node: position 0 of an empty block, else the node's edge. */
function landing(selection: EditorSelection, text: Text, direction: Direction): Point {
  const block = selection.blockAt(text)!;
  if (textLength(block) === 0) return block.getDOMPoint(0) ?? { node: text, offset: 0 };
  return { node: text, offset: direction === "forward" ? 0 : text.data.length };
}

function textEnd(block: EditorBlock): Point | undefined {
  return block.element ? block.getDOMPoint(textLength(block)) : undefined;
}

function blockStart(block: EditorBlock): Point | undefined {
  return block.element ? block.getDOMPoint(0) : undefined;
}

/** An element point next to a filler child, moved to the text end of its block. */
function pastFiller(selection: EditorSelection, node: Node, offset: number): Point | undefined {
  if (node.nodeType !== 1) return undefined;
  const isFiller = (child: Node | undefined) =>
    child?.nodeType === 1 && (child as Element).hasAttribute("data-wyst-filler");
  if (!isFiller(node.childNodes[offset]) && !isFiller(node.childNodes[offset - 1])) return undefined;
  const block = selection.blockAt(node);
  const end = block && textEnd(block);
  return end && end.node.nodeType === 3 ? end : undefined;
}

function compare(a: Point, b: Point): number {
  const range = a.node.ownerDocument!.createRange();
  range.setStart(a.node, a.offset);
  return -range.comparePoint(b.node, b.offset);
}

function blockOrder(a: EditorBlock, b: EditorBlock): number {
  if (a === b || !a.element || !b.element) return 0;
  return a.element.compareDocumentPosition(b.element) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1;
}

function place(selection: EditorSelection, anchor: Point, focus: Point): true {
  selection.setBaseAndExtent(anchor.node, anchor.offset, focus.node, focus.offset);
  return true;
}

function focusInControl(selection: EditorSelection): boolean {
  const active = selection.root?.ownerDocument.activeElement;
  return !!active && (!!active.closest("[data-wyst-ui]") || active.matches(CONTROLS));
}

export function normalizeSelection(selection: EditorSelection, keyRelease: boolean): boolean {
  const wyst = selection.wyst;
  const keys = selection.keys;
  if (wyst.composing) return false;
  const dom = selection.domSelection();
  if (!dom || dom.rangeCount === 0 || !dom.anchorNode || !dom.focusNode) return false;
  if (selection.scope(dom) !== "mine") {
    keys.direction = undefined;
    return false;
  }
  if (focusInControl(selection)) return false;
  if (selection.closestOwn(dom.anchorNode, "[data-wyst-ui]") || selection.closestOwn(dom.focusNode, "[data-wyst-ui]")) {
    keys.direction = undefined;
    return false;
  }
  let anchor: Point = { node: dom.anchorNode, offset: dom.anchorOffset };
  let focus: Point = { node: dom.focusNode, offset: dom.focusOffset };
  let moved = false;

  const anchorPast = pastFiller(selection, anchor.node, anchor.offset);
  const focusPast = pastFiller(selection, focus.node, focus.offset);
  if (anchorPast || focusPast) {
    anchor = anchorPast ?? anchor;
    focus = focusPast ?? focus;
    moved = place(selection, anchor, focus);
  }

  const anchorValid = isValid(selection, anchor.node);
  const focusValid = isValid(selection, focus.node);
  if (anchorValid && focusValid) return correctValid(selection, anchor, focus, keyRelease) || moved;

  if (!anchorValid && keys.direction && keys.shiftAnchor && isValid(selection, keys.shiftAnchor.node)) {
    const back = keys.shiftAnchor;
    if (focusValid) return place(selection, back, focus);
    const found = nearestValid(selection, focus, keys.direction);
    const block = found && selection.blockAt(found);
    const end = block && (keys.direction === "forward" ? blockStart(block) : textEnd(block));
    return end ? place(selection, back, end) : moved;
  }
  if (!anchorValid) return collapseNear(selection, anchor, dom.isCollapsed) || moved;
  const direction = keys.direction ?? pointDirection(focus);
  const found = nearestValid(selection, focus, direction);
  if (!found) return moved;
  return place(selection, anchor, landing(selection, found, direction));
}

/** The direction a point leans to: back inside a text, forward at or past an element's end. */
function pointDirection(point: Point): Direction {
  if (point.node.nodeType === 3) return "backward";
  return point.offset >= point.node.childNodes.length ? "forward" : "backward";
}

function collapseNear(selection: EditorSelection, point: Point, collapsed: boolean): boolean {
  const keys = selection.keys;
  const direction = keys.direction ?? pointDirection(point);
  let found = nearestValid(selection, point, direction);
  let used = direction;
  if (!found && !keys.direction && collapsed) {
    used = direction === "forward" ? "backward" : "forward";
    found = nearestValid(selection, point, used);
  }
  if (!found) {
    if (direction === "forward") void selection.wyst.openTrailingCaret();
    return false;
  }
  const at = landing(selection, found, used);
  return place(selection, at, at);
}

function correctValid(selection: EditorSelection, anchor: Point, focus: Point, keyRelease: boolean): boolean {
  const keys = selection.keys;
  const now = Date.now();
  const anchorBlock = selection.blockAt(anchor.node)!;
  const focusBlock = selection.blockAt(focus.node)!;

  const home = keys.home;
  if (home && now - home.time < MEMORY_MS && (focus.node !== home.node || focus.offset !== home.offset)) {
    const text = focusBlock.textBehavior!;
    if (
      focusBlock !== home.block &&
      text.calculateOffset(focus.node, focus.offset, focusBlock.element) === text.text.length
    ) {
      const start = blockStart(home.block);
      if (start) return place(selection, anchor, start);
    }
  }

  const vertical = keys.vertical;
  const collapsed = anchor.node === focus.node && anchor.offset === focus.offset;
  if (vertical && now - vertical.time < MEMORY_MS && collapsed) {
    const caretMoved = focus.node !== vertical.node || focus.offset !== vertical.offset;
    if (caretMoved || keyRelease) {
      const up = vertical.key === "ArrowUp";
      const target = up ? vertical.block.findBackward(isText) : vertical.block.findForward(isText);
      if (target && textLength(target) === 0 && target.element && focusBlock !== target) {
        const stayed = focusBlock === vertical.block && !caretMoved;
        const order = blockOrder(focusBlock, target);
        const beyond = up ? order < 0 : order > 0;
        if (stayed || beyond) {
          const start = blockStart(target);
          if (start) return place(selection, start, start);
        }
      }
    }
  }

  if (anchorBlock !== focusBlock && (anchorBlock.isolatesSelection || focusBlock.isolatesSelection)) {
    const forward = compare(anchor, focus) < 0;
    if (anchorBlock.isolatesSelection) {
      const edge = forward ? textEnd(anchorBlock) : blockStart(anchorBlock);
      return edge ? place(selection, anchor, edge) : false;
    }
    const element = focusBlock.element!;
    const insideIsolating = (text: Text) => !!selection.blockAt(text)?.isolatesSelection;
    const from: Point = forward
      ? { node: element.parentNode!, offset: indexOf(element) + 1 }
      : { node: element.parentNode!, offset: indexOf(element) };
    const found = nearestValid(selection, from, forward ? "forward" : "backward", insideIsolating);
    if (!found) return place(selection, anchor, anchor);
    return place(selection, anchor, { node: found, offset: forward ? 0 : found.data.length });
  }
  return false;
}

function indexOf(node: Node): number {
  return Array.prototype.indexOf.call(node.parentNode!.childNodes, node);
}

/** After blocks were deleted: a caret left in a removed or invalid point goes to the nearest text. */
export function repairSelection(selection: EditorSelection): void {
  const wyst = selection.wyst;
  if (wyst.composing) return;
  const dom = selection.domSelection();
  if (!dom || dom.rangeCount === 0 || !dom.anchorNode || !dom.focusNode) return;
  if (!dom.anchorNode.isConnected) return;
  if (selection.scope(dom) !== "mine" || focusInControl(selection)) return;
  const invalid = (node: Node | null) =>
    !!node && !isValid(selection, node) && !selection.closestOwn(node, "[data-wyst-inert]");
  const broken = () => invalid(dom.anchorNode) || invalid(dom.focusNode);
  if (!broken()) return;
  // Refreshing the mirror normalises a selection it had not seen yet: searching again from the
  // point it moved to would skip that landing and take the next block.
  selection.refresh();
  if (!broken() || !dom.anchorNode) return;
  const point = { node: dom.anchorNode, offset: dom.anchorOffset };
  let direction: Direction = "backward";
  let found = nearestValid(selection, point, direction);
  if (!found) found = nearestValid(selection, point, (direction = "forward"));
  if (!found) return;
  const at = landing(selection, found, direction);
  place(selection, at, at);
}

/** ArrowRight or ArrowDown that left the caret at the end of the last text before a non-text block. */
export function trailingCaretCheck(selection: EditorSelection, event: KeyboardEvent): void {
  const memory = selection.keys.forward;
  if (!memory || memory.key !== event.key) return;
  if (selection.focusNode !== memory.node || selection.focusOffset !== memory.offset) return;
  const block = selection.anchorBlock;
  const wyst = selection.wyst;
  const last = wyst.lastVisibleBlock;
  if (!block || !isText(block) || block.findForward(isText) || !last || isText(last)) return;
  void wyst.openTrailingCaret();
}
