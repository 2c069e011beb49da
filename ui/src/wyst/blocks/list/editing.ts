// List editing from the keyboard and the commands: typed markers, Tab and Shift+Tab over the
// selected items, Backspace at an item's start, Enter in an item, kind changes and to-do toggling.
import type { EditorBlock } from "../../block.svelte";
import { placeSelection, selectedCarets } from "../../bookmarks";
import type { SplitRecord } from "../../extension";
import { isTabKey } from "../../keys/chords";
import { TextBehavior } from "../../text.svelte";
import { swapUids } from "../../uids";
import type { Wyst } from "../../wyst.svelte";
import { ListBlock, ListItem } from "./blocks.svelte";
import { isListKind, LIST_ITEM, validStart, type ListKind } from "./kinds";
import { blockToList, convertItem, indentItem, isItemNode, leaveList, outdentItem } from "./structure";

/** The items a list operation acts on: the caret's block alone, else every selected block; of those, the items. */
export function selectedItems(wyst: Wyst): ListItem[] {
  const { anchorBlock, focusBlock } = wyst.selection;
  const blocks: EditorBlock[] = anchorBlock && anchorBlock === focusBlock ? [anchorBlock] : [...wyst.selection.blocks];
  return blocks.filter((block): block is ListItem => block instanceof ListItem);
}

/** Indents (or outdents) the selected items and puts the selection back; answers whether any moved. */
export async function shiftItems(wyst: Wyst, direction: "in" | "out"): Promise<boolean> {
  const items = selectedItems(wyst);
  const carets = selectedCarets(wyst);
  const moved = new Set<EditorBlock>();
  for (const item of items) {
    if (item.parents.some((parent) => moved.has(parent))) continue;
    if (direction === "in" ? indentItem(wyst, item.node) : outdentItem(wyst, item.node)) moved.add(item);
  }
  if (moved.size === 0) return false;
  await wyst.commit();
  if (carets) {
    const anchor = wyst.blocks.get(carets.anchor.block.id);
    const focus = wyst.blocks.get(carets.focus.block.id);
    if (anchor && focus) placeSelection(wyst, { block: anchor, offset: carets.anchor.offset }, { block: focus, offset: carets.focus.offset });
  }
  return true;
}

const isPlainTab = (event: KeyboardEvent) => isTabKey(event) && !event.ctrlKey && !event.altKey && !event.metaKey;

/** Tab in an item: the selected items move in or out; the key stays with the item even when none moved. */
export function itemKeydown(item: ListItem, event: KeyboardEvent): boolean {
  if (!isPlainTab(event) || event.isComposing || item.wyst.composing) return false;
  void shiftItems(item.wyst, event.shiftKey ? "out" : "in");
  return true;
}

/** Tab with the selection over several blocks moves the selected items. */
export function selectionKeydown(wyst: Wyst, event: KeyboardEvent): unknown {
  const { anchorBlock, focusBlock } = wyst.selection;
  if (!isPlainTab(event) || event.isComposing || !anchorBlock || anchorBlock === focusBlock) return undefined;
  if (selectedItems(wyst).length === 0) return undefined;
  void shiftItems(wyst, event.shiftKey ? "out" : "in");
  return wyst.BREAK;
}

/** Enter on an empty item, Backspace at an item's start: a nested item moves out, a top-level one leaves as a paragraph. */
export function liftItem(wyst: Wyst, item: ListItem): Promise<void> {
  return wyst.transact(() => {
    if (!outdentItem(wyst, item.node)) leaveList(wyst, item.node, "paragraph");
  }, { caret: { block: item, offset: 0 } });
}

/** Enter in an item: the tail goes to a new item after it, which takes the item's sub-lists. */
export function splitItem(wyst: Wyst, list: ListBlock, item: ListItem, split: SplitRecord): EditorBlock | true {
  if (item.text === "") {
    void liftItem(wyst, item);
    return true;
  }
  item.behavior.delete({ from: split.offset, to: item.behavior.length });
  const props: Record<string, unknown> = { delta: split.delta };
  if (list.listType === "todo") props.checked = false;
  const created = wyst.insertPending(LIST_ITEM, props, list.id, (item.node.index() ?? 0) + 1);
  swapUids(wyst, item, created);
  for (const [index, child] of (item.node.children() ?? []).entries()) wyst.tree.move(child.id, created.id, index);
  void wyst.transact(() => undefined, { caret: { block: created, offset: 0 } });
  return created;
}

/** A typed marker before a space at the start of a paragraph: the kind of list it makes. */
export function typedMarker(text: string): { kind: ListKind; start?: number; checked?: boolean } | undefined {
  if (text === "-") return { kind: "bullet" };
  const number = /^(\d+)\.$/.exec(text);
  if (number) return { kind: "ordered", start: validStart("ordered", Number(number[1])) };
  if (text === "[]" || text === "[ ]") return { kind: "todo", checked: false };
  if (text === "[x]" || text === "[X]") return { kind: "todo", checked: true };
  return undefined;
}

/** The list extension's input: a typed marker makes a list; Backspace at an item's start lifts it. */
export function listInput(wyst: Wyst, event: InputEvent, block: EditorBlock): unknown {
  const text = block.textBehavior;
  const selection = block.selection;
  if (!(text instanceof TextBehavior) || !selection || selection.from !== selection.to) return undefined;
  if (event.inputType === "deleteContentBackward" && block instanceof ListItem && selection.from === 0) {
    void liftItem(wyst, block);
    return wyst.BREAK;
  }
  if (block.type !== "paragraph" || event.inputType !== "insertText" || event.data !== " ") return undefined;
  const before = text.text.slice(0, selection.from);
  const marker = typedMarker(before);
  if (!marker) return undefined;
  let item: EditorBlock | undefined;
  void wyst
    .shortcut(block, " ", (behavior) => {
      behavior.container.delete(0, before.length + 1);
      (behavior as TextBehavior).refresh();
      item = blockToList(wyst, block, marker.kind, marker);
    })
    .then(() => {
      const live = item && wyst.blocks.get(item.id);
      if (live) wyst.selection.setCursor(live, 0);
    });
  return wyst.BREAK;
}

/** `list:convert`: the selected items change their list's kind; another text block becomes a list. */
export async function convertSelection(wyst: Wyst, listType: unknown): Promise<boolean> {
  if (!isListKind(listType)) return false;
  const anchor = wyst.selection.anchorBlock;
  const offset = anchor?.selection?.from ?? 0;
  const items = selectedItems(wyst);
  if (items.length > 0) {
    const caret = anchor instanceof ListItem ? anchor : items[0]!;
    await wyst.transact(() => {
      for (const item of items) if (isItemNode(item.node)) convertItem(wyst, item.node, listType);
    }, { caret: { block: caret, offset } });
    return true;
  }
  if (!anchor || !anchor.textBehavior) return false;
  let item: EditorBlock | undefined;
  await wyst.transact(() => {
    item = blockToList(wyst, anchor, listType);
  });
  const live = item && wyst.blocks.get(item.id);
  if (live) wyst.selection.setCursor(live, 0);
  return true;
}

/** `todo:toggle`: checks every selected to-do item when one is not checked, else unchecks them all. */
export function toggleTodos(wyst: Wyst): boolean {
  const items = selectedItems(wyst).filter((item) => item.isTodo);
  if (items.length === 0) return false;
  const value = items.some((item) => item.checked !== true);
  for (const item of items) {
    item.checked = value;
    item.node.data.set("checked", value);
  }
  wyst.isolateUndoStep();
  void wyst.commit();
  return true;
}
