// The divider in a bare engine: made by typing and by its action, deleted from its neighbours,
// and written and read in every form.
import { afterEach, describe, expect, it } from "vitest";
import {
  CLIPBOARD_FORMAT,
  ContainerBlock,
  createWyst,
  Divider,
  extension,
  placeDivider,
  TextBehavior,
} from "../../src/wyst";
import { mountEditor, settle, type End, type Mounted, type Shape } from "./fixtures";
import { readMarkdown } from "../../src/wyst";
import { buildDocument } from "./shapes";

let editor: Mounted;
afterEach(() => editor?.destroy());

const typesAndTexts = () =>
  editor.blocks().map((block) => (block.type === "divider" ? "divider" : `${block.type}:${block.textBehavior?.text}`));

describe("making and deleting dividers", () => {
  it.each<[string, Shape, End, [string, string?][], string[], End]>([
    [
      '"---" and a space make an empty paragraph a divider, and the caret goes below it',
      [["paragraph", ""]],
      [0, 0],
      [..."--- "].map((c) => ["insertText", c]),
      ["divider", "paragraph:"],
      [1, 0],
    ],
    [
      '"---" after text stays text',
      [["paragraph", "a"]],
      [0, 1],
      [..."--- "].map((c) => ["insertText", c]),
      ["paragraph:a--- "],
      [0, 5],
    ],
    [
      "Backspace after a divider deletes it",
      [
        ["paragraph", "Above"],
        ["divider", ""],
        ["paragraph", "Below"],
      ],
      [2, 0],
      [["deleteContentBackward"]],
      ["paragraph:Above", "paragraph:Below"],
      [1, 0],
    ],
    [
      "Delete before a divider deletes it",
      [
        ["paragraph", "Above"],
        ["divider", ""],
        ["paragraph", "Below"],
      ],
      [0, 5],
      [["deleteContentForward"]],
      ["paragraph:Above", "paragraph:Below"],
      [0, 5],
    ],
  ])("%s", async (_, shape, at, steps, expected, caret) => {
    editor = await mountEditor(shape);
    editor.select(at);
    for (const [type, data] of steps) {
      editor.input(type, data);
      await settle();
    }
    expect(typesAndTexts()).toEqual(expected);
    expect(editor.caret()?.focus).toEqual(caret);
  });

  it("gives back the typed characters with one undo of the shortcut", async () => {
    editor = await mountEditor([["paragraph", ""]]);
    editor.select([0, 0]);
    for (const key of "--- ") {
      editor.input("insertText", key);
      await settle();
    }
    editor.wyst.undo();
    await settle();
    expect(typesAndTexts()).toEqual(["paragraph:--- "]);
  });

  it.each<[string, Shape, End, string[], End]>([
    [
      "an empty paragraph becomes the divider",
      [
        ["paragraph", "Above"],
        ["paragraph", ""],
      ],
      [1, 0],
      ["paragraph:Above", "divider", "paragraph:"],
      [2, 0],
    ],
    [
      "a divider follows a paragraph with text",
      [
        ["paragraph", "Text"],
        ["paragraph", "After"],
      ],
      [0, 2],
      ["paragraph:Text", "divider", "paragraph:", "paragraph:After"],
      [2, 0],
    ],
  ])("the insert action: %s", async (_, shape, at, expected, caret) => {
    editor = await mountEditor(shape);
    editor.select(at);
    await editor.wyst.exec("divider:insert");
    await settle();
    expect(typesAndTexts()).toEqual(expected);
    expect(editor.caret()?.focus).toEqual(caret);
  });

  it("draws an inert rule that is not editable", async () => {
    editor = await mountEditor([
      ["paragraph", "a"],
      ["divider", ""],
    ]);
    const element = editor.blocks()[1]!.element!;
    expect(element.tagName).toBe("HR");
    expect(element.getAttribute("contenteditable")).toBe("false");
    expect(element.hasAttribute("data-wyst-inert")).toBe(true);
    expect(element.classList.contains("wyst-divider")).toBe(true);
  });
});

/** Stand-ins for the list blocks: a list holding items whose own text is their title. */
class Item extends ContainerBlock {
  constructor(...args: ConstructorParameters<typeof ContainerBlock>) {
    super(...args);
    this.behaviors.set("text", new TextBehavior(this));
  }
}
const listExtensions = [extension("list", { block: ContainerBlock }), extension("list-item", { block: Item })];

describe("the divider in a document", () => {
  it("goes after the whole outermost list when placed in an item", async () => {
    const wyst = createWyst({ extensions: listExtensions });
    await buildDocument(wyst, [
      ["list", "", {}, [["list-item", "one", {}, [["list", "", {}, [["list-item", "", {}]]]]]]],
      ["paragraph", "After"],
    ]);
    const inner = [...wyst.blocks.values()].filter((block) => block.type === "list-item").at(-1)!;
    placeDivider(wyst, inner);
    await wyst.transact(() => undefined);
    expect(wyst.children.map((block) => block.type)).toEqual(["list", "divider", "paragraph", "paragraph"]);
    expect(wyst.children[1]).toBeInstanceOf(Divider);
  });

  it("has one position and writes itself in every form", async () => {
    const wyst = createWyst();
    await buildDocument(wyst, [["divider", ""]]);
    const [divider] = wyst.children;
    expect(divider!.positions).toBe(1);
    expect(divider!.serialize("json")).toEqual({ id: divider!.id, type: "divider" });
    expect(divider!.serialize(CLIPBOARD_FORMAT)).toEqual({ type: "divider", partial: false });
    expect(wyst.serialize("markdown")).toBe("---");
    expect(divider!.serialize("html")).toBe("<hr>");
    expect(wyst.serialize("text")).toBe("");
  });

  it.each<[string, boolean]>([
    ["---", true],
    ["***", true],
    ["___", true],
    [" - - -", true],
    ["   *\t*  * ", true],
    ["-- -", true],
    ["-----------", true],
    ["--", false],
    ["-*-", false],
    ["    ---", false],
    ["---a", false],
    ["-- Oui", false],
  ])("reads %j as a divider: %s", (line, divider) => {
    const wyst = createWyst();
    const [item] = readMarkdown(wyst, line) ?? [];
    expect(item?.type === "divider").toBe(divider);
    if (divider) expect(item).toEqual({ type: "divider", partial: false });
  });

  it("reads an hr element and interrupts a paragraph", () => {
    const wyst = createWyst();
    expect(readMarkdown(wyst, "Above\n***\nBelow")!.map((item) => item.type)).toEqual([
      "paragraph",
      "divider",
      "paragraph",
    ]);
    const element = new DOMParser().parseFromString("<hr>", "text/html").body.firstElementChild!;
    expect(Divider.htmlRules.some((rule) => element.matches(rule.selector))).toBe(true);
    expect(Divider.fromHTML!(element)).toEqual({ type: "divider", partial: false });
  });
});
