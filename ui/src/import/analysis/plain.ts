// The passes that find the places of a manuscript without an outline: keyword lines, numbered
// series, the look shared by the chapters, then the checks that undo an unbelievable structure and
// the suggestions drawn from page breaks.

import { ANALYSIS, WEIGHTS } from "./constants";
import {
  confidenceOf,
  firstLine,
  headingScore,
  isFree,
  isOrnamentLine,
  isPlace,
  isTitleLike,
  lookOf,
  PLAIN_LOOK,
  setOffSignals,
  shortRuns,
} from "./lineTests";
import type { AnalysisState } from "./state";
import type { AnalysisUnit, PlaceRule } from "./types";

/** Pass 13: "Chapter 4", "Prologue" on a line of their own. */
export function findKeywordLines(state: AnalysisState): void {
  if (state.mode !== "plain") return;
  const runs = shortRuns(state);
  state.units.forEach((unit, at) => {
    if (!isTitleLike(state, unit)) return;
    const role = state.parse(unit.text)?.role;
    if (!role) return;
    const confidence = confidenceOf(headingScore(state, at, WEIGHTS.keyword, runs));
    if (confidence === "possible") state.decide(unit, role, "keywordLine", "possible", false);
    else state.makePlace(unit, role, "keywordLine", confidence);
  });
}

interface Taken {
  unit: AnalysisUnit;
  at: number;
  number: number;
  afterPart: boolean;
}

