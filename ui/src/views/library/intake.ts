// What the library takes from a paste or a drop to hand to the importer.

import type { Clipboard } from "../../import/pasted/pasted";

/** The files picked or dropped that the importer is offered, by extension. */
export const MANUSCRIPT_EXTENSIONS = ".docx,.odt,.md,.markdown,.txt";

/** The clipboard's HTML and plain text; null when both are blank, so nothing is imported. */
export function pastedClipboard(data: DataTransfer | null): Clipboard | null {
  const html = data?.getData("text/html") ?? "";
  const text = data?.getData("text/plain") ?? "";
  return /\S/.test(html) || /\S/.test(text) ? { html, text } : null;
}

/** Whether a drag carries files (the page sees only their kind until the drop). */
export const carriesFiles = (event: DragEvent): boolean =>
  Array.from(event.dataTransfer?.types ?? []).includes("Files");

/** Whether the target takes typed text itself: a paste there is the field's own. */
export function isField(target: EventTarget | null): boolean {
  return (
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    (target instanceof HTMLElement && target.isContentEditable)
  );
}

/** A drag of files the window shell saw over the web view; a drop carries the dropped paths. */
export type ShellDrag = { kind: "enter" | "over" | "leave" | "drop"; paths: string[] };

const DRAG_KINDS: readonly string[] = ["enter", "over", "leave", "drop"];

/** The shell's drag event as sent, or null for a payload of another shape. */
export function shellDrag(payload: unknown): ShellDrag | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { kind, paths } = payload as { kind?: unknown; paths?: unknown };
  if (typeof kind !== "string" || !DRAG_KINDS.includes(kind)) return null;
  const given = Array.isArray(paths)
    ? paths.filter((path): path is string => typeof path === "string" && path !== "")
    : [];
  return { kind: kind as ShellDrag["kind"], paths: given };
}
