// The plain rules of the settings sheet: its sections, the shortened library folder, the
// focus ring that Tab follows inside the sheet, and the arrow keys of a radio group.

import type { Section } from "../../app/settings.svelte";

export type SectionIcon = "lines" | "download" | "padlock" | "target" | "eyes" | "info";
/** The group heading above a section: a catalogue key, "blank" for an empty line, or none. */
export type SectionHeading = "features" | "advanced" | "blank" | null;

export const SHEET_SECTIONS: ReadonlyArray<{ id: Section; heading: SectionHeading; icon: SectionIcon }> = [
  { id: "general", heading: null, icon: "lines" },
  { id: "updates", heading: null, icon: "download" },
  { id: "privacy", heading: null, icon: "padlock" },
  { id: "goals", heading: "features", icon: "target" },
  { id: "assistant", heading: "advanced", icon: "eyes" },
  { id: "about", heading: "blank", icon: "info" },
];

/** The page a section id shows: any id past the first five shows About. */
export function pageOf(section: string): Section {
  const index = SHEET_SECTIONS.findIndex((entry) => entry.id === section);
  return index >= 0 && index < 5 ? SHEET_SECTIONS[index]!.id : "about";
}

/** The folder's last two parts joined by "/", the whole path when it has no parts. */
export function shortFolder(path: string): string {
  const parts = path.split(/[/\\]/).filter((part) => part !== "");
  return parts.length === 0 ? path : parts.slice(-2).join("/");
}

const FOCUSABLE =
  "button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex]";

/** The visible elements of a container that Tab reaches, in document order. */
export function focusables(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(FOCUSABLE)].filter(
    (element) => element.tabIndex !== -1 && element.getClientRects().length > 0 && !element.closest("[inert]"),
  );
}

/** Tab or Shift+Tab: WebKitGTK reports Shift+Tab (the left tab key) with an unidentified key, its code still "Tab". */
export const isTabKey = (event: Pick<KeyboardEvent, "key" | "code">): boolean =>
  event.key === "Tab" || event.code === "Tab";

/** Where Tab (or Shift+Tab) goes instead of leaving the ring, none when it may go on as usual. */
export function wrapTarget(ring: HTMLElement[], current: Element | null, backwards: boolean): HTMLElement | null {
  if (ring.length === 0) return null;
  const first = ring[0]!;
  const last = ring[ring.length - 1]!;
  const index = current ? ring.indexOf(current as HTMLElement) : -1;
  if (index < 0) return backwards ? last : first;
  if (backwards && index === 0) return last;
  if (!backwards && index === ring.length - 1) return first;
  return null;
}

/** The choice that an arrow key moves to in a radio group, wrapping; none for other keys. */
export function arrowChoice<T>(choices: readonly T[], current: T, key: string): T | null {
  const step = key === "ArrowRight" || key === "ArrowDown" ? 1 : key === "ArrowLeft" || key === "ArrowUp" ? -1 : 0;
  if (step === 0) return null;
  const index = Math.max(0, choices.indexOf(current));
  return choices[(index + step + choices.length) % choices.length]!;
}
