// Pasting: which form of the clipboard is read, how a fragment merges with the text around the
// caret, what sanitising keeps, and that one undo takes a whole paste away.
import { afterEach, describe, expect, it } from "vitest";
import { CLIPBOARD_FORMAT, EditorBlock, extension, Files, type FragmentItem, type Wyst } from "../../src/wyst";
import { readWystClipboard } from "../../src/wyst/interpreters/wyst";
import { readPlainText } from "../../src/wyst/interpreters/plainText";
import { sanitizeItems } from "../../src/wyst/sanitize";
import { createWyst } from "../../src/wyst/presets";
import { TextBlock } from "../../src/wyst/text.svelte";
import { mountEditor, settle, type End, type Mounted, type Shape } from "./fixtures";
import { asTransfer, dispatchPaste, FakeTransfer } from "./transfer";

/** A block without text, as an image or a divider is. */
class Rule extends EditorBlock {}
/** A text block that takes only plain text, as a code block does. */
class Plain extends TextBlock {
  override pastesAsPlainText = true;
}
const extensions = [extension("rule", { block: Rule }), extension("plain", { block: Plain })];

const wystPayload = (blocks: FragmentItem[], version: unknown = 1) => JSON.stringify({ version, blocks });
const paragraph = (text: string, partial: FragmentItem["partial"]): FragmentItem => ({
  type: "paragraph",
  partial,
  delta: [{ insert: text }],
});

let editor: Mounted;
afterEach(() => editor?.destroy());

/** Pastes into the mounted editor, then waits for its handler and for the files it stores. */
async function paste(data: Record<string, string>, files: File[] = []): Promise<Event> {
  const event = await dispatchPaste(editor, new FakeTransfer(data, files));
  // Files are read and stored before they are inserted.
  await Files.get(editor.wyst).whenIdle();
  await settle();
  return event;
}

async function pasteInto(shape: Shape, at: End, data: Record<string, string>, files: File[] = []): Promise<Event> {
  editor = await mountEditor(shape, { extensions });
  editor.select(at);
  return paste(data, files);
}

const outline = () => editor.blocks().map((block) => `${block.type}:${block.textBehavior?.text ?? ""}`);

describe("inserting a pasted fragment", () => {
  it.each<[string, Shape, End, FragmentItem[], string[], End]>([
    [
      "two paragraphs into the middle of one: the first merges before the caret, the second joins the tail",
      [["paragraph", "Hello world"]],
      [0, 6],
      [paragraph("big", "start"), paragraph("wide ", "end")],
      ["paragraph:Hello big", "paragraph:wide world"],
      [1, 5],
    ],
    [
      "three paragraphs: the middle one stands alone",
      [["paragraph", "AB"]],
      [0, 1],
      [paragraph("1", "start"), paragraph("2", false), paragraph("3", "end")],
      ["paragraph:A1", "paragraph:2", "paragraph:3B"],
      [2, 1],
    ],
    [
      "a whole heading retypes an empty paragraph",
      [
        ["paragraph", "Intro"],
        ["paragraph", ""],
      ],
      [1, 0],
      [{ type: "heading", partial: false, props: { level: 2 }, delta: [{ insert: "Title" }] }],
      ["paragraph:Intro", "heading:Title"],
      [1, 5],
    ],
    [
      "a whole heading into a paragraph with text only gives its text",
      [["paragraph", "Intro"]],
      [0, 5],
      [{ type: "heading", partial: false, props: { level: 2 }, delta: [{ insert: "!" }] }],
      ["paragraph:Intro!"],
      [0, 6],
    ],
    [
      "a block without text at the start of a paragraph: the block, then the paragraph, none left empty",
      [["paragraph", "Text"]],
      [0, 0],
      [{ type: "rule", partial: false }],
      ["rule:", "paragraph:Text"],
      [1, 0],
    ],
    [
      "a last item that is whole and not the default type stands alone, the tail after it",
      [["paragraph", "AB"]],
      [0, 1],
      [paragraph("x", "start"), { type: "heading", partial: false, props: { level: 1 }, delta: [{ insert: "H" }] }],
      ["paragraph:Ax", "heading:H", "paragraph:B"],
      [2, 0],
    ],
    [
      "an unregistered type with two paragraph children: its text, then the two paragraphs",
      [["paragraph", ""]],
      [0, 0],
      [
        {
          type: "gallery",
          partial: false,
          props: { x: 1 },
          delta: [{ insert: "Own" }],
          children: [paragraph("C1", false), paragraph("C2", false)],
        },
      ],
      ["paragraph:Own", "paragraph:C1", "paragraph:C2"],
      [2, 2],
    ],
  ])("%s", async (_, shape, at, items, expected, caret) => {
    await pasteInto(shape, at, { [CLIPBOARD_FORMAT]: wystPayload(items) });
    expect(outline()).toEqual(expected);
    expect(editor.caret()?.focus).toEqual(caret);
  });

  it("replaces a selection, and one undo removes each whole paste", async () => {
    const before = ["paragraph:Keep this", "paragraph:and that"];
    await pasteInto(
      [
        ["paragraph", "Keep this"],
        ["paragraph", "and that"],
      ],
      [0, 5],
      { [CLIPBOARD_FORMAT]: wystPayload([paragraph("1", "start"), paragraph("2", false), paragraph("3", "end")]) },
    );
    const pasted = ["paragraph:Keep 1", "paragraph:2", "paragraph:3this", "paragraph:and that"];
    expect(outline()).toEqual(pasted);
    editor.select([0, 2], [3, 4]);
    await paste({ "text/plain": "new\nlines" });
    expect(outline()).toEqual(["paragraph:Kenew", "paragraph:linesthat"]);
    for (const expected of [pasted, before]) {
      editor.wyst.undo();
      await settle();
      expect(outline()).toEqual(expected);
    }
  });

  it("keeps declared marks and safe links, drops the others", async () => {
    const runs = [
      { insert: "b", attributes: { bold: true, glow: true } },
      { insert: "l", attributes: { link: "javascript:alert(1)", italic: true } },
      { insert: "s", attributes: { link: "https://example.org/" } },
    ];
    await pasteInto([["paragraph", ""]], [0, 0], {
      [CLIPBOARD_FORMAT]: wystPayload([{ type: "paragraph", partial: "both", delta: runs }]),
    });
    expect(editor.wyst.children[0]!.textBehavior!.container.toDelta()).toEqual([
      { insert: "b", attributes: { bold: true } },
      { insert: "l", attributes: { italic: true } },
      { insert: "s", attributes: { link: "https://example.org/" } },
    ]);
  });

  it("changes nothing in a read-only editor and prevents the browser's own paste", async () => {
    editor = await mountEditor([["paragraph", "Fixed"]], { readonly: true });
    editor.select([0, 2]);
    const event = await paste({ "text/plain": "x" });
    expect(event.defaultPrevented).toBe(true);
    expect(editor.texts()).toEqual(["Fixed"]);
  });
});

