// The structure operations on engine documents of the novel's place types: each case checks the
// outline after the operation, that a change is exactly one undoable commit (one undo gives the
// document back) and that an operation that changes nothing commits nothing.
import { afterEach, describe, expect, it } from "vitest";
import { RegionTypes } from "../../../src/book/placeTypes.svelte";
import {
  changePlaceType,
  enterPrevious,
  faultsOf,
  leaveParent,
  moveBlocksTo,
  movePlace,
  movePlaceTo,
  structureOf,
} from "../../../src/book/structure";
import type { Wyst } from "../../../src/wyst";
import { recordOrigins } from "../commits";
import { add, regionEditor, shape, type Outline } from "../engine";
import { named } from "./named";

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

type Operation = (wyst: Wyst) => Promise<boolean>;
type Case = [name: string, before: Outline[], operation: Operation, after: Outline[] | "unchanged"];

const PART = (...children: Outline[]): Outline => ["part:P", children];
const scenes = (...titles: string[]): Outline[] => titles.map((title) => [`scene:${title}`, [title.toLowerCase()]]);

const CASES: Case[] = [
  [
    "Enter on the first chapter of a part does nothing",
    [PART(["chapter:One", ["a"]], ["chapter:Two", ["b"]])],
    (w) => enterPrevious(w, named(w, "chapter:One")),
    "unchanged",
  ],
  [
    "Enter on a chapter after a chapter does nothing: a chapter in a chapter is a new fault",
    [
      ["chapter:One", ["a"]],
      ["chapter:Two", ["b"]],
    ],
    (w) => enterPrevious(w, named(w, "chapter:Two")),
    "unchanged",
  ],
  [
    "a top-level scene right after a chapter enters it as its last child",
    [
      ["chapter:One", ["a", ...scenes("A")]],
      ["scene:B", ["b"]],
    ],
    (w) => enterPrevious(w, named(w, "scene:B")),
    [["chapter:One", ["a", ...scenes("A"), ["scene:B", ["b"]]]]],
  ],
  [
    "Leave on a scene followed by two scenes brings the three to the top level after the chapter",
    [["chapter:One", ["x", ...scenes("A", "B", "C", "D")]]],
    (w) => leaveParent(w, named(w, "scene:B")),
    [["chapter:One", ["x", ...scenes("A")]], ...scenes("B", "C", "D")],
  ],
  [
    "Leave on a top-level chapter does nothing",
    [["chapter:One", ["a"]]],
    (w) => leaveParent(w, named(w, "chapter:One")),
    "unchanged",
  ],
  [
    "a chapter leaving its part takes the chapters after it, right after the part",
    [PART(["chapter:One", ["a"]], ["chapter:Two", ["b"]]), ["part:Q", [["chapter:Three", ["c"]]]]],
    (w) => leaveParent(w, named(w, "chapter:One")),
    [
      ["part:P", []],
      ["chapter:One", ["a"]],
      ["chapter:Two", ["b"]],
      ["part:Q", [["chapter:Three", ["c"]]]],
    ],
  ],
  [
    "moving a place up over loose paragraphs swaps the places and leaves the paragraphs",
    [["chapter:One", ["a"]], "p", "q", ["chapter:Two", ["b"]]],
    (w) => movePlace(w, named(w, "chapter:Two"), "up"),
    [["chapter:Two", ["b"]], "p", "q", ["chapter:One", ["a"]]],
  ],
  [
    "moving the first chapter up does nothing",
    [
      ["chapter:One", ["a"]],
      ["chapter:Two", ["b"]],
    ],
    (w) => movePlace(w, named(w, "chapter:One"), "up"),
    "unchanged",
  ],
  [
    "moving the last scene down does nothing",
    [["chapter:One", scenes("A", "B")]],
    (w) => movePlace(w, named(w, "scene:B"), "down"),
    "unchanged",
  ],
  [
    "moving a scene down in its chapter",
    [["chapter:One", ["x", ...scenes("A", "B", "C")]]],
    (w) => movePlace(w, named(w, "scene:A"), "down"),
    [["chapter:One", ["x", ...scenes("B", "A", "C")]]],
  ],
  [
    "dropping a chapter into one of its own scenes is refused",
    [["chapter:One", scenes("A", "B")]],
    (w) => movePlaceTo(w, named(w, "chapter:One"), { parent: named(w, "scene:A"), index: 0 }),
    "unchanged",
  ],
  [
    "dropping a chapter into itself is refused",
    [["chapter:One", scenes("A")]],
    (w) => movePlaceTo(w, named(w, "chapter:One"), { parent: named(w, "chapter:One"), index: 0 }),
    "unchanged",
  ],
  [
    "a negative or broken index is refused",
    [
      ["chapter:One", ["a"]],
      ["chapter:Two", ["b"]],
    ],
    (w) => movePlaceTo(w, named(w, "chapter:Two"), { parent: undefined, index: 0.5 }),
    "unchanged",
  ],
  [
    "a scene dropped into another chapter lands before the place at the index",
    [
      ["chapter:One", scenes("A", "B")],
      ["chapter:Two", ["y", ...scenes("C")]],
    ],
    (w) => movePlaceTo(w, named(w, "scene:A").id, { parent: named(w, "chapter:Two").id, index: 0 }),
    [
      ["chapter:One", scenes("B")],
      ["chapter:Two", ["y", ...scenes("A", "C")]],
    ],
  ],
  [
    "moving a place later in its own parent counts the index without it",
    [["chapter:One", scenes("A", "B", "C")]],
    (w) => movePlaceTo(w, named(w, "scene:A"), { parent: named(w, "chapter:One"), index: 2 }),
    [["chapter:One", scenes("B", "A", "C")]],
  ],
  [
    "an index past the last place appends at the end of the parent",
    [
      ["chapter:One", scenes("A", "B")],
      ["chapter:Two", ["y"]],
    ],
    (w) => movePlaceTo(w, named(w, "scene:A"), { parent: named(w, "chapter:Two"), index: 9 }),
    [
      ["chapter:One", scenes("B")],
      ["chapter:Two", ["y", ...scenes("A")]],
    ],
  ],
  [
    "moving two adjacent paragraphs after another paragraph",
    [["chapter:One", ["a", "b", "c", ...scenes("A")]]],
    (w) => moveBlocksTo(w, [named(w, "a"), named(w, "b")], { after: named(w, "c") }),
    [["chapter:One", ["c", "a", "b", ...scenes("A")]]],
  ],
  [
    "moving paragraphs to the start of a place",
    [
      ["chapter:One", ["a"]],
      ["chapter:Two", ["b"]],
    ],
    (w) => moveBlocksTo(w, [named(w, "a").id], { place: named(w, "chapter:Two").id }),
    [
      ["chapter:One", []],
      ["chapter:Two", ["a", "b"]],
    ],
  ],
  [
    "moving paragraphs to the start of the top level",
    [["chapter:One", ["a", "b"]]],
    (w) => moveBlocksTo(w, [named(w, "b")], { place: undefined }),
    ["b", ["chapter:One", ["a"]]],
  ],
  [
    "moving two paragraphs that are not adjacent is refused",
    [
      ["chapter:One", ["a", "b", "c"]],
      ["chapter:Two", ["d"]],
    ],
    (w) => moveBlocksTo(w, [named(w, "a"), named(w, "c")], { place: named(w, "chapter:Two") }),
    "unchanged",
  ],
  [
    "moving paragraphs after one of themselves is refused",
    [["chapter:One", ["a", "b"]]],
    (w) => moveBlocksTo(w, [named(w, "a"), named(w, "b")], { after: named(w, "b") }),
    "unchanged",
  ],
  [
    "moving paragraphs into a paragraph as their place is refused",
    [["chapter:One", ["a", "b"]]],
    (w) => moveBlocksTo(w, [named(w, "a")], { place: named(w, "b") }),
    "unchanged",
  ],
  [
    "moving paragraphs after a place rather than a paragraph is refused",
    [["chapter:One", ["x", ...scenes("A")]]],
    (w) => moveBlocksTo(w, [named(w, "x")], { after: named(w, "chapter:One") }),
    "unchanged",
  ],
  [
    "moving a chapter's loose paragraph into the text of its scene",
    [["chapter:One", ["x", ...scenes("A")]]],
    (w) => moveBlocksTo(w, [named(w, "x")], { after: named(w, "a") }),
    [["chapter:One", [["scene:A", ["a", "x"]]]]],
  ],
  [
    "changing a scene to its own type does nothing",
    [["chapter:One", scenes("A")]],
    (w) => changePlaceType(w, named(w, "scene:A"), "scene"),
    "unchanged",
  ],
  [
    "changing a type the book does not have does nothing",
    [["chapter:One", scenes("A")]],
    (w) => changePlaceType(w, named(w, "scene:A"), "volume"),
    "unchanged",
  ],
  [
    "changing a chapter to lieu moves nothing and changes the type",
    [
      ["chapter:One", scenes("A")],
      ["chapter:Two", ["b"]],
    ],
    (w) => changePlaceType(w, named(w, "chapter:One"), "lieu"),
    [
      ["lieu:One", scenes("A")],
      ["chapter:Two", ["b"]],
    ],
  ],
  [
    "a scene retyped as a chapter leaves its chapter, the scenes after it following it out",
    [["chapter:One", ["x", ...scenes("A", "B", "C")]]],
    (w) => changePlaceType(w, named(w, "scene:B"), "chapter"),
    [["chapter:One", ["x", ...scenes("A")]], ["chapter:B", ["b"]], ...scenes("C")],
  ],
  [
    "a chapter in a part retyped as a part leaves the part with the chapters after it",
    [PART(["chapter:One", ["a"]], ["chapter:Two", ["b"]], ["chapter:Three", ["c"]])],
    (w) => changePlaceType(w, named(w, "chapter:Two"), "part"),
    [
      ["part:P", [["chapter:One", ["a"]]]],
      ["part:Two", ["b"]],
      ["chapter:Three", ["c"]],
    ],
  ],
];

