// `block:transform`: a block retyped in place keeps its text and its caret.
import { afterEach, describe, expect, it } from "vitest";
import { mountEditor, settle, type Mounted } from "./fixtures";

let editor: Mounted | undefined;
afterEach(() => editor?.destroy());

describe("block:transform", () => {
  it.each<[string, Record<string, unknown>, string, Record<string, unknown>]>([
    ["a paragraph to a level-2 heading", { type: "heading", props: { level: 2 } }, "heading", { level: 2 }],
    ["a paragraph to a quote", { type: "blockquote" }, "blockquote", {}],
  ])("retypes %s with the caret at the same offset", async (_, request, type, props) => {
    editor = await mountEditor([["paragraph", "Chapter one"]]);
    editor.select([0, 4]);
    await editor.wyst.exec("block:transform", request);
    await settle();
    const [block] = editor.blocks();
    expect([block!.type, block!.textBehavior?.text, block!.ownProps()]).toEqual([type, "Chapter one", props]);
    expect(editor.caret()).toEqual({ anchor: [0, 4], focus: [0, 4] });
  });
});
