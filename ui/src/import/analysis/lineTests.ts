// The tests that the passes make of a unit: whether it is body text, title-like, set off from the
// text around it, an attribution, an ornament or a dialogue line, its look and its heading score.

import { isOrnamentText } from "../headings/matter";
import { ANALYSIS, WEIGHTS } from "./constants";
import type { AnalysisState } from "./state";
import type { AnalysisUnit, Confidence, PlaceKind, UnitKind } from "./types";

const PLACE_KINDS: ReadonlySet<UnitKind> = new Set<PlaceKind>([
  "part",
  "chapter",
  "scene",
  "prologue",
  "interlude",
  "epilogue",
  "section",
]);

export const isPlace = (unit: AnalysisUnit | undefined): boolean => unit !== undefined && PLACE_KINDS.has(unit.kind);
export const isBody = (unit: AnalysisUnit | undefined): boolean =>
  unit !== undefined && unit.kind === "body" && unit.heading === undefined;
/** A body unit that no pass has settled yet. */
export const isFree = (unit: AnalysisUnit | undefined): boolean => isBody(unit) && !unit!.forced;

export const firstLine = (unit: AnalysisUnit): string => unit.lines[0] ?? unit.text;
const SPACE = /\s/u;

/** The runs of non-space characters, counted without cutting the text into words. */
export function wordCount(text: string): number {
  let words = 0;
  let inWord = false;
  for (let at = 0; at < text.length; at++) {
    const code = text.charCodeAt(at);
    const space = code < 128 ? code === 32 || (code >= 9 && code <= 13) : SPACE.test(text[at]!);
    if (!space && !inWord) words += 1;
    inWord = !space;
  }
  return words;
}
export const endsLikeSentence = (text: string): boolean => /[.…,;]$/u.test(text);
const BEGINS_WITH_DASH = /^(?:--|[—–-])/u;

const styleIs = (unit: AnalysisUnit, pattern: RegExp) => unit.styleName !== undefined && pattern.test(unit.styleName);
export const hasDialogueStyle = (unit: AnalysisUnit): boolean => styleIs(unit, /^dialogue$/iu);

/** Whether a line's text is short and shaped as a title: what `isTitleLike` asks of the text alone. */
function hasTitleShape(state: AnalysisState, text: string): boolean {
  if (text === "" || text.length > ANALYSIS.maxTitleLength || wordCount(text) > ANALYSIS.maxTitleWords) return false;
  const parsed = state.parse(text);
  if (parsed) return parsed.title === "" || !endsLikeSentence(text);
  return !endsLikeSentence(text) && !BEGINS_WITH_DASH.test(text);
}

/**
 * `hasTitleShape` of the unit's text, kept on the unit with the text it was worked out for: the
 * passes ask it of every line again and again, and some of them change the text.
 */
function titleShaped(state: AnalysisState, unit: AnalysisUnit): boolean {
  if (unit.titleShape?.text !== unit.text)
    unit.titleShape = { text: unit.text, shaped: hasTitleShape(state, unit.text) };
  return unit.titleShape.shaped;
}

export const isTitleLike = (state: AnalysisState, unit: AnalysisUnit | undefined): boolean =>
  unit !== undefined && isFree(unit) && !unit.ornament && titleShaped(state, unit);

/** The title-like units that stand in a run of 3 or more: a list, not headings. */
export function shortRuns(state: AnalysisState): Set<AnalysisUnit> {
  const inRuns = new Set<AnalysisUnit>();
  let run: AnalysisUnit[] = [];
  const close = () => {
    if (run.length >= ANALYSIS.shortRunMin) run.forEach((unit) => inRuns.add(unit));
    run = [];
  };
  for (const unit of state.units) {
    if (isTitleLike(state, unit)) run.push(unit);
    else close();
  }
  close();
  return inRuns;
}

const isAllBold = (unit: AnalysisUnit) => unit.runs.length > 0 && unit.runs.every((run) => run.bold);

