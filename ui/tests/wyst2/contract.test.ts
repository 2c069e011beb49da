// The contract every block kind keeps, run for the engine's paragraph and heading, the book's
// region and a container defined here as a new block author would: every form keeps all of the
// kind's text and structure, and Backspace at the start of a container's first child follows
// the container's content rule.
import { afterEach, describe, expect, it } from "vitest";
import { regionExtension } from "../../src/book/region/extension";
import {
  CLIPBOARD_FORMAT,
  ContainerBlock,
  extension,
  type ContentRule,
  type EditorBlock,
  type FragmentItem,
  type Wyst,
} from "../../src/wyst";
import { createWyst } from "../../src/wyst/presets";
import { mountEditor, settle, type Mounted, type Shape } from "./fixtures";
import { buildDocument } from "./shapes";
import QuoteView from "./Quote.svelte";

class Quote extends ContainerBlock {
  static override content: ContentRule = "block+";
}
const quoteExtension = extension("quote", { block: Quote, component: QuoteView });
const extensions = [regionExtension(), quoteExtension];

const BODY: Shape = [
  ["paragraph", "Beta words"],
  ["heading", "Gamma", { level: 2 }],
];

/** Each kind as one block of a document, with the texts it holds in document order and its type tree. */
const KINDS: [kind: string, shape: Shape, texts: string[], tree: unknown][] = [
  ["paragraph", [["paragraph", "Alpha <one> & two"]], ["Alpha <one> & two"], ["paragraph"]],
  ["heading", [["heading", "Alpha title", { level: 3 }]], ["Alpha title"], ["heading"]],
  ["dialogue line", [["dialogue", "-- Alpha <said> & done"]], ["-- Alpha <said> & done"], ["dialogue"]],
  ["quote", [["blockquote", "> Alpha quoted & two"]], ["> Alpha quoted & two"], ["blockquote"]],
  [
    "region",
    [["region", "Alpha part", { regionType: "section-1" }, BODY]],
    ["Alpha part", "Beta words", "Gamma"],
    ["region", ["paragraph", "heading"]],
  ],
  [
    "a container defined outside the engine",
    [["quote", "", {}, BODY]],
    ["Beta words", "Gamma"],
    ["quote", ["paragraph", "heading"]],
  ],
];

async function engineWith(shape: Shape): Promise<Wyst> {
  const wyst = createWyst({ extensions });
  await buildDocument(wyst, shape);
  return wyst;
}

/** The texts in order and the type tree of a JSON block or a fragment item. */
function contentOf(node: { type?: string; content?: unknown; delta?: unknown; children?: unknown[] }): {
  texts: string[];
  tree: unknown;
} {
  const runs = (node.content ?? node.delta) as { text?: string; insert?: string }[] | undefined;
  const own = (runs ?? []).map((run) => run.text ?? run.insert ?? "").join("");
  const children = (node.children ?? []).map((child) => contentOf(child as typeof node));
  return {
    texts: [own, ...children.flatMap((child) => child.texts)].filter((text) => text !== ""),
    tree: children.length > 0 ? [node.type, children.map((child) => child.tree).flat()] : node.type,
  };
}

function inOrder(text: string, parts: readonly string[]): boolean {
  let at = 0;
  for (const part of parts) {
    const found = text.indexOf(part, at);
    if (found < 0) return false;
    at = found + part.length;
  }
  return true;
}

