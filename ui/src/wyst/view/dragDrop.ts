// Dragging content: a selected range moved (or, with Ctrl or Alt, copied) to another place of the
// same editor or to another editor, and content or files dropped from outside. The drag carries
// the clipboard forms plus a token that recognises the editor's own drag; the drop inserts
// through the paste pipeline, the move's deletion and the insertion making one undo step.
import { ContainerBlock, type EditorBlock } from "../block.svelte";
import { writeClipboard } from "../clipboard";
import { CLIPBOARD_FORMAT } from "../extension";
import type { PasteTarget } from "../fragment";
import { currentRange, deleteRange, type BlockRange } from "../input";
import { orderedInterpreters, runPastePipeline, withDroppedFiles } from "../paste";
import type { Wyst } from "../wyst.svelte";

export const DRAG_FORMAT = "application/x-wyst-drag";

export interface DragRecord {
  token: string;
  range: BlockRange;
}

export type DropKind = "move" | "content" | "files";

export interface DropTarget extends PasteTarget {
  kind: DropKind;
}

const drags = new WeakMap<Wyst, DragRecord>();

const copyModifier = (event: DragEvent) => event.ctrlKey || event.altKey;

function dragToken(): string {
  const random = Array.from(crypto.getRandomValues(new Uint8Array(8)), (byte) => (byte % 36).toString(36)).join("");
  return random + Date.now().toString(36);
}

/** The event is this editor's: on its root, not composing, not in its own controls or fields. */
function belongs(wyst: Wyst, event: Event): boolean {
  const root = wyst.selection.root;
  const target =
    event.target instanceof Element ? event.target : event.target instanceof Node ? event.target.parentElement : null;
  if (!root || event.currentTarget !== root || !target || target.closest("[data-wyst-root]") !== root || wyst.composing)
    return false;
  const control = target.closest("[data-wyst-ui], input, textarea, select");
  return !control || !root.contains(control);
}

/** Only one of the engine's interpreters reads its own clipboard form. */
function readsOwnForm(wyst: Wyst, data?: string): boolean {
  const interpreters = orderedInterpreters(wyst).filter((interpreter) => interpreter.format === CLIPBOARD_FORMAT);
  if (data === undefined) return interpreters.length > 0;
  return interpreters.some((interpreter) => {
    try {
      return interpreter.interpret(data, wyst) !== undefined;
    } catch {
      return false;
    }
  });
}

export function handleDragStart(wyst: Wyst, event: DragEvent): void {
  drags.delete(wyst);
  setDropTarget(wyst, undefined);
  const transfer = event.dataTransfer;
  if (!belongs(wyst, event) || !transfer) return;
  wyst.selection.sync();
  const root = wyst.selection.root!;
  const handle = (event.target as Element).closest?.("img, a[href], [draggable='true']");
  const range = currentRange(wyst);
  const refused = (handle && root.contains(handle)) || wyst.selection.isCollapsed || !range || !readsOwnForm(wyst);
  if (refused || !writeClipboard(wyst, transfer, range).written) {
    event.preventDefault();
    return;
  }
  const token = dragToken();
  transfer.setData(DRAG_FORMAT, token);
  transfer.effectAllowed = wyst.readonly ? "copy" : "copyMove";
  drags.set(wyst, { token, range });
}

/** What the transfer would be dropped as; none when nothing here reads it. */
function dropKind(wyst: Wyst, event: DragEvent, transfer: DataTransfer): DropKind | undefined {
  const types = [...transfer.types];
  if (drags.has(wyst) && types.includes(DRAG_FORMAT)) return copyModifier(event) ? "content" : "move";
  if (types.length === 0) return undefined;
  const formats = new Set(wyst.pasteInterpreters.map((interpreter) => interpreter.format));
  if (types.includes(CLIPBOARD_FORMAT) && formats.has(CLIPBOARD_FORMAT)) return "content";
  if (types.includes("Files") && wyst.pasteFileHandlers.length > 0) return "files";
  return types.some((type) => formats.has(type)) ? "content" : undefined;
}

/** The effect shown: the wanted one when the drag allows it, else the nearest allowed. */
function dropEffect(wanted: "move" | "copy", allowed: string): DataTransfer["dropEffect"] {
  if (allowed === "" || allowed === "uninitialized" || allowed === "all") return wanted;
  if (allowed.toLowerCase().includes(wanted)) return wanted;
  if (allowed.toLowerCase().includes("copy")) return "copy";
  if (allowed.toLowerCase().includes("move")) return "move";
  return "link";
}

