// Finding a block of a test book by the way its outline names it.
import { RegionBlock } from "../../../src/book/region/block.svelte";
import type { EditorBlock, Wyst } from "../../../src/wyst";

/** The first block, depth first, that is the place "type:title" or the paragraph with that text. */
export function named(wyst: Wyst, name: string): EditorBlock {
  const search = (blocks: readonly EditorBlock[]): EditorBlock | undefined => {
    for (const block of blocks) {
      const label = block instanceof RegionBlock ? `${block.regionType}:${block.title}` : block.textBehavior?.text;
      if (label === name) return block;
      const inner = block instanceof RegionBlock ? search(block.children) : undefined;
      if (inner) return inner;
    }
    return undefined;
  };
  const found = search(wyst.children);
  if (!found) throw new Error(`no block named ${name}`);
  return found;
}
