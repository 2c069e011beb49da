// The dialogue line and the quote in a bare engine: typed, split, left, and written and read
// in Markdown and HTML.
import { afterEach, describe, expect, it } from "vitest";
import {
  BLOCKQUOTE,
  createWyst,
  Dialogue,
  dialogueExtension,
  extension,
  fullPreset,
  Quote,
  quoteContent,
  type Extension,
  type FragmentItem,
  type Wyst,
} from "../../src/wyst";
import { mountEditor, settle, type End, type Mounted, type Shape } from "./fixtures";
import { readMarkdown } from "../../src/wyst";
import { buildDocument } from "./shapes";

let editor: Mounted;
afterEach(() => editor?.destroy());

const typesAndTexts = () => editor.blocks().map((block) => `${block.type}:${block.textBehavior?.text}`);

async function press(shape: Shape, at: End, steps: [string, string?][]): Promise<void> {
  editor = await mountEditor(shape);
  editor.select(at);
  for (const [type, data] of steps) {
    editor.input(type, data);
    await settle();
  }
}
const typing = (text: string): [string, string][] => [...text].map((character) => ["insertText", character]);

describe("typing and editing dialogue lines and quotes", () => {
  it.each<[string, Shape, End, [string, string?][], string[], End]>([
    [
      '"-- " at a paragraph\'s start makes an empty dialogue line',
      [["paragraph", ""]],
      [0, 0],
      typing("-- "),
      ["dialogue:"],
      [0, 0],
    ],
    [
      '"-- " before text keeps the text in the new line',
      [["paragraph", "Oui."]],
      [0, 0],
      typing("-- "),
      ["dialogue:Oui."],
      [0, 0],
    ],
    [
      '"--" after a letter is the em dash, not dialogue',
      [["paragraph", ""]],
      [0, 0],
      typing("a-- "),
      ["paragraph:a\u2014 "],
      [0, 3],
    ],
    [
      "Backspace at a dialogue line's start makes it a paragraph",
      [["dialogue", "Oui."]],
      [0, 0],
      [["deleteContentBackward"]],
      ["paragraph:Oui."],
      [0, 0],
    ],
    [
      "Enter at the end of a dialogue line starts another",
      [["dialogue", "Oui."]],
      [0, 4],
      [["insertParagraph"]],
      ["dialogue:Oui.", "dialogue:"],
      [1, 0],
    ],
    [
      "Enter inside a dialogue line cuts it in two lines",
      [["dialogue", "Oui.Non."]],
      [0, 4],
      [["insertParagraph"]],
      ["dialogue:Oui.", "dialogue:Non."],
      [1, 0],
    ],
    [
      "Enter on an empty dialogue line makes it a paragraph",
      [
        ["dialogue", "Oui."],
        ["dialogue", ""],
      ],
      [1, 0],
      [["insertParagraph"]],
      ["dialogue:Oui.", "paragraph:"],
      [1, 0],
    ],
    [
      '"> " at a paragraph\'s start makes a quote',
      [["paragraph", "Cited"]],
      [0, 0],
      typing("> "),
      ["blockquote:Cited"],
      [0, 0],
    ],
    [
      '"> " in a heading makes a quote of its text',
      [["heading", "Title", { level: 2 }]],
      [0, 0],
      typing("> "),
      ["blockquote:Title"],
      [0, 0],
    ],
    ['">" after text stays text', [["paragraph", "a"]], [0, 1], typing("> "), ["paragraph:a> "], [0, 3]],
    [
      "Backspace at a quote's start makes it a paragraph",
      [["blockquote", "Cited"]],
      [0, 0],
      [["deleteContentBackward"]],
      ["paragraph:Cited"],
      [0, 0],
    ],
    [
      "Enter in an empty quote makes it a paragraph",
      [["blockquote", ""]],
      [0, 0],
      [["insertParagraph"]],
      ["paragraph:"],
      [0, 0],
    ],
    [
      "Enter at the end of a quote goes on with a paragraph",
      [["blockquote", "Cited"]],
      [0, 5],
      [["insertParagraph"]],
      ["blockquote:Cited", "paragraph:"],
      [1, 0],
    ],
  ])("%s", async (_, shape, at, steps, expected, caret) => {
    await press(shape, at, steps);
    expect(typesAndTexts()).toEqual(expected);
    expect(editor.caret()?.focus).toEqual(caret);
  });

  it.each([
    ["the dialogue shortcut", "-- "],
    ["the quote shortcut", "> "],
  ])("gives back the typed characters in a paragraph with one undo of %s", async (_, keys) => {
    await press([["paragraph", ""]], [0, 0], typing(keys));
    editor.wyst.undo();
    await settle();
    expect(typesAndTexts()).toEqual([`paragraph:${keys}`]);
  });

  it("draws the dash before the line and never in its text", async () => {
    editor = await mountEditor([["dialogue", "Oui."]]);
    const element = editor.blocks()[0]!.element!;
    expect(element.tagName).toBe("DIV");
    expect(element.className).toContain("wyst-dialogue");
    expect(element.dataset.blockType).toBe("dialogue");
    expect(element.style.getPropertyValue("--wy-dialogue-dash-configured")).toBe('"\u2013"');
    expect(element.textContent).toBe("Oui.");
  });

  it("uses a configured dash wherever a dialogue line is made", async () => {
    const preset = fullPreset.map((entry) =>
      entry.name === "dialogue" ? dialogueExtension({ dash: "\u2014\n" }) : entry,
    );
    editor = await mountEditor([["paragraph", ""]], { preset });
    editor.select([0, 0]);
    for (const key of "-- ") {
      editor.input("insertText", key);
      await settle();
    }
    const [line] = editor.blocks();
    expect(line).toBeInstanceOf(Dialogue);
    expect((line as Dialogue).dash).toBe("\u2014\n");
    expect(line!.element!.style.getPropertyValue("--wy-dialogue-dash-configured")).toBe('"\u2014 "');
  });
});

