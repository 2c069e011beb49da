// The passes that finish the places: their labels and titles, a title standing on the next line,
// outline levels folded into the parts' titles, and the numbering's gaps and repeats.

import { slugOf } from "../headings/fold";
import { ANALYSIS } from "./constants";
import { endsLikeSentence, firstLine, isFree, isInCaps, isPlace } from "./lineTests";
import type { AnalysisState } from "./state";
import type { AnalysisUnit } from "./types";

/** Pass 20: the label line, its number, and the title after the label or on the second line. */
export function labelPlaces(state: AnalysisState): void {
  for (const unit of state.units) {
    if (!(isPlace(unit) && unit.kind !== "section") && unit.kind !== "folded") continue;
    const lines = unit.lines.length > 0 ? unit.lines : [unit.text];
    const parsed = state.parse(lines[0]!);
    unit.parsed = parsed;
    unit.label = lines[0]!;
    unit.number = parsed?.number ?? null;
    if (!parsed) unit.title = lines[1] ?? lines[0]!;
    else {
      const title = [parsed.title, lines[1] ?? ""].filter((piece) => piece !== "").join(" ");
      unit.title = slugOf(title) === slugOf(unit.label) ? "" : title;
    }
    unit.labelOnly = parsed !== null && unit.title === "" && lines.length === 1;
  }
}

function looksLikeThePlace(place: AnalysisUnit, next: AnalysisUnit): boolean {
  if ((next.sizeRatio ?? 0) >= ANALYSIS.headingSizeRatio) return true;
  if (isInCaps(place) && isInCaps(next)) return true;
  return place.align === next.align && (next.align === "center" || next.align === "right");
}

/** Pass 21: "Chapter 3" followed by "The Storm" on its own line: the second line is the title. */
export function takeTitlesFromNextLine(state: AnalysisState): void {
  const units = state.units;
  const taken = new Set<AnalysisUnit>();
  for (let at = 0; at < units.length - 1; at++) {
    const place = units[at]!;
    const next = units[at + 1]!;
    if (!isPlace(place) || !place.labelOnly || taken.has(place)) continue;
    let rule: "nextLine" | "nextLineLook";
    if (
      place.heading !== undefined &&
      !place.forced &&
      next.heading === place.heading &&
      state.parse(firstLine(next)) === null &&
      next.lines.length === 1
    )
      rule = "nextLine";
    else if (
      isFree(next) &&
      !next.ornament &&
      !next.pageBreakBefore &&
      next.text.length <= ANALYSIS.maxTitleLength &&
      !endsLikeSentence(next.text) &&
      looksLikeThePlace(place, next)
    )
      rule = "nextLineLook";
    else continue;
    place.title = next.title || next.text;
    place.labelOnly = false;
    place.lines = [...place.lines, next.text];
    place.original = `${place.original}\n${next.original}`;
    taken.add(next);
    state.decide(place, "title", rule, rule === "nextLine" ? "sure" : "likely");
    at++;
  }
  state.leaveAside(taken);
}

interface FoldedEntry {
  level: number;
  text: string;
}

/** Pass 22: headings above the parts' level become part of the next part's title. */
export function foldHeadings(state: AnalysisState): void {
  let stack: FoldedEntry[] = [];
  const kept: AnalysisUnit[] = [];
  for (const unit of state.units) {
    if (unit.kind === "folded") {
      const level = unit.heading!;
      for (const entry of stack) if (entry.level >= level) state.count("foldedHeading", entry.text);
      stack = stack.filter((entry) => entry.level < level);
      const first = firstLine(unit);
      stack.push({
        level,
        text: unit.lines.length > 1 && unit.title ? `${first}${ANALYSIS.titleSeparator}${unit.title}` : first,
      });
      continue;
    }
    if (unit.kind === "part" && stack.length > 0) {
      unit.title = [...stack.map((entry) => entry.text), unit.title || unit.label].join(ANALYSIS.foldSeparator);
      state.decide(unit, "part", "foldedLevel", "sure");
      stack = [];
    }
    kept.push(unit);
  }
  for (const entry of stack) state.count("foldedHeading", entry.text);
  state.units = kept;
}

/** Pass 23: a chapter or part number repeated, or not the one after the last. */
export function checkNumbering(state: AnalysisState): void {
  let lastPart = 0;
  let lastChapter = 0;
  let afterPart = false;
  for (const unit of state.units) {
    if (unit.kind !== "part" && unit.kind !== "chapter") continue;
    if (unit.kind === "part") afterPart = true;
    if (unit.number === null) continue;
    const previous = unit.kind === "part" ? lastPart : lastChapter;
    const restart = unit.kind === "chapter" && afterPart && unit.number === 1;
    if (unit.number === previous) state.decide(unit, "numberingDuplicate", "numbering", "sure");
    else if (unit.number !== previous + 1 && !restart) state.decide(unit, "numberingGap", "numbering", "sure");
    if (unit.kind === "part") lastPart = unit.number;
    else {
      lastChapter = unit.number;
      afterPart = false;
    }
  }
}
