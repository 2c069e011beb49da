// A book editor (or a bare engine with regions) mounted in the test document, driven by the
// key presses and input events the browser would send.
import { createBookEditor } from "../../../src/book/editor";
import { bindRegionTypes } from "../../../src/book/region/binding";
import { RegionTypes } from "../../../src/book/placeTypes.svelte";
import { ContainerBlock, fullPreset, type EditorBlock, type Wyst } from "../../../src/wyst";
import { RegionBlock } from "../../../src/book/region/block.svelte";
import { selectionIn } from "../../../src/book/region/moves";
import { keydown } from "../../keys/events";
import { dispatchInput, mountView, settle } from "../../wyst2/fixtures";
import { buildDocument, flatten, type Shape } from "../../wyst2/shapes";

export { settle };

export type { Shape };
export type End = [block: number, offset: number];

/** A place in a shape: [region, title, {regionType}, children]. */
export const place = (regionType: string, title: string, children: Shape = []): Shape[number] => [
  "region",
  title,
  { regionType },
  children,
];
export const para = (...texts: string[]): Shape => texts.map((text) => ["paragraph", text]);

/** The outline the tests compare: paragraphs as text, places as "type:title" with their children. */
export type Outline = string | [string, Outline[]];
export function outline(blocks: readonly EditorBlock[]): Outline[] {
  return blocks.map((block) =>
    block instanceof RegionBlock
      ? [`${block.regionType}:${block.title}`, outline(block.children)]
      : block instanceof ContainerBlock
        ? [block.type, outline(block.children)]
        : (block.textBehavior?.text ?? `<${block.type}>`),
  );
}

export interface Mounted {
  wyst: Wyst;
  outline(): Outline[];
  /** Puts the caret at [index in document order, offset]. */
  select(at: End): void;
  caret(): End | undefined;
  key(key: string, init?: KeyboardEventInit): KeyboardEvent;
  release(key: string, init?: KeyboardEventInit): void;
  input(inputType: string, data?: string): void;
  type(text: string): Promise<void>;
  destroy(): void;
}

export async function mountEngine(wyst: Wyst, shape: Shape): Promise<Mounted> {
  await buildDocument(wyst, shape);
  const { root, destroy } = mountView(wyst);
  const blocks = () => flatten(wyst.children);
  const mounted: Mounted = {
    wyst,
    outline: () => outline(wyst.children),
    select([index, offset]) {
      const point = blocks()[index]!.getDOMPoint(offset)!;
      document.getSelection()!.setBaseAndExtent(point.node, point.offset, point.node, point.offset);
      wyst.selection.sync();
    },
    caret() {
      const block = wyst.selection.anchorBlock;
      const selection = selectionIn(block);
      return block && selection ? [blocks().indexOf(block), selection.from] : undefined;
    },
    key(key, init = {}) {
      const event = keydown(key, init);
      root.dispatchEvent(event);
      return event;
    },
    release(key, init = {}) {
      document.dispatchEvent(new KeyboardEvent("keyup", { key, code: key, bubbles: true, ...init }));
    },
    input(inputType, data) {
      dispatchInput(root, inputType, data);
    },
    async type(text) {
      for (const character of text) {
        mounted.input("insertText", character);
        await settle();
      }
    },
    destroy,
  };
  return mounted;
}

/** The book editor of a novel (the full preset and the book's own extensions) on the shape. */
export function mountBook(shape: Shape): Promise<Mounted> {
  const types = RegionTypes.fromTemplate("novel");
  const wyst = createBookEditor(undefined, types, { preset: fullPreset });
  bindRegionTypes(wyst, types);
  return mountEngine(wyst, shape);
}
