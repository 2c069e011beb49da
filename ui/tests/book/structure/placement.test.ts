// Placing a new place on engine documents of the novel's types: the spots a type offers, what the
// new place takes at a spot (the continuation copy of a split scene), one undoable commit for the
// insertion, and what the ghost and the drawer say.
import { afterEach, describe, expect, it } from "vitest";
import { RegionTypes } from "../../../src/book/placeTypes.svelte";
import { RegionBlock } from "../../../src/book/region/block.svelte";
import { regionsOf } from "../../../src/book/region/regions.svelte";
import {
  documentOrder,
  drawerEntries,
  ghostOf,
  insertPlaceAt,
  placementLevel,
  spotsFor,
  takenAt,
  type Spot,
} from "../../../src/book/structure";
import type { EditorBlock, Wyst } from "../../../src/wyst";
import { recordOrigins } from "../commits";
import { add, regionEditor, shape, type Outline } from "../engine";
import { named } from "./named";

const TYPES = RegionTypes.fromTemplate("novel").types;

let editor: Wyst | undefined;
afterEach(() => {
  editor?.destroy();
  editor = undefined;
});

async function book(outline: Outline[]): Promise<Wyst> {
  editor = regionEditor(RegionTypes.fromTemplate("novel").forWyst()).wyst;
  for (const item of outline) add(editor, item);
  await editor.transact(() => undefined);
  return editor;
}

/** A spot as its anchor's outline name, "end" for the end of the book. */
const nameOf = (block: EditorBlock | undefined): string =>
  block === undefined
    ? "end"
    : block instanceof RegionBlock
      ? `${block.regionType}:${block.title}`
      : (block.textBehavior?.text ?? block.type);

const spotAt = (wyst: Wyst, typeId: string, anchor: string): Spot => {
  const spot = spotsFor(wyst, typeId, TYPES).find((candidate) => nameOf(candidate.anchor) === anchor);
  if (!spot) throw new Error(`no spot at ${anchor}`);
  return spot;
};

const CHAPTER_ONE: Outline = [
  "chapter:One",
  [
    ["scene:A", ["a1", "a2", "a3"]],
    ["scene:B", ["b"]],
  ],
];

type Case = [
  name: string,
  before: Outline[],
  typeId: string,
  anchor: string,
  spots: string[],
  taken: string[],
  after: Outline[],
];

const CASES: Case[] = [
  [
    "a chapter placed mid-scene continues the scene in a copy, and takes the later scenes",
    [CHAPTER_ONE, ["chapter:Two", ["c"]]],
    "chapter",
    "a2",
    ["a2", "a3", "scene:B", "end"],
    ["a2", "a3", "scene:B"],
    [
      ["chapter:One", [["scene:A", ["a1"]]]],
      [
        "chapter:",
        [
          ["scene:", ["a2", "a3"]],
          ["scene:B", ["b"]],
        ],
      ],
      ["chapter:Two", ["c"]],
    ],
  ],
  [
    "a prologue goes, empty, before the first chapter, with one paragraph",
    [
      ["chapter:One", ["a"]],
      ["chapter:Two", ["b"]],
    ],
    "prologue",
    "chapter:One",
    ["chapter:One", "chapter:Two", "end"],
    [],
    [
      ["prologue:", [""]],
      ["chapter:One", ["a"]],
      ["chapter:Two", ["b"]],
    ],
  ],
  [
    "the end spot of a book with no place makes the place at the end, with one paragraph",
    ["x", "y"],
    "chapter",
    "end",
    ["x", "y", "end"],
    [],
    ["x", "y", ["chapter:", [""]]],
  ],
  [
    "a part placed in a scene continues both the chapter and the scene",
    [
      [
        "part:P",
        [
          [
            "chapter:C",
            [
              ["scene:S", ["s1", "s2"]],
              ["scene:T", ["t"]],
            ],
          ],
          ["chapter:D", ["d"]],
        ],
      ],
    ],
    "part",
    "s2",
    ["s2", "scene:T", "chapter:D", "end"],
    ["s2", "scene:T", "chapter:D"],
    [
      ["part:P", [["chapter:C", [["scene:S", ["s1"]]]]]],
      [
        "part:",
        [
          [
            "chapter:",
            [
              ["scene:", ["s2"]],
              ["scene:T", ["t"]],
            ],
          ],
          ["chapter:D", ["d"]],
        ],
      ],
    ],
  ],
  [
    "a scene placed at loose text of a chapter takes the text up to the next scene",
    [["chapter:One", ["intro", "more", ["scene:A", ["a"]]]]],
    "scene",
    "more",
    ["intro", "more", "end"],
    ["more"],
    [["chapter:One", ["intro", ["scene:", ["more"]], ["scene:A", ["a"]]]]],
  ],
];

