// The review's two drawers: the matter the analysis left aside (some of it can be kept) and the
// suggestions it does not apply without the writer; each switch is an answer with new options.
import type { AnalysisOptions, AnalysisResult, ExtraKind, LeftAside, LeftAsideKind } from "../analysis/types";
import type { ReviewDrawer } from "../pending-state";
import type { ManuscriptRead } from "../record";
import { shortened } from "./questions";

export type Drawer = ReviewDrawer;

export interface AsideItem extends LeftAside {
  readonly keepable: boolean;
  readonly kept: boolean;
}

const KEEPABLE: ReadonlySet<string> = new Set<ExtraKind>(["toc", "alsoBy", "copyright"]);

export interface AsideInput {
  readonly seen: ReadonlyMap<LeftAsideKind, LeftAside>;
  readonly result: AnalysisResult;
  readonly options: AnalysisOptions;
  /** The opening's question has lost its block while the option does not make it a chapter. */
  readonly openingLeftAside: boolean;
}

export function asideItems({ seen, result, options, openingLeftAside }: AsideInput): AsideItem[] {
  const items: AsideItem[] = [];
  for (const aside of seen.values()) {
    if (aside.kind === "openingText" || aside.kind === "notes") continue;
    const keepable = KEEPABLE.has(aside.kind);
    items.push({ ...aside, keepable, kept: keepable && (options.keep ?? []).includes(aside.kind as ExtraKind) });
  }
  if (result.stats.notes > 0) {
    items.push({
      kind: "notes",
      count: result.stats.notes,
      samples: [],
      keepable: true,
      kept: options.notesInText !== false,
    });
  }
  const opening = result.decisions.find((decision) => decision.kind === "openingText");
  if (opening) {
    const choice = openingLeftAside ? "drop" : options.openingText;
    items.push({
      kind: "openingText",
      count: opening.count ?? 0,
      samples: [],
      keepable: true,
      kept: choice !== "drop",
    });
  }
  return items;
}

/** The answer of an item's switch: its key and the options it changes. */
export function keepAnswer(item: AsideItem, options: AnalysisOptions): { key: string; options: AnalysisOptions } {
  const key = `aside:${item.kind}`;
  if (item.kind === "notes") return { key, options: { notesInText: !item.kept } };
  if (item.kind === "openingText") return { key, options: { openingText: item.kept ? "drop" : "keep" } };
  const keep = (options.keep ?? []).filter((kind) => kind !== item.kind);
  return { key, options: { keep: item.kept ? keep : [...keep, item.kind as ExtraKind] } };
}

export type SuggestionId = "blankLines" | "guillemetExchanges" | "underlineAsItalic";

export interface Suggestion {
  readonly id: SuggestionId;
  readonly option: "blankLineBreaks" | "guillemetExchanges" | "underlineAsItalic";
  readonly count: number;
  readonly applied: boolean;
  readonly sample: string | undefined;
}

const textOfRuns = (runs: readonly { text: string }[]) => runs.map((run) => run.text).join("");

export function suggestionsOf(result: AnalysisResult, read: ManuscriptRead): Suggestion[] {
  const suggestions: Suggestion[] = [];
  const blank = result.decisions.filter((decision) => decision.kind === "sceneBreak" && decision.rule === "blankLine");
  const first = blank[0];
  if (first) {
    const after = first.applied ? result.content[first.index + 1] : undefined;
    const text = after && "runs" in after ? textOfRuns(after.runs) : first.original;
    suggestions.push({
      id: "blankLines",
      option: "blankLineBreaks",
      count: blank.length,
      applied: first.applied,
      sample: `⏎ ⏎  ${shortened(text)}`,
    });
  }
  const exchanges = result.decisions.find((decision) => decision.kind === "guillemetExchanges");
  if (exchanges) {
    const paragraph = read.paragraphs
      .map((entry) => textOfRuns(entry.runs))
      .find((text) => text.trimStart().startsWith("«"));
    suggestions.push({
      id: "guillemetExchanges",
      option: "guillemetExchanges",
      count: exchanges.count ?? 0,
      applied: exchanges.applied,
      sample: paragraph === undefined ? undefined : shortened(paragraph),
    });
  }
  const underline = result.decisions.find((decision) => decision.kind === "underlineAsItalic");
  if (underline) {
    const run = read.paragraphs
      .flatMap((entry) => entry.runs)
      .find((candidate) => candidate.underline && candidate.text.trim() !== "");
    suggestions.push({
      id: "underlineAsItalic",
      option: "underlineAsItalic",
      count: underline.count ?? 0,
      applied: underline.applied,
      sample: run ? shortened(run.text) : undefined,
    });
  }
  return suggestions;
}

export const suggestionAnswer = (suggestion: Suggestion): { key: string; options: AnalysisOptions } => ({
  key: `suggest:${suggestion.id}`,
  options: { [suggestion.option]: !suggestion.applied },
});
