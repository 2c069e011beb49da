// The Markdown reader as the paste pipeline and the Markdown import use it: the block types'
// rules in priority order, link references, and the inline parser's marks, links and images.
import { afterAll, describe, expect, it } from "vitest";
import { regionExtension } from "../../src/book/region/extension";
import {
  clipboardHtml,
  clipboardText,
  EditorBlock,
  extension,
  jsonBlocksToItems,
  parseInertHtml,
  readHtml,
  readMarkdown,
  type FragmentItem,
  type Run,
  type Wyst,
} from "../../src/wyst";
import { createWyst, fullPreset, minimalPreset } from "../../src/wyst/presets";

const MEDIA = new Set(["image", "video", "file"]);

/** A stand-in image type, so that stand-alone images have a block to go to. */
class Image extends EditorBlock {}
const imageExtension = extension("image", { block: Image });

const PLACES = { part: { level: 1 }, chapter: { level: 2, fields: { summary: "richtext" } } };
// Without the media types: an image then reads as its text.
const full = createWyst({
  preset: fullPreset.filter((entry) => !MEDIA.has(entry.name)),
  extensions: [regionExtension({ types: PLACES })],
});
const withImages = createWyst({ extensions: [imageExtension] });
afterAll(() => [full, withImages].forEach((wyst) => wyst.destroy()));

const read = (text: string, joinLines = false, wyst: Wyst = full) => readMarkdown(wyst, text, { joinLines });
const pasted = (delta: Run[]): FragmentItem => ({ type: "paragraph", partial: "both", delta });
const text = (insert: string, attributes?: Record<string, unknown>): Run =>
  attributes ? { insert, attributes } : { insert };

