// The widths of the create button and the import door: one shared width, given to the create
// button normally and to the door while it is swapped in.

export const ICON_BUTTON = 32;
const GAP = 8;
const DOOR_ICON = 40;

export type PairWidths = { pair: number; create: number; door: number };

/** From the create button's natural width and the door label's natural width. */
export function pairWidths(create: number, doorLabel: number, swapped: boolean): PairWidths {
  const pair = Math.ceil(Math.max(create + GAP + ICON_BUTTON, DOOR_ICON + ICON_BUTTON + doorLabel));
  return swapped
    ? { pair, create: ICON_BUTTON, door: pair - ICON_BUTTON - GAP }
    : { pair, create: Math.ceil(create), door: ICON_BUTTON };
}
