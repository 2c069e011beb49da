// List editing in the mounted editor: Tab and Shift+Tab, Enter and Backspace in items, typed
// markers, kind changes, the to-do key, and the repairs the normaliser makes before a commit.
import { afterEach, describe, expect, it, vi } from "vitest";
import { mountEditor, settle, type End, type Mounted, type Shape } from "../fixtures";
import { list, outline, textCaret } from "./outline";

let editor: Mounted;
afterEach(() => editor?.destroy());

function key(key: string, options: KeyboardEventInit = {}): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...options });
  editor.root.dispatchEvent(event);
  return event;
}

async function at(shape: Shape, anchor: End, focus?: End): Promise<Mounted> {
  editor = await mountEditor(shape);
  editor.select(anchor, focus);
  return editor;
}

const THREE = list("bullet", ["one", "two", "three"]);

describe("Tab and Shift+Tab", () => {
  it("leaves the first item alone but keeps the key; nests the second under the first", async () => {
    await at([THREE], [1, 1]);
    const first = key("Tab");
    await settle();
    expect(first.defaultPrevented).toBe(true);
    expect(outline(editor.wyst)).toEqual(["list bullet", "  item one", "  item two", "  item three"]);
    editor.select([2, 1]);
    key("Tab");
    await settle();
    expect(outline(editor.wyst)).toEqual([
      "list bullet",
      "  item one",
      "    list bullet",
      "      item two",
      "  item three",
    ]);
    expect(textCaret(editor.wyst)).toEqual([3, 1]);
  });

  it.each<[string, string, KeyboardEventInit]>([
    ["Shift+Tab", "Tab", { shiftKey: true }],
    ["Shift+Tab as WebKitGTK reports it", "Unidentified", { code: "Tab", shiftKey: true }],
  ])(
    "%s moves the middle item of a nested three out after its parent, keeping the third as its child",
    async (_, name, options) => {
      await at([list("bullet", [["top", [["ordered", ["a", "b", "c"]]]]])], [4, 0]);
      key(name, options);
      await settle();
      expect(outline(editor.wyst)).toEqual([
        "list bullet",
        "  item top",
        "    list ordered",
        "      item a",
        "  item b",
        "    list ordered",
        "      item c",
      ]);
    },
  );

  it("moves every selected item once, a nested one with its parent", async () => {
    await at([list("bullet", ["one", ["two", [["bullet", ["two.a"]]]], "three"])], [2, 0], [5, 2]);
    key("Tab");
    await settle();
    expect(outline(editor.wyst)).toEqual([
      "list bullet",
      "  item one",
      "    list bullet",
      "      item two",
      "        list bullet",
      "          item two.a",
      "      item three",
    ]);
  });

  it("does nothing to a top-level item on Shift+Tab, and lets Ctrl+Tab through", async () => {
    await at([THREE], [1, 0]);
    key("Tab", { shiftKey: true });
    const withControl = key("Tab", { ctrlKey: true });
    await settle();
    expect(withControl.defaultPrevented).toBe(false);
    expect(outline(editor.wyst)).toEqual(["list bullet", "  item one", "  item two", "  item three"]);
  });
});

