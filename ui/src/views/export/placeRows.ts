// The rows of the export's place list: parts (places that hold listed places) and the places
// the writer checks. A book of more than two levels lists only its two upper ones; the places of
// the deepest level go out with the place that holds them.
import { placeLabel, placeNumber, type PlaceTypeSet } from "../../book";
import type { RegionEntry } from "../../book/region/regions.svelte";

export interface PlaceRow {
  readonly id: string;
  readonly kind: "part" | "place";
  readonly indent: 0 | 1;
  /** A place's number in its type's style, or its type's glyph; empty for a part. */
  readonly n: string;
  readonly name: string;
  readonly words: number;
  /** The ids of the "place" rows the row stands for: itself for a place, those below it for a part. */
  readonly leaves: readonly string[];
}

export type RowState = "on" | "off" | "mixed";

export function exportPlaceRows(
  places: readonly RegionEntry[],
  tree: readonly RegionEntry[],
  types: PlaceTypeSet,
): PlaceRow[] {
  const levels = new Set(places.map((place) => place.level));
  const hidden = levels.size > 2 ? Math.max(...levels) : undefined;
  const listed = (place: RegionEntry) => place.level !== hidden;
  const rows: PlaceRow[] = [];

  function visit(place: RegionEntry, indent: 0 | 1): string[] {
    const below = place.children.filter(listed);
    if (below.length === 0) {
      rows.push({
        id: place.block.id,
        kind: "place",
        indent,
        n: placeNumber(place, types),
        name: placeName(place, types),
        words: place.wordCount,
        leaves: [place.block.id],
      });
      return [place.block.id];
    }
    const at = rows.length;
    const leaves = below.flatMap((child) => visit(child, 1));
    const name = [placeLabel(place, types), place.title].filter((text) => text !== "").join(" · ");
    rows.splice(at, 0, { id: place.block.id, kind: "part", indent, n: "", name, words: place.wordCount, leaves });
    return leaves;
  }

  for (const place of tree) if (listed(place)) visit(place, 0);
  return rows;
}

function placeName(place: RegionEntry, types: PlaceTypeSet): string {
  return place.title || placeLabel(place, types) || types[place.type]?.name || place.type;
}

export const leafIds = (rows: readonly PlaceRow[]): string[] =>
  rows.filter((row) => row.kind === "place").map((row) => row.id);

export function placeRowState(row: PlaceRow, checked: readonly string[] | null): RowState {
  if (checked === null) return "on";
  const on = row.leaves.filter((id) => checked.includes(id)).length;
  return on === 0 ? "off" : on === row.leaves.length ? "on" : "mixed";
}

/** The checked list after a click on the row, in the rows' order; null when every place is checked. */
export function togglePlaceRow(
  rows: readonly PlaceRow[],
  row: PlaceRow,
  checked: readonly string[] | null,
): string[] | null {
  const all = leafIds(rows);
  const next = new Set(checked ?? all);
  const adding = placeRowState(row, checked) !== "on";
  for (const id of row.leaves) {
    if (adding) next.add(id);
    else next.delete(id);
  }
  const ordered = all.filter((id) => next.has(id));
  return ordered.length === all.length ? null : ordered;
}

/** A stored selection without the places that are gone, in the rows' order; null when it still names every place. */
export function keptSelection(rows: readonly PlaceRow[], stored: readonly string[] | null): string[] | null {
  if (stored === null) return null;
  const all = leafIds(rows);
  const named = new Set(stored);
  const kept = all.filter((id) => named.has(id));
  return kept.length === all.length ? null : kept;
}
