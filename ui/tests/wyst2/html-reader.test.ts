// The HTML reader on clipboards as other programs write them: word processors, spreadsheets and
// web pages, read with the block types' rules; and the paste pipeline choosing between formats.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, describe, expect, it } from "vitest";
import { regionExtension } from "../../src/book/region/extension";
import {
  CLIPBOARD_FORMAT,
  EditorBlock,
  extension,
  parseInertHtml,
  readHtml,
  type FragmentItem,
  type ImageBlock,
  type Run,
  type Wyst,
} from "../../src/wyst";
import { htmlPasteInterpreter } from "../../src/wyst/interpreters/html";
import { createWyst, fullPreset } from "../../src/wyst/presets";

const MEDIA = new Set(["image", "video", "file"]);
import { mountEditor, settle, type Mounted } from "./fixtures";
import { dispatchPaste, FakeTransfer } from "./transfer";

const fixture = (name: string) => readFileSync(join(process.cwd(), "tests/wyst2/clipboard", name), "utf8");

/** A stand-in image type with the embedding rule media types bring. */
class Image extends EditorBlock {
  static override htmlRules = [{ selector: "img", embed: true }];
  static override fromHTML = (element: Element): FragmentItem | undefined => {
    const ref = element.getAttribute("src");
    return ref ? { type: "image", partial: false, props: { ref, alt: element.getAttribute("alt") ?? "" } } : undefined;
  };
}
const imageExtension = extension("image", { block: Image });

const PLACES = { part: { level: 1 }, chapter: { level: 2 } };
// Without the media types: an image then reads as its text.
const full = createWyst({
  preset: fullPreset.filter((entry) => !MEDIA.has(entry.name)),
  extensions: [regionExtension({ types: PLACES })],
});
const withImages = createWyst({ extensions: [imageExtension] });
afterAll(() => [full, withImages].forEach((wyst) => wyst.destroy()));

const read = (html: string, wyst: Wyst = full) => readHtml(parseInertHtml(html).body, wyst)?.blocks;
const text = (insert: string, attributes?: Record<string, unknown>): Run =>
  attributes ? { insert, attributes } : { insert };
const para = (...delta: Run[]): FragmentItem => ({ type: "paragraph", partial: false, delta });
/** Each item as its type and plain text, children nested. */
const outline = (items: readonly FragmentItem[] = []): unknown[] =>
  items.map((item) => {
    const own = `${item.type}:${(item.delta ?? []).map((run) => run.insert).join("")}`;
    return item.children ? [own, outline(item.children)] : own;
  });

describe("clipboards of other programs", () => {
  it("keeps a word processor's list paragraphs as a list, without its hidden markers and office elements", () => {
    expect(outline(read(fixture("word-processor.html")))).toEqual([
      "paragraph:The first line[1].",
      ["list:", [["list-item:Apples", [["list:", ["list-item:Green"]]]], "list-item:Pears"]],
      "paragraph:After the list.",
      "divider:",
      "paragraph:[1] A footnote.",
    ]);
    const [first, , after] = read(fixture("word-processor.html"))!;
    expect(first!.delta![1]).toEqual(text("first", { bold: true }));
    expect(after!.delta).toEqual([text("After the "), text("list", { italic: true }), text(".")]);
  });

  it("reads a spreadsheet range as tab-separated rows, its image left out", () => {
    expect(read(fixture("spreadsheet.html"))).toEqual([
      para(text("Sales by month", { bold: true }), text("\t"), text("\t")),
      para(text("Jan"), text("\t"), text("12"), text("\t")),
      para(text("Feb"), text("\t"), text("15"), text("\t")),
    ]);
  });

  it("lets the table outrank the image file of the same clipboard", () => {
    const interpreter = htmlPasteInterpreter();
    expect(interpreter.outranksFiles(fixture("spreadsheet.html"))).toBe(true);
    expect(interpreter.outranksFiles("<p>no tables here</p><tablet>")).toBe(false);
  });
});

