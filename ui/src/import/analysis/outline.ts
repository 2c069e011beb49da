// The passes that read the outline the word processor left: notes, formatting spread over the
// whole text, the end mark, the stats, list labels, headings that are prose, the book's title, the
// mode, sections, and the mapping of outline levels and keywords to places.

import { guessLanguage } from "../headings/language";
import { isEndMark, isSectionHeading, NOTE_MARKERS } from "../headings/matter";
import { ANALYSIS } from "./constants";
import { endsLikeSentence, firstLine, isBody, isTitleLike, setOffSignals, shortRuns, wordCount } from "./lineTests";
import type { AnalysisState } from "./state";
import type { AnalysisUnit, UnitKind } from "./types";
import { NOTE_CLOSE, NOTE_OPEN, runsText } from "./units";

const PLACEHOLDER = new RegExp(`${NOTE_OPEN}(\\d+)${NOTE_CLOSE}`, "gu");

/** Pass 1: every note placeholder written into the text between brackets, or left aside. */
export function resolveNotes(state: AnalysisState): void {
  if (state.notes.length === 0) return;
  const markers = NOTE_MARKERS[guessLanguage(state.units).language];
  const inText = state.options.notesInText;
  // `before` is the text already written in front of the piece: an opening after white space loses its space.
  const resolve = (text: string, before: string) =>
    text.replace(PLACEHOLDER, (_whole, index: string, offset: number) => {
      if (!inText) return "";
      const previous = offset > 0 ? text.slice(0, offset) : before;
      const open = previous === "" || /\s$/u.test(previous) ? markers.open.trimStart() : markers.open;
      return `${open}${state.notes[Number(index)]}${markers.close}`;
    });
  const emptied: AnalysisUnit[] = [];
  for (const unit of state.units) {
    if (!unit.text.includes(NOTE_OPEN) && !unit.original.includes(NOTE_OPEN)) continue;
    let written = "";
    for (const run of unit.runs) {
      run.text = resolve(run.text, written);
      written += run.text;
    }
    unit.runs = unit.runs.filter((run) => run.text !== "");
    unit.text = runsText(unit.runs);
    unit.original = resolve(unit.original, "");
    unit.lines = unit.lines.map((line) => resolve(line, ""));
    if (unit.text.trim() === "" && !unit.ornament) emptied.push(unit);
  }
  if (!inText) for (const note of state.notes) state.count("notes", note);
  state.leaveAside(emptied);
}

const WHOLE = [
  ["italic", "whole-italic"],
  ["bold", "whole-bold"],
  ["underline", "whole-underline"],
] as const;

/** Pass 2: italic, bold or underline over nearly the whole body is an accident of the file, taken off. */
export function removeWholeFormatting(state: AnalysisState): void {
  const body = state.units.filter(isBody);
  const total = body.reduce((sum, unit) => sum + unit.text.length, 0);
  if (total < ANALYSIS.wholeDocumentMinChars) return;
  for (const [look, kind] of WHOLE) {
    const carried = body.reduce(
      (sum, unit) => sum + unit.runs.reduce((chars, run) => chars + (run[look] ? run.text.length : 0), 0),
      0,
    );
    if (carried / total <= ANALYSIS.wholeDocumentShare) continue;
    for (const unit of state.units) {
      if (!unit.runs.some((run) => run[look])) continue;
      for (const run of unit.runs) delete run[look];
      state.count(kind);
    }
  }
}

/** Pass 3: "The End", "Fin", "###" closing the text. */
export function dropEndMark(state: AnalysisState): void {
  const last = state.units.at(-1);
  if (last && !last.forced && isEndMark(last.text)) state.leaveAside([last], "endMarker");
}

/** Pass 4: the body's words and its usual number of blank lines between paragraphs. */
export function takeStats(state: AnalysisState): void {
  const frequency = new Map<number, number>();
  let words = 0;
  state.units.forEach((unit, at) => {
    if (!isBody(unit)) return;
    words += wordCount(unit.text);
    if (isBody(state.units[at - 1])) frequency.set(unit.gapBefore, (frequency.get(unit.gapBefore) ?? 0) + 1);
  });
  let baseline = 0;
  let best = 0;
  for (const [gap, count] of frequency)
    if (count > best || (count === best && gap < baseline)) [baseline, best] = [gap, count];
  state.stats.words = words;
  state.stats.gapBaseline = baseline;
}

const outlined = (unit: AnalysisUnit) => unit.heading !== undefined && !unit.forced;

/** Pass 6: a heading numbered by its list ("Chapter 3" as the label) gets the label in front. */
export function putListLabels(state: AnalysisState): void {
  for (const unit of state.units) {
    if (!outlined(unit) || unit.listText === undefined) continue;
    const label = state.parse(unit.listText);
    if (!label || label.title !== "" || state.parse(firstLine(unit))) continue;
    const trimmed = unit.listText.trim();
    unit.lines = unit.lines.length > 0 ? [trimmed, unit.lines.join(" ")] : [trimmed];
    unit.original = `${trimmed}\n${unit.original}`;
    state.decide(unit, "label", "listNumbering", "sure");
  }
}

