// Runs of titles and rich-text fields: line breaks folded, unsafe links dropped.
import type { Delta, LoroText, Value } from "loro-crdt";

export interface Run {
  readonly insert: string;
  readonly attributes?: Readonly<Record<string, unknown>>;
}

/** Every run of line breaks, with the white space around it, becomes one space. */
export function foldLineBreaks(text: string): string {
  return text.replace(/[^\S\r\n]*(?:[\r\n][^\S\r\n]*)+/gu, " ");
}

export function foldRuns(runs: readonly Run[]): Run[] {
  return runs
    .map((run) => ({ ...run, insert: foldLineBreaks(run.insert) }))
    .filter((run) => run.insert !== "");
}

const SAFE_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);

/** Links that could run script or reach the local machine never reach the document. */
export function isSafeLink(href: unknown): boolean {
  if (typeof href !== "string") return false;
  const trimmed = href.trim();
  const scheme = /^([a-z][a-z0-9+.-]*:)/i.exec(trimmed.replace(/[\u0000-\u001F\s]/g, ""))?.[1]?.toLowerCase();
  return scheme === undefined ? trimmed !== "" : SAFE_SCHEMES.has(scheme);
}

export function withoutUnsafeLinks(runs: readonly Run[]): Run[] {
  return runs.map((run) => {
    if (!run.attributes || !("link" in run.attributes) || isSafeLink(run.attributes.link)) return run;
    const { link: _unsafe, ...attributes } = run.attributes;
    return Object.keys(attributes).length > 0 ? { insert: run.insert, attributes } : { insert: run.insert };
  });
}

export function toDelta(run: Run): Delta<string> {
  return run.attributes
    ? { insert: run.insert, attributes: { ...run.attributes } as Record<string, Value> }
    : { insert: run.insert };
}

/** Replaces the whole content of a text with the runs. */
export function replaceText(text: LoroText, runs: readonly Run[]): void {
  if (text.length > 0) text.delete(0, text.length);
  text.applyDelta(runs.map(toDelta));
}

export function runsOf(text: LoroText): Run[] {
  return text.toDelta().map((delta) => {
    const run = delta as { insert?: unknown; attributes?: Record<string, unknown> };
    return run.attributes ? { insert: String(run.insert ?? ""), attributes: run.attributes } : { insert: String(run.insert ?? "") };
  });
}

export function plainOf(runs: readonly Run[]): string {
  return runs.map((run) => run.insert).join("");
}