const ENDS_A_PASSAGE = /[.!?…»"”:)]$/u;

/** Whether the numbers run 1, 2, 3… (from 1 again after a part), one repeat or skip allowed. */
function isSeries(taken: readonly Taken[]): boolean {
  if (taken.length < ANALYSIS.seriesMin) return false;
  let previous = 0;
  let allowance: number = ANALYSIS.seriesTolerance;
  for (const { number, afterPart } of taken) {
    const follows = number === previous + 1 || (afterPart && number === 1);
    if (!follows) {
      if (previous === 0 || allowance === 0 || (number !== previous && number !== previous + 2)) return false;
      allowance -= 1;
    }
    previous = number;
  }
  return true;
}

/** Pass 14: lines holding a number alone (or a number and a title) that count up through the text. */
export function findNumberedSeries(state: AnalysisState): void {
  if (state.mode !== "plain") return;
  const units = state.units;
  const candidates = new Set(
    units.filter((unit) => {
      if (!isTitleLike(state, unit)) return false;
      const parsed = state.parse(unit.text);
      return parsed !== null && parsed.role === null && (parsed.title === "" || setOffSignals(state, unit).length > 0);
    }),
  );
  const taken: Taken[] = [];
  let afterPart = false;
  units.forEach((unit, at) => {
    if (unit.kind === "part") afterPart = true;
    if (!candidates.has(unit)) return;
    const before = units[at - 1];
    if ((before && candidates.has(before)) || candidates.has(units[at + 1]!)) return;
    const opensPassage =
      !before ||
      !isFree(before) ||
      isOrnamentLine(before) ||
      isTitleLike(state, before) ||
      ENDS_A_PASSAGE.test(before.text);
    if (!opensPassage) return;
    taken.push({ unit, at, number: state.parse(unit.text)!.number!, afterPart });
    afterPart = false;
  });
  if (!isSeries(taken)) return;
  const runs = shortRuns(state);
  for (const { unit, at } of taken) {
    const confidence = confidenceOf(headingScore(state, at, WEIGHTS.series, runs));
    state.makePlace(unit, "chapter", "series", confidence === "possible" ? "likely" : confidence);
  }
}

/** The most frequent of the values, the first met among equals. */
function mostFrequent(values: readonly string[]): { value: string; count: number } | null {
  const counts = new Map<string, number>();
  for (const value of values) counts.set(value, (counts.get(value) ?? 0) + 1);
  let best: { value: string; count: number } | null = null;
  for (const [value, count] of counts) if (!best || count > best.count) best = { value, count };
  return best;
}

const isBareLabelPlace = (state: AnalysisState, unit: AnalysisUnit | undefined) =>
  unit !== undefined && isPlace(unit) && unit.lines.length <= 1 && state.parse(firstLine(unit))?.title === "";

/** Pass 15: lines that look like the sure chapters (centred, bold, larger…) are chapters too. */
export function findSignatureLook(state: AnalysisState): void {
  const units = state.units;
  const sure = units.filter((unit) => unit.kind === "chapter" && unit.confidence === "sure");
  const look = mostFrequent(sure.map(lookOf))?.value;
  if (look === undefined || look === PLAIN_LOOK) return;
  const runs = shortRuns(state);
  const from = units.indexOf(sure[0]!) + 1;
  const alike = units.filter(
    (unit, at) =>
      at >= from &&
      lookOf(unit) === look &&
      isTitleLike(state, unit) &&
      !runs.has(unit) &&
      !isOrnamentLine(unit) &&
      state.parse(unit.text) === null &&
      !isBareLabelPlace(state, units[at - 1]),
  );
  if (alike.length < ANALYSIS.signatureMinRecurrence) return;
  for (const unit of alike) {
    if (state.mode === "assist") state.decide(unit, "chapter", "signature", "possible", false);
    else state.makePlace(unit, "chapter", "signature", "likely");
  }
}

const FOUND_RULES: ReadonlySet<PlaceRule | undefined> = new Set<PlaceRule>(["keywordLine", "series", "signature"]);
const foundPlaces = (state: AnalysisState) => state.units.filter((unit) => isPlace(unit) && FOUND_RULES.has(unit.rule));

/** Pass 16: a found chapter that does not look like most of the others is only likely. */
export function checkConsistency(state: AnalysisState): void {
  if (state.mode !== "plain") return;
  const chapters = foundPlaces(state).filter((unit) => unit.kind === "chapter");
  if (chapters.length < ANALYSIS.consistencyMinLines) return;
  const looks = chapters.map(lookOf);
  const common = mostFrequent(looks)!;
  if (common.count < ANALYSIS.consistencyShare * chapters.length) return;
  chapters.forEach((unit, at) => {
    if (looks[at] !== common.value && unit.confidence === "sure") unit.confidence = "likely";
  });
}

const CHAPTER_LIKE = new Set(["chapter", "prologue", "interlude", "epilogue"]);

/** Pass 17: too few chapters for a long text, or too many for a short one, is no structure. */
export function checkSanity(state: AnalysisState): void {
  if (state.mode !== "plain") return;
  const found = foundPlaces(state);
  const chapters = found.filter((unit) => CHAPTER_LIKE.has(unit.kind)).length;
  const words = state.stats.words;
  const tooFew = chapters < 2 && words > ANALYSIS.sanityMinWords;
  const tooMany = chapters >= 1 && words / chapters < ANALYSIS.sanityWordsPerChapter && found.length > 0;
  if (!tooFew && !tooMany) return;
  for (const unit of found) {
    unit.kind = "body";
    delete unit.rule;
    delete unit.confidence;
    unit.lines = [];
  }
  state.decide(null, "noStructure", tooFew ? "tooFewChapters" : "tooManyChapters", "possible", false, found.length);
}

/** Pass 18: in a text with no place at all, page breaks may be where chapters begin. */
export function suggestPageBreaks(state: AnalysisState): void {
  const units = state.units;
  if (units.some(isPlace)) return;
  const breaks = units.filter((unit, at) => at > 0 && isFree(unit) && unit.pageBreakBefore);
  if (breaks.length < ANALYSIS.pageBreakMin || breaks.length * ANALYSIS.sanityWordsPerChapter > state.stats.words)
    return;
  for (const unit of breaks) state.decide(unit, "chapter", "pageBreak", "possible", false);
}
