// The placement of a new place, one store per open book: while it runs, the manuscript is
// read-only, the writer moves a ghost from spot to spot, and Enter places the new place there
// (one undoable step) or Escape leaves the book as it was.
import { tick } from "svelte";
import { focusAtCaret } from "../../../app/openBook/caret";
import type { OpenBook } from "../../../app/openBook/openBook.svelte";
import { findBlock, regionsOf, type StoredCaret } from "../../../book";
import {
  anchorOf,
  documentOrder,
  ghostOf,
  insertPlaceAt,
  placementLevel,
  spotsFor,
  takenAt,
  type Ghost,
  type Spot,
} from "../../../book/structure";
import type { BlockId, EditorBlock, Wyst } from "../../../wyst";

/** A caret block counts as visible when its bottom is this far below the sheet's top. */
const VISIBLE_TOP_PX = 40;
/** Without a visible caret, the first spot below this share of the sheet's height. */
const READING_LINE = 0.33;

export class Placement {
  active = $state(false);
  typeId = $state("");
  spots = $state.raw<readonly Spot[]>([]);
  index = $state(0);
  order = $state.raw<ReadonlyMap<string, number>>(new Map());
  /** The room kept open before the current spot, in px. */
  gap = $state(0);
  caretBefore: StoredCaret | null = null;
  /** The manuscript layer's aim at a height, as its spots are drawn; set while it is shown. */
  aimAtHeight: ((y: number) => void) | undefined;

  constructor(private readonly book: OpenBook) {}

  get #editor(): Wyst | null {
    return this.book.engine;
  }

  get #types() {
    return this.book.regionTypes?.types ?? {};
  }

  get level(): number {
    return placementLevel(this.#editor!, this.typeId);
  }

  get spot(): Spot | undefined {
    return this.spots[this.index];
  }

  /** The current anchor's document order; past every block at the end of the book. */
  get anchorOrder(): number {
    const anchor = this.spot?.anchor;
    return anchor ? (this.order.get(anchor.id) ?? Infinity) : Infinity;
  }

  get taken(): ReadonlySet<BlockId> {
    const editor = this.#editor;
    return editor && this.active && this.spot ? takenAt(editor, this.spot, this.level) : new Set();
  }

  get ghost(): Ghost | undefined {
    const editor = this.#editor;
    if (!editor || !this.active) return undefined;
    const before = regionsOf(editor)!.list.filter(
      (entry) => entry.type === this.typeId && (this.order.get(entry.block.id) ?? Infinity) < this.anchorOrder,
    ).length;
    return ghostOf(editor, this.typeId, this.#types, before);
  }

  /** Starts placing a new place of the type; answers whether it started. */
  start(typeId: string, sheet?: HTMLElement | null): boolean {
    const editor = this.#editor;
    if (!editor || this.active || !(typeId in this.#types)) return false;
    editor.selection.sync();
    this.book.readCaret();
    this.caretBefore = this.book.caret;
    this.typeId = typeId;
    this.spots = spotsFor(editor, typeId, this.#types);
    this.order = documentOrder(editor);
    this.index = this.#initialIndex(editor, sheet ?? null);
    this.gap = 0;
    editor.readonly = true;
    (document.activeElement as HTMLElement | null)?.blur?.();
    this.active = true;
    return true;
  }

  #initialIndex(editor: Wyst, sheet: HTMLElement | null): number {
    const last = this.spots.length - 1;
    const caretBlock = this.caretBefore ? findBlock(editor, this.caretBefore.block) : undefined;
    const orderOf = (block: EditorBlock | undefined) => (block ? (this.order.get(block.id) ?? Infinity) : Infinity);
    const box = sheet?.getBoundingClientRect();
    const caretBox = caretBlock?.element?.getBoundingClientRect();
    const visible = !box || (caretBox && caretBox.bottom > box.top + VISIBLE_TOP_PX && caretBox.top < box.bottom);
    if (caretBlock && visible) {
      const anchor = anchorOf(editor, caretBlock, this.level, this.typeId, this.#types);
      const own = anchor ? this.spots.findIndex((spot) => spot.anchor === anchor) : -1;
      if (own >= 0) return own;
      const later = this.spots.findIndex((spot) => spot.anchor && orderOf(spot.anchor) > orderOf(caretBlock));
      return later >= 0 ? later : last;
    }
    if (!box) return last;
    const line = box.top + box.height * READING_LINE;
    const below = this.spots.findIndex(
      (spot) => (spot.anchor?.element?.getBoundingClientRect().bottom ?? -Infinity) > line,
    );
    return below >= 0 ? below : last;
  }

  moveTo(index: number): void {
    if (!this.active) return;
    this.index = Math.max(0, Math.min(this.spots.length - 1, index));
  }

  step(by: 1 | -1): void {
    this.moveTo(this.index + by);
  }

  /** Picks the spot nearest to the height, from the tops of the spots as they stand. */
  aim(y: number, topOf: (spot: Spot, index: number) => number): void {
    if (!this.active || this.spots.length === 0) return;
    let low = 0;
    let high = this.spots.length - 1;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (topOf(this.spots[middle]!, middle) >= y) high = middle;
      else low = middle + 1;
    }
    const previous = low - 1;
    const nearer =
      previous >= 0 &&
      Math.abs(y - topOf(this.spots[previous]!, previous)) <= Math.abs(topOf(this.spots[low]!, low) - y);
    this.moveTo(nearer ? previous : low);
  }

  /** A drop at a height of the manuscript: aims there as the layer measures, then places. */
  async dropAt(y: number): Promise<void> {
    if (!this.active) return;
    this.aimAtHeight?.(y);
    await this.confirm();
  }

  #end(): Wyst | null {
    const editor = this.#editor;
    this.active = false;
    this.gap = 0;
    if (editor) editor.readonly = false;
    return editor;
  }

  cancel(): void {
    if (!this.active) return;
    const editor = this.#end();
    if (!editor) return;
    const caret = this.caretBefore;
    void tick()
      .then(() => focusAtCaret(editor, caret))
      .catch((error: unknown) => console.error("caret:", error));
  }

  async confirm(): Promise<void> {
    if (!this.active) return;
    const spot = this.spot;
    const editor = this.#end();
    if (!editor || !spot) return;
    await tick();
    editor.selection.root?.focus({ preventScroll: true });
    await insertPlaceAt(editor, this.typeId, spot, this.#types);
  }
}

const placements = new WeakMap<OpenBook, Placement>();

/** The placement store of the open book. */
export function placementOf(book: OpenBook): Placement {
  let placement = placements.get(book);
  if (!placement) placements.set(book, (placement = new Placement(book)));
  return placement;
}
