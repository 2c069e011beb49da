// Drawing a long book: at opening only the places around the caret get their text drawn, so that
// the book is editable once the window's text is drawn; a far part or chapter is not even drawn as
// the titles of its own places. The other places are drawn after the first frame (or once the
// opening has put the caret back and shown it), from the outside in and nearest first, in slices
// short enough to let the keys typed meanwhile through. A place the caret is sent to, or that
// scrolls into view, is drawn at once.
import { flushSync } from "svelte";
import { LARGE_DOCUMENT, type EditorBlock, type System, type Wyst } from "../../wyst";
import { RegionBlock } from "./block.svelte";

/** Blocks drawn at once on each side of the caret: more than half a tall window shows. */
export const NEAR_BLOCKS = 15;
/** The main-thread time one slice of the later drawing aims at. */
export const SLICE_MS = 8;
/** Places drawn ahead of the window while scrolling, in window heights. */
const SCROLL_AHEAD = "100%";

const drawings = new WeakMap<Wyst, PlaceDrawing>();

/** The drawing of a long book's places, when its opening deferred any. */
export function drawingOf(wyst: Wyst): PlaceDrawing | undefined {
  return drawings.get(wyst);
}

/** Places without places inside, in reading order: the ones whose text is drawn late. */
function leafPlaces(blocks: readonly EditorBlock[], into: RegionBlock[] = []): RegionBlock[] {
  for (const block of blocks) {
    if (!(block instanceof RegionBlock)) continue;
    const before = into.length;
    leafPlaces(block.children, into);
    if (into.length === before) into.push(block);
  }
  return into;
}

/** The leaf place holding the block, else the first one after it, else the last one. */
function leafIndexOf(wyst: Wyst, leaves: readonly RegionBlock[], block: EditorBlock | undefined): number {
  for (let at = block; at; at = at.parent) {
    const index = at instanceof RegionBlock ? leaves.indexOf(at) : -1;
    if (index >= 0) return index;
  }
  let found = leaves.length - 1;
  if (!block) return found;
  // Blocks in reading order from `block` on: the first leaf met is the one after it.
  let passed = false;
  const walk = (blocks: readonly EditorBlock[]): boolean => {
    for (const each of blocks) {
      if (each === block) passed = true;
      const leaf = passed && each instanceof RegionBlock ? leaves.indexOf(each) : -1;
      if (leaf >= 0) {
        found = leaf;
        return true;
      }
      if (walk(each.visibleChildren)) return true;
    }
    return false;
  };
  walk(wyst.children);
  return found;
}

/** The index of the child of `leaf` that holds `block`; 0 when the block is not inside it. */
function indexIn(leaf: RegionBlock, block: EditorBlock | undefined): number {
  for (let at = block; at; at = at.parent) if (at.parent === leaf) return at.index;
  return 0;
}

/** The leaves in the order they are drawn: outwards from `center`, after then before. */
export function drawingOrder(count: number, center: number): number[] {
  const order: number[] = [];
  for (let step = 1; order.length < count - 1; step++) {
    if (center + step < count) order.push(center + step);
    if (center - step >= 0) order.push(center - step);
  }
  return order;
}

/** The places among the blocks (not those inside them). */
const placesAmong = (blocks: readonly EditorBlock[]): RegionBlock[] =>
  blocks.filter((block) => block instanceof RegionBlock);