export function isInCaps(unit: AnalysisUnit): boolean {
  if (unit.caps) return true;
  const letters = unit.text.match(/\p{L}/gu)?.length ?? 0;
  return (
    letters >= ANALYSIS.capsMinLetters && unit.text === unit.text.toUpperCase() && unit.text !== unit.text.toLowerCase()
  );
}

export function setOffSignals(state: AnalysisState, unit: AnalysisUnit): string[] {
  const signals: string[] = [];
  if (unit.align === "center") signals.push("centered");
  if (isAllBold(unit)) signals.push("bold");
  if ((unit.sizeRatio ?? 0) >= ANALYSIS.headingSizeRatio) signals.push("larger");
  if (isInCaps(unit)) signals.push("caps");
  if (unit.pageBreakBefore) signals.push("pageBreak");
  if (unit.gapBefore >= ANALYSIS.setOffGap && unit.gapBefore > state.stats.gapBaseline) signals.push("blankBefore");
  return signals;
}

/** Alignment, bold, capitals, size bucket and page break: "left|0|0|0|0" is the look of body text. */
export function lookOf(unit: AnalysisUnit): string {
  const align = unit.align === "center" || unit.align === "right" ? unit.align : "left";
  const size = ANALYSIS.sizeBuckets.filter((bucket) => (unit.sizeRatio ?? 0) >= bucket).length;
  return [align, isAllBold(unit) ? 1 : 0, isInCaps(unit) ? 1 : 0, size, unit.pageBreakBefore ? 1 : 0].join("|");
}
export const PLAIN_LOOK = "left|0|0|0|0";

export function headingScore(state: AnalysisState, at: number, base: number, runs: Set<AnalysisUnit>): number {
  const unit = state.units[at]!;
  let score = base + setOffSignals(state, unit).length * WEIGHTS.setOff;
  const next = state.units[at + 1];
  if (base !== WEIGHTS.keyword && isBody(next) && next!.text.length > ANALYSIS.proseLength) score += WEIGHTS.longBody;
  if (runs.has(unit)) score += WEIGHTS.shortRun;
  if (endsLikeSentence(unit.text) && state.parse(unit.text)?.title !== "") score += WEIGHTS.sentenceEnd;
  return score;
}

export const confidenceOf = (score: number): Confidence =>
  score >= WEIGHTS.sure ? "sure" : score >= WEIGHTS.likely ? "likely" : "possible";

export const isAllItalic = (unit: AnalysisUnit): boolean =>
  unit.runs.length > 0 && unit.runs.every((run) => run.italic);
const isQuoted = (text: string) => /^["“«‘']/u.test(text) && /["”»’']$/u.test(text);

/** "— Victor Hugo" under an epigraph: a short dash line, right-aligned or under an italic or quoted line. */
export function isAttribution(state: AnalysisState, at: number): boolean {
  const unit = state.units[at]!;
  if (!/^(?:--|[—–-])\s*\S/u.test(unit.text) || unit.text.length > ANALYSIS.maxAttributionLength) return false;
  if (unit.align === "right") return true;
  const before = state.units[at - 1];
  return !endsLikeSentence(unit.text) && isBody(before) && (isAllItalic(before!) || isQuoted(before!.text));
}

export const isOrnamentLine = (unit: AnalysisUnit): boolean =>
  isFree(unit) && (unit.ornament === true || styleIs(unit, /^scene[ -]?break$/iu) || isOrnamentText(unit.text));

/** A single dash character: the hyphen, U+2010 to U+2015 and the minus sign. */
export const isSingleDash = (text: string): boolean => /^[-\u2010-\u2015\u2212]$/u.test(text);
// A dash that opens something: "— Oui." and "—Oui." alike; a dash alone is no dialogue.
const DIALOGUE_DASH = /^(?:--|[—–―−-])\s*\S/u;

export const isDialogueLike = (unit: AnalysisUnit | undefined): boolean =>
  unit !== undefined &&
  isFree(unit) &&
  unit.text !== "" &&
  (DIALOGUE_DASH.test(unit.text) ||
    (unit.listText !== undefined && /^[—–―−-]$/u.test(unit.listText)) ||
    hasDialogueStyle(unit));
