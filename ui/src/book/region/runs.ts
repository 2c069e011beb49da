// Runs of titles and rich-text fields: line breaks folded, unsafe links dropped.
import type { Delta, LoroText, Value } from "loro-crdt";
import { checkAddress } from "../../wyst";

export interface Run {
  readonly insert: string;
  readonly attributes?: Readonly<Record<string, unknown>>;
}

/** Every run of line breaks, with the white space around it, becomes one space. */
export function foldLineBreaks(text: string): string {
  return text.replace(/[^\S\r\n]*(?:[\r\n][^\S\r\n]*)+/gu, " ");
}

export function foldRuns(runs: readonly Run[]): Run[] {
  return runs.map((run) => ({ ...run, insert: foldLineBreaks(run.insert) })).filter((run) => run.insert !== "");
}

export function withoutUnsafeLinks(runs: readonly Run[]): Run[] {
  return runs.map((run) => {
    if (!run.attributes || !("link" in run.attributes) || checkAddress(run.attributes.link, "link") !== undefined)
      return run;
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
    return run.attributes
      ? { insert: String(run.insert ?? ""), attributes: run.attributes }
      : { insert: String(run.insert ?? "") };
  });
}

export function plainOf(runs: readonly Run[]): string {
  return runs.map((run) => run.insert).join("");
}
