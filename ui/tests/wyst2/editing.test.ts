import { afterEach, describe, expect, it } from "vitest";
import { mountEditor, settle, type End, type Mounted, type Shape } from "./fixtures";

let editor: Mounted;
afterEach(() => editor?.destroy());

async function typed(shape: Shape, anchor: End, steps: [string, string?][], focus?: End): Promise<Mounted> {
  editor = await mountEditor(shape);
  editor.select(anchor, focus);
  for (const [type, data] of steps) {
    editor.input(type, data);
    await settle();
  }
  return editor;
}

describe("Enter in paragraphs and headings", () => {
  it.each([
    ["in the middle of a paragraph", [["paragraph", "HeadTail"]], [0, 4], ["paragraph:Head", "paragraph:Tail"], [1, 0]],
    [
      "at the start of a heading",
      [["heading", "Title", { level: 2 }]],
      [0, 0],
      ["paragraph:", "heading:Title"],
      [1, 0],
    ],
    [
      "in the middle of a heading",
      [["heading", "TitleMore", { level: 2 }]],
      [0, 5],
      ["heading:Title", "heading:More"],
      [1, 0],
    ],
    ["at the end of a heading", [["heading", "Title", { level: 3 }]], [0, 5], ["heading:Title", "paragraph:"], [1, 0]],
  ] as [string, Shape, End, string[], End][])("splits %s", async (_, shape, caret, blocks, expected) => {
    await typed(shape, caret, [["insertParagraph"]]);
    expect(editor.blocks().map((block) => `${block.type}:${block.textBehavior!.text}`)).toEqual(blocks);
    expect(editor.caret()?.focus).toEqual(expected);
  });

  it("gives the uid to the new paragraph when Enter at the start moves all the text", async () => {
    editor = await mountEditor([["paragraph", "Text"]]);
    const uid = editor.blocks()[0]!.uid;
    editor.select([0, 0]);
    editor.input("insertParagraph");
    await settle();
    expect(editor.texts()).toEqual(["", "Text"]);
    const [empty, moved] = editor.blocks();
    expect(moved!.uid).toBe(uid);
    expect(empty!.uid).not.toBe(uid);
  });

  it("deletes the selection before splitting", async () => {
    await typed([["paragraph", "abcdef"]], [0, 2], [["insertParagraph"]], [0, 4]);
    expect(editor.texts()).toEqual(["ab", "ef"]);
  });

  it("inserts a line feed where Enter does not split", async () => {
    editor = await mountEditor([["paragraph", "ab"]]);
    editor.blocks()[0]!.splitsOnEnter = false;
    editor.select([0, 1]);
    editor.input("insertParagraph");
    await settle();
    expect(editor.texts()).toEqual(["a\nb"]);
  });
});

describe("heading shortcuts", () => {
  it.each([
    ["## makes a level-2 heading", "## ", "heading", 2, ""],
    ["seven marks stay text", "####### ", "paragraph", undefined, "####### "],
    ["a mark followed by text stays text", "#x ", "paragraph", undefined, "#x "],
  ])("%s", async (_, keys, type, level, text) => {
    await typed([["paragraph", ""]], [0, 0], []);
    for (const key of keys) {
      editor.input("insertText", key);
      await settle();
    }
    const block = editor.blocks()[0] as { type: string; level?: number; textBehavior?: { text: string } };
    expect(block.type).toBe(type);
    if (level) expect(block.level).toBe(level);
    expect(block.textBehavior!.text).toBe(text);
  });

  it("turns a heading back into a paragraph on Backspace at its start", async () => {
    await typed([["heading", "Title"]], [0, 0], [["deleteContentBackward"]]);
    expect(editor.blocks().map((block) => block.type)).toEqual(["paragraph"]);
    expect(editor.texts()).toEqual(["Title"]);
  });
});