export class PlaceDrawing implements System {
  readonly #wyst: Wyst;
  /** The undrawn places whose parent is drawn, nearest to the caret first. */
  #queue: RegionBlock[] = [];
  /** Each far place's turn: that of its nearest leaf in the drawing order. */
  readonly #turn = new Map<RegionBlock, number>();
  #blocksPerSlice = 16;
  #timer: ReturnType<typeof setTimeout> | undefined;
  #frame = 0;
  #observer: IntersectionObserver | undefined;
  #held: Promise<unknown> | undefined;
  /** Counts the starts and stops: a held start that outlived its view does not draw. */
  #runs = 0;
  #finished!: () => void;
  /** Settles once every place is drawn (or the view went away). */
  readonly done = new Promise<void>((resolve) => (this.#finished = resolve));

  /** `caretAt`: the index, in the center leaf, of the block holding the caret (0 when none). */
  constructor(wyst: Wyst, leaves: readonly RegionBlock[], center: number, caretAt = 0) {
    this.#wyst = wyst;
    const near = new Set<RegionBlock>([leaves[center]!]);
    for (const direction of [1, -1]) {
      // The caret's own place already holds these blocks on this side.
      let blocks = direction > 0 ? leaves[center]!.children.length - 1 - caretAt : caretAt;
      for (let at = center + direction; at >= 0 && at < leaves.length && blocks < NEAR_BLOCKS; at += direction) {
        near.add(leaves[at]!);
        blocks += leaves[at]!.children.length;
      }
    }
    drawingOrder(leaves.length, center).forEach((index, turn) => this.#turn.set(leaves[index]!, turn));
    // Every place without a near leaf inside is undrawn; the outermost ones wait their turn.
    const mark = (places: readonly RegionBlock[]): boolean => {
      let holdsNear = false;
      for (const place of places) {
        const inner = placesAmong(place.children);
        const drawn = inner.length > 0 ? mark(inner) : near.has(place);
        if (inner.length > 0 && !drawn) {
          this.#turn.set(place, Math.min(...inner.map((each) => this.#turn.get(each)!)));
        }
        place.drawn = drawn;
        holdsNear ||= drawn;
      }
      return holdsNear;
    };
    mark(placesAmong(wyst.children));
    this.#enqueue(this.#outermostUndrawn(wyst.children));
    if (this.#queue.length === 0) this.#finished();
  }

  /** The undrawn places among `blocks` and inside the drawn ones. */
  #outermostUndrawn(blocks: readonly EditorBlock[]): RegionBlock[] {
    return blocks.flatMap((block) =>
      !(block instanceof RegionBlock) ? [] : block.drawn ? this.#outermostUndrawn(block.children) : [block],
    );
  }

  #enqueue(places: readonly RegionBlock[]): void {
    if (places.length === 0) return;
    this.#queue = [...this.#queue, ...places].sort((a, b) => this.#turn.get(a)! - this.#turn.get(b)!);
  }

  /**
   * Keeps the later drawing waiting until `work` settles: the opening's own frames (the caret put
   * back, brought into view and painted) then do not share the page with the far places' slices.
   * The places scrolled into view or sent the caret are drawn at once all the same.
   */
  holdUntil(work: Promise<unknown>): void {
    this.#held = work;
  }

  /** Once the view is up: the rest is drawn after the first frame, or after what holds it. */
  start(): void {
    if (this.#queue.length === 0) return;
    const run = ++this.#runs;
    if (typeof IntersectionObserver === "function") {
      this.#observer = new IntersectionObserver((entries) => this.#shown(entries), {
        rootMargin: `${SCROLL_AHEAD} 0px`,
      });
    }
    const begin = () => {
      if (run === this.#runs) this.#frame = requestAnimationFrame(() => this.#next());
    };
    if (this.#held) void this.#held.then(begin, begin);
    else begin();
  }

  stop(): void {
    this.#runs += 1;
    cancelAnimationFrame(this.#frame);
    clearTimeout(this.#timer);
    this.#timer = undefined;
    this.#observer?.disconnect();
    this.#observer = undefined;
    this.#finished();
  }

  /** Watches an undrawn place's body, to draw it when it nears the window. */
  watch(body: HTMLElement): () => void {
    this.#observer?.observe(body);
    return () => this.#observer?.unobserve(body);
  }

  /** Draws the places holding the block now (the block too, when a place), those still undrawn. */
  draw(block: EditorBlock): void {
    const undrawn: RegionBlock[] = [];
    for (let at: EditorBlock | undefined = block; at; at = at.parent)
      if (at instanceof RegionBlock && !at.drawn) undrawn.unshift(at);
    if (undrawn.length === 0) return;
    this.#open(undrawn);
    flushSync();
  }

  #shown(entries: IntersectionObserverEntry[]): void {
    const shown = entries.filter((entry) => entry.isIntersecting).map((entry) => entry.target);
    const places = this.#queue.filter((place) => place.bodyElement && shown.includes(place.bodyElement));
    if (places.length > 0) this.#open(places);
  }

  /** Draws the places, outer ones before those inside them; the places inside wait their turn. */
  #open(places: readonly RegionBlock[]): void {
    for (const place of places) {
      place.drawn = true;
      this.#queue = this.#queue.filter((each) => each !== place);
      this.#enqueue(placesAmong(place.children).filter((inner) => !inner.drawn));
    }
    if (this.#queue.length === 0) this.stop();
  }

  /** Draws one slice, sized from the time the last one took, then lets other work run. */
  #next(): void {
    this.#timer = undefined;
    const slice: RegionBlock[] = [];
    let blocks = 0;
    for (const place of this.#queue) {
      if (slice.length > 0 && blocks + place.children.length > this.#blocksPerSlice) break;
      slice.push(place);
      blocks += place.children.length;
    }
    const started = performance.now();
    this.#open(slice);
    flushSync();
    const spent = performance.now() - started;
    if (blocks > 0 && spent > 0) this.#blocksPerSlice = Math.max(1, Math.round((blocks * SLICE_MS) / spent));
    if (this.#queue.length > 0) this.#timer = setTimeout(() => this.#next(), 0);
  }
}

/**
 * Leaves undrawn, in a long book, the places away from `near` (the block the caret opens in; the
 * end of the book when none); they are drawn once the view has started. Answers the drawing, or
 * undefined when the book is short enough to draw at once.
 */
export function drawAround(wyst: Wyst, near: EditorBlock | undefined): PlaceDrawing | undefined {
  if (wyst.blocks.size < LARGE_DOCUMENT) return undefined;
  const leaves = leafPlaces(wyst.children);
  if (leaves.length < 2) return undefined;
  const center = leafIndexOf(wyst, leaves, near);
  const drawing = new PlaceDrawing(wyst, leaves, center, indexIn(leaves[center]!, near));
  drawings.set(wyst, drawing);
  wyst.systems.set("place-drawing", drawing);
  wyst.drawBlock = (block) => drawing.draw(block);
  return drawing;
}
