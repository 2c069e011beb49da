// A block standing in for the book's places: a container with a title text that isolates its
// selection, so that the tests can show how selections and deletions respect such blocks.
import type { LoroTreeNode } from "loro-crdt";
import {
  ContainerBlock,
  extension,
  type BlockId,
  type DOMPoint,
  type EditorBlock,
  type Props,
  type Wyst,
} from "../../../src/wyst";
import { TextBehavior, TextBlock } from "../../../src/wyst/text.svelte";
import PlaceView from "./Place.svelte";

class TitleText extends TextBehavior {
  override getDOMPoint(offset: number, root: Element | undefined = (this.block as Place).title): DOMPoint | undefined {
    return super.getDOMPoint(offset, root);
  }
  override calculateOffset(
    node: Node,
    offset: number,
    root: Element | undefined = (this.block as Place).title,
  ): number {
    return super.calculateOffset(node, offset, root);
  }
}

export class Place extends ContainerBlock {
  override isolatesSelection = true;
  title: HTMLElement | undefined;
  readonly behavior: TitleText;

  constructor(wyst: Wyst, node: LoroTreeNode) {
    super(wyst, node);
    this.behavior = new TitleText(this);
    this.behaviors.set("text", this.behavior);
  }

  static override create(wyst: Wyst, type: string, props: Props = {}, parentId?: BlockId, index?: number): EditorBlock {
    return TextBlock.create(wyst, type, props, parentId, index);
  }

  override getDOMPoint(offset: number): DOMPoint | undefined {
    return this.behavior.getDOMPoint(offset);
  }

  override absorbs(other: EditorBlock): boolean {
    return this.behavior.absorbs(other);
  }
}

export const placeExtension = extension("place", { block: Place, component: PlaceView });
