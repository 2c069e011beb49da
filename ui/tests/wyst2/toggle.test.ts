// The toggle in a bare engine: Enter and Backspace in its title, Enter leaving its body, folding
// (also in a read-only editor, which writes nothing), pasting into its title, and its Markdown,
// HTML and JSON forms.
import { afterEach, describe, expect, it } from "vitest";
import {
  CLIPBOARD_FORMAT,
  createWyst,
  Toggle,
  type EditorBlock,
  type FragmentItem,
  type ReaderContext,
} from "../../src/wyst";
import { mountEditor, settle, type End, type Mounted, type Shape } from "./fixtures";
import { readMarkdown } from "../../src/wyst/markdown-reader";
import { buildDocument } from "./shapes";

let editor: Mounted;
afterEach(() => editor?.destroy());

/** The document as nested [type, text, children] with "+" after a collapsed toggle's type. */
function outline(blocks: readonly EditorBlock[]): unknown[] {
  return blocks.map((block) => {
    const type = block instanceof Toggle && block.collapsed ? `${block.type}+` : block.type;
    const children = block instanceof Toggle ? block.children : [];
    return children.length > 0 ? [type, block.textBehavior?.text, outline(children)] : [type, block.textBehavior?.text];
  });
}

const open = (text: string, children: Shape = []): Shape[number] => ["toggle", text, {}, children];
const folded = (text: string, children: Shape = []): Shape[number] => ["toggle", text, { collapsed: true }, children];

describe("editing a toggle", () => {
  it.each<[string, Shape, End, string, unknown[], End]>([
    [
      "Enter at the end of an open toggle's title makes a first child paragraph",
      [open("Title", [["paragraph", "body"]])],
      [0, 5],
      "insertParagraph",
      [
        [
          "toggle",
          "Title",
          [
            ["paragraph", ""],
            ["paragraph", "body"],
          ],
        ],
      ],
      [1, 0],
    ],
    [
      "Enter in a collapsed toggle's title puts the rest in a paragraph after it",
      [folded("Tit le", [["paragraph", "body"]])],
      [0, 3],
      "insertParagraph",
      [
        ["toggle+", "Tit", [["paragraph", "body"]]],
        ["paragraph", " le"],
      ],
      [2, 0],
    ],
    [
      "Enter on an empty last paragraph of the body leaves the toggle",
      [
        open("T", [
          ["paragraph", "a"],
          ["paragraph", ""],
        ]),
      ],
      [2, 0],
      "insertParagraph",
      [
        ["toggle", "T", [["paragraph", "a"]]],
        ["paragraph", ""],
      ],
      [2, 0],
    ],
    [
      "Enter on an empty paragraph that is not the last splits as usual",
      [
        open("T", [
          ["paragraph", ""],
          ["paragraph", "b"],
        ]),
      ],
      [1, 0],
      "insertParagraph",
      [
        [
          "toggle",
          "T",
          [
            ["paragraph", ""],
            ["paragraph", ""],
            ["paragraph", "b"],
          ],
        ],
      ],
      [2, 0],
    ],
    [
      "Backspace at the title's start unwraps it into a paragraph and its former body",
      [
        folded("T", [
          ["paragraph", "a"],
          ["paragraph", "b"],
        ]),
      ],
      [0, 0],
      "deleteContentBackward",
      [
        ["paragraph", "T"],
        ["paragraph", "a"],
        ["paragraph", "b"],
      ],
      [0, 0],
    ],
  ])("%s", async (_, shape, at, inputType, expected, caret) => {
    editor = await mountEditor(shape);
    editor.select(at);
    editor.input(inputType);
    await settle();
    expect(outline(editor.wyst.children)).toEqual(expected);
    expect(editor.caret()?.focus).toEqual(caret);
    expect(editor.blocks()[0]!.node.data.get("collapsed")).toBe(
      expected[0] && (expected[0] as string[])[0] === "toggle+" ? true : undefined,
    );
  });

  it("takes no typing shortcuts in its title", async () => {
    editor = await mountEditor([open("")]);
    editor.select([0, 0]);
    for (const key of "# ") {
      editor.input("insertText", key);
      await settle();
    }
    expect(outline(editor.wyst.children)).toEqual([["toggle", "# "]]);
  });
});