describe("block elements", () => {
  it.each<[string, string, FragmentItem[]]>([
    [
      "headings of each level with their marks",
      "<h2>Two <em>it</em></h2><h6>Six</h6>",
      [
        { type: "heading", partial: false, props: { level: 2 }, delta: [text("Two "), text("it", { italic: true })] },
        { type: "heading", partial: false, props: { level: 6 }, delta: [text("Six")] },
      ],
    ],
    [
      "a quote, a rule and preformatted code",
      '<blockquote>Said</blockquote><hr><pre class="language-js">a  =\n  1</pre>',
      [
        { type: "blockquote", delta: [text("Said")] },
        { type: "divider", partial: false },
        { type: "code", props: { language: "js" }, delta: [text("a  =\n  1")] },
      ],
    ],
    [
      "a callout and a to-do list",
      '<aside class="callout callout-tip">Hint</aside><ul class="contains-task-list"><li><input type="checkbox" checked> done</li></ul>',
      [
        { type: "callout", props: { variant: "tip" }, delta: [text("Hint")] },
        {
          type: "list",
          partial: false,
          props: { listType: "todo" },
          children: [{ type: "list-item", partial: false, props: { checked: true }, delta: [text("done")] }],
        },
      ],
    ],
    [
      "a bullet item over a to-do sub-list, not checked itself",
      '<ul><li>outer<ul class="contains-task-list"><li><input type="checkbox" checked> inner</li></ul></li></ul>',
      [
        {
          type: "list",
          partial: false,
          props: { listType: "bullet" },
          children: [
            {
              type: "list-item",
              partial: false,
              props: {},
              delta: [text("outer")],
              children: [
                {
                  type: "list",
                  partial: false,
                  props: { listType: "todo" },
                  children: [{ type: "list-item", partial: false, props: { checked: true }, delta: [text("inner")] }],
                },
              ],
            },
          ],
        },
      ],
    ],
    [
      "a table with a merged cell",
      '<table><caption>Scores</caption><tr><td colspan="3">wide</td><td>end</td></tr></table>',
      [para(text("Scores")), para(text("wide"), text("\t"), text("\t"), text("\t"), text("end"))],
    ],
    [
      "inline content between blocks as paragraphs",
      "<div>loose <b>text</b><p>para</p>tail</div>",
      [para(text("loose "), text("text", { bold: true })), para(text("para")), para(text("tail"))],
    ],
    [
      "hidden and scripted elements as nothing",
      '<p>seen</p><p style="display: none">no</p><p hidden>no</p><script>alert(1)</script><template><p>no</p></template>',
      [para(text("seen"))],
    ],
    [
      "places with their titles and their nesting",
      '<section data-wyst-region="part" data-wyst-fields="{}"><h1>One</h1><section data-wyst-region="chapter"><h2>First</h2><p>Text</p></section></section>',
      [
        {
          type: "region",
          partial: false,
          props: { regionType: "part", fields: {} },
          delta: [text("One")],
          children: [
            {
              type: "region",
              partial: false,
              props: { regionType: "chapter", fields: {} },
              delta: [text("First")],
              children: [para(text("Text"))],
            },
          ],
        },
      ],
    ],
  ])("reads %s", (_, html, items) => {
    expect(read(html)).toEqual(items);
  });

  it("cuts a paragraph around the image in its middle, when the image type is registered", () => {
    const html = '<p>Before <b>bold <img src="https://e.test/a.png" alt="A"> still</b> after</p>';
    expect(read(html, withImages)).toEqual([
      para(text("Before "), text("bold", { bold: true })),
      { type: "image", partial: false, props: { ref: "https://e.test/a.png", alt: "A" } },
      para(text("still", { bold: true }), text(" after")),
    ]);
    expect(outline(read(html))).toEqual(["paragraph:Before bold still after"]);
  });

  it("keeps media standing in a toggle's body as its children", () => {
    const html = '<details open><summary>T</summary><img src="https://e.test/a.png" alt="A"><p>after</p></details>';
    expect(outline(read(html, withImages))).toEqual([["toggle:T", ["image:", "paragraph:after"]]]);
  });

  it("leaves an image inside a list item in the item", () => {
    expect(outline(read('<ul><li>a <img src="https://e.test/a.png"> b</li></ul>', withImages))).toEqual([
      ["list:", ["list-item:a b"]],
    ]);
  });

  it("makes its scratch paragraphs in the parsed document, never in the page", () => {
    const before = document.body.innerHTML;
    const parsed = parseInertHtml(
      'text <b>bold</b><p>para</p><img src="https://e.test/x.png" onerror="globalThis.ran = true">',
    );
    readHtml(parsed.body, withImages);
    expect(document.body.innerHTML).toBe(before);
    expect((globalThis as { ran?: boolean }).ran).toBeUndefined();
  });
});

