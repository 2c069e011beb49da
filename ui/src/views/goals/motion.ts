// The goal components' scripted motion, which the reduced-motion preference switches off.
import { reducedMotion } from "../library/glide";

/** The ring's pulse when its place reaches its goal. */
export function playReached(element: Element): void {
  if (reducedMotion() || typeof element.animate !== "function") return;
  element.animate(
    [
      { transform: "scale(1)" },
      { transform: "scale(1.45)", offset: 0.35 },
      { transform: "scale(0.92)", offset: 0.7 },
      { transform: "scale(1)" },
    ],
    { duration: 760, easing: "ease-out" },
  );
}

/** The popover's way out: opacity 1 − t², scale 1 − 0.02 t over 120 ms (t from 0 to 1 as it leaves). */
export function leave(_: Element) {
  return {
    duration: reducedMotion() ? 0 : 120,
    css: (shown: number) => {
      const t = 1 - shown;
      return `opacity: ${1 - t * t}; transform: scale(${1 - 0.02 * t});`;
    },
  };
}
