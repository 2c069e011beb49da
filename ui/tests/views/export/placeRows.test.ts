import { afterEach, describe, expect, it } from "vitest";
import { regionsOf } from "../../../src/book";
import {
  exportPlaceRows,
  keptSelection,
  placeRowState,
  togglePlaceRow,
  type PlaceRow,
} from "../../../src/views/export/placeRows";
import { fixtureBook, type FixtureBook } from "../../export/books";

let book: FixtureBook | undefined;
afterEach(() => book?.engine.destroy());

async function rowsOf(...shapes: Parameters<typeof fixtureBook>[1]): Promise<PlaceRow[]> {
  book = await fixtureBook("Salt", shapes);
  const regions = regionsOf(book.engine)!;
  return exportPlaceRows(regions.list, regions.tree, book.regionTypes.types);
}

const summary = (rows: readonly PlaceRow[]) => rows.map((row) => [row.kind, row.indent, row.n, row.name, row.words]);
const row = (rows: readonly PlaceRow[], name: string) => rows.find((one) => one.name === name)!;

// Parts, chapters and scenes: the scenes get no row and go out with their chapter.
const novel = [
  "An opening line.",
  {
    place: "part",
    title: "Shore",
    body: [
      {
        place: "chapter",
        title: "Tide",
        body: [
          { place: "scene", body: ["Waves came in."] },
          { place: "scene", body: ["Gulls."] },
        ],
      },
      { place: "chapter", title: "", body: [{ place: "scene", body: ["Dry sand here."] }] },
    ],
  },
  { place: "part", body: [{ place: "chapter", title: "Inland", body: ["Far away."] }] },
];

describe("the rows of the place list", () => {
  it("lists parts and chapters of a three-level book, numbered in their own styles", async () => {
    const rows = await rowsOf(...novel);
    expect(summary(rows)).toEqual([
      ["part", 0, "", "Part I · Shore", 7],
      ["place", 1, "1", "Tide", 4],
      ["place", 1, "2", "Chapter 2", 3],
      ["part", 0, "", "Part II", 2],
      ["place", 1, "3", "Inland", 2],
    ]);
    expect(row(rows, "Part I · Shore").leaves).toEqual([row(rows, "Tide").id, row(rows, "Chapter 2").id]);
  });

  it("keeps the deepest level of a two-level book, and names an unnumbered place by its glyph", async () => {
    const rows = await rowsOf(
      { place: "prologue", body: ["Before."] },
      { place: "chapter", title: "One", body: [{ place: "scene", title: "Dawn", body: ["Light."] }] },
    );
    expect(summary(rows)).toEqual([
      ["place", 0, "α", "Prologue", 1],
      ["part", 0, "", "Chapter 1 · One", 1],
      ["place", 1, "1", "Dawn", 1],
    ]);
  });

  it("has no rows for a book without places", async () => {
    expect(await rowsOf("Only text.")).toEqual([]);
  });
});

describe("checking places", () => {
  it("makes a part mixed when one of its leaves is unchecked, and stores every place as null again", async () => {
    const rows = await rowsOf(...novel);
    const [shore, tide, second, , inland] = rows as [PlaceRow, PlaceRow, PlaceRow, PlaceRow, PlaceRow];
    const states = (checked: readonly string[] | null) => rows.map((one) => placeRowState(one, checked));

    expect(states(null)).toEqual(["on", "on", "on", "on", "on"]);
    const withoutTide = togglePlaceRow(rows, tide, null);
    expect(withoutTide).toEqual([second.id, inland.id]);
    expect(states(withoutTide)).toEqual(["mixed", "off", "on", "on", "on"]);
    expect(togglePlaceRow(rows, shore, withoutTide)).toBeNull();

    const noShore = togglePlaceRow(rows, shore, null);
    expect(noShore).toEqual([inland.id]);
    const none = togglePlaceRow(rows, inland, noShore);
    expect(none).toEqual([]);
    expect(states(none)).toEqual(["off", "off", "off", "off", "off"]);
    // Added back in the rows' order, whatever the order of the clicks.
    expect(togglePlaceRow(rows, second, togglePlaceRow(rows, inland, none))).toEqual([second.id, inland.id]);
  });

  it.each([
    ["nothing stored", null, null],
    ["every place, in another order", ["inland", "second", "tide"], null],
    ["a place that is gone", ["tide", "gone"], ["tide"]],
    ["nothing checked", [], []],
  ])("keeps from a stored selection of %s only the places still there", async (_, stored, kept) => {
    const rows = await rowsOf(...novel);
    const ids: Record<string, string> = {
      tide: rows[1]!.id,
      second: rows[2]!.id,
      inland: rows[4]!.id,
      gone: "no-such-place",
    };
    const named = (list: readonly string[] | null) => list?.map((name) => ids[name]!) ?? null;
    expect(keptSelection(rows, named(stored))).toEqual(named(kept));
  });
});
