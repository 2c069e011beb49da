// What the region view shows below a region that ordinary text follows.
import type { RegionMessages } from "./block.svelte";
import { RegionBlock } from "./block.svelte";
import type { RegionEntry } from "./regions.svelte";

/** A region's name: its prefix, else its title, else its type's name, else its type id. */
export function regionName(entry: RegionEntry): string {
  return entry.prefix || entry.title || entry.def?.name || entry.type;
}

/** The end line shows only when a sibling that is not a region follows the region. */
export function hasEndLine(block: RegionBlock): boolean {
  const next = block.next ?? (block.parent ? undefined : block.wyst.children[block.index + 1]);
  return next !== undefined && !(next instanceof RegionBlock);
}

export function endLineText(entry: RegionEntry, messages: RegionMessages): string {
  const fill = (template: string, name: string) => template.replace("{name}", name);
  const back = entry.parent ? fill(messages.backTo, entry.parent.label || regionName(entry.parent)) : messages.outside;
  return `${fill(messages.endOf, regionName(entry))} · ${back}`;
}