describe("folding", () => {
  const arrow = () => editor.root.querySelector<HTMLButtonElement>(".wyst-toggle-arrow")!;
  const click = async () => {
    arrow().dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    await settle();
  };

  it("stores the fold, hides the body and leaves it out of the positions, but not of the word count", async () => {
    editor = await mountEditor([open("One two", [["paragraph", "three four five"]])]);
    const toggle = editor.blocks()[0] as Toggle;
    expect([arrow().textContent, arrow().getAttribute("aria-expanded")]).toEqual(["▾", "true"]);
    const positions = toggle.positions;
    await click();
    expect([arrow().textContent, arrow().getAttribute("aria-expanded")]).toEqual(["▸", "false"]);
    expect(editor.root.querySelector(".wyst-toggle-body")).toBeNull();
    expect(toggle.node.data.get("collapsed")).toBe(true);
    expect([toggle.hidesChildren, toggle.positions, toggle.wordCount]).toEqual([
      true,
      positions - "three four five".length - 1,
      5,
    ]);
    expect(toggle.resolveOffset(positions - 2)).toEqual({ block: toggle, offset: "One two".length });
    await click();
    expect(editor.root.querySelector(".wyst-toggle-body")?.textContent).toBe("three four five");
  });

  it("folds and unfolds in a read-only editor without writing to the document, until the document changes", async () => {
    editor = await mountEditor([open("T", [["paragraph", "body"]])]);
    const toggle = editor.blocks()[0] as Toggle;
    editor.wyst.readonly = true;
    const before = editor.wyst.doc.version().toJSON();
    await click();
    expect([toggle.collapsed, toggle.hidesChildren, editor.root.querySelector(".wyst-toggle-body")]).toEqual([
      true,
      true,
      null,
    ]);
    await click();
    await click();
    expect(editor.wyst.doc.version().toJSON()).toEqual(before);
    expect(toggle.node.data.get("collapsed")).toBeUndefined();
    toggle.node.data.set("title", "changed elsewhere");
    editor.wyst.doc.commit();
    await settle();
    expect(toggle.collapsed).toBe(false);
  });

  it("puts blocks adopted while collapsed right after itself, in order", async () => {
    editor = await mountEditor([folded("T", [["paragraph", "in"]]), ["paragraph", "a"], ["paragraph", "b"]]);
    const [toggle, a, b] = editor.wyst.children as [Toggle, EditorBlock, EditorBlock];
    toggle.adoptChildren([b, a]);
    await editor.wyst.transact(() => undefined);
    expect(outline(editor.wyst.children)).toEqual([
      ["toggle+", "T", [["paragraph", "in"]]],
      ["paragraph", "b"],
      ["paragraph", "a"],
    ]);
  });
});