describe.each(KINDS)("the forms of a %s", (_, shape, texts, tree) => {
  const flatTree = (value: unknown) => (Array.isArray(value) && value.length === 1 ? value[0] : value);

  it("keep its text and structure in the engine JSON and the fragment item", async () => {
    const wyst = await engineWith(shape);
    const [json] = (wyst.serialize("json") as { blocks: object[] }).blocks;
    const item = wyst.children[0]!.serialize(CLIPBOARD_FORMAT) as FragmentItem;
    for (const form of [json, item]) {
      const content = contentOf(form as Parameters<typeof contentOf>[0]);
      expect(content.texts).toEqual(texts);
      expect(content.tree).toEqual(flatTree(tree));
    }
  });

  it("keep all of its text, in order, as plain text and Markdown", async () => {
    const wyst = await engineWith(shape);
    for (const format of ["text", "markdown"]) {
      const written = wyst.serialize(format) as string;
      expect(inOrder(written, texts), `${format}: ${written}`).toBe(true);
    }
    expect(wyst.serialize("text")).toBe(texts.join("\n\n"));
  });

  it("keep its text and nesting in HTML", async () => {
    const wyst = await engineWith(shape);
    const block = wyst.children[0]!;
    const html = block.serialize("html") as string;
    const body = new DOMParser().parseFromString(`<body>${html}</body>`, "text/html").body;
    expect(body.children).toHaveLength(1);
    const outer = body.firstElementChild!;
    expect(inOrder(outer.textContent ?? "", texts)).toBe(true);
    // A container's children are written inside its own element.
    if (block instanceof ContainerBlock)
      expect(outer.querySelectorAll("*").length).toBeGreaterThanOrEqual(block.children.length);
  });
});

describe("joining blocks, by the content rule of their container", () => {
  let editor: Mounted;
  afterEach(() => editor?.destroy());

  const outline = (blocks: readonly EditorBlock[]): unknown[] =>
    blocks.map((block) =>
      block instanceof ContainerBlock
        ? [block.type, block.textBehavior?.text ?? "", outline(block.children)]
        : `${block.type}:${block.textBehavior?.text}`,
    );

  it.each<[string, Shape, number, unknown[], number]>([
    [
      "a paragraph after a paragraph merges into it",
      [
        ["paragraph", "One"],
        ["paragraph", "Two"],
      ],
      1,
      ["paragraph:OneTwo"],
      0,
    ],
    [
      "the first child of a container that must hold blocks leaves it, and the emptied container goes",
      [
        ["paragraph", "Before"],
        ["quote", "", {}, [["paragraph", "Quoted"]]],
      ],
      2,
      ["paragraph:Before", "paragraph:Quoted"],
      1,
    ],
    [
      "the first child of a container with more children leaves it, the rest stay quoted",
      [
        ["paragraph", "Before"],
        [
          "quote",
          "",
          {},
          [
            ["paragraph", "First"],
            ["paragraph", "Second"],
          ],
        ],
      ],
      2,
      ["paragraph:Before", "paragraph:First", ["quote", "", ["paragraph:Second"]]],
      1,
    ],
    [
      "a later child of a container merges into the child before it",
      [
        [
          "quote",
          "",
          {},
          [
            ["paragraph", "First"],
            ["paragraph", "Second"],
          ],
        ],
      ],
      2,
      [["quote", "", ["paragraph:FirstSecond"]]],
      1,
    ],
    [
      "the first child of a region joins only the region's own title, which keeps its text: nothing merges across",
      [
        ["paragraph", "Before"],
        ["region", "Title", { regionType: "section-1" }, [["paragraph", "Body"]]],
      ],
      2,
      ["paragraph:Before", ["region", "Title", ["paragraph:Body"]]],
      2,
    ],
  ])("%s", async (_, shape, at, expected, caretBlock) => {
    editor = await mountEditor(shape, { extensions });
    editor.select([at, 0]);
    const event = editor.input("deleteContentBackward");
    await settle();
    expect(event.defaultPrevented).toBe(true);
    expect(outline(editor.wyst.children)).toEqual(expected);
    expect(editor.caret()?.focus[0]).toBe(caretBlock);
  });

  it("Delete that merges a container's only child away removes the container that must hold blocks", async () => {
    editor = await mountEditor(
      [
        ["paragraph", "Before"],
        ["quote", "", {}, [["paragraph", "Quoted"]]],
      ],
      { extensions },
    );
    editor.select([0, 6]);
    const event = editor.input("deleteContentForward");
    await settle();
    expect(event.defaultPrevented).toBe(true);
    expect(outline(editor.wyst.children)).toEqual(["paragraph:BeforeQuoted"]);
    expect(editor.caret()?.focus).toEqual([0, 6]);
  });
});
