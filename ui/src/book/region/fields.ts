// The check of a region field's value against its declaration.
import type { FieldDefinition } from "./config";
import type { Run } from "./runs";

export type FieldCheck = { readonly ok: true; readonly value: unknown } | { readonly ok: false };

const REFUSED: FieldCheck = { ok: false };
const accept = (value: unknown): FieldCheck => ({ ok: true, value });

const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})(?:[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?$/;

function isCalendarDate(year: number, month: number, day: number): boolean {
  if (month < 1 || month > 12 || day < 1) return false;
  const probe = new Date(Date.UTC(2000, month - 1, day));
  probe.setUTCFullYear(year);
  return probe.getUTCMonth() === month - 1 && probe.getUTCDate() === day;
}

function checkDate(value: unknown): FieldCheck {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? REFUSED : accept(value.toISOString());
  if (typeof value !== "string") return REFUSED;
  const match = DATE_TEXT.exec(value);
  if (!match) return REFUSED;
  if (!isCalendarDate(Number(match[1]), Number(match[2]), Number(match[3]))) return REFUSED;
  return Number.isNaN(Date.parse(value)) ? REFUSED : accept(value);
}

function isRunList(value: unknown): value is Run[] {
  return (
    Array.isArray(value) &&
    value.every((run) => typeof run === "object" && run !== null && typeof (run as Run).insert === "string")
  );
}

/** Absent values are accepted as removals; everything else must fit the declared kind. */
export function checkFieldValue(field: FieldDefinition, value: unknown): FieldCheck {
  if (value === undefined || value === null) return accept(undefined);
  switch (field.kind) {
    case "text":
      return typeof value === "string" ? accept(value) : REFUSED;
    case "number":
      return typeof value === "number" && Number.isFinite(value) ? accept(value) : REFUSED;
    case "boolean":
      return typeof value === "boolean" ? accept(value) : REFUSED;
    case "enum":
      return typeof value === "string" && field.values?.includes(value) ? accept(value) : REFUSED;
    case "date":
      return checkDate(value);
    case "richtext":
      if (typeof value === "string") return accept(value === "" ? [] : [{ insert: value }]);
      return isRunList(value) ? accept(value) : REFUSED;
  }
}
