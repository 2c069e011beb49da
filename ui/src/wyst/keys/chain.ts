// The road of a key press in the editor: the command registry first, then select-all and the
// arrows around blocks that keep their selection to themselves, the large-document jumps, the
// block under the selection, and last the Tab key (which leaves the editor after Escape).
import type { EditorBlock } from "../block.svelte";
import { changeSnapshot, handleDocumentEdgeKey } from "../caret";
import type { Wyst } from "../wyst.svelte";
import { isTabKey } from "./chords";

/** Keys that leave the Escape-then-Tab way out armed. */
const KEEPS_TAB_ESCAPE = new Set([
  "Shift",
  "Control",
  "Alt",
  "AltGraph",
  "Meta",
  "OS",
  "CapsLock",
  "NumLock",
  "ScrollLock",
  "Fn",
  "FnLock",
  "Hyper",
  "Super",
  "Symbol",
  "SymbolLock",
]);

const composing = (wyst: Wyst, event: KeyboardEvent) => wyst.composing || event.isComposing;
const anyModifier = (event: KeyboardEvent) => event.ctrlKey || event.altKey || event.metaKey || event.shiftKey;

function insideUi(target: EventTarget | null): boolean {
  return Boolean((target as Element | null)?.closest?.("[data-wyst-ui]"));
}

export function handleEditorKeydown(wyst: Wyst, event: KeyboardEvent): void {
  if (wyst.readonly) return;
  if (isTabKey(event) && insideUi(event.target)) return;
  const snapshot = changeSnapshot(wyst);
  const preventedBefore = event.defaultPrevented;
  wyst.selection.sync();
  wyst.selection.normalize();
  if (!KEEPS_TAB_ESCAPE.has(event.key)) {
    wyst.tabWayOut = wyst.tabEscaped && isTabKey(event);
    wyst.tabEscaped = false;
  }
  try {
    const selectingAll = isSelectAll(wyst, event);
    const handled =
      wyst.commands.handleKeydown(event) ||
      (selectingAll && wyst.commands.runBase("selectAll", undefined, event)) ||
      isolatingArrow(wyst, event) ||
      handleDocumentEdgeKey(wyst, event);
    if (!handled) {
      if (!preventedBefore && !composing(wyst, event)) wyst.dispatchEventToSelection("keydown", event, "onKeyDown");
      handleTab(wyst, event);
      if (event.key === "Escape" && !anyModifier(event) && !event.defaultPrevented) wyst.tabEscaped = true;
    }
    if (event.defaultPrevented && !selectingAll) wyst.scheduleCaretScroll(snapshot);
  } finally {
    wyst.tabWayOut = false;
  }
}

function isSelectAll(wyst: Wyst, event: KeyboardEvent): boolean {
  return (
    (event.ctrlKey || event.metaKey) &&
    !event.shiftKey &&
    !event.altKey &&
    !composing(wyst, event) &&
    (event.key === "a" || event.key === "A")
  );
}

/** Arrows step over the edge of a block that isolates its selection, rather than into its parts. */
function isolatingArrow(wyst: Wyst, event: KeyboardEvent): boolean {
  if (anyModifier(event) || composing(wyst, event)) return false;
  const forward = event.key === "ArrowRight" || event.key === "ArrowDown";
  const backward = event.key === "ArrowLeft" || event.key === "ArrowUp";
  const block = wyst.selection.anchorBlock;
  const text = block?.textBehavior;
  const at = text?.selection;
  if ((!forward && !backward) || !block || !text || !at || !wyst.selection.isCollapsed) return false;
  const isText = (candidate: EditorBlock) => candidate.textBehavior !== undefined;
  let moved = false;
  if (forward && at.from === text.text.length) {
    const next = block.findForward(isText);
    if (next && (block.isolatesSelection || next.isolatesSelection)) moved = wyst.selection.setCursor(next, 0);
  } else if (backward && at.from === 0) {
    const previous = block.findBackward(isText);
    if (previous?.isolatesSelection) moved = wyst.selection.setCursor(previous, previous.textBehavior!.text.length);
  }
  if (moved) event.preventDefault();
  return moved;
}

/** Tab leaves the editor ("focus", or after Escape), does nothing ("stay") or types a tab ("indent"). */
function handleTab(wyst: Wyst, event: KeyboardEvent): void {
  if (!isTabKey(event) || event.ctrlKey || event.altKey || event.metaKey) return;
  if (event.defaultPrevented || composing(wyst, event)) return;
  if (wyst.tab === "focus" || wyst.tabWayOut) return;
  event.preventDefault();
  if (wyst.tab !== "indent") return;
  const { anchorBlock: block, focusBlock } = wyst.selection;
  if (!block || block !== focusBlock) return;
  wyst.commands.runBase(event.shiftKey ? "tabOutdent" : "tabIndent", { block }, event);
}
