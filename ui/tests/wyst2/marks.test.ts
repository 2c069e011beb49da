// Marks come from the extensions: the run renderer draws each with the class its record gives,
// and the presets' rich-text marks apply (the CRDT text is configured with every declared mark).
import { afterEach, describe, expect, it, vi } from "vitest";
import { extension, type TextBlock } from "../../src/wyst";
import { patchText } from "../../src/wyst/view/runs";
import { mountEditor, settle, type Mounted } from "./fixtures";

const highlight = extension("highlight", { marks: [{ name: "highlight", className: "wyst-highlight" }] });

let editor: Mounted;
afterEach(() => editor?.destroy());

async function marked(marks: string[]): Promise<HTMLElement | null> {
  editor = await mountEditor([["paragraph", "marked text"]], { extensions: [highlight] });
  const block = editor.blocks()[0] as TextBlock;
  for (const mark of marks) block.behavior.applyMark(mark, true, { from: 0, to: 6 });
  await editor.wyst.transact(() => undefined);
  await settle();
  return block.element!.querySelector("span");
}

describe("marks drawn by the run renderer", () => {
  it.each([
    ["bold", "wyst-bold"],
    ["italic", "wyst-italic"],
    ["underline", "wyst-underline"],
    ["code", "wyst-inline-code"],
    ["strikethrough", "wyst-strikethrough"],
    ["highlight", "wyst-highlight"],
  ])("applies %s with the full preset and draws it as %s", async (mark, className) => {
    const span = await marked([mark]);
    expect(span?.className).toBe(className);
    expect(span?.textContent).toBe("marked");
  });

  it("lists the classes of several marks in the order the marks were registered", async () => {
    const span = await marked(["highlight", "strikethrough", "bold"]);
    expect(span?.className).toBe("wyst-bold wyst-strikethrough wyst-highlight");
  });
});

type Runs = { delta: readonly { insert: unknown; attributes?: Record<string, unknown> }[] };
const runsOf = (index = 0) => (editor.blocks()[index] as unknown as Runs).delta;

/** A key press sent where the caret is, as the browser would. */
function press(key: string, init: KeyboardEventInit = {}): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true, ...init });
  const focus = document.getSelection()?.focusNode?.parentElement;
  (focus && editor.root.contains(focus) ? focus : editor.root).dispatchEvent(event);
  return event;
}

async function markRange(mark: string, from: number, to: number, value: unknown = true, index = 0): Promise<void> {
  (editor.blocks()[index] as TextBlock).behavior.applyMark(mark, value, { from, to });
  await editor.wyst.transact(() => undefined);
  await settle();
}

