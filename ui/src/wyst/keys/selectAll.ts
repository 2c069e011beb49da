// Select-all that keeps out of blocks that isolate their selection (a place's title).
import type { EditorBlock } from "../block.svelte";
import type { Wyst } from "../wyst.svelte";

/** The visible text blocks in document order. */
function visibleTextBlocks(blocks: readonly EditorBlock[], into: EditorBlock[] = []): EditorBlock[] {
  for (const block of blocks) {
    if (block.textBehavior) into.push(block);
    visibleTextBlocks(block.visibleChildren, into);
  }
  return into;
}

/** Select-all that keeps out of blocks that isolate their selection; false leaves it to the browser. */
export function selectAll(wyst: Wyst, event: KeyboardEvent): boolean {
  const { anchorBlock, focusBlock } = wyst.selection;
  let selected = false;
  if (anchorBlock?.isolatesSelection && focusBlock === anchorBlock) {
    selected = wyst.selection.selectBlockText(anchorBlock);
  } else {
    const texts = visibleTextBlocks(wyst.children);
    if (!texts.some((block) => block.isolatesSelection)) return false;
    const open = texts.filter((block) => !block.isolatesSelection && block.element);
    selected = open.length > 0 && wyst.selection.selectBetween(open[0]!, open[open.length - 1]!);
  }
  if (selected) event.preventDefault();
  return selected;
}
