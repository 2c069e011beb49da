// Copy and cut: the items a range is cut into (within a block, across blocks, across containers
// and places), the plain-text and HTML forms, and the cut that never deletes what the clipboard
// does not carry.
import type { LoroTreeNode } from "loro-crdt";
import { afterEach, describe, expect, it } from "vitest";
import { regionExtension } from "../../src/book/region/extension";
import {
  CLIPBOARD_FORMAT,
  ContainerBlock,
  extension,
  type EditorBlock,
  type FragmentItem,
  type Props,
  type Wyst,
} from "../../src/wyst";
import { clipboardText, writeClipboard } from "../../src/wyst/clipboard";
import { rangeItems } from "../../src/wyst/clipboard-items";
import { createWyst } from "../../src/wyst/presets";
import { mountEditor, settle, type Mounted, type Shape } from "./fixtures";
import { buildDocument, flatten } from "./shapes";
import { asTransfer, clipboardEvent, FakeTransfer } from "./transfer";

/** A container without text that remembers, in its wrapper props, which child a copy started at. */
class Quote extends ContainerBlock {
  override clipboardPropsFrom(index: number): Props {
    return { from: index };
  }
}
const extensions = [regionExtension(), extension("quote", { block: Quote })];

const bold = (insert: string) => ({ insert, attributes: { bold: true } });

async function engineWith(shape: Shape): Promise<{ wyst: Wyst; blocks: EditorBlock[] }> {
  const wyst = createWyst({ extensions });
  await buildDocument(wyst, shape);
  return { wyst, blocks: flatten(wyst.children) };
}

type End = [block: number, offset: number];

const rangeOf = (blocks: EditorBlock[], [a, from]: End, [b, to]: End) => ({
  startBlock: blocks[a]!,
  startOffset: from,
  endBlock: blocks[b]!,
  endOffset: to,
});

const PLACES: Shape = [
  [
    "region",
    "Part one",
    { regionType: "section-1" },
    [
      ["paragraph", "Alpha"],
      ["paragraph", "Beta"],
    ],
  ],
  [
    "region",
    "Part two",
    { regionType: "section-1" },
    [
      ["paragraph", "Gamma"],
      ["paragraph", "Delta"],
    ],
  ],
];

describe("the items and the plain text of a copied range", () => {
  it.each<[string, Shape, End, End, FragmentItem[], string]>([
    [
      "part of a paragraph: those characters, unescaped",
      [["paragraph", "Say *hi* [now]"]],
      [0, 4],
      [0, 14],
      [{ type: "paragraph", partial: "both", delta: [{ insert: "*hi* [now]" }] }],
      "*hi* [now]",
    ],
    [
      "across two paragraphs with marks: their tail and head, as Markdown",
      [
        ["paragraph", "", { delta: [{ insert: "One " }, bold("two")] }],
        ["paragraph", "Three four"],
      ],
      [0, 2],
      [1, 5],
      [
        { type: "paragraph", partial: "start", delta: [{ insert: "e " }, bold("two")] },
        { type: "paragraph", partial: "end", delta: [{ insert: "Three" }] },
      ],
      "e **two**\n\nThree",
    ],
    [
      "a whole heading between paragraphs keeps its level",
      [
        ["paragraph", "Intro"],
        ["heading", "Title", { level: 2 }],
        ["paragraph", "Body"],
      ],
      [0, 5],
      [2, 0],
      [
        { type: "paragraph", partial: "start", delta: [] },
        { type: "heading", partial: false, props: { level: 2 }, delta: [{ insert: "Title" }] },
        { type: "paragraph", partial: "end", delta: [] },
      ],
      "## Title",
    ],
    [
      "across two places: their paragraphs only, the titles of the places left out",
      PLACES,
      [1, 2],
      [4, 3],
      [
        { type: "paragraph", partial: "start", delta: [{ insert: "pha" }] },
        { type: "paragraph", partial: false, delta: [{ insert: "Beta" }] },
        { type: "paragraph", partial: "end", delta: [{ insert: "Gam" }] },
      ],
      "pha\n\nBeta\n\nGam",
    ],
    [
      "part of a place's title: a region item holding those characters",
      PLACES,
      [0, 5],
      [0, 8],
      [{ type: "region", partial: "both", props: { regionType: "section-1", fields: {} }, delta: [{ insert: "one" }] }],
      "one",
    ],
    [
      "from inside a container to after it: a wrapper from the child the copy started at",
      [
        [
          "quote",
          "",
          {},
          [
            ["paragraph", "One"],
            ["paragraph", "Two"],
          ],
        ],
        ["paragraph", "After"],
      ],
      [2, 1],
      [3, 2],
      [
        {
          type: "quote",
          props: { from: 1 },
          children: [{ type: "paragraph", partial: "start", delta: [{ insert: "wo" }] }],
        },
        { type: "paragraph", partial: "end", delta: [{ insert: "Af" }] },
      ],
      "wo\n\nAf",
    ],
  ])("%s", async (_, shape, start, end, items, text) => {
    const { wyst, blocks } = await engineWith(shape);
    const range = rangeOf(blocks, start, end);
    const written = rangeItems(wyst, range);
    expect(written.items).toEqual(items);
    expect(written.dropped).toEqual([]);
    expect(clipboardText(wyst, written.items, range.startBlock === range.endBlock)).toBe(text);
  });

  it("writes the engine form, the plain text and the HTML, and nothing for an empty range", async () => {
    const { wyst, blocks } = await engineWith([
      ["paragraph", "", { delta: [{ insert: "a <b> " }, bold("c")] }],
      ["heading", "Head", { level: 3 }],
    ]);
    const transfer = new FakeTransfer();
    expect(writeClipboard(wyst, asTransfer(transfer), rangeOf(blocks, [0, 0], [1, 4])).written).toBe(true);
    const payload = JSON.parse(transfer.getData(CLIPBOARD_FORMAT));
    expect(payload.version).toBe(1);
    expect(payload.blocks.map((item: FragmentItem) => item.type)).toEqual(["paragraph", "heading"]);
    expect(transfer.getData("text/plain")).toBe("a <b> **c**\n\n### Head");
    expect(transfer.getData("text/html")).toBe("<p>a &lt;b&gt; <strong>c</strong></p>\n<h3>Head</h3>");

    const empty = new FakeTransfer();
    const { wyst: bare, blocks: only } = await engineWith([["quote", "", {}, []]]);
    expect(writeClipboard(bare, asTransfer(empty), rangeOf(only, [0, 0], [0, 0])).written).toBe(false);
    expect(empty.types).toEqual([]);
  });
});

