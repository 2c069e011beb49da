// The line of figures under the pile: what the chosen row (or the arriving manuscript) counts.

import { activeI18n } from "../../../i18n/active";
import { texts } from "../../../i18n/texts";
import type { RowKind, ShownRow } from "../rows";
import { wordsOf } from "../words";

export type Arrival = {
  phase: "idle" | "reading" | "ready" | "refused";
  words: number;
  chapters: number;
  dialogue: number;
};

export type Figure = { value: string; label: string };

const number = (n: number): string => activeI18n()?.formatNumber(n) ?? String(n);
const count = (n: unknown): number => wordsOf(n);

type Fields = Record<string, unknown>;
const field = (row: ShownRow | undefined, name: string): Fields =>
  ((row as Fields | undefined)?.[name] as Fields | undefined) ?? {};

function started(createdAt: unknown): Figure {
  const i18n = activeI18n();
  const value =
    typeof createdAt === "string" && i18n ? i18n.dictionary.time.inMonth(i18n.month(createdAt)) : texts.time.today;
  return { value, label: texts.library.started };
}

/** The figures for the picture's inputs, in the order they are shown. */
export function figuresOf(
  row: ShownRow | undefined,
  kind: RowKind | null,
  arrival: Arrival | null,
  hereVersion: string,
): Figure[] {
  if (arrival?.phase === "ready") {
    return [
      { value: number(arrival.words), label: texts.session.wordsLabel(arrival.words) },
      { value: number(arrival.chapters), label: texts.import.chaptersLabel(arrival.chapters) },
      { value: number(arrival.dialogue), label: texts.import.dialogueLabel(arrival.dialogue) },
    ];
  }
  const manifest = field(row, "manifest");
  const words = count(manifest.words);
  if (kind === "tooNew") {
    const written = (manifest.writtenBy as Fields | undefined)?.tansel;
    const figures: Figure[] = [{ value: number(words), label: texts.library.tooNewWords }];
    if (typeof written === "string" && written !== "" && written !== "unknown")
      figures.push({ value: texts.library.tanselVersion(written), label: texts.library.tooNewWritten });
    if (hereVersion) figures.push({ value: texts.library.tanselVersion(hereVersion), label: texts.library.tooNewHere });
    return figures;
  }
  if (kind === "failed")
    return [{ value: number(words), label: texts.library.failedWords(words) }, started(manifest.createdAt)];
  if (kind === "pending") {
    const points = count(field(row, "meta").points);
    const created = manifest.createdAt;
    return [
      { value: number(words), label: texts.session.wordsLabel(words) },
      { value: number(points), label: texts.library.pendingPoints(points) },
      {
        value: typeof created === "string" ? (activeI18n()?.relative(created) ?? created) : "",
        label: texts.library.pendingImported,
      },
    ];
  }
  const figures: Figure[] = [{ value: number(words), label: texts.session.wordsLabel(words) }];
  const days = count(manifest.writingDays);
  if (manifest.writingDays !== undefined) figures.push({ value: number(days), label: texts.session.daysLabel(days) });
  figures.push(started(row ? manifest.createdAt : undefined));
  return figures;
}
