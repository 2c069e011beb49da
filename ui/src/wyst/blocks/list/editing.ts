// List editing from the keyboard and the commands: the keys of items (Tab and Shift+Tab over the
// selected items, Enter on an empty item, Backspace at an item's start), the split of an item,
// typed markers, kind changes and to-do toggling.
import type { EditorBlock } from "../../block.svelte";
import { placeSelection, selectedCarets } from "../../bookmarks";
import type { CommandContext, CommandDefinition } from "../../commands";
import { TextBehavior } from "../../text.svelte";
import type { Wyst } from "../../wyst.svelte";
import { ListBlock, ListItem } from "./blocks.svelte";
import { isListKind, LIST_ITEM, validStart, type ListKind } from "./kinds";
import { blockToList, convertItem, indentItem, isItemNode, leaveList, outdentItem } from "./structure";
import { kindKey, spaceRule } from "../typed";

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
  await wyst.transact(() => {
    for (const item of items) {
      if (item.parents.some((parent) => moved.has(parent))) continue;
      if (direction === "in" ? indentItem(wyst, item.node) : outdentItem(wyst, item.node)) moved.add(item);
    }
  });
  if (moved.size === 0) return false;
  if (carets) {
    const anchor = wyst.blocks.get(carets.anchor.block.id);
    const focus = wyst.blocks.get(carets.focus.block.id);
    if (anchor && focus)
      placeSelection(
        wyst,
        { block: anchor, offset: carets.anchor.offset },
        { block: focus, offset: carets.focus.offset },
      );
  }
  return true;
}

/** Enter on an empty item, Backspace at an item's start: a nested item moves out, a top-level one leaves as a paragraph. */
export function liftItem(wyst: Wyst, item: ListItem): Promise<void> {
  return wyst.transact(
    () => {
      if (!outdentItem(wyst, item.node)) leaveList(wyst, item.node, "paragraph");
    },
    { caret: { block: item, offset: 0 } },
  );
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

/** A typed marker and a space at a paragraph's start make the paragraph a list of that kind. */
export const typedMarkerRule = spaceRule(/^(?:-|\d+\.|\[[ xX]?\])$/, (wyst, block, match) => {
  const marker = typedMarker(match[0]);
  if (block.type !== "paragraph" || !marker) return false;
  let item: EditorBlock | undefined;
  return wyst
    .shortcut(block, " ", (behavior) => {
      behavior.container.delete(0, match[0].length + 1);
      (behavior as TextBehavior).refresh();
      item = blockToList(wyst, block, marker.kind, marker);
    })
    .then(() => {
      const live = item && wyst.blocks.get(item.id);
      if (live) wyst.selection.setCursor(live, 0);
    });
});

const notLeaving = (context: CommandContext) => !context.wyst.tabWayOut && !context.wyst.composing;

/** Tab and Shift+Tab move the selected items (the caret's item, or every item of a wider selection); the key stays with them even when none moved. */
function shiftKey(direction: "in" | "out", label: string, key: string): CommandDefinition {
  return {
    label,
    keys: [key],
    scope: LIST_ITEM,
    when: (context) => notLeaving(context) && selectedItems(context.wyst).length > 0,
    run: (wyst) => {
      void shiftItems(wyst, direction);
      return true;
    },
  };
}

/** The keys of list items over the base keymap. */
export const listKeys: Record<string, CommandDefinition> = {
  "list:indent": shiftKey("in", "Indent the items", "Tab"),
  "list:unindent": shiftKey("out", "Outdent the items", "Shift-Tab"),
  "list:lift-empty": kindKey(
    LIST_ITEM,
    "Leave the list",
    ["Enter"],
    ({ text }) => text.text === "",
    (wyst, { block }) => liftItem(wyst, block as ListItem),
  ),
  "list:lift": kindKey(
    LIST_ITEM,
    "Lift the item",
    ["Backspace"],
    ({ offset }) => offset === 0,
    (wyst, { block }) => liftItem(wyst, block as ListItem),
  ),
};

/** `list:convert`: the selected items change their list's kind; another text block becomes a list. */
export async function convertSelection(wyst: Wyst, listType: unknown): Promise<boolean> {
  if (!isListKind(listType)) return false;
  const anchor = wyst.selection.anchorBlock;
  const offset = anchor?.selection?.from ?? 0;
  const items = selectedItems(wyst);
  if (items.length > 0) {
    const caret = anchor instanceof ListItem ? anchor : items[0]!;
    await wyst.transact(
      () => {
        for (const item of items) if (isItemNode(item.node)) convertItem(wyst, item.node, listType);
      },
      { caret: { block: caret, offset } },
    );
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
  wyst.isolateUndoStep();
  void wyst.transact(() => {
    for (const item of items) {
      item.checked = value;
      item.node.data.set("checked", value);
    }
  });
  return true;
}