describe("toggling marks", () => {
  it.each([
    ["Mod+B", "b", {}, "bold"],
    ["Mod+I", "i", {}, "italic"],
    ["Mod+U", "u", {}, "underline"],
    ["Mod+E", "e", {}, "code"],
    ["Mod+Shift+X", "X", { shiftKey: true }, "strikethrough"],
  ])("%s over a partly marked selection marks all of it, then removes the mark", async (_, key, init, mark) => {
    editor = await mountEditor([["paragraph", "one two"]]);
    await markRange(mark, 0, 3);
    editor.select([0, 0], [0, 7]);
    expect(press(key, init).defaultPrevented).toBe(true);
    await settle();
    expect(runsOf()).toEqual([{ insert: "one two", attributes: { [mark]: true } }]);
    expect(editor.caret()).toEqual({ anchor: [0, 0], focus: [0, 7] });
    press(key, init);
    await settle();
    expect(runsOf()).toEqual([{ insert: "one two" }]);
  });

  it("stores the mark at a collapsed caret for the next typed text, and forgets it when the caret moves", async () => {
    editor = await mountEditor([["paragraph", "ab"]]);
    editor.select([0, 2]);
    press("b");
    editor.input("insertText", "X");
    await settle();
    expect(runsOf()).toEqual([{ insert: "ab" }, { insert: "X", attributes: { bold: true } }]);
    press("b");
    editor.select([0, 0]);
    editor.input("insertText", "Y");
    await settle();
    expect(runsOf()[0]).toEqual({ insert: "Yab" });
  });

  it("formats only the blocks that take marks", async () => {
    editor = await mountEditor([
      ["paragraph", "prose"],
      ["paragraph", "code"],
    ]);
    editor.blocks()[1]!.marksEnabled = false;
    editor.select([0, 0], [1, 4]);
    press("b");
    await settle();
    expect(runsOf(0)).toEqual([{ insert: "prose", attributes: { bold: true } }]);
    expect(runsOf(1)).toEqual([{ insert: "code" }]);
  });

  it("turns the browser's format inputs into marks; remove-format keeps links", async () => {
    editor = await mountEditor([["paragraph", "linked"]]);
    await markRange("link", 0, 6, "https://example.org");
    editor.select([0, 0], [0, 6]);
    for (const type of ["formatBold", "formatItalic", "formatUnderline", "formatStrikeThrough"]) {
      expect(editor.input(type).defaultPrevented).toBe(true);
      await settle();
    }
    expect(runsOf()).toEqual([
      {
        insert: "linked",
        attributes: { link: "https://example.org", bold: true, italic: true, underline: true, strikethrough: true },
      },
    ]);
    editor.input("formatRemove");
    await settle();
    expect(runsOf()).toEqual([{ insert: "linked", attributes: { link: "https://example.org" } }]);
  });

  it("stores every mark as off on remove-format at a collapsed caret", async () => {
    editor = await mountEditor([["paragraph", "ab"]]);
    await markRange("bold", 0, 2);
    editor.select([0, 1]);
    editor.input("formatRemove");
    expect(editor.wyst.storedMarks).toEqual({
      bold: false,
      italic: false,
      underline: false,
      strikethrough: false,
      code: false,
    });
  });

  it("keeps the browser from formatting with Ctrl+B when no command takes the key", async () => {
    editor = await mountEditor([["paragraph", "ab"]], { keymap: { "mark:bold": [] } });
    editor.select([0, 0], [0, 2]);
    expect(press("B").defaultPrevented).toBe(true);
    await settle();
    expect(runsOf()).toEqual([{ insert: "ab" }]);
  });
});

describe("links", () => {
  it.each([
    [
      "link:set",
      { href: "https://example.org" },
      [{ insert: "go", attributes: { link: "https://example.org" } }, { insert: " on" }],
    ],
    ["link:set", { href: "javascript:alert(1)" }, [{ insert: "go on" }]],
    ["link:set", { href: "jav&#x61;script:alert(1)" }, [{ insert: "go on" }]],
    ["link:set", { href: "" }, [{ insert: "go on" }]],
    [
      "link:toggle",
      { href: "https://example.org" },
      [{ insert: "go", attributes: { link: "https://example.org" } }, { insert: " on" }],
    ],
  ])("%s %j", async (action, data, runs) => {
    editor = await mountEditor([["paragraph", "go on"]]);
    editor.select([0, 0], [0, 2]);
    await editor.wyst.exec(action, data);
    await settle();
    expect(runsOf()).toEqual(runs);
  });

  it("logs a refused address", async () => {
    editor = await mountEditor([["paragraph", "go on"]]);
    editor.wyst.debugging = true;
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    editor.select([0, 0], [0, 2]);
    await editor.wyst.exec("link:set", { href: "vbscript:x" });
    expect(warn).toHaveBeenCalledWith("[Wyst]", "link: refused unsafe href", "vbscript:x");
    warn.mockRestore();
  });

  it("removes the link with link:toggle when every span carries one", async () => {
    editor = await mountEditor([["paragraph", "go on"]]);
    await markRange("link", 0, 5, "a.html");
    editor.select([0, 0], [0, 2]);
    await editor.wyst.exec("link:toggle", { href: "b.html" });
    await settle();
    expect(runsOf()).toEqual([{ insert: "go" }, { insert: " on", attributes: { link: "a.html" } }]);
  });

  it("opens a link outside the window on Ctrl+click only", async () => {
    editor = await mountEditor([["paragraph", "go"]]);
    await markRange("link", 0, 2, "https://example.org");
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    // The test document would follow the plain click itself (a real editable root does not).
    const keepHere = (event: Event) => event.preventDefault();
    document.addEventListener("click", keepHere);
    const anchor = editor.root.querySelector("a")!;
    anchor.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true }));
    expect(open).not.toHaveBeenCalled();
    const modified = new MouseEvent("click", { bubbles: true, cancelable: true, ctrlKey: true });
    anchor.dispatchEvent(modified);
    expect(open).toHaveBeenCalledWith("https://example.org", "_blank", "noopener,noreferrer");
    expect(modified.defaultPrevented).toBe(true);
    document.removeEventListener("click", keepHere);
    open.mockRestore();
  });
});