describe("choosing what to read", () => {
  const png = () => new File([new Uint8Array([137, 80, 78, 71])], "shot.png", { type: "image/png" });

  it.each<[string, Record<string, string>, File[], string[]]>([
    [
      "the engine's own form over HTML and text",
      {
        [CLIPBOARD_FORMAT]: wystPayload([paragraph("own", "both")]),
        "text/html": "<p>html</p>",
        "text/plain": "plain",
      },
      [],
      ["paragraph:Aown"],
    ],
    [
      "HTML over text when the engine's form is of another version",
      {
        [CLIPBOARD_FORMAT]: wystPayload([paragraph("own", "both")], "2"),
        "text/html": "<p>html</p>",
        "text/plain": "plain",
      },
      [],
      ["paragraph:Ahtml"],
    ],
    ["files over text", { "text/plain": "words" }, [png()], ["paragraph:A", "image:"]],
    [
      "the engine's form over files: a copy carries its media itself",
      { [CLIPBOARD_FORMAT]: wystPayload([paragraph("own", "both")]) },
      [png()],
      ["paragraph:Aown"],
    ],
    [
      "a table in the HTML over files (a spreadsheet's cells come with their picture)",
      { "text/html": "<table><tr><td>cell</td></tr></table>" },
      [png()],
      ["paragraph:Acell"],
    ],
    [
      "a file no handler takes: left out, the text pasted",
      { "text/plain": "words" },
      [new File([], "empty")],
      ["paragraph:Awords"],
    ],
    ["nothing a reader knows: no change", { "text/rtf": "{\\rtf1 x}" }, [], ["paragraph:A"]],
  ])("%s", async (_, data, files, expected) => {
    await pasteInto([["paragraph", "A"]], [0, 1], data, files);
    expect(outline()).toEqual(expected);
  });

  it("gives a block that pastes as plain text the text as it stands, even when HTML is offered", async () => {
    await pasteInto([["plain", "ab"]], [0, 1], { "text/html": "<p><b>x</b></p>", "text/plain": "one\r\ntwo\rthree" });
    expect(outline()).toEqual(["plain:aone\ntwo\nthreeb"]);
    expect(editor.caret()?.focus).toEqual([0, 14]);
  });

  it("gives a block that pastes as plain text a pasted file", async () => {
    await pasteInto([["plain", "ab"]], [0, 1], {}, [png()]);
    expect(outline()).toEqual(["plain:a", "image:", "plain:b"]);
  });
});