describe("marks on typed text", () => {
  const bold = [["paragraph", "ab cd"]] as Shape;
  async function boldSpan(): Promise<void> {
    const block = editor.blocks()[0] as unknown as { behavior: { applyMark(n: string, v: unknown, r: object): void } };
    block.behavior.applyMark("bold", true, { from: 0, to: 2 });
    await editor.wyst.transact(() => undefined);
    await settle();
  }
  const runs = () => (editor.blocks()[0] as unknown as { delta: unknown }).delta;

  it.each([
    ["between two bold letters", [0, 1] as End, [{ insert: "aXb", attributes: { bold: true } }, { insert: " cd" }]],
    ["right after the bold word", [0, 2] as End, [{ insert: "ab", attributes: { bold: true } }, { insert: "X cd" }]],
  ])("typing %s", async (_, at, expected) => {
    editor = await mountEditor(bold);
    await boldSpan();
    editor.select(at);
    editor.input("insertText", "X");
    await settle();
    expect(runs()).toEqual(expected);
  });

  it("refuses an unsafe link address and leaves the text as it was", async () => {
    editor = await mountEditor([["paragraph", "click"]]);
    const behavior = (
      editor.blocks()[0] as unknown as { behavior: { applyMark(n: string, v: unknown, r: object): void } }
    ).behavior;
    behavior.applyMark("link", "javascript:alert(1)", { from: 0, to: 5 });
    behavior.applyMark("link", "https://example.org", { from: 0, to: 2 });
    expect(runs()).toEqual([{ insert: "cl", attributes: { link: "https://example.org" } }, { insert: "ick" }]);
  });

  it("makes typed text bold anywhere while bold is stored", async () => {
    editor = await mountEditor(bold);
    editor.select([0, 5]);
    editor.wyst.toggleStoredMark("bold");
    editor.input("insertText", "X");
    await settle();
    expect(runs()).toEqual([{ insert: "ab cd" }, { insert: "X", attributes: { bold: true } }]);
  });
});

describe("deletion inside a block", () => {
  it.each([
    ["a surrogate-pair emoji on Backspace", "a😀", [0, 3], "deleteContentBackward", "a"],
    ["a flag on Delete", "🇫🇷b", [0, 0], "deleteContentForward", "b"],
    ["back to the line start", "one\ntwo three", [0, 13], "deleteSoftLineBackward", "one\n"],
    ["forward to the line end", "one two\nthree", [0, 3], "deleteHardLineForward", "one\nthree"],
    ["the whole line", "one\ntwo\nthree", [0, 5], "deleteEntireSoftLine", "one\n\nthree"],
    ["a word and its spaces backwards", "word   ", [0, 7], "deleteWordBackward", ""],
  ] as [string, string, End, string, string][])("removes %s", async (_, text, at, type, expected) => {
    await typed([["paragraph", text]], at, [[type]]);
    expect(editor.texts()).toEqual([expected]);
  });

  it.each([
    ["at the end of a two-letter text", "ab", 2, "ba"],
    ["next to a line break", "a\nb", 2, "a\nb"],
  ])("transposes %s", async (_, text, offset, expected) => {
    await typed([["paragraph", text]], [0, offset], [["insertTranspose"]]);
    expect(editor.texts()).toEqual([expected]);
  });
});

describe("the document never empties", () => {
  it("leaves one empty paragraph after every block is deleted", async () => {
    editor = await mountEditor([
      ["paragraph", "one"],
      ["heading", "two"],
    ]);
    for (const block of editor.blocks()) block.destroy();
    await editor.wyst.transact(() => undefined);
    expect(editor.blocks().map((block) => `${block.type}:${block.textBehavior!.text}`)).toEqual(["paragraph:"]);
  });
});

describe("the editor view", () => {
  it("marks a read-only view and turns the grammar extension off with spell checking", async () => {
    editor = await mountEditor([["paragraph", "x"]], { readonly: true, spellcheck: false });
    const root = editor.root;
    expect([root.contentEditable, root.getAttribute("role"), root.hasAttribute("data-wyst-readonly")]).toEqual([
      "false",
      "document",
      true,
    ]);
    for (const name of ["spellcheck", "data-gramm", "data-gramm_editor", "data-enable-grammarly"]) {
      expect(root.getAttribute(name)).toBe("false");
    }
    const event = editor.input("insertText", "y");
    expect(event.defaultPrevented).toBe(true);
    expect(editor.texts()).toEqual(["x"]);
  });

  it("leaves the events of a nested editor to it", async () => {
    editor = await mountEditor([["paragraph", "outer"]]);
    const inner = document.createElement("div");
    inner.setAttribute("data-wyst-root", "true");
    inner.contentEditable = "true";
    inner.textContent = "inner";
    editor.blocks()[0]!.element!.append(inner);
    const event = new InputEvent("beforeinput", {
      inputType: "insertText",
      data: "z",
      bubbles: true,
      cancelable: true,
    });
    inner.firstChild!.parentElement!.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  });
});
