// Input events: the browser never changes the document itself (but inside an input-method
// composition). Each `beforeinput` is prevented and applied to the CRDT document by the block
// (or, across blocks, here); the blocks re-render from the document.
import { ContainerBlock, type EditorBlock } from "./block.svelte";
import { bookmarkPoint, isCaret, resolvePoint, type BookmarkPoint, type Caret } from "./bookmarks";
import { scheduleCaretScroll } from "./caret";
import { isTyping, TextBehavior } from "./text.svelte";
import { markAt } from "./text-utils";
import { uidToKeep, writeUid } from "./uids";
import type { Wyst } from "./wyst.svelte";

/** A range across blocks, in each block's text offsets. */
export interface BlockRange {
  startBlock: EditorBlock;
  startOffset: number;
  endBlock: EditorBlock;
  endOffset: number;
}

const textOf = (block: EditorBlock) => block.textBehavior;
const textLength = (block: EditorBlock) => textOf(block)?.text.length ?? 0;

function siblingsOf(block: EditorBlock): readonly EditorBlock[] {
  return block.parent ? block.parent.children : block.wyst.children;
}

function isDeleted(wyst: Wyst, block: EditorBlock): boolean {
  return !wyst.tree.has(block.id) || wyst.tree.isNodeDeleted(block.id);
}

// ---- dispatch

export function handleBeforeinput(wyst: Wyst, event: InputEvent): void {
  if (wyst.readonly) {
    event.preventDefault();
    return;
  }
  scheduleCaretScroll(wyst);
  wyst.selection.sync();
  if (wyst.composing) {
    if (event.inputType !== "insertCompositionText" && event.inputType !== "deleteCompositionText")
      event.preventDefault();
    return;
  }
  wyst.selection.normalize();
  event.preventDefault();
  if (event.inputType === "insertFromComposition") committedAfterComposition.set(wyst, event.data ?? "");
  else committedAfterComposition.delete(wyst);
  dispatchEventToSelection(wyst, "beforeinput", event, "onBeforeInput");
}

/** Hooks first, then the method of the block (or of the common ancestor, or of the engine). */
export function dispatchEventToSelection(
  wyst: Wyst,
  method: "beforeinput" | "keydown",
  event: Event,
  hookName: "onBeforeInput" | "onKeyDown",
): void {
  const { anchorBlock, focusBlock } = wyst.selection;
  if (!anchorBlock || !focusBlock) return;
  const skipHooks =
    hookName === "onBeforeInput" &&
    anchorBlock.transformsEnabled === false &&
    isTyping((event as InputEvent).inputType);
  const answer = skipHooks
    ? undefined
    : hookName === "onBeforeInput"
      ? wyst.trigger(hookName, event as InputEvent, anchorBlock)
      : wyst.trigger(hookName, event as KeyboardEvent, anchorBlock);
  if (answer === wyst.BREAK) {
    event.preventDefault();
    return;
  }
  const target: EditorBlock | Wyst =
    anchorBlock === focusBlock ? anchorBlock : (commonAncestor(anchorBlock, focusBlock) ?? wyst);
  const handler = (target as unknown as Record<string, unknown>)[method];
  if (typeof handler === "function" && handler.call(target, event)) event.preventDefault();
}

function commonAncestor(a: EditorBlock, b: EditorBlock): EditorBlock | undefined {
  const chain = new Set<EditorBlock>([a, ...a.parents]);
  return [b, ...b.parents].find((block) => chain.has(block));
}

/** The current range: the start block's selection start to the end block's selection end. */
export function currentRange(wyst: Wyst): BlockRange | undefined {
  const { startBlock, endBlock } = wyst.selection;
  if (!startBlock || !endBlock) return undefined;
  const start = startBlock.selection;
  const end = endBlock.selection;
  return {
    startBlock,
    startOffset: start?.from ?? 0,
    endBlock,
    endOffset: startBlock === endBlock ? (start?.to ?? 0) : (end?.to ?? textLength(endBlock)),
  };
}

