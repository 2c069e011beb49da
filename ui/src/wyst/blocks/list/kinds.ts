// List kinds and the start number of a numbered list, read the same way wherever a list's node
// data, a fragment item or a reader's attribute gives them.
export const LIST = "list";
export const LIST_ITEM = "list-item";

export type ListKind = "bullet" | "ordered" | "todo";
export const LIST_KINDS: readonly ListKind[] = ["bullet", "ordered", "todo"];

export function isListKind(value: unknown): value is ListKind {
  return typeof value === "string" && (LIST_KINDS as readonly string[]).includes(value);
}

/** The kind a stored or given value names; `bullet` when it names none. */
export function listKind(value: unknown): ListKind {
  return isListKind(value) ? value : "bullet";
}

/**
 * The start worth storing: only a numbered list has one, and only an integer of 0 or more other
 * than 1 (the implied first number); anything else, missing or empty gives none.
 */
export function validStart(kind: unknown, value: unknown): number | undefined {
  if (kind !== "ordered" || value === undefined || value === null) return undefined;
  if (typeof value === "string" && value.trim() === "") return undefined;
  const number = typeof value === "number" ? value : typeof value === "string" ? Number(value.trim()) : NaN;
  return Number.isInteger(number) && number >= 0 && number !== 1 ? number : undefined;
}

/** The props of a list of that kind: its kind and, when valid, its start. */
export function listProps(kind: unknown, start?: unknown): { listType: ListKind; start?: number } {
  const listType = listKind(kind);
  const valid = validStart(listType, start);
  return valid === undefined ? { listType } : { listType, start: valid };
}
