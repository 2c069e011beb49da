// The preview's document as a worker writes it: its snapshot holds what the page would have
// written for the same content, block for block, and its ids lead to the same blocks.
import { describe, expect, it } from "vitest";
import type { LoroDoc } from "loro-crdt";
import type { ContentItem } from "../../src/import/analysis/types";
import { importedDocument } from "../../src/import/fromManuscript";
import { previewReply } from "../../src/import/previewDocument";
import { createBookEditor } from "../../src/book/editor";
import { RegionTypes } from "../../src/book/placeTypes.svelte";
import { RegionBlock } from "../../src/book/region/block.svelte";
import type { BlockId, Wyst } from "../../src/wyst";
import { fullPreset } from "../../src/wyst/presets";
import { withoutIds } from "./withoutIds";
import { novelContent } from "./previewContent";

const types = RegionTypes.fromTemplate("novel");

function editorOf(source: Uint8Array | LoroDoc): Wyst {
  return createBookEditor(source, types, { preset: fullPreset });
}

const styles = (() => {
  const editor = editorOf(new Uint8Array());
  const found = new Map(editor.textStyles);
  editor.destroy();
  return found;
})();

/** Each content index with the text (a place's title) of the block it made. */
const textsById = (editor: Wyst, blockIds: ReadonlyMap<number, BlockId>) =>
  [...blockIds].map(([index, id]) => {
    const block = editor.blocks.get(id);
    return [index, block instanceof RegionBlock ? block.title : block?.textBehavior?.text];
  });

describe("the preview's document written by a worker", () => {
  it.each<[string, ContentItem[]]>([
    ["a novel of parts, chapters, scenes, dialogue and italics", novelContent(3)],
    ["text alone, without places", [{ type: "paragraph", runs: [{ text: "Only this." }] }]],
    ["no text at all", []],
  ])("holds, in its snapshot, the blocks the page writes for %s", (_name, items) => {
    const reply = previewReply({ items, types: types.types, styles: Object.fromEntries(styles) });
    if (reply.kind !== "built") throw new Error(reply.message);
    const fromWorker = editorOf(reply.snapshot);
    const page = importedDocument(items, types.types, styles);
    const fromPage = editorOf(page.doc);
    expect(withoutIds(fromWorker.serialize("json"))).toEqual(withoutIds(fromPage.serialize("json")));
    const blockIds = new Map(reply.blockIds);
    expect([...blockIds.keys()]).toEqual([...page.blockIds.keys()]);
    expect(textsById(fromWorker, blockIds)).toEqual(textsById(fromPage, page.blockIds));
    fromWorker.destroy();
    fromPage.destroy();
  });
});