/** Pass 7: an outline heading too long for a heading, or ending like a sentence, is body text. */
export function demoteProseHeadings(state: AnalysisState): void {
  for (const unit of state.units) {
    if (!outlined(unit)) continue;
    const tooLong = unit.lines.join(" ").length > ANALYSIS.maxHeadingLength;
    const bareLabel = unit.lines.length === 1 && state.parse(unit.lines[0]!)?.title === "";
    const sentence = endsLikeSentence(unit.lines.at(-1) ?? unit.text) && !bareLabel;
    if (!tooLong && !sentence) continue;
    delete unit.heading;
    unit.lines = [];
    state.decide(unit, "body", tooLong ? "headingTooLong" : "headingSentence", "likely");
  }
}

/** Pass 8: a line styled as the title, or the single top-level heading of a deeper outline. */
export function takeBookTitle(state: AnalysisState): void {
  const units = state.units;
  let title = units.find(
    (unit, at) =>
      !unit.forced &&
      /^(?:title|titre)$/iu.test(unit.styleName ?? "") &&
      !units.slice(0, at).some((u) => u.heading !== undefined),
  );
  if (!title) {
    const levels = [...new Set(units.filter((unit) => unit.heading !== undefined).map((unit) => unit.heading!))];
    const first = units[0];
    if (levels.length >= 2 && first?.heading !== undefined && !first.forced) {
      const top = Math.min(...levels);
      const alone = first.heading === top && units.filter((unit) => unit.heading === top).length === 1;
      if (alone && !state.parse(firstLine(first))?.role) title = first;
    }
  }
  if (!title) return;
  if (!state.meta.title) state.meta.title = title.lines.length > 0 ? title.lines.join(" ") : title.text;
  state.titleSource = title.source;
  state.leaveAside([title], "bookTitle");
}

/** Pass 9: the word processor's outline is followed when it marks at least two headings. */
export function chooseMode(state: AnalysisState): void {
  const marked = state.units.filter(outlined).length;
  state.mode = marked >= ANALYSIS.explicitHeadingsMin ? "assist" : "plain";
}

/** Pass 10: forewords, afterwords, acknowledgements, appendices and the like. */
export function findSections(state: AnalysisState): void {
  const runs = shortRuns(state);
  for (const unit of state.units) {
    if (unit.forced) continue;
    const candidate = unit.heading !== undefined || (isTitleLike(state, unit) && !runs.has(unit));
    if (!candidate || !isSectionHeading(firstLine(unit))) continue;
    const sure = unit.heading !== undefined || setOffSignals(state, unit).length > 0;
    state.makePlace(unit, "section", "section", sure ? "sure" : "likely");
    delete unit.heading;
    unit.label = firstLine(unit);
    unit.title = unit.lines[1] ?? "";
  }
}

const WINDOW_KINDS: readonly UnitKind[] = ["part", "chapter", "scene"];

/** Pass 11: outline levels mapped to parts, chapters and scenes, the levels above folded into parts. */
export function mapOutlineLevels(state: AnalysisState): void {
  const units = state.units;
  const levels = [...new Set(units.filter(outlined).map((unit) => unit.heading!))].sort((a, b) => a - b);
  if (levels.length === 0) return;
  const kinds = new Map<number, UnitKind>();
  if (levels.length === 1) kinds.set(levels[0]!, "chapter");
  else if (levels.length === 2) levels.forEach((level, at) => kinds.set(level, WINDOW_KINDS[at]!));
  else {
    const followed = levels.filter((level) =>
      units.some((unit, at) => outlined(unit) && unit.heading === level && isBody(units[at + 1])),
    );
    const reference = levels.indexOf(followed.at(-1) ?? levels.at(-1)!);
    const start = reference >= 2 ? reference - 2 : 0;
    levels.forEach((level, at) => kinds.set(level, at < start ? "folded" : (WINDOW_KINDS[at - start] ?? "scene")));
  }
  for (const unit of units) {
    if (!outlined(unit)) continue;
    const kind = kinds.get(unit.heading!)!;
    if (kind === "folded") {
      unit.kind = "folded";
      unit.rule = "headingLevel";
      unit.confidence = "sure";
    } else state.makePlace(unit, kind as "part" | "chapter" | "scene", "headingLevel", "sure");
  }
}

/** Pass 12: an outline heading that names its role ("Épilogue", "Part Two") takes that role. */
export function applyKeywords(state: AnalysisState): void {
  for (const unit of state.units) {
    if (!outlined(unit)) continue;
    const role = state.parse(firstLine(unit))?.role;
    if (role) state.makePlace(unit, role, "keyword", "sure");
  }
}