describe("the block level", () => {
  it.each<[string, string, FragmentItem[]]>([
    ["two pasted lines as two paragraphs", "One\nTwo", [pasted([text("One")]), pasted([text("Two")])]],
    ["a byte-order mark as nothing", "\uFEFFOne\r\nTwo", [pasted([text("One")]), pasted([text("Two")])]],
    [
      "a reference defined after its use, the definition line taken out",
      'See [the site][s].\n\n[s]: https://example.com/a "Title"',
      [pasted([text("See "), text("the site", { link: "https://example.com/a" }), text(".")])],
    ],
    [
      "a collapsed and a shortcut reference",
      "[Home][] and [home]\n[HOME]: <https://example.com/h>",
      [
        pasted([
          text("Home", { link: "https://example.com/h" }),
          text(" and "),
          text("home", { link: "https://example.com/h" }),
        ]),
      ],
    ],
    [
      "the first of two definitions of a label",
      "[a]\n[a]: https://one.test\n[a]: https://two.test",
      [pasted([text("a", { link: "https://one.test" })])],
    ],
    ["a footnote definition as text", "[^1]: A note.", [pasted([text("[^1]: A note.")])]],
    [
      "a definition inside fenced code as code",
      "```\n[a]: https://x.test\n```\n[a]",
      [{ type: "code", props: { language: undefined }, delta: [text("[a]: https://x.test")] }, pasted([text("[a]")])],
    ],
    [
      "a setext heading of each level",
      "Title\n===\n\nSub\n---",
      [
        { type: "heading", partial: false, props: { level: 1 }, delta: [text("Title")] },
        { type: "heading", partial: false, props: { level: 2 }, delta: [text("Sub")] },
      ],
    ],
    [
      "an ATX heading keeping its closing marks",
      "### Three ###",
      [{ type: "heading", partial: false, props: { level: 3 }, delta: [text("Three ###")] }],
    ],
    ["seven marks as text", "####### Seven", [pasted([text("####### Seven")])]],
    [
      "a table padded to its header's width",
      "| a | b | c |\n|---|:-:|--|\n| 1 | 2 |\n|  |  |  |",
      [
        { type: "paragraph", partial: false, delta: [text("a"), text("\t"), text("b"), text("\t"), text("c")] },
        { type: "paragraph", partial: false, delta: [text("1"), text("\t"), text("2"), text("\t")] },
      ],
    ],
    [
      "a divider between paragraphs",
      "Above\n\n---\n\nBelow",
      [pasted([text("Above")]), { type: "divider", partial: false }, pasted([text("Below")])],
    ],
    ["an escaped closing region marker as text", "\\<!-- /region -->", [pasted([text("<!-- /region -->")])]],
  ])("reads %s", (_, markdown, items) => {
    expect(read(markdown)).toEqual(items);
  });

  it.each<[string, string, FragmentItem[]]>([
    [
      "lines of a paragraph joined by a space",
      "One\nTwo\n\nThree",
      [
        { type: "paragraph", partial: false, delta: [text("One Two")] },
        { type: "paragraph", partial: false, delta: [text("Three")] },
      ],
    ],
    [
      "a line ending in two spaces as a line break",
      "One  \nTwo",
      [{ type: "paragraph", partial: false, delta: [text("One\nTwo")] }],
    ],
    [
      "a line ending in a backslash as a line break",
      "One\\\nTwo",
      [{ type: "paragraph", partial: false, delta: [text("One\nTwo")] }],
    ],
    [
      "a heading interrupting a paragraph",
      "One\n# Two",
      [
        { type: "paragraph", partial: false, delta: [text("One")] },
        { type: "heading", partial: false, props: { level: 1 }, delta: [text("Two")] },
      ],
    ],
    [
      "a setext heading of several lines",
      "One\nTwo\n---",
      [{ type: "heading", partial: false, props: { level: 2 }, delta: [text("One Two")] }],
    ],
  ])("imported, reads %s", (_, markdown, items) => {
    expect(read(markdown, true)).toEqual(items);
  });

  it("reads places with their nesting, titles and fields", () => {
    const markdown = [
      "<!-- region:part {} -->",
      "# One",
      "",
      '<!-- region:chapter {"note":"kept","summary":"*big*"} -->',
      "## **First**",
      "",
      "Text.",
      "",
      "<!-- region:chapter {} -->",
      "",
      "After.",
      "<!-- /region -->",
      "",
      "<!-- /region -->",
      "",
      "Outside.",
    ].join("\n");
    const items = read(markdown, true)!;
    const shape = (item: FragmentItem): unknown => [
      item.type,
      item.props?.regionType,
      item.delta,
      (item.children ?? []).map(shape),
    ];
    expect(items.map(shape)).toEqual([
      [
        "region",
        "part",
        [text("One")],
        [
          ["region", "chapter", [text("First", { bold: true })], [["paragraph", undefined, [text("Text.")], []]]],
          ["region", "chapter", [], [["paragraph", undefined, [text("After.")], []]]],
        ],
      ],
      ["paragraph", undefined, [text("Outside.")], []],
    ]);
    expect(items[0]!.children![0]!.props?.fields).toEqual({ note: "kept", summary: [text("big", { italic: true })] });
  });

  it("reads the clipboard's plain text and HTML of places back as the same places", () => {
    const place = (regionType: string, title: string, children: unknown[]) => ({
      type: "region",
      props: { regionType, fields: {} },
      content: title,
      children,
    });
    const copied = jsonBlocksToItems([
      place("part", "One", [
        place("chapter", "First", [{ type: "paragraph", content: "Text." }]),
        place("chapter", "", [{ type: "heading", props: { level: 2 }, content: "Not a title" }]),
      ]),
      { type: "paragraph", content: "Outside." },
      place("part", "Two", []),
    ]);
    const shape = (items: readonly FragmentItem[] = []): unknown[] =>
      items.map((item) => [
        item.type,
        item.props?.regionType ?? item.props?.level,
        (item.delta ?? []).map((run) => run.insert).join(""),
        shape(item.children),
      ]);
    const expected = shape(copied);
    expect(shape(read(clipboardText(full, copied, false), true))).toEqual(expected);
    expect(shape(readHtml(parseInertHtml(clipboardHtml(full, copied)).body, full)!.blocks)).toEqual(expected);
  });

  it("reads nothing when no block type has rules, and the interpreter gives none then", () => {
    const bare = createWyst({ preset: minimalPreset.filter((entry) => entry.name !== "paragraph") });
    try {
      expect(readMarkdown(bare, "text")).toBeUndefined();
    } finally {
      bare.destroy();
    }
    const interpreter = full.pasteInterpreters.find((candidate) => candidate.priority === 25)!;
    expect(interpreter.interpret("\n  \n", full)).toBeUndefined();
  });
});

