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
  const offset = block.selection?.from ?? 0;
  await wyst.transact(() => block.retype(request.type, request.props ?? {}), { caret: { block, offset } });
  return true;
}

export const blockExtension = extension("block", {
  actions: { "block:transform": (wyst, data) => transformBlock(wyst, data as TransformRequest) },
});
