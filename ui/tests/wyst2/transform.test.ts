// `block:transform`: a block retyped in place keeps its text and its caret; a list item leaves
// its lists.
import { afterEach, describe, expect, it } from "vitest";
import { mountEditor, settle, type End, type Mounted, type Shape } from "./fixtures";
import { list, outline } from "./lists/outline";

let editor: Mounted | undefined;
afterEach(() => editor?.destroy());

describe("block:transform", () => {
  it.each<[string, Shape, End, Record<string, unknown>, string[], End]>([
    [
      "a paragraph to a level-2 heading",
      [["paragraph", "Chapter one"]],
      [0, 4],
      { type: "heading", props: { level: 2 } },
      ["heading Chapter one"],
      [0, 4],
    ],
    [
      "a paragraph to a quote",
      [["paragraph", "Chapter one"]],
      [0, 4],
      { type: "blockquote" },
      ["blockquote Chapter one"],
      [0, 4],
    ],
    [
      "a nested list item to a heading, out of every level of its lists",
      [list("bullet", [["a", [["ordered", ["b", "c"]]]]])],
      [3, 1],
      { type: "heading", props: { level: 2 } },
      // Outdented first, b takes c as its sub-list, which follows it out.
      ["list bullet", "  item a", "heading b", "list ordered", "  item c"],
      [2, 1],
    ],
  ])("retypes %s with the caret at the same offset", async (_, shape, at, request, expected, caret) => {
    editor = await mountEditor(shape);
    editor.select(at);
    await editor.wyst.exec("block:transform", request);
    await settle();
    expect(outline(editor.wyst)).toEqual(expected);
    expect(editor.caret()).toEqual({ anchor: caret, focus: caret });
  });
});
