// The document-level forms: the engine JSON written and read back, the plain text, and the
// imports that replace a document's content.
import { afterEach, describe, expect, it } from "vitest";
import { regionExtension } from "../../src/book/region/extension";
import { extension, type Fragment, type Wyst } from "../../src/wyst";
import { createWyst, minimalPreset } from "../../src/wyst/presets";
import { buildDocument, flatten, type Shape } from "./shapes";

// The preset's own list classes, so the plain text is the one a writer's list gives.
const extensions = [regionExtension()];

const engines: Wyst[] = [];
afterEach(() => engines.splice(0).forEach((wyst) => wyst.destroy()));

async function engineWith(shape: Shape, options: Parameters<typeof createWyst>[0] = {}): Promise<Wyst> {
  const wyst = createWyst({ extensions, ...options });
  engines.push(wyst);
  await buildDocument(wyst, shape);
  return wyst;
}

/** Each block as type, text and marks, in document order. */
const outline = (wyst: Wyst) =>
  flatten(wyst.children).map((block) => [block.type, block.textBehavior?.container.toDelta() ?? [], block.ownProps()]);

const DOCUMENT: Shape = [
  ["heading", "Chapter", { level: 2 }],
  ["paragraph", "", { delta: [{ insert: "It was " }, { insert: "dark", attributes: { bold: true } }] }],
  [
    "list",
    "",
    {},
    [
      ["list-item", "One"],
      ["list-item", "Two"],
    ],
  ],
];

describe("the engine JSON", () => {
  it("read into an empty engine gives the same blocks with new ids", async () => {
    const source = await engineWith(DOCUMENT, { stableIds: true });
    const json = source.serialize("json");
    const target = await engineWith([]);
    expect(await target.importJSON(JSON.stringify(json))).toBe(true);
    expect(outline(target)).toEqual(outline(source));
    const ids = new Set(flatten(source.children).map((block) => block.id));
    expect(flatten(target.children).some((block) => ids.has(block.id))).toBe(false);
  });

  it.each<[string, unknown, Shape | undefined]>([
    [
      "a string content is one run without marks",
      { blocks: [{ type: "paragraph", content: "Hello" }] },
      [["paragraph", "Hello"]],
    ],
    [
      "props lie over the record's other keys",
      { version: 1, blocks: [{ type: "heading", level: 5, props: { level: 2 }, content: [{ text: "H" }] }] },
      [["heading", "H", { level: 2 }]],
    ],
    [
      "a record key outside props is a prop",
      { version: "1", blocks: [{ type: "heading", level: 3, content: [{ text: "H", italic: true }] }] },
      [["heading", "", { level: 3, delta: [{ insert: "H", attributes: { italic: true } }] }]],
    ],
    [
      'version "2" is refused and the content stays',
      { version: "2", blocks: [{ type: "paragraph", content: "New" }] },
      undefined,
    ],
    ["no block with a type: nothing", { blocks: [{ content: "x" }, 4] }, undefined],
  ])("%s", async (_, document, expected) => {
    const wyst = await engineWith([["paragraph", "Old"]]);
    const imported = await wyst.importJSON(document);
    expect(imported).toBe(expected !== undefined);
    const reference = await engineWith(expected ?? [["paragraph", "Old"]]);
    expect(outline(wyst)).toEqual(outline(reference));
  });

  it("throws on text that is not JSON", async () => {
    const wyst = await engineWith([["paragraph", "Old"]]);
    await expect(wyst.importJSON("{not json")).rejects.toThrow(SyntaxError);
  });

  it("keeps the places, their types and titles through a round trip", async () => {
    const shape: Shape = [
      [
        "region",
        "Part",
        { regionType: "section-1" },
        [
          ["paragraph", "Body"],
          ["region", "Inner", { regionType: "section-2" }, [["paragraph", "Deep"]]],
        ],
      ],
    ];
    const source = await engineWith(shape);
    const target = await engineWith([]);
    await target.importJSON(source.serialize("json"));
    const places = (wyst: Wyst) =>
      flatten(wyst.children).map((block) => [
        block.type,
        block.textBehavior?.text,
        (block as { regionType?: string }).regionType,
      ]);
    expect(places(target)).toEqual(places(source));
  });

  it("is one undo step", async () => {
    const wyst = await engineWith([["paragraph", "Before"]]);
    await wyst.importJSON({ blocks: [{ type: "paragraph", content: "After" }] });
    wyst.undo();
    await wyst.nextTick();
    expect(flatten(wyst.children).map((block) => block.textBehavior?.text)).toEqual(["Before"]);
  });
});

describe("the plain text", () => {
  it("writes list items on lines of their own and other blocks a blank line apart", async () => {
    const wyst = await engineWith(DOCUMENT);
    expect(wyst.serialize("text")).toBe("Chapter\n\nIt was dark\n\nOne\nTwo");
  });

  it("writes a nested list's items on lines of their own too", async () => {
    const wyst = await engineWith([
      [
        "list",
        "",
        {},
        [
          ["list-item", "One", {}, [["list", "", {}, [["list-item", "Inner"]]]]],
          ["list-item", "Two"],
        ],
      ],
    ]);
    expect(wyst.serialize("text")).toBe("One\nInner\nTwo");
  });
});

describe("importing a fragment or Markdown", () => {
  it("replaces the content with the fragment's sanitised items", async () => {
    const wyst = await engineWith([
      ["paragraph", "Old"],
      ["paragraph", "Older"],
    ]);
    const fragment: Fragment = {
      blocks: [
        { type: "gallery", delta: [{ insert: "G" }] },
        { type: "heading", props: { level: 4 }, delta: [{ insert: "H", attributes: { glow: true } }] },
      ],
    };
    expect(await wyst.importFragment(fragment)).toBe(true);
    expect(outline(wyst)).toEqual([
      ["paragraph", [{ insert: "G" }], {}],
      ["heading", [{ insert: "H" }], { level: 4 }],
    ]);
  });

  it("changes nothing without the Markdown reader", async () => {
    const wyst = await engineWith([["paragraph", "Old"]], { preset: minimalPreset });
    expect(await wyst.importMarkdown("# New")).toBe(false);
    expect(outline(wyst)).toEqual([["paragraph", [{ insert: "Old" }], {}]]);
  });

  it("reads Markdown through the Markdown reader, joining lines", async () => {
    const options: unknown[] = [];
    const reader = extension("markdown-paste", {
      pasteInterpreters: [
        {
          format: "text/plain",
          priority: 25,
          interpret: (text, _, given) => (
            options.push(given),
            { blocks: [{ type: "paragraph", delta: [{ insert: text.toUpperCase() }] }] }
          ),
        },
      ],
    });
    const wyst = createWyst({ preset: minimalPreset, extensions: [reader] });
    engines.push(wyst);
    expect(await wyst.importMarkdown("new text")).toBe(true);
    expect(outline(wyst)).toEqual([["paragraph", [{ insert: "NEW TEXT" }], {}]]);
    expect(options).toEqual([{ joinLines: true }]);
  });
});