/** Input over a selection that spans several blocks (the engine's and the containers' `beforeinput`). */
export function multiBlockInput(wyst: Wyst, event: InputEvent): boolean {
  const range = currentRange(wyst);
  if (!range) return false;
  if (range.startBlock === range.endBlock) return Boolean(range.startBlock.beforeinput(event));
  const type = event.inputType;
  let text = "";
  let split = false;
  if (
    type === "insertText" ||
    type === "insertFromComposition" ||
    type === "insertReplacementText" ||
    type === "insertFromYank"
  ) {
    text = event.data ?? event.dataTransfer?.getData("text/plain") ?? "";
  } else if (type === "insertLineBreak" || type === "insertSoftLineBreak") text = "\n";
  else if (type === "insertParagraph") split = true;
  else if (type.startsWith("history") || type.startsWith("format") || type === "insertTranspose") return true;
  else if (!type.startsWith("delete")) {
    wyst.warn("Unhandled input type in container:", type);
    return false;
  }
  let deleted = false;
  void wyst.transact(() => {
    const caret = deleteRange(wyst, range);
    if (!caret) return undefined;
    deleted = true;
    const behavior = textOf(caret.block);
    if (text !== "" && behavior) {
      behavior.container.insert(caret.offset, text);
      refreshText(caret.block);
    }
    const answer =
      split && behavior instanceof TextBehavior
        ? behavior.split({ offset: caret.offset, to: behavior.text.length })
        : undefined;
    return isCaret(answer) ? answer : { block: caret.block, offset: caret.offset + text.length };
  });
  return deleted;
}

// ---- deleting a range that may span blocks

/** Deletes the range; answers the caret, or none when the range cannot be deleted. */
export function deleteRange(wyst: Wyst, range: BlockRange): Caret | undefined {
  const { startBlock, startOffset, endBlock, endOffset } = range;
  if (startBlock === endBlock) {
    const text = textOf(startBlock);
    if (text && endOffset > startOffset) deleteText(startBlock, startOffset, endOffset);
    return { block: startBlock, offset: startOffset };
  }
  const segments = isolationSegments(wyst, range);
  if (!segments) return undefined;
  const whole =
    segments.length === 1 &&
    segments[0]!.startBlock === startBlock &&
    segments[0]!.endBlock === endBlock &&
    segments[0]!.startOffset === startOffset &&
    segments[0]!.endOffset === endOffset;
  if (whole) return deleteAcross(wyst, range);
  for (const segment of [...segments].reverse()) {
    if (segment.startBlock === segment.endBlock && segment.endOffset <= segment.startOffset) continue;
    if (segment.startBlock === segment.endBlock) deleteText(segment.startBlock, segment.startOffset, segment.endOffset);
    else deleteAcross(wyst, segment);
  }
  const first = segments[0];
  return first ? { block: first.startBlock, offset: first.startOffset } : { block: startBlock, offset: startOffset };
}

function deleteText(block: EditorBlock, from: number, to: number): void {
  const text = textOf(block);
  if (!text || to <= from) return;
  text.container.delete(from, to - from);
  refreshText(block);
}

/** Brings a text block's mirror up to date with edits not yet committed. */
function refreshText(block: EditorBlock): void {
  const text = block.behaviors.get("text");
  if (text instanceof TextBehavior) text.refresh();
}

/** Every text block in document order, hidden ones included. */
function allTextBlocks(wyst: Wyst): EditorBlock[] {
  const list: EditorBlock[] = [];
  const walk = (blocks: readonly EditorBlock[]) => {
    for (const block of blocks) {
      if (textOf(block)) list.push(block);
      if (block instanceof ContainerBlock) walk(block.children);
    }
  };
  walk(wyst.children);
  return list;
}

