// The book made from an analysed manuscript: the nesting walk (a table of small contents and the
// outline each gives), the ids it hands the review, and the document written straight into the CRDT.
import { describe, expect, it } from "vitest";
import { buildImportedDocument, importToBlocks, importedDocument, placeTypeOf } from "../../src/import/fromManuscript";
import { createBookEditor } from "../../src/book/editor";
import { bindRegionTypes } from "../../src/book/region/binding";
import { RegionTypes, type PlaceTypeSet } from "../../src/book/placeTypes.svelte";
import type { RegionBlock } from "../../src/book/region/block.svelte";
import type { ContentItem } from "../../src/import/analysis/types";
import type { EditorBlock } from "../../src/wyst";
import type { JsonBlock } from "../../src/wyst/serializers";
import { fullPreset } from "../../src/wyst/presets";
import { withoutIds } from "./review/fixtures";

type Kind = "part" | "chapter" | "scene" | "prologue" | "interlude" | "epilogue" | "section";
const role = (kind: Kind) => (kind === "part" ? "part" : kind === "scene" ? "scene" : "chapter");
const h = (kind: Kind, title = "", label = ""): ContentItem => ({
  type: "heading",
  role: role(kind),
  placeType: kind,
  label,
  title,
});
const p = (text: string): ContentItem => ({ type: "paragraph", runs: [{ text }] });
const br: ContentItem = { type: "sceneBreak" };
/** A set of place types given by id and level. */
const typesOf = (levels: Record<string, number>): PlaceTypeSet =>
  Object.fromEntries(Object.entries(levels).map(([id, level]) => [id, { level, name: id }]));

/** A block as a short outline: "type:title[children]" for places, the text for text blocks. */
function outline(blocks: readonly JsonBlock[]): string[] {
  return blocks.map((block) => {
    const text = ((block.content as { text: string }[] | undefined) ?? []).map((run) => run.text).join("");
    if (block.type !== "region") return text;
    const props = block.props as { regionType: string };
    const children = outline((block.children ?? []) as JsonBlock[]);
    return `${props.regionType}:${text}${children.length ? `[${children.join(", ")}]` : ""}`;
  });
}

describe("the nesting of the content into places", () => {
  const novel = RegionTypes.fromTemplate("novel").types;
  it.each<[string, ContentItem[], string[]]>([
    ["paragraphs only stay at the top level", [p("a"), p("b")], ["a", "b"]],
    ["paragraphs, a break, paragraphs: two untitled scenes", [p("a"), br, p("b")], ["scene:[a]", "scene:[b]"]],
    ["a break first makes an empty first scene", [br, p("a")], ["scene:", "scene:[a]"]],
    [
      "parts hold chapters, and a chapter's text before its first break becomes its first scene",
      [h("part", "One"), h("chapter", "Storm"), p("a"), br, p("b"), br, p("c"), h("chapter", "Calm"), p("d")],
      ["part:One[chapter:Storm[scene:[a], scene:[b], scene:[c]], chapter:Calm[d]]"],
    ],
    [
      "a break at a scene's level closes that scene and opens the next",
      [h("chapter", "C"), h("scene", "S"), p("a"), br, p("b")],
      ["chapter:C[scene:S[a], scene:[b]]"],
    ],
    [
      "a chapter that holds places takes no first scene at a break",
      [h("chapter", "C"), h("scene", "S"), p("a"), h("chapter", "D"), br, p("b")],
      ["chapter:C[scene:S[a]]", "chapter:D[scene:, scene:[b]]"],
    ],
    [
      "a heading after a break is a sibling of the scenes",
      [h("chapter", "C"), br, p("a"), h("scene", "S"), p("b")],
      ["chapter:C[scene:, scene:[a], scene:S[b]]"],
    ],
    [
      "a section keeps its label, other places only their titles",
      [h("section", "Maps", " Appendix "), h("chapter", "The Storm", "Chapter 3"), h("section", "", "Glossary")],
      ["lieu:Appendix: Maps", "chapter:The Storm", "lieu:Glossary"],
    ],
    [
      "a second part closes the first",
      [h("part", "I"), h("prologue"), h("part", "II"), h("epilogue")],
      ["part:I[prologue:]", "part:II[epilogue:]"],
    ],
  ])("%s", (_name, items, expected) => {
    expect(outline(importToBlocks(items, novel).blocks)).toEqual(expected);
  });

  it("keeps italic and bold, drops empty runs, and makes no block of an item without text", () => {
    const items: ContentItem[] = [
      { type: "dialogue", runs: [{ text: "— Non, " }, { text: "jamais", italic: true, bold: true }, { text: "" }] },
      { type: "paragraph", runs: [{ text: "" }] },
      p("end"),
    ];
    const { blocks, references } = importToBlocks(items, novel);
    expect(blocks[0]).toEqual({
      type: "dialogue",
      content: [{ text: "— Non, " }, { text: "jamais", italic: true, bold: true }],
    });
    expect(references).toEqual([0, 2]);
  });

  it("lists the item of every block depth first; the first scene of a break belongs to no item", () => {
    const { references } = importToBlocks([h("chapter", "C"), p("a"), br, p("b")], novel);
    // chapter, first scene, a, break's scene, b
    expect(references).toEqual([0, undefined, 1, 2, 3]);
  });

  it.each<[string, PlaceTypeSet | undefined, string]>([
    ["the id itself when the book has it", novel, "lieu"],
    ["the first type of the level when it lacks it", typesOf({ act: 1, chapitre: 2, tableau: 3 }), "chapitre"],
    ["the first type when no type has the level", typesOf({ act: 1 }), "act"],
    ["the id itself without types", undefined, "lieu"],
  ])("maps a section onto the book's types: %s", (_name, types, expected) => {
    expect(placeTypeOf("section", types).id).toBe(expected);
  });

  it("types a scene opened by a break `scene` even when the book's scenes have another id", () => {
    const types = typesOf({ acte: 1, chapitre: 2, tableau: 3 });
    const blocks = importToBlocks([h("chapter", "C"), h("scene", "S"), br, p("a")], types).blocks;
    expect(outline(blocks)).toEqual(["chapitre:C[tableau:S, scene:[a]]"]);
    expect(placeTypeOf("unknown").id).toBe("chapter");
  });
});

