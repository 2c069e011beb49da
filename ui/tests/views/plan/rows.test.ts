// The plan's rows built from engine documents: the runs of loose text and their keys, the names
// of untitled places, the chevrons, and the open rules that follow the caret and the hand.
import { afterEach, describe, expect, it } from "vitest";
import { RegionTypes } from "../../../src/book/placeTypes.svelte";
import { regionsOf } from "../../../src/book/region/regions.svelte";
import type { Wyst } from "../../../src/wyst";
import { buildRows, type OpenState, type Row } from "../../../src/views/book/plan/rows";
import { add, regionEditor, type Outline } from "../../book/engine";

let editor: Wyst | undefined;
afterEach(() => {
  editor?.destroy();
  editor = undefined;
});

const TYPES = RegionTypes.fromTemplate("novel").types;
const NONE: OpenState = { opened: new Set(), closed: new Set(), runs: new Set() };

async function book(outline: Outline[]): Promise<Wyst> {
  editor = regionEditor(RegionTypes.fromTemplate("novel").forWyst()).wyst;
  for (const item of outline) add(editor, item);
  await editor.transact(() => undefined);
  return editor;
}

function rows(wyst: Wyst, open: Partial<OpenState> = {}, caretTitle?: string): Row[] {
  const places = regionsOf(wyst)!.list;
  const caretPlace = places.find((entry) => entry.title === caretTitle)?.block.id;
  return buildRows({ roots: wyst.children, places, types: TYPES, open: { ...NONE, ...open }, caretPlace });
}

/** A row as "kind depth name" with its chevron, the way a table can read it. */
const read = (row: Row) =>
  `${row.kind} ${row.depth} ${row.kind === "run" ? `${row.key.replace(/:[0-9@]+$/, ":<id>")} ${row.count}` : `${"n" in row ? row.n + " " : ""}${row.name}`} ${row.chevron}`;

describe("the plan's rows", () => {
  it("shows nothing for a book without places, however much text it has", async () => {
    expect(rows(await book(["One line.", "Another."]))).toEqual([]);
  });

  it("groups loose text into the lead run and later runs, and skips blank groups", async () => {
    const wyst = await book([
      "Before.",
      "",
      ["chapter:One", ["a"]],
      "  ",
      ["chapter:Two", ["b"]],
      "Between.",
      "After too.",
      ["chapter:Three", ["c"]],
    ]);
    const all = rows(wyst);
    expect(all.map(read)).toEqual([
      "run 0 run:book 1 always",
      "place 0 1 One hover",
      "place 0 2 Two hover",
      "run 0 run:book:<id> 2 always",
      "place 0 3 Three hover",
    ]);
    expect(all.filter((row) => row.kind === "run").map((row) => row.kind === "run" && row.lead)).toEqual([true, false]);
    expect(all[3]!.key).toBe(`run:book:${wyst.children[5]!.id}`);
  });

  it("names untitled scenes by their first six words, prologues by their type, others by their label", async () => {
    const wyst = await book([
      ["prologue:", ["It began."]],
      [
        "chapter:",
        [
          ["scene:", ["  ", "Mara waited on the far bank with the ledger."]],
          ["scene:", []],
          ["scene:Night", ["Dark."]],
        ],
      ],
    ]);
    const all = rows(wyst, {}, "Night");
    expect(all.map(read)).toEqual([
      "place 0 α Prologue hover",
      "place 0 1 Chapter 1 always",
      "sub 1 1 Mara waited on the far bank… hover",
      "sub 1 2 Scene 2 none",
      "sub 1 3 Night hover",
    ]);
    expect(all.map((row) => "untitled" in row && row.untitled)).toEqual([false, true, true, true, false]);
  });

  it("opens a chapter of scenes only around the caret, unless the writer opened or closed it by hand", async () => {
    const wyst = await book([
      ["chapter:One", [["scene:A", ["a"]]]],
      ["chapter:Two", [["scene:B", ["b"]]]],
    ]);
    const [one, two] = regionsOf(wyst)!
      .list.filter((entry) => entry.type === "chapter")
      .map((entry) => entry.block.id);
    const names = (open: Partial<OpenState>, caret?: string) =>
      rows(wyst, open, caret).map((row) => ("name" in row ? row.name : row.key));
    expect(names({})).toEqual(["One", "Two"]);
    expect(names({}, "B")).toEqual(["One", "Two", "B"]);
    expect(names({ opened: new Set([one!]) })).toEqual(["One", "A", "Two"]);
    expect(names({ closed: new Set([two!]) }, "B")).toEqual(["One", "Two"]);
  });

  it("opens a place with own text into a run of it before its sub-places, and an open run into blocks", async () => {
    const wyst = await book([["part:P", ["Loose words of the part.", ["chapter:C", ["c"]]]]]);
    const part = regionsOf(wyst)!.list[0]!.block.id;
    const open = { opened: new Set([part]), runs: new Set([`run:${part}`]) };
    expect(rows(wyst, open).map(read)).toEqual([
      "place 0 I P always",
      "run 1 run:<id> 1 always",
      "block 2 Loose words of the part.… none",
      "sub 1 1 C hover",
    ]);
  });
});