function isolatingAncestor(block: EditorBlock): EditorBlock | undefined {
  return block.parents.find((parent) => parent.isolatesSelection);
}

/** The range cut into the parts that lie inside one isolating group each; none when out of order. */
function isolationSegments(wyst: Wyst, range: BlockRange): BlockRange[] | undefined {
  const blocks = allTextBlocks(wyst);
  const first = blocks.indexOf(range.startBlock);
  const last = blocks.indexOf(range.endBlock);
  if (first < 0 || last < 0 || last < first) return undefined;
  const segments: BlockRange[] = [];
  let current: EditorBlock[] = [];
  let group: EditorBlock | undefined | null = null;
  const close = () => {
    if (current.length === 0) return;
    const start = current[0]!;
    const end = current[current.length - 1]!;
    segments.push({
      startBlock: start,
      startOffset: start === range.startBlock ? range.startOffset : 0,
      endBlock: end,
      endOffset: end === range.endBlock ? range.endOffset : textLength(end),
    });
    current = [];
  };
  for (const block of blocks.slice(first, last + 1)) {
    if (block.isolatesSelection) {
      close();
      group = null;
      continue;
    }
    const owner = isolatingAncestor(block);
    if (group !== null && owner !== group) close();
    group = owner;
    current.push(block);
  }
  close();
  return segments;
}

/** Blocks from a block up to (not including) the ancestor; empty when the block is the ancestor. */
function pathUp(block: EditorBlock, until: EditorBlock | undefined): EditorBlock[] {
  const path: EditorBlock[] = [];
  for (let at: EditorBlock | undefined = block; at && at !== until; at = at.parent) path.push(at);
  return path;
}

/** One deletion from the start block to the end block, merging and moving what remains. */
function deleteAcross(wyst: Wyst, range: BlockRange): Caret | undefined {
  const { startBlock: S, startOffset, endBlock: E, endOffset } = range;
  const C = commonAncestor(S, E);
  if (C === E) return undefined;
  const startPath = pathUp(S, C);
  const endPath = pathUp(E, C);
  const D: EditorBlock[] = [];
  const M: EditorBlock[] = [];
  let A: EditorBlock = S;
  const sContainsE = S === C;
  if (sContainsE) {
    const H = [...endPath].reverse().find((block) => block !== E && textOf(block));
    for (const P of endPath) D.push(...siblingsOf(P).slice(0, P.index));
    if (H) {
      const below = endPath.slice(0, endPath.indexOf(H));
      for (const P of below) M.push(...siblingsOf(P).slice(P.index + 1));
      D.push(H);
      A = H;
    }
  } else {
    const TS = startPath[startPath.length - 1]!;
    const TE = endPath[endPath.length - 1]!;
    if (TE.index <= TS.index) return undefined;
    D.push(...siblingsOf(TS).slice(TS.index + 1, TE.index));
    for (const P of startPath.slice(0, -1)) D.push(...siblingsOf(P).slice(P.index + 1));
    if (S instanceof ContainerBlock) D.push(...S.children);
    for (const P of endPath.slice(0, -1)) {
      D.push(...siblingsOf(P).slice(0, P.index));
      M.push(...siblingsOf(P).slice(P.index + 1));
    }
    D.push(...endPath.slice(1));
  }
  const bothText = !!textOf(S) && !!textOf(E);
  const uid = bothText ? uidToKeep(wyst, S, E) : undefined;
  const startText = textOf(S);
  if (startText) deleteText(S, startOffset, startText.text.length);
  if (textOf(E)) deleteText(E, 0, endOffset);
  const absorbed = bothText && S.absorbs(E);
  const endChildren = E instanceof ContainerBlock ? [...E.children] : [];
  if (absorbed || !textOf(E)) D.push(E);
  else if (!sContainsE) M.unshift(E);
  let adoptAtEnd = false;
  if (endChildren.length > 0 && (absorbed || !textOf(E))) {
    if (sContainsE && A === S) {
      const top = endPath[endPath.length - 1]!;
      (S as ContainerBlock).adoptChildren(endChildren, top.index);
    } else if (!sContainsE && S instanceof ContainerBlock) {
      adoptAtEnd = true;
    } else {
      M.unshift(...endChildren);
    }
  }
  let previous = A;
  for (const block of M) {
    if (isDeleted(wyst, block)) continue;
    block.node.moveAfter(previous.node);
    wyst.wrapOrphan(block);
    previous = block;
  }
  if (adoptAtEnd) (S as ContainerBlock).adoptChildren(endChildren);
  const doomed = new Set(D);
  for (const block of D) {
    if (block.parents.some((parent) => doomed.has(parent)) || isDeleted(wyst, block)) continue;
    block.destroy();
  }
  if (absorbed) writeUid(wyst, S, uid);
  return { block: S, offset: startOffset };
}

