// What the gestures, the places' views and the placement ask an editor about its book's places:
// the place types bound to it when the book editor is built, and its region configuration.
import type { Wyst } from "../../wyst";
import type { RegionTypes } from "../placeTypes.svelte";
import { REGION, RegionBlock } from "./block.svelte";
import type { RegionConfig } from "./config";

const boundTypes = new WeakMap<Wyst, RegionTypes>();

/** Lets the gestures and the placement ask the editor about its book's place types. */
export function bindRegionTypes(editor: Wyst, types: RegionTypes): void {
  boundTypes.set(editor, types);
}

export function boundRegionTypes(editor: Wyst): RegionTypes | undefined {
  return boundTypes.get(editor);
}

export function hasOptionalTitle(editor: Wyst, typeId: string): boolean {
  return boundTypes.get(editor)?.types[typeId]?.optionalTitle === true;
}

/** The editor's region configuration, from which the level functions take the book's levels. */
export function regionConfigOf(editor: Wyst): RegionConfig {
  const Class = editor.registry.get(REGION);
  return Class && (Class === RegionBlock || Class.prototype instanceof RegionBlock)
    ? (Class as unknown as typeof RegionBlock).config
    : RegionBlock.config;
}