describe("Enter and Backspace in items", () => {
  it.each<[string, Shape, End, string, string[], End]>([
    [
      "Enter in the middle splits the item",
      [THREE],
      [2, 1],
      "insertParagraph",
      ["list bullet", "  item one", "  item t", "  item wo", "  item three"],
      [3, 0],
    ],
    [
      "Enter on an empty top-level item ends the list and numbers the rest on",
      [list("ordered", ["a", "", "c", "d"], { start: 3 })],
      [2, 0],
      "insertParagraph",
      ["list ordered 3", "  item a", "paragraph", "list ordered 5", "  item c", "  item d"],
      [2, 0],
    ],
    [
      "Enter on an empty nested item moves it out",
      [list("bullet", [["a", [["bullet", ["b", ""]]]]])],
      [4, 0],
      "insertParagraph",
      ["list bullet", "  item a", "    list bullet", "      item b", "  item"],
      [4, 0],
    ],
    [
      "Backspace at the start of a top-level item makes it a paragraph",
      [THREE],
      [1, 0],
      "deleteContentBackward",
      ["paragraph one", "list bullet", "  item two", "  item three"],
      [0, 0],
    ],
    [
      "Backspace at the start of a nested item moves it out",
      [list("bullet", [["a", [["bullet", ["b"]]]]])],
      [3, 0],
      "deleteContentBackward",
      ["list bullet", "  item a", "  item b"],
      [2, 0],
    ],
  ])("%s", async (_, shape, caret, inputType, expected, after) => {
    await at(shape, caret);
    editor.input(inputType);
    await settle();
    expect(outline(editor.wyst)).toEqual(expected);
    expect(textCaret(editor.wyst)).toEqual(after);
  });

  it("gives the new item the sub-lists of the item split at its end", async () => {
    await at([list("bullet", [["a", [["bullet", ["a.1"]]]]])], [1, 1]);
    editor.input("insertParagraph");
    await settle();
    expect(outline(editor.wyst)).toEqual(["list bullet", "  item a", "  item", "    list bullet", "      item a.1"]);
  });

  it("keeps a to-do list's new item unchecked", async () => {
    await at([list("todo", ["done"])], [1, 4]);
    editor.wyst.blocks.forEach((block) => block.type === "list-item" && block.node.data.set("checked", true));
    await editor.wyst.transact(() => undefined);
    editor.select([1, 4]);
    editor.input("insertParagraph");
    await settle();
    expect(outline(editor.wyst)).toEqual(["list todo", "  item [x] done", "  item [ ]"]);
  });
});

describe("typed markers", () => {
  it.each<[string, string[]]>([
    ["- ", ["list bullet", "  item Text"]],
    ["1. ", ["list ordered", "  item Text"]],
    ["3. ", ["list ordered 3", "  item Text"]],
    ["0. ", ["list ordered 0", "  item Text"]],
    ["[] ", ["list todo", "  item [ ] Text"]],
    ["[ ] ", ["list todo", "  item [ ] Text"]],
    ["[x] ", ["list todo", "  item [x] Text"]],
    ["[X] ", ["list todo", "  item [x] Text"]],
    ["* ", ["paragraph * Text"]],
    ["1) ", ["paragraph 1) Text"]],
  ])("%j before a paragraph's text", async (typed, expected) => {
    await at([["paragraph", "Text"]], [0, 0]);
    for (const char of typed) {
      editor.input("insertText", char);
      await settle();
    }
    expect(outline(editor.wyst)).toEqual(expected);
  });

  it("keeps the paragraph's uid on the item, puts the caret at its start, and undoes to the typed marker", async () => {
    await at([["paragraph", "Text"]], [0, 0]);
    const uid = editor.blocks()[0]!.uid;
    editor.input("insertText", "-");
    await settle();
    editor.input("insertText", " ");
    await settle();
    expect(editor.blocks()[1]!.uid).toBe(uid);
    expect(textCaret(editor.wyst)).toEqual([1, 0]);
    editor.wyst.undo();
    await settle();
    expect(outline(editor.wyst)).toEqual(["paragraph - Text"]);
  });
});

describe("kinds and to-do items", () => {
  it("Mod-Enter checks three selected to-do items when one is unchecked, then unchecks them", async () => {
    await at([list("todo", ["a", "b", "c"])], [1, 0], [3, 1]);
    for (const [i, block] of editor.blocks().entries()) if (i === 1 || i === 3) block.node.data.set("checked", true);
    await editor.wyst.transact(() => undefined);
    editor.select([1, 0], [3, 1]);
    key("Enter", { ctrlKey: true });
    await settle();
    expect(outline(editor.wyst)).toEqual(["list todo", "  item [x] a", "  item [x] b", "  item [x] c"]);
    key("Enter", { ctrlKey: true });
    await settle();
    expect(outline(editor.wyst)).toEqual(["list todo", "  item [ ] a", "  item [ ] b", "  item [ ] c"]);
  });

  it.each<[string, Shape, End, string, string[]]>([
    [
      "the only item changes its list's kind",
      [list("ordered", ["a"], { start: 4 })],
      [1, 0],
      "bullet",
      ["list bullet", "  item a"],
    ],
    [
      "a middle item gets a list of its own and the rest are numbered on",
      [list("ordered", ["a", "b", "c"], { start: 2 })],
      [2, 0],
      "todo",
      ["list ordered 2", "  item a", "list todo", "  item [ ] b", "list ordered 4", "  item c"],
    ],
    [
      "a paragraph becomes a list of one item",
      [["paragraph", "Text"]],
      [0, 2],
      "ordered",
      ["list ordered", "  item Text"],
    ],
    ["an unknown kind changes nothing", [["paragraph", "Text"]], [0, 2], "table", ["paragraph Text"]],
  ])("list:convert: %s", async (_, shape, caret, listType, expected) => {
    await at(shape, caret);
    await editor.wyst.exec("list:convert", { listType });
    await settle();
    expect(outline(editor.wyst)).toEqual(expected);
  });
});

