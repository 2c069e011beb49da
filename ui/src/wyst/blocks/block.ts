// The `block` extension: `block:transform`, the one road by which a block changes its type.
import { extension } from "../extension";
import type { Props } from "../block.svelte";
import type { Wyst } from "../wyst.svelte";

export interface TransformRequest {
  type: string;
  props?: Props;
}

/** Retypes the anchor block in one transaction and puts the caret back at its offset. */
export async function transformBlock(wyst: Wyst, request: TransformRequest): Promise<boolean> {
  const block = wyst.selection.anchorBlock;
  if (!block || !request?.type) return false;
  const id = block.id;
  const offset = block.selection?.from ?? 0;
  block.retype(request.type, request.props ?? {});
  await wyst.commit();
  const live = wyst.blocks.get(id);
  if (live) wyst.selection.setCursor(live, Math.min(offset, live.textBehavior?.text.length ?? 0));
  return true;
}

export const blockExtension = extension("block", {
  actions: { "block:transform": (wyst, data) => transformBlock(wyst, data as TransformRequest) },
});