describe("the run renderer", () => {
  const origin = window.location.origin;
  it.each([
    ["another origin", "https://example.org/x", "_blank", "noopener noreferrer"],
    ["the page's origin", `${origin}/x`, null, null],
    ["a relative address", "notes.html", null, null],
  ])("draws a link to %s as an anchor", async (_, href, target, rel) => {
    editor = await mountEditor([["paragraph", "go on"]]);
    await markRange("link", 0, 2, href);
    await markRange("bold", 0, 2);
    const anchor = editor.root.querySelector("a")!;
    expect([
      anchor.className,
      anchor.getAttribute("href"),
      anchor.getAttribute("target"),
      anchor.getAttribute("rel"),
      anchor.textContent,
    ]).toEqual(["wyst-link wyst-bold", href, target, rel, "go"]);
  });

  it("draws an unsafe link stored by another client as plain text", async () => {
    editor = await mountEditor([["paragraph", "go"]]);
    const block = editor.blocks()[0] as TextBlock;
    block.container.mark({ start: 0, end: 2 }, "link", "javascript:alert(1)");
    await editor.wyst.transact(() => undefined);
    await settle();
    expect(editor.root.querySelector("a")).toBeNull();
    expect(block.element!.querySelector("span")!.className).toBe("");
  });

  it.each([
    ["a trailing line break gets a filler", "ab\n", 1],
    ["an empty block is one line", "", 0],
  ])("%s", async (_, text, fillers) => {
    editor = await mountEditor([["paragraph", text]]);
    const element = editor.blocks()[0]!.element!;
    expect(element.querySelectorAll("br[data-wyst-filler]").length).toBe(fillers);
    if (text === "") expect(element.textContent).toBe("\n");
  });
});

describe("redrawing runs", () => {
  it.each([
    ["a letter typed in the middle", "Hello world", "Hello, world", [5, 0, ","]],
    ["a letter typed at the end", "Hello", "Hello!", [5, 0, "!"]],
    ["a letter typed at the start", "ello", "Hello", [0, 0, "H"]],
    ["a letter deleted among repeated ones", "aaa", "aa", [2, 1, ""]],
    ["a letter replaced", "tea", "ten", [2, 1, "n"]],
    ["a word pasted over another", "a red fox", "a brown fox", [2, 3, "brown"]],
    ["all of the text deleted", "Hi", "", [0, 2, ""]],
  ])("changes only the changed characters: %s", (_, before, after, call) => {
    const node = document.createTextNode(before);
    const replaced = vi.spyOn(node, "replaceData");
    patchText(node, after);
    expect([node.data, replaced.mock.calls]).toEqual([after, [call]]);
  });

  it("leaves a text node alone when its text is the same", () => {
    const node = document.createTextNode("same");
    const replaced = vi.spyOn(node, "replaceData");
    patchText(node, "same");
    expect(replaced).not.toHaveBeenCalled();
  });

  it("keeps the text node of a plain run when a letter is typed into it", async () => {
    editor = await mountEditor([["paragraph", "Hello world"]]);
    const block = editor.blocks()[0] as TextBlock;
    const node = block.element!.firstChild as Text;
    const replaced = vi.spyOn(node, "replaceData");
    block.container.insert(5, ",");
    await editor.wyst.transact(() => undefined);
    await settle();
    expect(block.element!.firstChild).toBe(node);
    expect([node.data, replaced.mock.calls]).toEqual(["Hello, world", [[5, 0, ","]]]);
  });

  it("draws a run again as plain text, with nothing left over, once its mark is removed", async () => {
    editor = await mountEditor([["paragraph", "marked text"]]);
    await markRange("link", 0, 6, "https://example.org/");
    await markRange("bold", 7, 11);
    expect([...editor.blocks()[0]!.element!.childNodes].map((node) => node.nodeName)).toEqual(["A", "#text", "SPAN"]);
    const block = editor.blocks()[0] as TextBlock;
    block.behavior.removeMark("link", { from: 0, to: 6 });
    block.behavior.removeMark("bold", { from: 7, to: 11 });
    await editor.wyst.transact(() => undefined);
    await settle();
    expect([...block.element!.childNodes].map((node) => [node.nodeName, node.textContent])).toEqual([
      ["#text", "marked text"],
    ]);
  });
});
