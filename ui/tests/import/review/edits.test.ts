// The answers that edit the preview: unwrapping a place that is only text, and a chapter begun
// at a line (titled by it) or at the opening text.
import { describe, expect, it } from "vitest";
import type { RegionBlock } from "../../../src/book/region/block.svelte";
import type { ContentItem } from "../../../src/import/analysis/types";
import { chapterAt, removeBlocks, unwrapPlace } from "../../../src/import/review/edits";
import { openingBlocks } from "../../../src/import/review/questions";
import { shape } from "../../book/engine";
import { h, p, previewOf } from "./fixtures";

describe("unwrapping a place", () => {
  it.each<[string, ContentItem[], number, string, unknown[]]>([
    [
      "its title and text join the place before it",
      [h("chapter", "A"), p("a"), h("chapter", "B"), p("b")],
      2,
      "Chapter B",
      [["chapter:A", ["a", "Chapter B", "b"]]],
    ],
    [
      "without a place before, they stay where it was",
      [p("x"), h("chapter", "A"), p("a"), h("chapter", "B")],
      1,
      "A",
      ["x", "A", "a", ["chapter:B", []]],
    ],
    [
      "a blank title makes no paragraph",
      [h("chapter", "A"), p("a"), h("chapter"), p("b")],
      2,
      " ",
      [["chapter:A", ["a", "b"]]],
    ],
    [
      "its text goes to the deepest last place before it, its sub-places under the one that can hold them",
      [h("part", "I"), h("chapter", "1"), p("a"), h("part", "II"), p("ii"), h("chapter", "2"), p("b")],
      3,
      "Part II",
      [
        [
          "part:I",
          [
            ["chapter:1", ["a", "Part II", "ii"]],
            ["chapter:2", ["b"]],
          ],
        ],
      ],
    ],
    [
      "sub-places that nothing before can hold stay where it was",
      [h("chapter", "A"), p("a"), h("part", "P"), h("chapter", "C"), p("c")],
      2,
      "P",
      [
        ["chapter:A", ["a", "P"]],
        ["chapter:C", ["c"]],
      ],
    ],
  ])("%s", async (_name, content, index, title, expected) => {
    const { editor, blockIds } = await previewOf(content);
    const place = editor.blocks.get(blockIds.get(index)!) as RegionBlock;
    const before = shape(editor.children);
    const commits: unknown[] = [];
    const stop = editor.doc.subscribeLocalUpdates((update) => commits.push(update));
    expect(await unwrapPlace(editor, place, title)).toBe(true);
    stop();
    expect(shape(editor.children)).toEqual(expected);
    expect(commits).toHaveLength(1);
    // One undo step puts the place back as it was.
    editor.undo();
    await editor.nextTick();
    expect(shape(editor.children)).toEqual(before);
  });

  it("refuses what would leave more text after a place inside a place, and changes nothing", async () => {
    const { editor, blockIds } = await previewOf([h("chapter", "A"), h("scene", "S"), p("s"), h("scene", "P"), p("p")]);
    // Text the writer left between the two scenes: the scene P's text would join it there.
    editor.insertPending("paragraph", { text: "late" }, blockIds.get(0)!, 1);
    await editor.transact(() => undefined);
    const before = shape(editor.children);
    expect(before).toEqual([["chapter:A", [["scene:S", ["s"]], "late", ["scene:P", ["p"]]]]]);
    expect(await unwrapPlace(editor, editor.blocks.get(blockIds.get(3)!) as RegionBlock, "P")).toBe(false);
    expect(shape(editor.children)).toEqual(before);
  });
});

describe("a chapter begun in the preview", () => {
  it.each<[string, ContentItem[], number, unknown[]]>([
    [
      "a line between paragraphs becomes the title of a chapter holding what follows",
      [p("a"), p("The Harbour"), p("b")],
      1,
      ["a", ["chapter:The Harbour", ["b"]]],
    ],
    [
      "inside a chapter of scenes, the new chapter follows it and the scene goes on in it",
      [h("chapter", "A"), h("scene", "S"), p("a"), p("Night"), p("b")],
      3,
      [
        ["chapter:A", [["scene:S", ["a"]]]],
        ["chapter:Night", [["scene:", ["b"]]]],
      ],
    ],
    [
      "a line that is all the chapter would hold is emptied, not removed",
      [p("a"), p("Last")],
      1,
      ["a", ["chapter:Last", [""]]],
    ],
  ])("%s", async (_name, content, index, expected) => {
    const { editor, blockIds, types } = await previewOf(content);
    await chapterAt(editor, editor.blocks.get(blockIds.get(index)!)!, types, true);
    expect(shape(editor.children)).toEqual(expected);
  });

  it("makes the text before the first place an untitled first chapter, or takes it out", async () => {
    const content = [p("x"), p("y"), h("chapter", "A"), p("a")];
    const made = await previewOf(content);
    await chapterAt(made.editor, openingBlocks(made.editor)[0]!, made.types, false);
    expect(shape(made.editor.children)).toEqual([
      ["chapter:", ["x", "y"]],
      ["chapter:A", ["a"]],
    ]);
    const dropped = await previewOf(content);
    await removeBlocks(dropped.editor, openingBlocks(dropped.editor));
    expect(shape(dropped.editor.children)).toEqual([["chapter:A", ["a"]]]);
  });
});