describe("the engine's own clipboard reader", () => {
  const wyst = createWyst();
  it.each<[string, string, boolean]>([
    ["version 1", wystPayload([paragraph("x", "both")]), true],
    ["no version", JSON.stringify({ blocks: [paragraph("x", "both")] }), true],
    ["the version as text", wystPayload([paragraph("x", "both")], "1"), true],
    ["version 2", wystPayload([paragraph("x", "both")], 2), false],
    ["a version that is not a number", wystPayload([paragraph("x", "both")], { major: 1 }), false],
    ["no blocks", wystPayload([]), false],
    ["text that is not JSON", "{blocks:", false],
    ["JSON that is not an object", "[1,2]", false],
  ])("%s", (_, data, read) => {
    expect(readWystClipboard(data, wyst) !== undefined).toBe(read);
  });
});

describe("the plain-text reader", () => {
  it.each<[string, string, FragmentItem[] | undefined]>([
    ["one line merges on both sides", "one", [paragraph("one", "both")]],
    [
      "several lines with every kind of line end, blank ones dropped",
      "a\r\n\r\nb\rc\n   \n",
      [paragraph("a", "start"), paragraph("b", false), paragraph("c", "end")],
    ],
    ["only blank lines give nothing", " \n\t\n", undefined],
  ])("%s", (_, text, items) => {
    expect(readPlainText(text)?.blocks).toEqual(items);
  });
});

describe("sanitising", () => {
  let wyst: Wyst;
  afterEach(() => wyst?.destroy());

  it.each<[string, unknown[], FragmentItem[]]>([
    [
      "an unregistered type inside a registered one: degraded in place, its children after it",
      [
        {
          type: "paragraph",
          partial: false,
          children: [{ type: "gallery", partial: "both", delta: [{ insert: "g" }], children: [paragraph("c", false)] }],
        },
      ],
      [
        {
          type: "paragraph",
          partial: false,
          children: [{ type: "paragraph", partial: "start", delta: [{ insert: "g" }] }, paragraph("c", false)],
        },
      ],
    ],
    [
      "an unregistered type without children keeps its own partial, and an empty text when it had none",
      [{ type: "gallery", partial: "end" }],
      [{ type: "paragraph", partial: "end", delta: [] }],
    ],
    [
      "unsafe media and link addresses are emptied, safe ones kept",
      [
        {
          type: "paragraph",
          props: { ref: "javascript:x", src: "data:image/png;base64,AA", href: "vbscript:y", url: "https://a.b/" },
        },
      ],
      [
        {
          type: "paragraph",
          partial: false,
          props: { ref: "", src: "data:image/png;base64,AA", href: "", url: "https://a.b/" },
        },
      ],
    ],
    [
      "what is not an item is dropped, runs that are not text too",
      [
        null,
        3,
        { type: 7 },
        { type: "paragraph", partial: "sideways", delta: [{ insert: "t" }, { insert: { image: 1 } }, "x"] },
      ],
      [{ type: "paragraph", partial: false, delta: [{ insert: "t" }] }],
    ],
  ])("%s", (_, items, expected) => {
    wyst = createWyst();
    expect(sanitizeItems(wyst, items)).toEqual(expected);
  });

  it("writes the debug warning naming the degraded types", () => {
    wyst = createWyst();
    wyst.debugging = true;
    const warnings: unknown[][] = [];
    const original = console.warn;
    console.warn = (...args: unknown[]) => void warnings.push(args);
    try {
      sanitizeItems(wyst, [{ type: "gallery" }, { type: "chart" }, { type: "paragraph" }]);
    } finally {
      console.warn = original;
    }
    expect(warnings).toEqual([
      ["[Wyst]", 'paste: unregistered block type(s) [gallery, chart] degraded to "paragraph"'],
    ]);
  });
});

describe("pasting through the engine", () => {
  it("inserts at a drop target inside a block without touching the selection", async () => {
    editor = await mountEditor(
      [
        ["paragraph", "One"],
        ["paragraph", "Two"],
      ],
      { extensions },
    );
    editor.select([0, 0]);
    const target = editor.blocks()[1]!;
    await editor.wyst.runPastePipeline(asTransfer(new FakeTransfer({ "text/plain": "x" })), {
      block: target,
      offset: 1,
      side: "inside",
    });
    await settle();
    expect(outline()).toEqual(["paragraph:One", "paragraph:Txwo"]);
  });

  it("inserts before a block without text in a new paragraph", async () => {
    editor = await mountEditor(
      [
        ["paragraph", "One"],
        ["rule", ""],
      ],
      { extensions },
    );
    const target = editor.blocks()[1]!;
    await editor.wyst.runPastePipeline(asTransfer(new FakeTransfer({ "text/plain": "x" })), {
      block: target,
      offset: 0,
      side: "before",
    });
    await settle();
    expect(outline()).toEqual(["paragraph:One", "paragraph:x", "rule:"]);
  });
});
