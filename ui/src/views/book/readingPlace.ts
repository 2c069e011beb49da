// Keeping the reading place while the column changes shape: the first paragraph, dialogue line or
// place seam whose bottom lies below the sheet's faded top is held where it was.

export interface ReadingPlace {
  readonly element: HTMLElement;
  /** Its top in the sheet's visible area. */
  readonly top: number;
}

const ANCHORS = '[data-block-type="paragraph"], [data-block-type="dialogue"], .wyst-region-seam';
/** Below this distance from the sheet's top a block is under the fade, not being read. */
const FADED_TOP = 96;
export const HOLD_MS = 600;

/**
 * The element's top in the sheet's content, from the layout offsets: the fade moves the text
 * with a transform, which must not count as the text having moved.
 */
function contentTop(sheet: Element, element: HTMLElement): number | undefined {
  let top = 0;
  for (let at: HTMLElement | null = element; at; at = at.offsetParent as HTMLElement | null) {
    if (at === sheet) return top;
    top += at.offsetTop + (at === element ? 0 : at.clientTop);
  }
  return undefined;
}

/** The anchors are in document order, so their bottoms rise with their index: a binary search finds the first. */
export function takeReadingPlace(sheet: Element, manuscript: Element): ReadingPlace | undefined {
  const anchors = manuscript.querySelectorAll<HTMLElement>(ANCHORS);
  if (anchors.length === 0) return undefined;
  const limit = sheet.getBoundingClientRect().top + FADED_TOP;
  let low = 0;
  let high = anchors.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (anchors[middle]!.getBoundingClientRect().bottom > limit) high = middle;
    else low = middle + 1;
  }
  const element = anchors[low] ?? anchors[0]!;
  const top = contentTop(sheet, element);
  return top === undefined ? undefined : { element, top: top - sheet.scrollTop };
}

export function restoreReadingPlace(sheet: Element, place: ReadingPlace): void {
  const top = place.element.isConnected ? contentTop(sheet, place.element) : undefined;
  if (top !== undefined && top - sheet.scrollTop !== place.top) sheet.scrollTop = top - place.top;
}

/** Restores one place at every animation frame for a while; a new hold ends the one before. */
export class ReadingPlaceKeeper {
  #frame: number | undefined;

  hold(sheet: Element, place: ReadingPlace | undefined, ms = HOLD_MS): void {
    this.stop();
    if (!place) return;
    const until = performance.now() + ms;
    const step = () => {
      restoreReadingPlace(sheet, place);
      this.#frame = performance.now() < until ? requestAnimationFrame(step) : undefined;
    };
    this.#frame = requestAnimationFrame(step);
  }

  stop(): void {
    if (this.#frame !== undefined) cancelAnimationFrame(this.#frame);
    this.#frame = undefined;
  }
}
