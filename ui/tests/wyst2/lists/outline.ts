// A document as indented lines, one per block: "list ordered 3", "item [x] Text", "paragraph Text".
import { ContainerBlock, type EditorBlock, type Wyst } from "../../../src/wyst";
import { ListBlock, ListItem } from "../../../src/wyst/blocks/list/blocks.svelte";
import { flatten, type Shape } from "../shapes";

function line(block: EditorBlock): string {
  if (block instanceof ListBlock)
    return ["list", block.listType, block.start].filter((part) => part !== undefined).join(" ");
  if (block instanceof ListItem)
    return ["item", block.isTodo ? (block.checked ? "[x]" : "[ ]") : undefined, block.text]
      .filter((part) => part !== undefined)
      .join(" ");
  return `${block.type} ${block.textBehavior?.text ?? ""}`;
}

export function outline(wyst: Wyst): string[] {
  const lines: string[] = [];
  const walk = (blocks: readonly EditorBlock[], depth: number) => {
    for (const block of blocks) {
      lines.push(`${"  ".repeat(depth)}${line(block)}`.trimEnd());
      if (block instanceof ContainerBlock) walk(block.children, depth + 1);
    }
  };
  walk(wyst.children, 0);
  return lines;
}

type Node = string | [string, Node[]];

/** A list shape: items are texts, or [text, sub-lists]; a sub-list is [kind, items]. */
export function list(kind: string, items: Node[], props: Record<string, unknown> = {}): Shape[number] {
  return ["list", "", { listType: kind, ...props }, items.map(item)];
}

function item(node: Node): Shape[number] {
  if (typeof node === "string") return ["list-item", node];
  const [text, lists] = node;
  return [
    "list-item",
    text,
    {},
    lists.map((sub) => {
      const [kind, items] = sub as unknown as [string, Node[]];
      return list(kind, items);
    }),
  ];
}

/** The DOM selection's focus as [block index, offset in the block's own text]. */
export function textCaret(wyst: Wyst): [number, number] | undefined {
  const selection = document.getSelection();
  if (!selection?.focusNode) return undefined;
  const block = wyst.selection.blockAt(selection.focusNode);
  if (!block?.textBehavior) return undefined;
  return [
    flatten(wyst.children).indexOf(block),
    block.textBehavior.calculateOffset(selection.focusNode, selection.focusOffset),
  ];
}