// ---- composition

interface CompositionState {
  block: EditorBlock;
  offset: number;
  bookmark: BookmarkPoint;
  swaps: { text: Text; br: HTMLBRElement }[];
}

const compositions = new WeakMap<Wyst, CompositionState>();
/**
 * Text that WebKitGTK committed with `insertFromComposition` once its composition had ended;
 * the `compositionend` that repeats it afterwards must not insert it a second time.
 */
const committedAfterComposition = new WeakMap<Wyst, string>();
const openGroups = new WeakSet<Wyst>();

function closeGroup(wyst: Wyst): void {
  if (!openGroups.has(wyst)) return;
  openGroups.delete(wyst);
  wyst.undoManager.groupEnd();
}

function undoSwaps(state: CompositionState | undefined): void {
  for (const { text, br } of state?.swaps.splice(0) ?? []) if (br.isConnected) br.replaceWith(text);
}

/** Line feeds standing alone before the block become line-break elements while composing. */
function swapLineBreaks(wyst: Wyst, block: EditorBlock): CompositionState["swaps"] {
  const root = wyst.selection.root;
  const element = block.element;
  if (!root || !element) return [];
  const swaps: CompositionState["swaps"] = [];
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!(element.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_PRECEDING)) break;
    const text = node as Text;
    const parent = text.parentNode;
    if (text.data !== "\n" || !parent) continue;
    const alone = [...parent.childNodes].every(
      (child) => child === text || child.nodeType === 8 || (child.nodeType === 3 && (child as Text).data === ""),
    );
    if (alone) swaps.push({ text, br: root.ownerDocument.createElement("br") });
  }
  for (const { text, br } of swaps) text.replaceWith(br);
  return swaps;
}

export async function handleCompositionStart(wyst: Wyst, _event: CompositionEvent): Promise<void> {
  if (wyst.readonly) return;
  committedAfterComposition.delete(wyst);
  wyst.selection.sync();
  const running = compositions.get(wyst);
  if (wyst.composing && running && running.block === wyst.selection.anchorBlock) return;
  let caret: Caret | undefined;
  if (!wyst.selection.isCollapsed) {
    const range = currentRange(wyst);
    wyst.undoManager.groupStart();
    openGroups.add(wyst);
    await wyst.transact(() => (caret = range ? deleteRange(wyst, range) : undefined));
    if (!caret) closeGroup(wyst);
  }
  wyst.composing = true;
  const block = wyst.selection.anchorBlock;
  const behavior = block && (block.behaviors.get("text") as TextBehavior | undefined);
  if (!block || !behavior) {
    compositions.delete(wyst);
    wyst.composing = false;
    wyst.composingBlock = undefined;
    closeGroup(wyst);
    return;
  }
  const offset = block.selection?.from ?? caret?.offset ?? 0;
  undoSwaps(running);
  const state: CompositionState = {
    block,
    offset,
    bookmark: bookmarkPoint(block, offset, "end"),
    swaps: swapLineBreaks(wyst, block),
  };
  compositions.set(wyst, state);
  wyst.composingBlock = block;
  behavior.snapshotForComposition();
}