describe("the inline level", () => {
  it.each<[string, string, Run[]]>([
    ["triple stars as bold and italic", "***word***", [text("word", { italic: true, bold: true })]],
    ["a lone star as a star", "2 * 3", [text("2 * 3")]],
    ["underscores inside a word as text", "snake_case_name", [text("snake_case_name")]],
    ["underscores around a word as italic", "_word_", [text("word", { italic: true })]],
    ["single tildes as text", "~no~", [text("~no~")]],
    ["double tildes as strike-through", "~~gone~~", [text("gone", { strikethrough: true })]],
    ["an underline tag pair", "a<u>b</u>c", [text("a"), text("b", { underline: true }), text("c")]],
    ["a lone underline tag as text", "a <u>b", [text("a <u>b")]],
    ["the rule of three", "*a**", [text("a", { italic: true }), text("*")]],
    ["a code span keeping what it holds", "`` a `*b*` ``", [text("a `*b*`", { code: true })]],
    ["a code span without its closing run as text", "``open`", [text("``open`")]],
    ["escaped punctuation as itself", "\\*not\\* \\a", [text("*not* \\a")]],
    [
      "an extended autolink without its final period",
      "See www.example.com.",
      [text("See "), text("www.example.com", { link: "http://www.example.com" }), text(".")],
    ],
    [
      "an extended autolink keeping balanced parentheses",
      "(https://e.test/a_(b))",
      [text("("), text("https://e.test/a_(b)", { link: "https://e.test/a_(b)" }), text(")")],
    ],
    [
      "an autolink and an e-mail autolink",
      "<https://e.test> <me@e.test>",
      [text("https://e.test", { link: "https://e.test" }), text(" "), text("me@e.test", { link: "mailto:me@e.test" })],
    ],
    ["a javascript link as its text", "[click](javascript:alert(1))", [text("click")]],
    ["a javascript autolink as text", "<javascript:alert(1)>", [text("<javascript:alert(1)>")]],
    [
      "no link inside a link",
      "[a [b](https://in.test)](https://out.test)",
      [
        text("[a "),
        text("b", { link: "https://in.test" }),
        text("]("),
        text("https://out.test", { link: "https://out.test" }),
        text(")"),
      ],
    ],
    [
      "a link with a title and emphasis",
      '[*it*](https://e.test "T")',
      [text("it", { italic: true, link: "https://e.test" })],
    ],
    ["an image without its block type as its text", "![a cat](https://e.test/c.png)", [text("a cat")]],
  ])("reads %s", (_, markdown, runs) => {
    expect(read(markdown)).toEqual([pasted(runs)]);
  });

  it.each<[string, string, FragmentItem[]]>([
    [
      "an image of a data address of an image type as an image",
      "![dot](data:image/png;base64,iVBORw0KGgo=)",
      [{ type: "image", partial: false, props: { alt: "dot", ref: "data:image/png;base64,iVBORw0KGgo=" } }],
    ],
    [
      "an image of a data address of another type as its text",
      "![page](data:text/html;base64,PGI+)",
      [pasted([text("page")])],
    ],
    [
      "an image in the middle of a line between two paragraphs",
      "Before ![*x*](https://e.test/x.png) after",
      [
        pasted([text("Before")]),
        { type: "image", partial: false, props: { alt: "x", ref: "https://e.test/x.png" } },
        pasted([text("after")]),
      ],
    ],
  ])("with an image type, reads %s", (_, markdown, items) => {
    expect(read(markdown, false, withImages)).toEqual(items);
  });
});
