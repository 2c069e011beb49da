import { flushSync, mount, unmount } from "svelte";
import { afterEach, describe, expect, it, vi } from "vitest";
import { EditorBlock, extension } from "../../src/wyst";
import BlockList from "../../src/wyst/view/BlockList.svelte";
import { createWyst } from "../../src/wyst/presets";
import { mountEditor, settle, type Mounted } from "./fixtures";

let editor: Mounted | undefined;
afterEach(() => {
  editor?.destroy();
  editor = undefined;
  vi.unstubAllGlobals();
});

const key = (type: "keydown" | "keyup", init: KeyboardEventInit) =>
  document.dispatchEvent(new KeyboardEvent(type, { bubbles: true, ...init }));

describe("normalisation", () => {
  it("moves a Shift+Home that ended in the previous block back to the start of the caret's block", async () => {
    editor = await mountEditor([
      ["paragraph", "Before"],
      ["paragraph", "one two"],
    ]);
    editor.select([1, 4]);
    key("keydown", { key: "Home", shiftKey: true });
    // What a browser may do at the start of a wrapped line: extend into the end of the block before.
    editor.select([1, 4], [0, 6]);
    expect(editor.caret()).toEqual({ anchor: [1, 4], focus: [1, 0] });
  });

  it("puts a caret left between blocks into the nearest text", async () => {
    editor = await mountEditor([
      ["paragraph", "One"],
      ["paragraph", "Two"],
    ]);
    const second = editor.blocks()[1]!.element!;
    document.getSelection()!.collapse(second.parentNode!, [...second.parentNode!.childNodes].indexOf(second));
    editor.wyst.selection.sync();
    expect(editor.caret()).toEqual({ anchor: [0, 3], focus: [0, 3] });
  });

  it("moves a caret next to a filler to the end of the text", async () => {
    editor = await mountEditor([["paragraph", "line\n"]]);
    const element = editor.blocks()[0]!.element!;
    const filler = element.querySelector("[data-wyst-filler]")!;
    document.getSelection()!.collapse(element, [...element.childNodes].indexOf(filler as ChildNode) + 1);
    editor.wyst.selection.sync();
    expect(editor.caret()?.focus).toEqual([0, 5]);
  });

  it("marks the selected blocks, the first and the last", async () => {
    editor = await mountEditor([
      ["paragraph", "a"],
      ["paragraph", "b"],
      ["paragraph", "c"],
      ["paragraph", "d"],
    ]);
    editor.select([0, 0], [2, 1]);
    const flags = (block: EditorBlock) => [block.selected, block.isSelectionStart, block.isSelectionEnd];
    expect(editor.blocks().map(flags)).toEqual([
      [true, true, false],
      [true, false, false],
      [true, false, true],
      [false, false, false],
    ]);
    expect(editor.root.hasAttribute("data-wyst-range")).toBe(false);
    flushSync();
    expect(editor.root.hasAttribute("data-wyst-range")).toBe(true);
    editor.select([3, 1]);
    expect(editor.blocks().map((block) => block.selected)).toEqual([false, false, false, true]);
  });

  it("reports a failing DOM operation on the console and answers false", async () => {
    editor = await mountEditor([["paragraph", "a"]]);
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(editor.wyst.selection.collapse(editor.root, 99)).toBe(false);
    expect(error.mock.calls[0]?.[0]).toBe("Erreur lors de la réduction de la sélection:");
  });
});

describe("the block list", () => {
  // Blocks without a view keep the 500 drawn blocks cheap.
  it("chunks from 500 blocks, and stays chunked until it falls below 250", { timeout: 20_000 }, async () => {
    vi.stubGlobal("CSS", { supports: () => true });
    const wyst = createWyst({ preset: [], extensions: [extension("rule", { block: EditorBlock })] });
    const host = document.createElement("div");
    document.body.append(host);
    const props = $state({ blocks: [] as EditorBlock[], chunked: false });
    const view = mount(BlockList, { target: host, props });
    const all = Array.from({ length: 500 }, (_, i) => wyst.insertPending("rule"));
    const states: boolean[] = [];
    for (const count of [499, 500, 260, 249, 260]) {
      props.blocks = all.slice(0, count);
      flushSync();
      states.push(host.querySelector(".wyst-chunk") !== null);
    }
    expect(states).toEqual([false, true, true, false, false]);
    unmount(view);
    host.remove();
    wyst.destroy();
  });
});

describe("the trailing caret", () => {
  it("opens a new paragraph when ArrowRight at the end of the last text meets a block that holds none", async () => {
    const rule = extension("rule", { block: EditorBlock });
    editor = await mountEditor(
      [
        ["paragraph", "end"],
        ["rule", ""],
      ],
      { extensions: [rule] },
    );
    editor.select([0, 3]);
    key("keydown", { key: "ArrowRight" });
    key("keyup", { key: "ArrowRight" });
    await settle();
    expect(editor.blocks().map((block) => block.type)).toEqual(["paragraph", "rule", "paragraph"]);
    expect(editor.caret()?.focus).toEqual([2, 0]);
  });
});
