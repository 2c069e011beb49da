// Documents for the tests, written compactly: [type, text, props, children].
import { ContainerBlock, type EditorBlock, type Wyst } from "../../src/wyst";

export type Shape = [type: string, text: string, props?: Record<string, unknown>, children?: Shape][];

/** Makes the engine's document exactly the shape (the empty paragraph it starts with goes). */
export async function buildDocument(wyst: Wyst, shape: Shape): Promise<void> {
  if (shape.length === 0) return;
  const build = (entries: Shape, parentId?: EditorBlock["id"]) => {
    for (const [type, text, props, children] of entries)
      build(children ?? [], wyst.insertPending(type, { ...props, text }, parentId).id);
  };
  const initial = wyst.children[0];
  build(shape);
  initial?.destroy();
  await wyst.transact(() => undefined);
}

/** The blocks in document order, containers before their children. */
export function flatten(blocks: readonly EditorBlock[]): EditorBlock[] {
  return blocks.flatMap((block) => [block, ...(block instanceof ContainerBlock ? flatten(block.children) : [])]);
}
