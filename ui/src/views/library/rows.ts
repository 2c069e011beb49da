// The kinds of the library's rows and what their right-hand status says.
import type { TrashItem } from "../../backend/backend";
import { formatLabel } from "../../app/imports/summary";
import type { ListedEntry } from "../../app/library.svelte";
import { activeI18n } from "../../i18n/active";
import { texts } from "../../i18n/texts";
import { wordsOf } from "./words";

export type RowKind = "missing" | "pending" | "tooNew" | "failed" | "ordinary" | "trashed";
export type ShownRow = ListedEntry | TrashItem;

type Failed = { has(id: string): boolean };

export function rowKind(row: ShownRow, failed: Failed, trashView: boolean): RowKind {
  if (trashView) return "trashed";
  const entry = row as ListedEntry;
  if (entry.missing) return "missing";
  if ("pending" in entry && entry.pending) return "pending";
  if ("tooNew" in entry && entry.tooNew) return "tooNew";
  if (failed.has(entry.id)) return "failed";
  return "ordinary";
}

export const isWaiting = (kind: RowKind): boolean => kind === "pending" || kind === "tooNew" || kind === "failed";

const record = (row: ShownRow): Record<string, unknown> => row as Record<string, unknown>;
const manifestOf = (row: ShownRow): Record<string, unknown> =>
  (record(row).manifest as Record<string, unknown> | undefined) ?? {};

export const rowId = (row: ShownRow): string => String(record(row).id ?? "");
export const rowTitle = (row: ShownRow): string => String(manifestOf(row).title ?? record(row).title ?? "");
export const rowWords = (row: ShownRow): number => wordsOf(manifestOf(row).words);
export const rowSentence = (row: ShownRow): string => {
  const sentence = manifestOf(row).lastSentence;
  return typeof sentence === "string" ? sentence : "";
};

const relative = (at: unknown): string => (typeof at === "string" ? (activeI18n()?.relative(at) ?? at) : "");

export function rowStatus(row: ShownRow, kind: RowKind): string {
  switch (kind) {
    case "trashed":
      return texts.library.daysLeft(Number(record(row).daysLeft ?? 0));
    case "pending": {
      const points = Number(((record(row).meta as Record<string, unknown> | undefined)?.points as number) ?? 0);
      return texts.library.pendingWhen(points);
    }
    case "tooNew":
      return texts.library.tooNewWhen;
    case "failed":
      return texts.library.failedWhen;
    default:
      return relative(manifestOf(row).updatedAt);
  }
}

/** A pending import's sentence: where the text came from, its format, and when it was left. */
export function pendingSentence(row: ShownRow): string {
  const meta = (record(row).meta as Record<string, unknown> | undefined) ?? {};
  const key = typeof meta.formatKey === "string" ? meta.formatKey : "";
  const format = formatLabel(key) || texts.import.format.other;
  const name = key === "paste" ? texts.import.pastedName : String(meta.fileName ?? "");
  return texts.library.pendingSentence(name, format, relative(manifestOf(row).updatedAt));
}

export const trashedWhen = (row: ShownRow): string => relative(record(row).trashedAt);