describe("placing a new place", () => {
  it.each(CASES)("%s", async (_name, before, typeId, anchor, spots, taken, after) => {
    const wyst = await book(before);
    expect(spotsFor(wyst, typeId, TYPES).map((spot) => nameOf(spot.anchor))).toEqual(spots);
    const spot = spotAt(wyst, typeId, anchor);
    expect([...takenAt(wyst, spot, placementLevel(wyst, typeId))].map((id) => nameOf(wyst.blocks.get(id)))).toEqual(
      taken,
    );

    const outline = shape(wyst.children);
    const origins = recordOrigins(wyst.doc);
    await insertPlaceAt(wyst, typeId, spot, TYPES);
    await wyst.nextTick();
    expect(shape(wyst.children)).toEqual(after);
    expect(origins).toHaveLength(1);
    expect(wyst.undo()).toBe(true);
    await wyst.nextTick();
    expect(shape(wyst.children)).toEqual(outline);
  });

  it("refuses a type the book does not have", async () => {
    const wyst = await book(["x"]);
    expect(() => spotsFor(wyst, "aside", TYPES)).toThrow('no region type "aside"');
  });
});

describe("the ghost and the drawer", () => {
  it.each([
    ["part", 2, { num: "Part III", n: "III", title: "New part", deepest: false }],
    ["chapter", 0, { num: "Chapter 1", n: "1", title: "New chapter", deepest: false }],
    ["scene", 4, { num: "* * *", n: "", title: "New scene", deepest: true }],
    ["prologue", 0, { num: "Prologue", n: "", title: "New prologue", deepest: false }],
    ["lieu", 0, { num: "Simple place", n: "", title: "New simple place", deepest: false }],
  ] as const)("names a new %s after %i of its kind", async (typeId, before, ghost) => {
    const wyst = await book(["x"]);
    expect(ghostOf(wyst, typeId, TYPES, before)).toEqual(ghost);
  });

  it("counts the places of the type that come before the anchor in document order", async () => {
    const wyst = await book([
      ["part:", ["a"]],
      ["part:", ["b"]],
      ["part:", ["c"]],
    ]);
    const order = documentOrder(wyst);
    const places = regionsOf(wyst)!.list;
    const anchor = named(wyst, "b").parent!;
    const before = places.filter((entry) => order.get(entry.block.id)! < order.get(anchor.id)!).length;
    expect(ghostOf(wyst, "part", TYPES, before).num).toBe("Part II");
    expect(ghostOf(wyst, "part", TYPES, places.length).num).toBe("Part IV");
  });

  it("offers the numbered template types with their keys, then the book's others, by level", async () => {
    const wyst = await book([
      [
        "part:",
        [
          ["chapter:", ["a"]],
          ["chapter:", ["b"]],
        ],
      ],
    ]);
    const counts = (typeId: string) => regionsOf(wyst)!.list.filter((entry) => entry.type === typeId).length;
    expect(
      drawerEntries(wyst, TYPES, counts).map((entry) => [entry.id, entry.mark, entry.key ?? "", entry.base]),
    ).toEqual([
      ["part", "II", "P", true],
      ["chapter", "3", "C", true],
      ["prologue", "α", "", false],
      ["interlude", "≈", "", false],
      ["epilogue", "Ω", "", false],
      ["lieu", "·", "", false],
      ["scene", "⁂", "S", true],
    ]);
  });
});
