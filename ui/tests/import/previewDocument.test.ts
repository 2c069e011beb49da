// The preview's document as a worker writes it: its snapshot, or its changes streamed, hold what
// the page would have written for the same content, block for block, and its ids lead to the same
// blocks; a streamed document's first change holds its opening, and the node data sent with the
// changes are what the editor would read.
import { describe, expect, it } from "vitest";
import { LoroDoc } from "loro-crdt";
import type { ContentItem } from "../../src/import/analysis/types";
import { importedDocument } from "../../src/import/fromManuscript";
import { CHUNK_BLOCKS, previewReplies, type PreviewReply } from "../../src/import/previewDocument";
import { createBookEditor } from "../../src/book/editor";
import { RegionTypes } from "../../src/book/placeTypes.svelte";
import { RegionBlock } from "../../src/book/region/block.svelte";
import type { BlockId, Wyst } from "../../src/wyst";
import { keepReading, readTree, type NodeData } from "../../src/wyst/nodeData";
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

function replies(kind: "snapshot" | "stream", items: ContentItem[]): PreviewReply[] {
  const sent: PreviewReply[] = [];
  previewReplies({ kind, items, types: types.types, styles: Object.fromEntries(styles) }, (reply) => sent.push(reply));
  return sent;
}

/** The editor of the worker's document, and the page's own for the same items, serialised alike. */
function expectSameBook(source: Uint8Array | LoroDoc, blockIds: ReadonlyMap<number, BlockId>, items: ContentItem[]) {
  const fromWorker = editorOf(source);
  const page = importedDocument(items, types.types, styles);
  const fromPage = editorOf(page.doc);
  expect(withoutIds(fromWorker.serialize("json"))).toEqual(withoutIds(fromPage.serialize("json")));
  expect([...blockIds.keys()]).toEqual([...page.blockIds.keys()]);
  expect(textsById(fromWorker, blockIds)).toEqual(textsById(fromPage, page.blockIds));
  fromWorker.destroy();
  fromPage.destroy();
}

const CONTENTS: [string, ContentItem[]][] = [
  ["a novel of parts, chapters, scenes, dialogue and italics", novelContent(3)],
  ["text alone, without places", [{ type: "paragraph", runs: [{ text: "Only this." }] }]],
  ["no text at all", []],
];

describe("the preview's document written by a worker", () => {
  it.each(CONTENTS)("holds, in its snapshot, the blocks the page writes for %s", (_name, items) => {
    const [reply] = replies("snapshot", items);
    if (reply?.kind !== "built") throw new Error(JSON.stringify(reply));
    expectSameBook(reply.snapshot, new Map(reply.blockIds), items);
  });

  it.each<[string, ContentItem[]]>([...CONTENTS, ["a novel longer than one change", novelContent(400)]])(
    "holds, in its changes streamed, the blocks the page writes for %s",
    (_name, items) => {
      const sent = replies("stream", items);
      const last = sent.at(-1);
      if (last?.kind !== "streamed") throw new Error(JSON.stringify(last));
      expect(sent.slice(0, -1).every((reply) => reply.kind === "update")).toBe(true);
      const doc = new LoroDoc();
      const data = new Map<BlockId, NodeData>();
      for (const reply of sent) {
        if (reply.kind !== "update" && reply.kind !== "streamed") continue;
        doc.import(reply.update);
        for (const [id, node] of reply.data) data.set(id, node);
      }
      // What the changes said of each node is what the editor reads of it.
      expect(data).toEqual(readTree(doc).data);
      expectSameBook(doc, new Map(last.blockIds), items);
    },
  );

  it("streams a long novel a change every so many blocks, the first holding the opening the page writes", () => {
    const items = novelContent(400);
    const sent = replies("stream", items);
    const page = importedDocument(items, types.types, styles);
    const blocks = readTree(page.doc).ids.length;
    expect(sent).toHaveLength(Math.floor(blocks / CHUNK_BLOCKS) + 1);
    const first = sent[0]!;
    if (first.kind !== "update") throw new Error(first.kind);
    const opening = editorOf(first.update);
    const whole = editorOf(page.doc);
    const titles = (editor: Wyst) =>
      [...editor.blocks.values()].flatMap((block) => (block instanceof RegionBlock ? [block.title] : []));
    expect(titles(opening).slice(0, 5)).toEqual(["The Harbour", "Night 1", "", "", "Night 2"]);
    expect(titles(opening)).toEqual(titles(whole).slice(0, titles(opening).length));
    expect(readTree(opening.doc).ids).toHaveLength(CHUNK_BLOCKS);
    // The page writes the same opening itself, to show it before the worker has started.
    const written = editorOf(importedDocument(items, types.types, styles, undefined, CHUNK_BLOCKS).doc);
    expect(withoutIds(written.serialize("json"))).toEqual(withoutIds(opening.serialize("json")));
    written.destroy();
    opening.destroy();
    whole.destroy();
  });

  it("answers the failure of the writing", () => {
    const items = [{ type: "paragraph", runs: [{ text: undefined }] }] as unknown as ContentItem[];
    for (const kind of ["snapshot", "stream"] as const)
      expect(replies(kind, items).map((reply) => reply.kind)).toEqual(["failed"]);
  });
});

describe("a reading kept from the document's writer", () => {
  const written = () => importedDocument(novelContent(2), types.types, styles).doc;

  /** Data unlike the document's for each of its nodes, to tell a kept reading from a new one. */
  const toldOf = (doc: LoroDoc) =>
    new Map<BlockId, NodeData>(
      doc
        .getTree("blocks")
        .getNodes({ withDeleted: false })
        .map((node) => [node.id, { told: true }]),
    );

  it("is the document's reading while the document stays as it was", () => {
    const doc = written();
    const told = toldOf(doc);
    expect(told.size).toBeGreaterThan(10);
    expect(keepReading(doc, told)).toBe(true);
    expect(readTree(doc).data).toBe(told);
    doc.getTree("blocks").createNode().free();
    doc.commit();
    expect(readTree(doc).data).not.toBe(told);
    expect(readTree(doc).data.get([...told.keys()][0]!)).toMatchObject({ type: "region" });
  });

  it.each<[string, (data: Map<BlockId, NodeData>) => void]>([
    ["one node short", (data) => data.delete([...data.keys()][0]!)],
    ["one node too many", (data) => data.set("999@999" as BlockId, {})],
  ])("is refused %s", (_name, change) => {
    const doc = written();
    const told = toldOf(doc);
    change(told);
    expect(keepReading(doc, told)).toBe(false);
    expect(readTree(doc).data).not.toBe(told);
  });
});
