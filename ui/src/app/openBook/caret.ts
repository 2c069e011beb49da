// The writer's caret in an open book: read from the editor's selection, and put back at opening.
import { blockRef, findBlock, type StoredCaret } from "../../book";
import type { EditorBlock, Wyst } from "../../wyst";

/** How long the caret waits for its block to be shown. */
export const CARET_WAIT_MS = 3000;
/** A caret closer than this to the top or the bottom of the window is scrolled to the middle. */
export const CARET_MARGIN_PX = 120;
/** A document offset past every position: it resolves to the end of the document. */
export const DOCUMENT_END = Number.MAX_SAFE_INTEGER;

/** Where the editor's selection starts, when it lies in a block the editor still holds. */
export function selectionStart(editor: Wyst): StoredCaret | undefined {
  const { anchorBlock, focusBlock } = editor.selection;
  let start: EditorBlock | undefined = anchorBlock ?? focusBlock;
  if (anchorBlock && focusBlock && anchorBlock !== focusBlock && anchorBlock.element && focusBlock.element) {
    const focusFirst =
      anchorBlock.element.compareDocumentPosition(focusBlock.element) & Node.DOCUMENT_POSITION_PRECEDING;
    start = focusFirst ? focusBlock : anchorBlock;
  }
  if (!start || editor.blocks.get(start.id) !== start) return undefined;
  return { block: blockRef(start), offset: start.selection?.from ?? 0 };
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

/** A block the caret can rest in: it holds text and is not a place, whose title stands apart. */
const holdsCaret = (block: EditorBlock) => block.textBehavior !== undefined && !block.isolatesSelection;

/**
 * Where a stored caret lands: in its block when that block holds the caret, else at the first
 * text position inside it (or after it); undefined when the document holds no such block.
 */
export function caretTarget(
  editor: Wyst,
  caret: StoredCaret | null,
): { block: EditorBlock; offset: number } | undefined {
  const named = caret ? findBlock(editor, caret.block) : undefined;
  if (named && caret && holdsCaret(named)) return { block: named, offset: caret.offset };
  const inside = named?.findForward(holdsCaret);
  return inside ? { block: inside, offset: 0 } : undefined;
}

/** Scrolls the block to the middle of the window when it lies near an edge or outside. */
function bringIntoView(element: Element): void {
  const box = element.getBoundingClientRect();
  if (box.top < CARET_MARGIN_PX || box.bottom > window.innerHeight - CARET_MARGIN_PX) {
    element.scrollIntoView({ block: "center" });
  }
}

/**
 * Answers `moved` true once the writer presses a key or the pointer in the editor, or types into
 * it: a caret the writer placed is never taken back by one put back on our own.
 */
function watchWriter(editor: Wyst): { moved: () => boolean; stop: () => void } {
  let moved = false;
  const note = (event: Event) => {
    if (event.target instanceof Node && editor.selection.root?.contains(event.target)) moved = true;
  };
  const kinds = ["keydown", "pointerdown", "beforeinput"] as const;
  for (const kind of kinds) document.addEventListener(kind, note, true);
  return {
    moved: () => moved,
    stop: () => {
      for (const kind of kinds) document.removeEventListener(kind, note, true);
    },
  };
}

/**
 * Puts the caret at its target once the block is shown; answers the element to bring into view,
 * or nothing when it gave up (too long, the book closed, or the writer moved first).
 */
async function putCaretBack(
  editor: Wyst,
  caret: StoredCaret | null,
  current: () => Wyst | null,
  writerMoved: () => boolean,
): Promise<Element | undefined> {
  const target = caretTarget(editor, caret);
  const anchor = target?.block ?? editor.lastVisibleBlock ?? editor.children[0];
  const deadline = performance.now() + CARET_WAIT_MS;
  while (current() === editor && !anchor?.element?.isConnected) {
    if (performance.now() > deadline || writerMoved()) return undefined;
    await nextFrame();
  }
  await editor.nextTick();
  if (current() !== editor || writerMoved()) return undefined;
  editor.selection.root?.focus({ preventScroll: true });
  const at = target ?? editor.resolveDocumentOffset(DOCUMENT_END);
  if (at) editor.selection.setCursor(at.block, at.offset);
  return editor.selection.anchorBlock?.element ?? anchor?.element;
}

/**
 * Focuses the editor at the caret once its block is shown, or at the end of the document when
 * the caret names no block. Gives up when the block is not shown in time, `current` no longer
 * answers this editor (the book was closed), or the writer has meanwhile put the caret in the
 * text themselves.
 */
export async function placeCaret(editor: Wyst, caret: StoredCaret | null, current: () => Wyst | null): Promise<void> {
  const writer = watchWriter(editor);
  const shown = await putCaretBack(editor, caret, current, writer.moved).finally(writer.stop);
  if (!shown) return;
  bringIntoView(shown);
  // Off-screen text drawn for the first time changes the heights above the block: look again
  // once that layout has settled.
  await nextFrame();
  await nextFrame();
  if (current() === editor && shown.isConnected) bringIntoView(shown);
}

/**
 * Focuses the editor at once, the caret collapsed where `caret` says (at the end of the document
 * when it names no block), so that the key being pressed lands in the text.
 */
export function focusAtCaret(editor: Wyst, caret: StoredCaret | null): void {
  const target = caret ? findBlock(editor, caret.block) : undefined;
  const at = target && caret ? { block: target, offset: caret.offset } : editor.resolveDocumentOffset(DOCUMENT_END);
  editor.selection.root?.focus({ preventScroll: true });
  if (at) editor.selection.setCursor(at.block, at.offset);
}
