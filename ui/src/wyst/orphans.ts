// Blocks that need a parent of a given type (a list item needs a list) are wrapped into one.
import type { EditorBlock } from "./block.svelte";
import type { Wyst } from "./wyst.svelte";

/** Wraps the block into a new block of its required parent type, in its place; answers the wrapper. */
export function wrapOrphan(wyst: Wyst, block: EditorBlock): EditorBlock | undefined {
  const required = block.requiredParent;
  if (!required) return undefined;
  const parentNode = block.node.parent();
  if (parentNode?.data.get("type") === required.type) return undefined;
  const Class = wyst.registry.get(required.type);
  if (!Class) {
    wyst.warn(`wrapOrphan: block type "${required.type}" is not registered`);
    return undefined;
  }
  const index = block.node.index() ?? 0;
  const wrapper = Class.create(wyst, required.type, required.props?.(block) ?? {}, parentNode?.id, index);
  wyst.tree.move(block.id, wrapper.id, 0);
  return wrapper;
}
