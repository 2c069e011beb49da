// The attributes through which the stylesheet shows place labels and optional titles.
import { numberStyleOf, placeLabel, type RegionTypes } from "../../book";
import type { RegionEntry } from "../../book";

type Marked = Pick<RegionEntry, "type" | "index" | "level" | "prefix" | "label"> & {
  readonly block: { element?: Element | null };
};

export function markPlaces(entries: readonly Marked[], types: RegionTypes): void {
  for (const entry of entries) {
    const element = entry.block.element?.closest?.(".wyst-region") ?? entry.block.element;
    if (!element) continue;
    const optional = types.types[entry.type]?.optionalTitle === true;
    element.toggleAttribute("data-tansel-optional", optional);
    const label = element.querySelector(":scope > .wyst-region-seam .wyst-region-label");
    if (!label) continue;
    if (numberStyleOf(entry, types.types) !== "arabic")
      label.setAttribute("data-tansel-prefix", placeLabel(entry, types.types));
    else label.removeAttribute("data-tansel-prefix");
  }
}
