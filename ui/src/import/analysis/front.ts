// Pass 19: what stands before the first place. The title page (title, author, genre, word count,
// contact lines) is set aside; epigraphs and dedications are kept as body text; a long opening is
// pointed out, and dropped or made a chapter when the writer asks.

import { slugOf } from "../headings/fold";
import {
  authorLineName,
  beginsLikeDedication,
  isContactLine,
  isGenreLine,
  isWordCountLine,
  looksLikeAuthorName,
} from "../headings/matter";
import { ANALYSIS } from "./constants";
import { isAllItalic, isAttribution, isFree, isPlace, isTitleLike, wordCount } from "./lineTests";
import type { AnalysisState } from "./state";
import type { AnalysisUnit } from "./types";
import { emptyUnit } from "./units";

const isTitlePageLine = (text: string) => isGenreLine(text) || isWordCountLine(text) || isContactLine(text);

function largestTitle(units: readonly AnalysisUnit[]): AnalysisUnit | undefined {
  let best: AnalysisUnit | undefined;
  for (const unit of units)
    if ((unit.sizeRatio ?? 0) >= ANALYSIS.headingSizeRatio && (!best || unit.sizeRatio! > best.sizeRatio!)) best = unit;
  return best;
}

function readTitlePage(state: AnalysisState, front: readonly AnalysisUnit[]): void {
  if (front.some((unit) => unit.text.length > ANALYSIS.proseLength)) return;
  const free = front.filter(isFree);
  const position = (unit: AnalysisUnit) => state.units.indexOf(unit);
  const authorLine = free.find((unit) => authorLineName(unit.text) !== null);
  const readTitle = state.read.meta.title ? slugOf(state.read.meta.title) : null;
  let title =
    (readTitle !== null ? free.find((unit) => slugOf(unit.text) === readTitle) : undefined) ?? largestTitle(free);
  if (!title && authorLine) {
    const before = state.units[position(authorLine) - 1];
    if (before && front.includes(before) && isTitleLike(state, before)) title = before;
  }
  const aside = new Set<AnalysisUnit>();
  if (title) {
    state.meta.title ??= title.text;
    aside.add(title);
  }
  let author = authorLine ? authorLineName(authorLine.text) : null;
  if (authorLine) aside.add(authorLine);
  else {
    const next = title
      ? state.units[position(title) + 1]
      : state.titleSource !== null
        ? state.units.find((unit) => unit.source > state.titleSource!)
        : undefined;
    const named =
      next !== undefined &&
      front.includes(next) &&
      isFree(next) &&
      !isTitlePageLine(next.text) &&
      !beginsLikeDedication(next.text) &&
      isTitleLike(state, next) &&
      looksLikeAuthorName(next.text);
    if (named) {
      author = next.text;
      aside.add(next);
    }
  }
  if (author !== null) {
    state.meta.author = author;
    state.authorFound = true;
  }
  for (const unit of free)
    if (isTitlePageLine(unit.text) || /^(?:subtitle|sous-titre)$/iu.test(unit.styleName ?? "")) aside.add(unit);
  const known = author ?? state.read.meta.author ?? state.read.meta.creator;
  if (known) {
    const slug = slugOf(known);
    for (const unit of free) {
      const name = authorLineName(unit.text);
      if (slugOf(unit.text) !== slug && (name === null || slugOf(name) !== slug)) continue;
      aside.add(unit);
      if (!state.authorFound) {
        state.meta.author = known;
        state.authorFound = true;
      }
    }
  }
  state.leaveAside(aside, "titlePage");
}

function keepEpigraphsAndDedications(state: AnalysisState, end: number): void {
  const units = state.units;
  const used = new Set<AnalysisUnit>();
  for (let at = 0; at < end - 1; at++) {
    const unit = units[at]!;
    if (!isFree(unit) || !isAttribution(state, at + 1)) continue;
    used.add(unit).add(units[at + 1]!);
    state.decide(unit, "epigraph", "frontMatter", "likely");
  }
  const dedicationLike = (unit: AnalysisUnit) =>
    !used.has(unit) &&
    isFree(unit) &&
    !unit.ornament &&
    unit.text !== "" &&
    unit.text.length <= ANALYSIS.maxDedicationLength &&
    wordCount(unit.text) <= ANALYSIS.maxDedicationWords &&
    (isAllItalic(unit) || unit.align === "center");
  const dedications: AnalysisUnit[] = [];
  for (let at = 0; at < end;) {
    if (!dedicationLike(units[at]!)) {
      at++;
      continue;
    }
    const start = at;
    while (at < end && dedicationLike(units[at]!)) at++;
    if (at - start < ANALYSIS.shortRunMin) dedications.push(...units.slice(start, at));
  }
  for (const unit of dedications) state.decide(unit, "dedication", "frontMatter", "likely");
  for (const unit of [...used, ...dedications]) unit.forced = true;
}

function pointOutOpening(state: AnalysisState, end: number): void {
  const opening = state.units.slice(0, end).filter((unit) => isFree(unit) && !unit.ornament && unit.text !== "");
  const words = opening.reduce((sum, unit) => sum + wordCount(unit.text), 0);
  if (opening.length <= ANALYSIS.openingMaxParagraphs && words <= ANALYSIS.openingMaxWords) return;
  const choice = state.options.openingText;
  state.decide(null, "openingText", "frontMatter", "possible", choice !== "keep", opening.length);
  if (choice === "drop") state.leaveAside(opening, "openingText");
  if (choice !== "chapter") return;
  const first = opening[0]!;
  const chapter = emptyUnit(first.source);
  state.makePlace(chapter, "chapter", "openingText", "possible");
  chapter.forced = true;
  chapter.gapBefore = first.gapBefore;
  chapter.pageBreakBefore = first.pageBreakBefore;
  first.gapBefore = 0;
  first.pageBreakBefore = false;
  state.units.splice(state.units.indexOf(first), 0, chapter);
}

export function readFrontMatter(state: AnalysisState): void {
  const firstPlace = () => state.units.findIndex(isPlace);
  if (firstPlace() <= 0) return;
  readTitlePage(state, state.units.slice(0, firstPlace()));
  if (firstPlace() <= 0) return;
  keepEpigraphsAndDedications(state, firstPlace());
  pointOutOpening(state, firstPlace());
}
