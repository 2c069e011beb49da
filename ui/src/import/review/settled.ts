// When the window has settled: what the writer waits for is in the page, a frame has been painted,
// and no key, click or scroll has come for a moment. Long work that holds the page (the export of
// a long preview for its autosave, seconds for a novel) waits for it, so that it never lands before
// the review is drawn or between a key and its frame. The wait is bounded: the work is never
// put off for good by a window that does not draw or a writer who never pauses.

const INPUTS = ["keydown", "pointerdown", "wheel"] as const;
/** The pause without input that counts as idle. */
export const QUIET_MS = 1000;
/** The longest wait, after which the work is done anyway. */
export const SETTLE_LIMIT_MS = 10_000;
/** A hidden window paints no frame: a frame is not waited for longer than this. */
const FRAME_LIMIT_MS = 250;

let lastInput = -Infinity;
let listening = false;

function listen(): void {
  if (listening) return;
  listening = true;
  const note = () => {
    lastInput = performance.now();
  };
  for (const type of INPUTS) addEventListener(type, note, { capture: true, passive: true });
}

const later = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** After the next frame has been painted (the task after its drawing), or the limit in a hidden window. */
const painted = () =>
  new Promise<void>((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, FRAME_LIMIT_MS);
  });

/**
 * Resolves once `drawnAt()` gives the moment the awaited drawing was first seen in the page, a frame
 * is painted, and no input has come for `quietMs` since the later of that moment and the last
 * input; or at the limit. Counting from the drawing lets the first key after it come first.
 */
export async function windowSettled(drawnAt: () => number | undefined, quietMs = QUIET_MS): Promise<void> {
  listen();
  const limit = performance.now() + SETTLE_LIMIT_MS;
  for (;;) {
    await painted();
    const now = performance.now();
    if (now >= limit) return;
    const drawn = drawnAt();
    if (drawn === undefined) {
      await later(50);
      continue;
    }
    const quiet = now - Math.max(lastInput, drawn);
    if (quiet >= quietMs) return;
    await later(Math.min(quietMs - quiet, limit - now));
  }
}
