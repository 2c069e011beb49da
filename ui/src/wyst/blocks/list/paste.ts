// Pasting into a list item: pasted items become items of the list around the caret, pasted
// text joins the item's line, and anything else goes after the list, which is cut there.
import type { Delta } from "loro-crdt";
import type { Caret } from "../../bookmarks";
import type { EditorBlock } from "../../block.svelte";
import type { FragmentItem } from "../../extension";
import type { Run } from "../../text-utils";
import type { Wyst } from "../../wyst.svelte";
import type { ListItem } from "./blocks.svelte";
import { LIST, LIST_ITEM } from "./kinds";
import { childrenOf, leaveList } from "./structure";

type Entry =
  | { kind: "list"; items: FragmentItem[]; source: FragmentItem }
  | { kind: "item" | "text" | "foreign"; source: FragmentItem };

const hasChildren = (item: FragmentItem) => (item.children?.length ?? 0) > 0;
const isHead = (item: FragmentItem | undefined) =>
  !!item && (item.partial === "start" || item.partial === "both") && !hasChildren(item);
const isTail = (item: FragmentItem | undefined) =>
  !!item && (item.partial === "end" || item.partial === "both") && !hasChildren(item);

function classify(items: readonly FragmentItem[]): Entry[] {
  return items.map((source, i): Entry => {
    const edge = (i === 0 && isHead(source)) || (i === items.length - 1 && isTail(source));
    if (source.type === LIST && hasChildren(source))
      return { kind: "list", items: source.children!.filter((child) => child.type === LIST_ITEM), source };
    if (source.type === LIST_ITEM && !edge) return { kind: "item", source };
    if ((source.type === "paragraph" && !hasChildren(source)) || edge) return { kind: "text", source };
    return { kind: "foreign", source };
  });
}

const textOf = (runs: readonly Run[] | undefined) =>
  (runs ?? []).map((run) => (typeof run.insert === "string" ? run.insert : "")).join("");
const deltaOf = (runs: readonly Run[] | undefined) =>
  (runs ?? []).filter((run) => typeof run.insert === "string") as Delta<string>[];

/** A fragment item as new blocks under the parent at the index; answers the top block. */
export function insertFragmentItem(
  wyst: Wyst,
  item: FragmentItem,
  parentId: EditorBlock["id"] | undefined,
  index: number,
): EditorBlock | undefined {
  if (!wyst.registry.has(item.type)) return undefined;
  const block = wyst.insertPending(item.type, { ...(item.props ?? {}), delta: deltaOf(item.delta) }, parentId, index);
  (item.children ?? []).forEach((child, i) => insertFragmentItem(wyst, child, block.id, i));
  return block;
}

/** The end of the deepest last descendant that holds text. */
export function deepestEnd(wyst: Wyst, block: EditorBlock): Caret {
  let at = block;
  for (let children = childrenOf(at.node); children.length > 0; children = childrenOf(at.node)) {
    const last = wyst.blocks.get(children[children.length - 1]!.id);
    if (!last) break;
    at = last;
  }
  if (!at.textBehavior) return { block, offset: block.textBehavior?.text.length ?? 0 };
  return { block: at, offset: at.textBehavior.container.length };
}