describe("pasting into a toggle's title", () => {
  const paragraph = (text: string, partial?: FragmentItem["partial"]): FragmentItem => ({
    type: "paragraph",
    delta: [{ insert: text }],
    ...(partial ? { partial } : {}),
  });
  it.each<[string, Shape, number, FragmentItem[], unknown[], End]>([
    [
      "one item without children is left to the text paste",
      [open("Title")],
      2,
      [paragraph("x")],
      [["toggle", "Title"]],
      [0, 2],
    ],
    [
      "the first item joins the title, the others open the body, the tail joins a partial end",
      [folded("Head tail", [["paragraph", "old"]])],
      5,
      [paragraph("A", "start"), paragraph("B"), paragraph("C", "end")],
      [
        [
          "toggle",
          "Head A",
          [
            ["paragraph", "B"],
            ["paragraph", "Ctail"],
            ["paragraph", "old"],
          ],
        ],
      ],
      [2, 1],
    ],
    [
      "a tail after a block with children becomes its own paragraph",
      [open("Ab")],
      1,
      [
        paragraph("x"),
        { type: "toggle", props: { collapsed: false }, delta: [{ insert: "inner" }], children: [paragraph("deep")] },
      ],
      [
        [
          "toggle",
          "Ax",
          [
            ["toggle", "inner", [["paragraph", "deep"]]],
            ["paragraph", "b"],
          ],
        ],
      ],
      [3, 0],
    ],
    [
      "with no tail the caret goes to the end of the deepest last block",
      [open("Ab")],
      2,
      [
        paragraph("x"),
        { type: "toggle", props: { collapsed: false }, delta: [{ insert: "inner" }], children: [paragraph("deep")] },
      ],
      [["toggle", "Abx", [["toggle", "inner", [["paragraph", "deep"]]]]]],
      [2, 4],
    ],
  ])("%s", async (_, shape, offset, items, expected, caret) => {
    editor = await mountEditor(shape);
    editor.select([0, offset]);
    const toggle = editor.blocks()[0] as Toggle;
    const handled = toggle.acceptPaste(items, { offset });
    await settle();
    expect(handled).toBe(items.length > 1);
    expect(outline(editor.wyst.children)).toEqual(expected);
    expect(editor.caret()?.focus).toEqual(caret);
  });
});

