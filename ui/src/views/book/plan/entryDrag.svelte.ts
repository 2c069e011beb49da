// Dragging an entry of the plan's drawer onto the manuscript: past a few pixels the placement
// starts at once (the drawer closes with it), a copy of the entry follows the pointer while the
// manuscript's layer aims at it, and releasing over the sheet places the new place there;
// released anywhere else, nothing is placed.
import type { DrawerEntry } from "../../../book/structure";
import type { Placement } from "./placement.svelte";

/** Movement a press may make and still be a click. */
export const ENTRY_DRAG_PX = 4;

export interface FlyingEntry {
  readonly entry: DrawerEntry;
  readonly x: number;
  readonly y: number;
}

/** The click that ends a drag is not a click on whatever lies under the pointer. */
function swallowNextClick(): void {
  const swallow = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    window.removeEventListener("click", swallow, true);
  };
  window.addEventListener("click", swallow, true);
  // A release without a click (another element under the pointer) leaves nothing behind.
  setTimeout(() => window.removeEventListener("click", swallow, true), 0);
}

export class EntryDrag {
  flying = $state.raw<FlyingEntry | undefined>();

  constructor(
    private readonly placementNow: () => Placement,
    /** Starts placing the entry's type (closing the drawer); answers whether it started. */
    private readonly start: (entry: DrawerEntry) => boolean,
    private readonly sheet: () => HTMLElement | null,
  ) {}

  private get placement(): Placement {
    return this.placementNow();
  }

  press(event: PointerEvent, entry: DrawerEntry): void {
    if (event.button !== 0 || this.placement.active) return;
    const from = { x: event.clientX, y: event.clientY };
    let dragging = false;
    const move = (moved: PointerEvent) => {
      // Escape during the drag has ended the placement: the copy goes with it.
      if (dragging && !this.placement.active) return stop();
      if (!dragging) {
        if (Math.hypot(moved.clientX - from.x, moved.clientY - from.y) <= ENTRY_DRAG_PX) return;
        dragging = true;
        if (!this.start(entry)) return stop();
      }
      this.flying = { entry, x: moved.clientX, y: moved.clientY };
    };
    const up = (released: PointerEvent) => {
      stop();
      if (!dragging) return;
      swallowNextClick();
      const over = document.elementFromPoint(released.clientX, released.clientY);
      const sheet = this.sheet();
      if (sheet && over && sheet.contains(over)) {
        void this.placement.dropAt(released.clientY).catch((error: unknown) => console.error("placement:", error));
      } else this.placement.cancel();
    };
    const cancel = () => {
      stop();
      if (dragging) this.placement.cancel();
    };
    const stop = () => {
      this.flying = undefined;
      window.removeEventListener("pointermove", move, true);
      window.removeEventListener("pointerup", up, true);
      window.removeEventListener("pointercancel", cancel, true);
    };
    window.addEventListener("pointermove", move, true);
    window.addEventListener("pointerup", up, true);
    window.addEventListener("pointercancel", cancel, true);
  }
}