describe("structure operations", () => {
  it.each(CASES)("%s", async (_name, before, operation, after) => {
    const wyst = await book(before);
    const outline = shape(wyst.children);
    const origins = recordOrigins(wyst.doc);
    const changed = await operation(wyst);
    if (after === "unchanged") {
      expect(changed).toBe(false);
      expect(shape(wyst.children)).toEqual(outline);
      expect(origins).toEqual([]);
      return;
    }
    expect(changed).toBe(true);
    expect(shape(wyst.children)).toEqual(after);
    expect(origins).toHaveLength(1);
    expect(wyst.undo()).toBe(true);
    await wyst.nextTick();
    expect(shape(wyst.children)).toEqual(outline);
  });

  it("restructures a book that has a fault of its own as long as no new fault arises", async () => {
    // Loose text after the scenes of chapter One is a fault the book already has.
    const wyst = await book([
      ["chapter:One", [...scenes("A", "B"), "late"]],
      ["chapter:Two", ["b"]],
    ]);
    expect(faultsOf(structureOf(wyst))).toEqual(new Set([`late:${named(wyst, "late").id}`]));
    expect(await movePlace(wyst, named(wyst, "scene:B"), "up")).toBe(true);
    expect(await movePlace(wyst, named(wyst, "chapter:Two"), "up")).toBe(true);
    expect(shape(wyst.children)).toEqual([
      ["chapter:Two", ["b"]],
      ["chapter:One", [...scenes("B", "A"), "late"]],
    ]);
    // A second such fault is still refused.
    expect(await moveBlocksTo(wyst, [named(wyst, "b")], { after: named(wyst, "late") })).toBe(false);
  });

  it("counts a blank paragraph after a place as no fault, and a paragraph inside a place", async () => {
    const wyst = await book([["chapter:One", [...scenes("A"), "  "]], "loose"]);
    const faults = faultsOf(structureOf(wyst));
    expect(faults).toEqual(new Set([`late:${named(wyst, "loose").id}`]));
  });
});
