// A stand-in paragraph for the engine's own text blocks, and a small engine with regions.
import { LoroText, type LoroTreeNode } from "loro-crdt";
import {
  EditorBlock,
  extension,
  Wyst,
  type BlockId,
  type Props,
  type TextBehaviorLike,
  type WystOptions,
} from "../../src/wyst";
import { regionExtension } from "../../src/book/region/extension";
import { REGION, RegionBlock } from "../../src/book/region/block.svelte";
import { regionsOf, type RegionsIndex } from "../../src/book/region/regions.svelte";
import type { RegionTypesOptions } from "../../src/book/region/config";

class PlainText implements TextBehaviorLike {
  constructor(private readonly block: EditorBlock) {}
  get container(): LoroText {
    return this.block.node.data.get("text") as LoroText;
  }
  get text(): string {
    return this.container?.toString() ?? "";
  }
  calculateOffset(): number {
    return 0;
  }
  getDOMPoint() {
    return undefined;
  }
}

export class Paragraph extends EditorBlock {
  constructor(wyst: Wyst, node: LoroTreeNode) {
    super(wyst, node);
    this.behaviors.set("text", new PlainText(this));
    this.serializers.set("json", (block) => ({
      id: block.id,
      type: block.type,
      content: [{ text: block.textBehavior!.text }],
    }));
    this.serializers.set("markdown", (block) => block.textBehavior!.text);
    this.serializers.set("application/x-wyst+json", (block) => ({
      type: block.type,
      delta: [{ insert: block.textBehavior!.text }],
    }));
  }
  override get positions(): number {
    return this.textBehavior!.text.length + 1;
  }
  override get wordCount(): number {
    return this.wyst.countWords(this.textBehavior!.text, this.wyst.lang);
  }
  static override create(wyst: Wyst, type: string, props: Props = {}, parentId?: BlockId, index?: number) {
    const node = wyst.tree.createNode(parentId, index);
    node.data.set("type", type);
    node.data.setContainer("text", new LoroText()).insert(0, String(props.text ?? ""));
    return EditorBlock.load(wyst, node);
  }
}

export const paragraphExtension = extension("paragraph", { block: Paragraph, defaultBlock: true });

export function regionEditor(
  types?: RegionTypesOptions,
  options: WystOptions = {},
): { wyst: Wyst; regions: RegionsIndex } {
  const wyst = new Wyst({ stableIds: true, ...options, extensions: [paragraphExtension, regionExtension({ types })] });
  return { wyst, regions: regionsOf(wyst)! };
}

/** Builds blocks without committing: [type or text, children]. */
export type Outline = string | [string, Outline[]];

export function add(wyst: Wyst, outline: Outline, parent?: BlockId): EditorBlock {
  if (typeof outline === "string") return wyst.insertPending("paragraph", { text: outline }, parent);
  const [head, children] = outline;
  const [regionType, title = ""] = head.split(":");
  const block = wyst.insertPending(REGION, { regionType, text: title }, parent);
  for (const child of children) add(wyst, child, block.id);
  return block;
}

/** The document's shape: paragraphs as their text, regions as "type:title" with children. */
export function shape(blocks: readonly EditorBlock[]): Outline[] {
  return blocks.map((block) =>
    block instanceof RegionBlock
      ? [`${block.regionType}:${block.title}`, shape(block.children)]
      : block.type === "paragraph"
        ? (block.textBehavior?.text ?? "")
        : [block.type, shape((block as unknown as { children?: EditorBlock[] }).children ?? [])],
  );
}