describe("the normaliser", () => {
  it("removes a list whose only item was deleted, and merges bulleted lists that became neighbours", async () => {
    editor = await mountEditor([list("bullet", ["a"]), list("ordered", ["x"]), list("bullet", ["b"])]);
    const [, , ordered] = editor.blocks();
    ordered!.destroy();
    await editor.wyst.transact(() => undefined);
    expect(outline(editor.wyst)).toEqual(["list bullet", "  item a", "  item b"]);
  });

  it.each<[string, Shape, (mounted: Mounted) => void, string[]]>([
    [
      "a list put inside a list gives its items to the outer one",
      [list("bullet", ["a"]), ["paragraph", "p"], list("ordered", ["b"])],
      ({ wyst, blocks }) => wyst.tree.move(blocks()[3]!.id, blocks()[0]!.id, 1),
      ["list bullet", "  item a", "  item b", "paragraph p"],
    ],
    [
      "a paragraph inside a list moves out and cuts the list",
      [list("bullet", ["a", "x"])],
      ({ wyst, blocks }) => wyst.insertPending("paragraph", { text: "p" }, blocks()[0]!.id, 1),
      ["list bullet", "  item a", "paragraph p", "list bullet", "  item x"],
    ],
    [
      "a paragraph inside an item moves out of the item and of the list",
      [list("bullet", ["a", "x"])],
      ({ wyst, blocks }) => wyst.insertPending("paragraph", { text: "p" }, blocks()[1]!.id, 0),
      ["list bullet", "  item a", "paragraph p", "list bullet", "  item x"],
    ],
    [
      "an empty list made in a transaction stays for it, and goes in the next",
      [["paragraph", "p"]],
      ({ wyst }) => wyst.insertPending("list", { listType: "bullet" }),
      ["paragraph p", "list bullet"],
    ],
  ])("%s", async (_, shape, change, expected) => {
    editor = await mountEditor(shape);
    change(editor);
    await editor.wyst.transact(() => undefined);
    expect(outline(editor.wyst)).toEqual(expected);
  });

  it("removes a list left empty from the transaction before at the next change of the tree", async () => {
    editor = await mountEditor([["paragraph", "p"]]);
    editor.wyst.insertPending("list", { listType: "bullet" });
    await editor.wyst.transact(() => undefined);
    editor.wyst.insertPending("paragraph", { text: "q" });
    await editor.wyst.transact(() => undefined);
    expect(outline(editor.wyst)).toEqual(["paragraph p", "paragraph q"]);
  });

  it("warns with its own text when it runs out of passes", async () => {
    editor = await mountEditor([list("bullet", ["a"]), ["paragraph", "p"], list("ordered", ["b"])]);
    editor.wyst.debugging = true;
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const { normalizeLists } = await import("../../../src/wyst/blocks/list/normalizer");
    editor.wyst.tree.move(editor.blocks()[3]!.id, editor.blocks()[0]!.id, 0);
    normalizeLists(editor.wyst, 1);
    expect(warn).toHaveBeenCalledWith(
      "[Wyst]",
      "List normalizer did not converge after 1 passes; the list structure may be invalid.",
    );
    warn.mockRestore();
  });
});