const novelEditor = (snapshot?: Uint8Array) => {
  const types = RegionTypes.fromTemplate("novel");
  const editor = createBookEditor(snapshot, types, { preset: fullPreset });
  bindRegionTypes(editor, types);
  return { editor, types };
};

const textOf = (block: EditorBlock | undefined) =>
  block && "title" in block ? (block as RegionBlock).title : (block?.textBehavior?.text ?? "");

describe("the document built from the content", () => {
  it("maps every item that made a block onto that block's id", async () => {
    const { editor, types } = novelEditor();
    const items = [p("opening"), h("chapter", "One"), p("a"), br, p("b"), p(""), h("part", "II")];
    const { blockIds } = await buildImportedDocument(editor, items, types);
    expect([...blockIds.keys()]).toEqual([0, 1, 2, 3, 4, 6]);
    const shown = [...blockIds].map(([index, id]) => [
      index,
      editor.blocks.get(id)?.type,
      textOf(editor.blocks.get(id)),
    ]);
    expect(shown).toEqual([
      [0, "paragraph", "opening"],
      [1, "region", "One"],
      [2, "paragraph", "a"],
      [3, "region", ""],
      [4, "paragraph", "b"],
      [6, "region", "II"],
    ]);
    expect((editor.blocks.get(blockIds.get(3)!) as RegionBlock).regionType).toBe("scene");
    editor.destroy();
  });

  it("writes the document straight into the tree as the editor's own build makes it", async () => {
    const items: ContentItem[] = [
      p("opening"),
      h("part", "One"),
      h("chapter", "First"),
      {
        type: "paragraph",
        runs: [
          { text: "She " },
          { text: "ran", italic: true },
          { text: " and " },
          { text: "ran", bold: true },
          { text: "." },
        ],
      },
      { type: "dialogue", runs: [{ text: "— Yes." }] },
      br,
      p("b"),
      h("section", "Notes", "A"),
      p(""),
      p("c"),
    ];
    const built = novelEditor();
    const expected = await buildImportedDocument(built.editor, items, built.types);
    const types = RegionTypes.fromTemplate("novel");
    const { doc, blockIds } = importedDocument(items, types.types, built.editor.textStyles);
    const editor = createBookEditor(doc, types, { preset: fullPreset });
    expect(withoutIds(editor.serialize("json"))).toEqual(withoutIds(built.editor.serialize("json")));
    expect([...blockIds.keys()]).toEqual([...expected.blockIds.keys()]);
    for (const [index, id] of blockIds)
      expect(textOf(editor.blocks.get(id))).toBe(textOf(built.editor.blocks.get(expected.blockIds.get(index)!)));
    // Each block keeps the stable id the editor gives its own blocks.
    for (const [, id] of blockIds) expect(doc.getTree("blocks").getNodeByID(id)!.data.get("uid")).toBe(`u:${id}`);
    editor.destroy();
    built.editor.destroy();
  });

  it("answers no ids for a content without text", async () => {
    const { editor, types } = novelEditor();
    expect((await buildImportedDocument(editor, [p("")], types)).blockIds.size).toBe(0);
    editor.destroy();
  });
});