export function handleDragOver(wyst: Wyst, event: DragEvent): void {
  const transfer = event.dataTransfer;
  if (!transfer) return;
  if (wyst.readonly) {
    setDropTarget(wyst, undefined);
    transfer.dropEffect = "none";
    return;
  }
  if (!belongs(wyst, event)) {
    setDropTarget(wyst, undefined);
    return;
  }
  const kind = dropKind(wyst, event, transfer);
  if (!kind) {
    transfer.dropEffect = "none";
    setDropTarget(wyst, undefined);
    return;
  }
  const position = dropPosition(wyst, event.clientX, event.clientY);
  event.preventDefault();
  const drag = drags.get(wyst);
  if (!position || (kind === "move" && drag && insideRange(position, drag.range))) {
    transfer.dropEffect = "none";
    setDropTarget(wyst, undefined);
    return;
  }
  transfer.dropEffect = dropEffect(kind === "move" ? "move" : "copy", transfer.effectAllowed);
  setDropTarget(wyst, { ...position, kind });
}

export function handleDragLeave(wyst: Wyst, event: DragEvent): void {
  const root = wyst.selection.root;
  const related = event.relatedTarget;
  if (!root || !(related instanceof Node) || !root.contains(related)) setDropTarget(wyst, undefined);
}

export function handleDragEnd(wyst: Wyst): void {
  drags.delete(wyst);
  setDropTarget(wyst, undefined);
}

export async function handleDrop(wyst: Wyst, event: DragEvent): Promise<void> {
  const transfer = event.dataTransfer;
  if (!belongs(wyst, event) || !transfer) return;
  event.preventDefault();
  const record = drags.get(wyst);
  drags.delete(wyst);
  setDropTarget(wyst, undefined);
  if (wyst.readonly) return;
  const position = dropPosition(wyst, event.clientX, event.clientY) ?? endOfDocument(wyst);
  if (!position) return;
  const root = wyst.selection.root;
  if (root && document.activeElement !== root) root.focus({ preventScroll: true });
  wyst.scheduleCaretScroll();
  const own = record !== undefined && transfer.getData(DRAG_FORMAT) === record.token;
  // Read now: the event's data is gone once the handler waits.
  const dropped = own ? transfer : await withDroppedFiles(wyst, transfer);
  await dropAt(wyst, dropped, position, { source: own && !copyModifier(event) ? record : undefined });
}

/** Inserts the transfer at the target; with a source (the editor's own drag), moves its range there. */
export async function dropAt(
  wyst: Wyst,
  transfer: DataTransfer,
  target: PasteTarget,
  { source }: { source?: DragRecord } = {},
): Promise<void> {
  if (wyst.readonly) return;
  let at = target;
  if (source) {
    const moved = moveTarget(wyst, transfer, target, source.range);
    if (!moved) return;
    at = moved;
  }
  await runPastePipeline(wyst, transfer, at);
}

/** Deletes the dragged range (uncommitted) and answers where the target lies after it; none when the move cannot be made. */
function moveTarget(
  wyst: Wyst,
  transfer: DataTransfer,
  target: PasteTarget,
  range: BlockRange,
): PasteTarget | undefined {
  const live = (block: EditorBlock) => wyst.blocks.get(block.id) === block;
  if (!live(range.startBlock) || !live(range.endBlock) || !live(target.block) || insideRange(target, range))
    return undefined;
  if (!readsOwnForm(wyst, transfer.getData(CLIPBOARD_FORMAT))) return undefined;
  const { startBlock, startOffset, endBlock, endOffset } = range;
  if (!deleteRange(wyst, range)) return undefined;
  if (target.side !== "inside") return target;
  if (startBlock === endBlock) {
    return target.block === startBlock && target.offset > endOffset
      ? { ...target, offset: target.offset - (endOffset - startOffset) }
      : target;
  }
  if (target.block !== endBlock) return target;
  const shift = target.offset - endOffset;
  const merged = !wyst.tree.has(endBlock.id) || wyst.tree.isNodeDeleted(endBlock.id);
  return merged ? { block: startBlock, offset: startOffset + shift, side: "inside" } : { ...target, offset: shift };
}

