// Long row names slide sideways while the pointer rests on the row, so the whole name can be
// read: a pause, a slide to the end at a reading pace, a pause, back, a pause, and again.
import { reducedMotion } from "../../library/glide";

const WAIT_MS = 350;
const HOLD_MS = 900;
const SPEED_PX_PER_S = 40;
const RETURN_MS = 250;
const SLIDE_ID = "row-slide";

/** One loop of the slide over `overflow` px: its length and its keyframes. */
export function slideLoop(overflow: number): { duration: number; keyframes: Keyframe[] } {
  const travel = (overflow / SPEED_PX_PER_S) * 1000;
  const duration = WAIT_MS + travel + HOLD_MS + travel + HOLD_MS;
  const at = (time: number) => time / duration;
  const away = `translateX(${-overflow}px)`;
  return {
    duration,
    keyframes: [
      { transform: "translateX(0)", offset: 0 },
      { transform: "translateX(0)", offset: at(WAIT_MS) },
      { transform: away, offset: at(WAIT_MS + travel) },
      { transform: away, offset: at(WAIT_MS + travel + HOLD_MS) },
      { transform: "translateX(0)", offset: at(WAIT_MS + 2 * travel + HOLD_MS) },
      { transform: "translateX(0)", offset: 1 },
    ],
  };
}

const nameOf = (row: Element) => row.querySelector<HTMLElement>(".row-text");

/** Starts the slide of the row's name when it is wider than its box by more than a pixel. */
export function startSlide(row: Element): void {
  const name = nameOf(row);
  const box = name?.parentElement;
  if (!name || !box || reducedMotion()) return;
  const overflow = name.offsetLeft - box.offsetLeft + name.scrollWidth - box.clientWidth;
  if (overflow <= 1) return;
  for (const animation of name.getAnimations()) animation.cancel();
  const loop = slideLoop(overflow);
  name.animate(loop.keyframes, { duration: loop.duration, iterations: Infinity, id: SLIDE_ID });
}

/** The name goes back to its place from wherever the slide left it. */
export function stopSlide(row: Element): void {
  const name = nameOf(row);
  const running = name?.getAnimations().filter((animation) => animation.id === SLIDE_ID) ?? [];
  if (!name || running.length === 0) return;
  const from = getComputedStyle(name).transform;
  for (const animation of running) animation.cancel();
  if (from === "none" || reducedMotion()) return;
  name.animate([{ transform: from }, { transform: "translateX(0)" }], { duration: RETURN_MS, easing: "ease-out" });
}