describe("the forms of a toggle", () => {
  const title = (text: string) => [{ insert: text }];

  it.each<[string, Shape, string, string]>([
    [
      "an open toggle with children",
      [
        open("Say it", [
          ["paragraph", "one"],
          ["paragraph", ""],
          ["paragraph", "two"],
        ]),
      ],
      "<details open>\n<summary>Say it</summary>\n\none\n\ntwo\n\n</details>",
      "<details open><summary>Say it</summary><p>one</p><p>two</p></details>",
    ],
    [
      "a collapsed toggle without children",
      [folded("T")],
      "<details>\n<summary>T</summary>\n\n</details>",
      "<details><summary>T</summary></details>",
    ],
  ])("writes %s", async (_, shape, markdown, html) => {
    const wyst = createWyst();
    await buildDocument(wyst, shape);
    const [toggle] = wyst.children;
    expect(wyst.serialize("markdown")).toBe(markdown);
    expect(toggle!.serialize("html")).toBe(html);
  });

  it("gives its JSON and a whole fragment item even for a partial copy", async () => {
    const wyst = createWyst();
    await buildDocument(wyst, [folded("T", [["paragraph", "a"]])]);
    const toggle = wyst.children[0] as Toggle;
    const child = toggle.children[0]!;
    expect(toggle.serialize("json")).toEqual({
      id: toggle.id,
      type: "toggle",
      props: { collapsed: true },
      content: [{ text: "T" }],
      children: [{ id: child.id, type: "paragraph", content: [{ text: "a" }] }],
    });
    const whole = {
      type: "toggle",
      partial: false,
      props: { collapsed: true },
      delta: title("T"),
      children: [{ type: "paragraph", partial: false, delta: title("a") }],
    };
    expect(toggle.serialize(CLIPBOARD_FORMAT)).toEqual(whole);
    expect(toggle.serializeForClipboard({ startBlock: toggle, endBlock: toggle, startFrom: 1, endTo: 1 })).toEqual(
      whole,
    );
  });

  const toggleItem = (text: string, collapsed: boolean, children: FragmentItem[]): FragmentItem => ({
    type: "toggle",
    props: { collapsed },
    delta: text === "" ? [] : title(text),
    children,
  });
  // A paragraph read from Markdown merges into the text it is pasted into.
  const para = (text: string): FragmentItem => ({ type: "paragraph", partial: "both", delta: title(text) });
  const code = (text: string): FragmentItem => ({ type: "code", props: { language: undefined }, delta: title(text) });

  it.each<[string, string, FragmentItem[]]>([
    [
      "a collapsed toggle with a paragraph",
      "<details>\n<summary>Title</summary>\n\nBody\n\n</details>",
      [toggleItem("Title", true, [para("Body")])],
    ],
    [
      "an open one with the summary on the opening line",
      "<details open><summary>Title</summary>\nBody\n</details>",
      [toggleItem("Title", false, [para("Body")])],
    ],
    [
      "a summary over two lines",
      "<details>\n<summary>One\ntwo</summary>\n</details>",
      [toggleItem("One\ntwo", true, [])],
    ],
    [
      "a fenced code block holding the closing tag",
      "<details>\n<summary>Code</summary>\n\n```\n</details>\n```\n\n</details>",
      [toggleItem("Code", true, [code("</details>")])],
    ],
    [
      "a nested toggle whole",
      "<details>\n<summary>Out</summary>\n<details open>\n<summary>In</summary>\nx\n</details>\ny\n</details>",
      [toggleItem("Out", true, [toggleItem("In", false, [para("x")]), para("y")])],
    ],
    [
      "a toggle interrupting a paragraph",
      "Text\n<details>\n<summary>T</summary>\n</details>",
      [para("Text"), toggleItem("T", true, [])],
    ],
    [
      "no toggle without a closing line",
      "<details>\n<summary>T</summary>\nbody",
      [para("<details>"), para("<summary>T</summary>"), para("body")],
    ],
    [
      "no toggle when a blank line cuts the summary",
      "<details>\n<summary>T\n\nx</summary>\n</details>",
      [para("<details>"), para("<summary>T"), para("x</summary>"), para("</details>")],
    ],
    [
      "no toggle when the summary's end is escaped",
      "<details>\n<summary>T\\</summary>\n</details>",
      [para("<details>"), para("<summary>T</summary>"), para("</details>")],
    ],
    [
      "no toggle without a summary",
      "<details>\nbody\n</details>",
      [para("<details>"), para("body"), para("</details>")],
    ],
  ])("reads %s", (_, markdown, items) => {
    expect(readMarkdown(createWyst(), markdown)).toEqual(items);
  });

  it("reads a details element: its first summary, its open state and its other elements as children", () => {
    const element = new DOMParser().parseFromString(
      "<details><p>a</p><summary>T <b>b</b></summary><p>b</p><summary>second</summary></details>",
      "text/html",
    ).body.firstElementChild!;
    const seen: string[] = [];
    const context: ReaderContext = {
      parseChildren: (scratch: Element) => {
        seen.push(scratch.parentNode === null ? "detached" : "attached");
        return [...scratch.children].map((child) => para(child.textContent ?? ""));
      },
    };
    expect(Toggle.htmlRules.some((rule) => element.matches(rule.selector))).toBe(true);
    expect(Toggle.fromHTML!(element, context)).toEqual(toggleItem("T b", true, [para("a"), para("b"), para("second")]));
    expect(seen).toEqual(["detached"]);
    expect(element.children).toHaveLength(4);
    const opened = new DOMParser().parseFromString("<details open></details>", "text/html").body.firstElementChild!;
    expect(Toggle.fromHTML!(opened, context)).toEqual(toggleItem("", false, []));
  });

  it("reads back what it writes", async () => {
    const wyst = createWyst();
    await buildDocument(wyst, [
      open("Out", [["paragraph", "a"], folded("In", [["code", "</details>\n```"]])]),
      ["paragraph", "after"],
    ]);
    const items = readMarkdown(wyst, wyst.serialize("markdown") as string);
    expect(items).toEqual([
      toggleItem("Out", false, [para("a"), toggleItem("In", true, [code("</details>\n```")])]),
      para("after"),
    ]);
  });
});