/** A block of a type this editor does not register, between two paragraphs. */
async function withUnknownBlock(wyst: Wyst): Promise<void> {
  const first = wyst.children[0]!;
  const node: LoroTreeNode = wyst.tree.createNode(undefined, first.index + 1);
  node.data.set("type", "gallery");
  node.data.set("caption", "Kept");
  await wyst.transact(() => undefined);
}

describe("cutting", () => {
  let editor: Mounted;
  afterEach(() => editor?.destroy());

  async function cut(anchor: End, focus: End): Promise<{ transfer: FakeTransfer; event: Event }> {
    editor.select(anchor, focus);
    const transfer = new FakeTransfer();
    const event = clipboardEvent("cut", transfer);
    editor.root.querySelector("[data-block-type=paragraph]")!.dispatchEvent(event);
    await settle();
    return { transfer, event };
  }

  it("deletes the range it copied, and one undo brings it back", async () => {
    editor = await mountEditor([
      ["paragraph", "Hello big world"],
      ["paragraph", "Second line"],
    ]);
    const { transfer, event } = await cut([0, 6], [1, 6]);
    expect(event.defaultPrevented).toBe(true);
    expect(transfer.getData("text/plain")).toBe("big world\n\nSecond");
    expect(editor.texts()).toEqual(["Hello  line"]);
    expect(editor.caret()?.focus).toEqual([0, 6]);
    editor.wyst.undo();
    await settle();
    expect(editor.texts()).toEqual(["Hello big world", "Second line"]);
  });

  it("copies but deletes nothing over a block the clipboard cannot carry", async () => {
    editor = await mountEditor([
      ["paragraph", "Before"],
      ["paragraph", "After"],
    ]);
    await withUnknownBlock(editor.wyst);
    await settle();
    const { transfer } = await cut([0, 3], [2, 2]);
    expect(JSON.parse(transfer.getData(CLIPBOARD_FORMAT)).blocks).toHaveLength(2);
    expect(editor.wyst.children.map((block) => block.type)).toEqual(["paragraph", "gallery", "paragraph"]);
    expect(editor.texts()).toEqual(["Before", "<gallery>", "After"]);
  });

  it("only copies in a read-only editor", async () => {
    editor = await mountEditor([["paragraph", "Read only"]]);
    editor.wyst.readonly = true;
    await settle();
    const { transfer, event } = await cut([0, 0], [0, 4]);
    expect(event.defaultPrevented).toBe(true);
    expect(transfer.getData("text/plain")).toBe("Read");
    expect(editor.texts()).toEqual(["Read only"]);
  });

  it("leaves a collapsed selection to the browser", async () => {
    editor = await mountEditor([["paragraph", "Caret"]]);
    const { transfer, event } = await cut([0, 2], [0, 2]);
    expect(event.defaultPrevented).toBe(false);
    expect(transfer.types).toEqual([]);
  });
});