function engine(extensions: Extension[] = []): Wyst {
  return createWyst({ extensions });
}

/** A stand-in list block, so that a quote's inner blocks that are not paragraphs can be seen. */
const listExtension = extension("list", {
  block: class extends Quote {
    static override markdownRules = [{ priority: 10, detect: /^[-*] /, consume: () => 1, interruptsParagraph: true }];
    static override fromMarkdown = (lines: readonly string[]): FragmentItem => ({
      type: "list",
      delta: [{ insert: lines[0]!.slice(2) }],
    });
  },
});

describe("dialogue lines and quotes in Markdown", () => {
  it.each<[string, Shape, string]>([
    ["a dialogue line", [["dialogue", "Oui, dit-il."]], "-- Oui, dit-il."],
    ["an empty dialogue line", [["dialogue", ""]], ""],
    ["a quote", [["blockquote", "Cited words"]], "> Cited words"],
    ["a quote whose text looks like a marker", [["blockquote", "> not nested"]], "> \\> not nested"],
  ])("writes %s", async (_, shape, markdown) => {
    const wyst = engine();
    await buildDocument(wyst, shape);
    expect(wyst.serialize("markdown")).toBe(markdown);
  });

  it.each<[string, string, FragmentItem[], { joinLines?: boolean }?]>([
    ["a dialogue line", "-- Oui, dit-il.", [{ type: "dialogue", delta: [{ insert: "Oui, dit-il." }] }]],
    ["a dialogue line after several spaces", "--   Oui.", [{ type: "dialogue", delta: [{ insert: "Oui." }] }]],
    ["a marker alone as no dialogue line", "-- ", [{ type: "paragraph", partial: "both", delta: [{ insert: "-- " }] }]],
    [
      "a dialogue line interrupting a paragraph",
      "Il dit:\n-- Oui.",
      [
        { type: "paragraph", partial: "both", delta: [{ insert: "Il dit:" }] },
        { type: "dialogue", delta: [{ insert: "Oui." }] },
      ],
    ],
    ["nested quote markers as one quote", "> > Deep", [{ type: BLOCKQUOTE, delta: [{ insert: "Deep" }] }]],
    [
      "each quoted paragraph as a quote",
      "> One\n>\n> Two",
      [
        { type: BLOCKQUOTE, delta: [{ insert: "One" }] },
        { type: BLOCKQUOTE, delta: [{ insert: "Two" }] },
      ],
    ],
    ["a quoted list as a list", "> - item", [{ type: "list", delta: [{ insert: "item" }] }]],
    [
      "a line after a hard break as part of the quote",
      "> One  \nTwo",
      [{ type: BLOCKQUOTE, delta: [{ insert: "One\nTwo" }] }],
    ],
    [
      "a following line without a break as a paragraph",
      "> One\nTwo",
      [
        { type: BLOCKQUOTE, delta: [{ insert: "One" }] },
        { type: "paragraph", partial: "both", delta: [{ insert: "Two" }] },
      ],
    ],
    [
      "a lazy line when the reader joins lines",
      "> One\nTwo",
      [{ type: BLOCKQUOTE, delta: [{ insert: "One Two" }] }],
      { joinLines: true },
    ],
    [
      "no lazy line that would interrupt a paragraph",
      "> One\n-- Two",
      [
        { type: BLOCKQUOTE, delta: [{ insert: "One" }] },
        { type: "dialogue", delta: [{ insert: "Two" }] },
      ],
      { joinLines: true },
    ],
    [
      "no lazy line after a blank quote line",
      "> One\n>\nTwo",
      [
        { type: BLOCKQUOTE, delta: [{ insert: "One" }] },
        { type: "paragraph", partial: false, delta: [{ insert: "Two" }] },
      ],
      { joinLines: true },
    ],
  ])("reads %s", (_, markdown, items, options = {}) => {
    const wyst = engine([listExtension]);
    expect(readMarkdown(wyst, markdown, options)).toEqual(items);
  });

  it("reads a written dialogue line back as the same line", async () => {
    const wyst = engine();
    await buildDocument(wyst, [
      ["dialogue", "Non, pas ici."],
      ["paragraph", "Il sort."],
    ]);
    expect(readMarkdown(wyst, wyst.serialize("markdown") as string)).toEqual([
      { type: "dialogue", delta: [{ insert: "Non, pas ici." }] },
      { type: "paragraph", partial: "both", delta: [{ insert: "Il sort." }] },
    ]);
  });

  it("reads a quote alone as inline text when the reader has no block parser", () => {
    expect(Quote.fromMarkdown!(["> One", "> Two"], { parseInline: (text: string) => [{ insert: text }] })).toEqual({
      type: BLOCKQUOTE,
      delta: [{ insert: "One\nTwo" }],
    });
  });

  it.each([
    ["> a", "a"],
    ["   >>  b", " b"],
    ["> > > c", "c"],
    ["    > code", "    > code"],
  ])("takes the quote markers off %j", (line, content) => {
    expect(quoteContent(line)).toBe(content);
  });
});

describe("dialogue lines and quotes in HTML", () => {
  it.each<[string, Shape, string]>([
    ["a dialogue line as a paragraph", [["dialogue", "Oui & non"]], "<p>Oui &amp; non</p>"],
    ["a quote as a block quote", [["blockquote", "Cited <words>"]], "<blockquote>Cited &lt;words&gt;</blockquote>"],
  ])("writes %s", async (_, shape, html) => {
    const wyst = engine();
    await buildDocument(wyst, shape);
    expect(wyst.children[0]!.serialize("html")).toBe(html);
  });

  it.each<[string, string, FragmentItem | undefined]>([
    [
      "a block quote's inline runs as one quote",
      "<blockquote>Cited <b>words</b></blockquote>",
      { type: BLOCKQUOTE, delta: [{ insert: "Cited words" }] },
    ],
    ["an empty block quote as nothing", "<blockquote></blockquote>", undefined],
  ])("reads %s", (_, html, item) => {
    const element = new DOMParser().parseFromString(html, "text/html").body.firstElementChild!;
    expect(Quote.htmlRules.map((rule) => element.matches(rule.selector))).toEqual([true]);
    expect(Quote.fromHTML!(element)).toEqual(item);
  });
});