/** Handles a paste at `offset` in the item; answers false for one piece of text, which pastes as ordinary text. */
export function pasteIntoItem(item: ListItem, pasted: readonly FragmentItem[], offset: number): boolean {
  const entries = classify(pasted);
  if (entries.length === 0 || (entries.length === 1 && entries[0]!.kind === "text")) return false;
  const wyst = item.wyst;
  const list = item.list;
  if (!list) return false;
  const todo = list.listType === "todo";
  let caret: Caret | undefined;
  void wyst
    .transact(() => {
      const text = item.behavior;
      const at = Math.max(0, Math.min(offset, text.length));
      const tailRuns = text.runsBetween(at, text.length);
      const hadTail = textOf(tailRuns) !== "";
      text.delete({ from: at, to: text.length });
      const tail = wyst.insertPending(
        LIST_ITEM,
        todo ? { delta: tailRuns, checked: false } : { delta: tailRuns },
        list.id,
        (item.node.index() ?? 0) + 1,
      );
      if (hadTail) childrenOf(item.node).forEach((child, i) => wyst.tree.move(child.id, tail.id, i));
      const first = entries[0]!;
      let merges = first.kind === "text" || (first.kind === "list" && isHead(first.items[0])) || (at === 0 && !hadTail);
      let current: EditorBlock | undefined = item;
      if (at === 0 && !merges && childrenOf(item.node).length === 0) {
        item.destroy();
        current = undefined;
      }
      let target: Caret | undefined;
      let foreign = false;
      let previous: EditorBlock = tail;
      let last: { source: FragmentItem; block: EditorBlock } | undefined;

      const pasteItem = (source: FragmentItem) => {
        let block: EditorBlock;
        if (merges && current) {
          merges = false;
          (current as ListItem).behavior.applyDelta([...(at > 0 ? [{ retain: at }] : []), ...deltaOf(source.delta)]);
          block = current;
          (source.children ?? []).forEach((child) =>
            insertFragmentItem(wyst, child, block.id, childrenOf(block.node).length),
          );
        } else {
          merges = false;
          const checked = typeof source.props?.checked === "boolean" ? source.props.checked : false;
          const props = todo ? { delta: deltaOf(source.delta), checked } : { delta: deltaOf(source.delta) };
          const parent = tail.node.parent();
          block = wyst.insertPending(LIST_ITEM, props, parent?.id, tail.node.index() ?? 0);
          (source.children ?? []).forEach((child, i) => insertFragmentItem(wyst, child, block.id, i));
        }
        target = deepestEnd(wyst, block);
        last = { source, block };
      };

      for (const entry of entries) {
        if (foreign) {
          const placed = insertFragmentItem(
            wyst,
            entry.source,
            previous.node.parent()?.id,
            (previous.node.index() ?? 0) + 1,
          );
          if (placed) previous = wyst.wrapOrphan(placed) ?? placed;
          continue;
        }
        if (entry.kind === "foreign") {
          foreign = true;
          const parent = tail.node.parent();
          const temporary = wyst.insertPending(LIST_ITEM, {}, parent?.id, tail.node.index() ?? 0);
          leaveList(wyst, temporary.node, "paragraph", {}, false);
          const placed = insertFragmentItem(
            wyst,
            entry.source,
            temporary.node.parent()?.id,
            (temporary.node.index() ?? 0) + 1,
          );
          wyst.tree.delete(temporary.id);
          if (placed) previous = placed;
          target = placed ? deepestEnd(wyst, placed) : target;
          continue;
        }
        if (entry.kind === "list") for (const source of entry.items) pasteItem(source);
        else pasteItem(entry.source);
      }

      const lastPasted = last as { source: FragmentItem; block: EditorBlock } | undefined;
      const lastOfPaste =
        lastPasted && (lastPasted.source === pasted[pasted.length - 1] || isLastOfList(entries, lastPasted.source));
      if (!foreign && lastPasted && lastOfPaste && isTail(lastPasted.source)) {
        const block = lastPasted.block as ListItem;
        const junction = block.behavior.length;
        block.behavior.appendRuns(tailRuns);
        childrenOf(tail.node).forEach((child) => wyst.tree.move(child.id, block.id, childrenOf(block.node).length));
        wyst.tree.delete(tail.id);
        caret = { block, offset: junction };
        return;
      }
      if (
        textOf(tailRuns) === "" &&
        childrenOf(tail.node).length === 0 &&
        wyst.tree.has(tail.id) &&
        !wyst.tree.isNodeDeleted(tail.id)
      ) {
        wyst.tree.delete(tail.id);
        caret = target ?? (current ? deepestEnd(wyst, current) : undefined);
        return;
      }
      caret = target ?? { block: tail, offset: 0 };
    })
    .then(() => {
      const live = caret && wyst.blocks.get(caret.block.id);
      if (caret && live) wyst.selection.setCursor(live, Math.min(caret.offset, live.textBehavior?.text.length ?? 0));
    });
  return true;
}

function isLastOfList(entries: readonly Entry[], source: FragmentItem): boolean {
  const final = entries[entries.length - 1];
  return final?.kind === "list" && final.items[final.items.length - 1] === source;
}