/** Whether a drop position lies in the dragged range (its ends counted). */
export function insideRange(position: PasteTarget, range: BlockRange): boolean {
  const { startBlock, startOffset, endBlock, endOffset } = range;
  const { block, offset, side } = position;
  if (block === startBlock || block === endBlock) {
    if (side !== "inside") return false;
    const after = block !== startBlock || offset >= startOffset;
    const before = block !== endBlock || offset <= endOffset;
    return after && before;
  }
  const element = block.element;
  const first = startBlock.element;
  const last = endBlock.element;
  if (!element || !first || !last) return false;
  return (
    (first.compareDocumentPosition(element) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0 &&
    (element.compareDocumentPosition(last) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0
  );
}

const isAtom = (block: EditorBlock) =>
  !block.textBehavior && !(block instanceof ContainerBlock && block.children.length > 0);

function byHalf(block: EditorBlock, y: number): PasteTarget {
  const rect = block.element!.getBoundingClientRect();
  const lower = y > rect.top + rect.height / 2;
  if (isAtom(block)) return { block, offset: 0, side: lower ? "after" : "before" };
  return { block, offset: lower ? block.textBehavior!.text.length : 0, side: "inside" };
}

/** The caret position under the point, when it is a text node of the block's own element. */
function textOffsetAt(block: EditorBlock, x: number, y: number): number | undefined {
  const caret = caretFromPoint(x, y);
  const text = block.textBehavior;
  if (!caret || !text || caret.node.nodeType !== Node.TEXT_NODE) return undefined;
  const parent = caret.node.parentElement;
  if (
    !parent ||
    parent.closest("[data-block-id]") !== block.element ||
    parent.closest("[data-wyst-inert], [data-wyst-ui]")
  )
    return undefined;
  return text.calculateOffset(caret.node, caret.offset);
}

function caretFromPoint(x: number, y: number): { node: Node; offset: number } | undefined {
  const positioned = document as Document & {
    caretPositionFromPoint?: (x: number, y: number) => { offsetNode: Node; offset: number } | null;
  };
  const position = positioned.caretPositionFromPoint?.(x, y);
  if (position) return { node: position.offsetNode, offset: position.offset };
  const range = document.caretRangeFromPoint?.(x, y);
  return range ? { node: range.startContainer, offset: range.startOffset } : undefined;
}

/** Where a drop at the point would go. */
export function dropPosition(wyst: Wyst, x: number, y: number): PasteTarget | undefined {
  const root = wyst.selection.root;
  if (!root) return undefined;
  const under = document.elementFromPoint(x, y);
  const element =
    under && root.contains(under) && !under.closest("[data-wyst-ui]")
      ? under.closest<HTMLElement>("[data-block-id]")
      : null;
  const block = element ? wyst.blocks.get(element.getAttribute("data-block-id") as EditorBlock["id"]) : undefined;
  if (block?.element) {
    if (isAtom(block)) return byHalf(block, y);
    if (block.textBehavior) {
      const offset = textOffsetAt(block, x, y);
      return offset !== undefined ? { block, offset, side: "inside" } : byHalf(block, y);
    }
  }
  return nearestBlock(wyst, y);
}

/** Among the shown blocks with text or without content, the one nearest the pointer vertically. */
function nearestBlock(wyst: Wyst, y: number): PasteTarget | undefined {
  let best: { block: EditorBlock; distance: number; height: number } | undefined;
  const visit = (blocks: readonly EditorBlock[]) => {
    for (const block of blocks) {
      if (block.element && wyst.blocks.get(block.id) === block && (block.textBehavior || isAtom(block))) {
        const rect = block.element.getBoundingClientRect();
        if (rect.height > 0 || rect.width > 0) {
          const distance = y < rect.top ? rect.top - y : y > rect.bottom ? y - rect.bottom : 0;
          if (!best || distance < best.distance || (distance === best.distance && rect.height < best.height))
            best = { block, distance, height: rect.height };
        }
      }
      visit(block.visibleChildren);
    }
  };
  visit(wyst.children);
  return best && byHalf(best.block, y);
}

function endOfDocument(wyst: Wyst): PasteTarget | undefined {
  const last = wyst.lastVisibleBlock;
  if (!last) return undefined;
  return last.textBehavior
    ? { block: last, offset: last.textBehavior.text.length, side: "inside" }
    : { block: last, offset: 0, side: "after" };
}

/** Replaces the engine's drop target only when it differs. */
function setDropTarget(wyst: Wyst, next: DropTarget | undefined): void {
  const current = wyst.dropTarget as DropTarget | undefined;
  const same =
    current === next ||
    (current &&
      next &&
      current.block === next.block &&
      current.offset === next.offset &&
      current.side === next.side &&
      current.kind === next.kind);
  if (!same) wyst.dropTarget = next;
}