export function handleCompositionUpdate(_wyst: Wyst, _event: CompositionEvent): void {}

export async function handleCompositionEnd(wyst: Wyst, event: CompositionEvent): Promise<void> {
  if (wyst.readonly && !wyst.composing) return;
  const state = compositions.get(wyst);
  compositions.delete(wyst);
  wyst.composing = false;
  wyst.composingBlock = undefined;
  undoSwaps(state);
  const behavior = state?.block.behaviors.get("text") as TextBehavior | undefined;
  behavior?.restoreAfterComposition();
  const data = event.data ?? "";
  if (state && behavior) await commitComposed(wyst, state, behavior, data);
  else if (data !== "") await commitWithoutComposition(wyst, event);
  closeGroup(wyst);
  wyst.selection.normalize();
  scheduleCaretScroll(wyst);
}

async function commitComposed(
  wyst: Wyst,
  state: CompositionState,
  behavior: TextBehavior,
  data: string,
): Promise<void> {
  const live = wyst.blocks.get(state.block.id);
  if (live !== state.block || isDeleted(wyst, state.block) || behavior.block.textBehavior !== behavior) return;
  const length = behavior.text.length;
  const resolved = resolvePoint(wyst, state.bookmark, true);
  const offset = Math.max(0, Math.min(resolved?.offset ?? state.offset, length));
  if (data === "") {
    wyst.selection.setCursor(state.block, offset);
    // Text committed right after a cancelled composition (WebKitGTK's dead keys) moved the caret on.
    const placed = wyst.selection.placements;
    const text = behavior.text;
    await wyst.nextTick();
    const untouched = wyst.selection.placements === placed && behavior.text === text;
    if (!wyst.composing && untouched && state.block.selected) wyst.selection.setCursor(state.block, offset);
    return;
  }
  await wyst.transact(
    () => {
      behavior.container.insert(offset, data);
      behavior.markTypedRun(offset, data.length);
    },
    { caret: { block: state.block, offset: offset + data.length } },
  );
}

/**
 * A `compositionend` carrying text without a composition the engine saw start: the text is
 * typed at the selection, unless `insertFromComposition` has just committed that same text.
 */
async function commitWithoutComposition(wyst: Wyst, event: CompositionEvent): Promise<void> {
  const committed = committedAfterComposition.get(wyst);
  committedAfterComposition.delete(wyst);
  if (committed === event.data) return;
  wyst.selection.sync();
  const typed = new InputEvent("beforeinput", { inputType: "insertText", data: event.data, cancelable: true });
  dispatchEventToSelection(wyst, "beforeinput", typed, "onBeforeInput");
}

// ---- stored marks

export function isMarkActive(wyst: Wyst, mark: string): boolean {
  let spans = 0;
  for (const block of wyst.selection.blocks) {
    const text = block.behaviors.get("text");
    const selection = block.selection;
    if (!(text instanceof TextBehavior) || !selection || selection.from === selection.to) continue;
    spans++;
    if (!text.isMarkActive(mark, selection)) return false;
  }
  return spans > 0;
}

/** Stores the opposite of the mark's state at the caret; a block without marks (code) stores none. */
export function toggleStoredMark(wyst: Wyst, mark: string): void {
  if (wyst.selection.anchorBlock?.marksEnabled === false) return;
  const stored = wyst.storedMarks;
  let current: boolean;
  if (stored && mark in stored) current = stored[mark]!;
  else {
    const block = wyst.selection.anchorBlock;
    const text = block?.behaviors.get("text");
    const offset = block?.selection?.from ?? 0;
    current = text instanceof TextBehavior && markAt(text.delta, offset, mark) !== undefined;
  }
  wyst.storedMarks = { ...(stored ?? {}), [mark]: !current };
}
