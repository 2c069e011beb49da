import type { LoroTreeNode } from "loro-crdt";
import { describe, expect, it } from "vitest";
import { ContainerBlock, extension, type EditorBlock, type Wyst } from "../../src/wyst";
import { deleteRange } from "../../src/wyst/input";
import { createWyst } from "../../src/wyst/presets";
import { TextBehavior, TextBlock } from "../../src/wyst/text.svelte";
import { buildDocument, flatten, type Shape } from "./shapes";

class List extends ContainerBlock {}
class ListItem extends TextBlock {
  override requiredParent = { type: "list" };
}
/** A container with a title text of its own. */
class Titled extends ContainerBlock {
  constructor(wyst: Wyst, node: LoroTreeNode) {
    super(wyst, node);
    this.behaviors.set("text", new TextBehavior(this));
  }
  static override create = TextBlock.create;
  override absorbs(other: EditorBlock): boolean {
    return (this.behaviors.get("text") as TextBehavior).absorbs(other);
  }
}
/** A titled container that isolates its selection, as the book's places do. */
class Place extends Titled {
  override isolatesSelection = true;
}

const extensions = [
  extension("list", { block: List }),
  extension("list-item", { block: ListItem }),
  extension("place", { block: Place }),
  extension("toggle", { block: Titled }),
];

async function documentOf(shape: Shape): Promise<{ wyst: Wyst; at: (path: string) => EditorBlock }> {
  const wyst = createWyst({ extensions, stableIds: true });
  await buildDocument(wyst, shape);
  /** The block whose text is the given one. */
  const at = (text: string) => flatten(wyst.children).find((block) => block.textBehavior?.text === text)!;
  return { wyst, at };
}

/** The tree as nested [type:text, children] for compact comparisons. */
function outline(blocks: readonly EditorBlock[]): unknown[] {
  return blocks.map((block) => {
    const label = `${block.type}:${block.textBehavior?.text ?? ""}`;
    return block instanceof ContainerBlock ? [label, outline(block.children)] : label;
  });
}

describe("deleting a range across blocks", () => {
  it("merges a list item into a paragraph and moves the items after it into a new list", async () => {
    const { wyst, at } = await documentOf([
      ["paragraph", "Hello world"],
      [
        "list",
        "",
        {},
        [
          ["list-item", "first"],
          ["list-item", "second item"],
          ["list-item", "third"],
        ],
      ],
    ]);
    const caret = deleteRange(wyst, {
      startBlock: at("Hello world"),
      startOffset: 6,
      endBlock: at("second item"),
      endOffset: 7,
    });
    await wyst.transact(() => undefined);
    expect(caret?.offset).toBe(6);
    expect(outline(wyst.children)).toEqual(["paragraph:Hello item", ["list:", ["list-item:third"]]]);
  });

  it("gives the start block the end block's uid when it was empty", async () => {
    const { wyst, at } = await documentOf([
      ["paragraph", ""],
      ["paragraph", "middle"],
      ["paragraph", "end text"],
    ]);
    const uid = at("end text").uid;
    deleteRange(wyst, { startBlock: at(""), startOffset: 0, endBlock: at("end text"), endOffset: 4 });
    await wyst.transact(() => undefined);
    expect(outline(wyst.children)).toEqual(["paragraph:text"]);
    expect(wyst.children[0]!.uid).toBe(uid);
  });

  it("deletes within each place and never merges across a place's title", async () => {
    const { wyst, at } = await documentOf([
      [
        "place",
        "One",
        {},
        [
          ["paragraph", "a1"],
          ["paragraph", "b1"],
        ],
      ],
      [
        "place",
        "Two",
        {},
        [
          ["paragraph", "a2"],
          ["paragraph", "b2"],
        ],
      ],
    ]);
    const caret = deleteRange(wyst, { startBlock: at("a1"), startOffset: 1, endBlock: at("a2"), endOffset: 1 });
    await wyst.transact(() => undefined);
    expect(outline(wyst.children)).toEqual([
      ["place:One", ["paragraph:a"]],
      ["place:Two", ["paragraph:2", "paragraph:b2"]],
    ]);
    expect(caret?.block.textBehavior?.text).toBe("a");
  });

  it("keeps a place's own title when the range starts in it", async () => {
    const { wyst, at } = await documentOf([
      [
        "place",
        "Title",
        {},
        [
          ["paragraph", "x"],
          ["paragraph", "yz"],
        ],
      ],
    ]);
    deleteRange(wyst, { startBlock: at("Title"), startOffset: 2, endBlock: at("yz"), endOffset: 1 });
    await wyst.transact(() => undefined);
    expect(outline(wyst.children)).toEqual([["place:Title", ["paragraph:z"]]]);
  });

  it("merges the tail of a child into its container's own text", async () => {
    const { wyst, at } = await documentOf([
      [
        "toggle",
        "Title",
        {},
        [
          ["paragraph", "x"],
          ["paragraph", "yz"],
        ],
      ],
    ]);
    deleteRange(wyst, { startBlock: at("Title"), startOffset: 2, endBlock: at("yz"), endOffset: 1 });
    await wyst.transact(() => undefined);
    expect(outline(wyst.children)).toEqual([["toggle:Tiz", []]]);
  });

  it.each([
    ["the end block contains the start block", "Title", 0, "x", 1, true],
    ["the end comes before the start", "second", 0, "first", 1, false],
  ])("refuses when %s", async (_, from, fromOffset, to, toOffset, containing) => {
    const shape: Shape = containing
      ? [["place", "Title", {}, [["paragraph", "x"]]]]
      : [
          ["paragraph", "first"],
          ["paragraph", "second"],
        ];
    const { wyst, at } = await documentOf(shape);
    const [startBlock, endBlock] = containing ? [at(to), at(from)] : [at(from), at(to)];
    const before = outline(wyst.children);
    expect(
      deleteRange(wyst, {
        startBlock,
        startOffset: containing ? toOffset : fromOffset,
        endBlock,
        endOffset: containing ? fromOffset : toOffset,
      }),
    ).toBeUndefined();
    await wyst.transact(() => undefined);
    expect(outline(wyst.children)).toEqual(before);
  });
});
