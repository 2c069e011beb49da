// Pasting into a list item: copied items split the item around the caret, whole items go
// between its halves, another kind of block cuts the list, and one piece of text is left to
// the ordinary text paste.
import { afterEach, describe, expect, it } from "vitest";
import type { FragmentItem } from "../../../src/wyst";
import { ListItem } from "../../../src/wyst/blocks/list/blocks.svelte";
import { mountEditor, settle, type End, type Mounted, type Shape } from "../fixtures";
import { list, outline, textCaret } from "./outline";

let editor: Mounted;
afterEach(() => editor?.destroy());

const item = (text: string, partial: FragmentItem["partial"] = false): FragmentItem => ({
  type: "list-item",
  partial,
  props: {},
  delta: [{ insert: text }],
});
const copied = (...items: FragmentItem[]): FragmentItem => ({
  type: "list",
  partial: false,
  props: { listType: "bullet" },
  children: items,
});

describe("pasting into an item", () => {
  it.each<[string, Shape, number, FragmentItem[], string[], End]>([
    [
      "two copied items split it: the first joins the text before, the last the text after",
      [list("bullet", ["HeadTail"])],
      4,
      [copied(item("one", "start"), item("two", "end"))],
      ["list bullet", "  item Headone", "  item twoTail"],
      [2, 3],
    ],
    [
      "whole items go between the halves",
      [list("bullet", ["HeadTail"])],
      4,
      [copied(item("one"), item("two"))],
      ["list bullet", "  item Head", "  item one", "  item two", "  item Tail"],
      [3, 3],
    ],
    [
      "whole items at the start go before the item",
      [list("bullet", ["Text"])],
      0,
      [copied(item("one"), item("two"))],
      ["list bullet", "  item one", "  item two", "  item Text"],
      [2, 3],
    ],
    [
      "a heading cuts a numbered list, which numbers on after it",
      [list("ordered", ["HeadTail"])],
      4,
      [{ type: "heading", partial: false, props: { level: 2 }, delta: [{ insert: "Title" }] }, item("after")],
      ["list ordered", "  item Head", "heading Title", "list bullet", "  item after", "list ordered 2", "  item Tail"],
      [2, 5],
    ],
    [
      "a paragraph and an item after the text before the caret",
      [list("todo", ["Head"])],
      4,
      [{ type: "paragraph", partial: "start", delta: [{ insert: " and" }] }, item("next")],
      ["list todo", "  item [ ] Head and", "  item [ ] next"],
      [2, 4],
    ],
  ])("%s", async (_, shape, offset, pasted, expected, caret) => {
    editor = await mountEditor(shape);
    const target = editor.blocks()[1] as ListItem;
    editor.select([1, offset]);
    expect(target.acceptPaste(pasted, { offset })).toBe(true);
    await settle();
    expect(outline(editor.wyst)).toEqual(expected);
    expect(textCaret(editor.wyst)).toEqual(caret);
  });

  it("leaves one piece of text to the ordinary paste", async () => {
    editor = await mountEditor([list("bullet", ["Text"])]);
    const target = editor.blocks()[1] as ListItem;
    expect(target.acceptPaste([{ type: "paragraph", partial: "both", delta: [{ insert: "x" }] }], { offset: 2 })).toBe(
      false,
    );
    expect(outline(editor.wyst)).toEqual(["list bullet", "  item Text"]);
  });
});