describe("inline content", () => {
  it.each<[string, string, Run[]]>([
    ["two spaces as one", "<p>a  \n b</p>", [text("a b")]],
    ["spaces inside pre-wrap kept", '<p style="white-space: pre-wrap">a  b</p>', [text("a  b")]],
    ["a lone no-break space in a span as a space", "<p>a<span>&nbsp;</span>b</p>", [text("a b")]],
    ["a no-break space between words kept", "<p>10&nbsp;km</p>", [text("10\u00a0km")]],
    [
      "a search engine's redirect link as its target",
      '<p><a href="https://www.google.com/url?q=https://target.test/page&amp;sa=D">go</a></p>',
      [text("go", { link: "https://target.test/page" })],
    ],
    [
      "a redirect to an unsafe target as no link",
      '<p><a href="https://google.com/url?q=javascript:alert(1)">go</a></p>',
      [text("go")],
    ],
    ["a javascript link as its text", '<p><a href="javascript:alert(1)">go</a></p>', [text("go")]],
    [
      "styles that set and clear marks",
      '<p><b style="font-weight: normal">plain</b> <span style="font-weight:700; font-style: oblique 10deg; text-decoration: line-through">all</span></p>',
      [text("plain "), text("all", { bold: true, italic: true, strikethrough: true })],
    ],
    [
      "an underline style not inside a link",
      '<p><a href="https://e.test" style="text-decoration: underline">l</a><u style="text-decoration:none">u</u></p>',
      [text("l", { link: "https://e.test" }), text("u")],
    ],
    [
      "office namespace elements and hidden list markers left out",
      '<p><span style="mso-list: Ignore">1.</span>One<o:p>&nbsp;</o:p></p>',
      [text("One")],
    ],
  ])("reads %s", (_, html, runs) => {
    expect(read(html)).toEqual([para(...runs)]);
  });

  it("merges a paste of inline content only into the current paragraph, keeping its edge spaces", () => {
    expect(read("word <b>second</b> ")).toEqual([
      { type: "paragraph", partial: "both", delta: [text("word "), text("second", { bold: true })] },
    ]);
    expect(read("<span> spaced </span>")).toEqual([{ type: "paragraph", partial: "both", delta: [text(" spaced ")] }]);
  });

  it("reads a line break and a block boundary inside a block as line feeds", () => {
    expect(read("<h3>a<br>b<div>c</div></h3>")).toEqual([
      { type: "heading", partial: false, props: { level: 3 }, delta: [text("a\nb\nc")] },
    ]);
  });

  it("keeps spaces inside pre", () => {
    expect(read("<pre>a  b</pre>")).toEqual([{ type: "code", props: { language: undefined }, delta: [text("a  b")] }]);
  });
});

describe("pasting", () => {
  let editor: Mounted | undefined;
  afterEach(() => editor?.destroy());

  async function paste(data: Record<string, string>): Promise<string[]> {
    editor = await mountEditor([["paragraph", "XY"]]);
    editor.select([0, 1]);
    await dispatchPaste(editor, new FakeTransfer(data));
    await settle();
    return editor.blocks().map((block) => `${block.type}:${block.textBehavior?.text ?? ""}`);
  }

  it("keeps a pasted remote image's address without fetching it", async () => {
    const fetched: unknown[] = [];
    const original = globalThis.fetch;
    globalThis.fetch = (async (...args: unknown[]) => {
      fetched.push(args[0]);
      throw new Error("no network");
    }) as typeof fetch;
    try {
      expect(await paste({ "text/html": '<p>a</p><img src="https://e.test/remote.png" alt="R"><p>b</p>' })).toEqual([
        "paragraph:Xa",
        "image:",
        "paragraph:bY",
      ]);
      const image = editor!.blocks()[1] as ImageBlock;
      expect([image.ref, image.alt, image.status]).toEqual(["https://e.test/remote.png", "R", "ready"]);
      await settle();
      expect(fetched).toEqual([]);
    } finally {
      globalThis.fetch = original;
    }
  });

  it.each<[string, Record<string, string>, string[]]>([
    [
      "the engine's JSON of version 2 falls back to the HTML",
      {
        [CLIPBOARD_FORMAT]: JSON.stringify({
          version: "2",
          blocks: [{ type: "paragraph", delta: [{ insert: "json" }] }],
        }),
        "text/html": "<h2>html</h2>",
        "text/plain": "plain",
      },
      ["paragraph:XhtmlY"],
    ],
    [
      "inline HTML merges into the paragraph",
      { "text/html": "word <b>second</b>", "text/plain": "word second" },
      ["paragraph:Xword secondY"],
    ],
    [
      "three plain lines: the first and last merge with the text around the caret",
      { "text/plain": "one\ntwo\nthree" },
      ["paragraph:Xone", "paragraph:two", "paragraph:threeY"],
    ],
    [
      "plain text is read as Markdown",
      { "text/plain": "# Title\n\n**bold**" },
      ["paragraph:XTitle", "paragraph:boldY"],
    ],
  ])("%s", async (_, data, blocks) => {
    expect(await paste(data)).toEqual(blocks);
  });
});
