// From the read's paragraphs to the analysis's units: notes become placeholders, runs are cleaned
// and split into lines, and every non-empty line (or outline heading) becomes a unit carrying the
// blank lines and the page break before it.

import { parseHeading } from "../headings/headings";
import type { ReadParagraph, ReadRun } from "../record";
import type { AnalysisUnit, UnitRun } from "./types";

export const NOTE_OPEN = "\uE000";
export const NOTE_CLOSE = "\uE001";

const sameLook = (a: UnitRun, b: UnitRun) =>
  !!a.italic === !!b.italic && !!a.bold === !!b.bold && !!a.underline === !!b.underline;

/** Neighbours with the same look made one run; empty runs dropped. */
export function mergeRuns(runs: readonly UnitRun[]): UnitRun[] {
  const merged: UnitRun[] = [];
  for (const run of runs) {
    if (run.text === "") continue;
    const last = merged.at(-1);
    if (last && sameLook(last, run)) last.text += run.text;
    else merged.push({ ...run });
  }
  return merged;
}

export function runsText(runs: readonly UnitRun[]): string {
  // Most units hold one run: its text is the unit's, with no new string made.
  let text = "";
  for (const run of runs) text += run.text;
  return text;
}

/**
 * A read run without its note: a note becomes a numbered placeholder, its text kept in `notes`.
 * A run without a note is taken as it is: the lines copy their runs before changing them.
 */
function placeholderRun(run: ReadRun, notes: string[]): UnitRun {
  if (!("note" in run)) return run;
  if (run.note === undefined) {
    const { note: _note, ...look } = run;
    return look;
  }
  notes.push(run.note);
  return { text: `${NOTE_OPEN}${notes.length - 1}${NOTE_CLOSE}` };
}

interface Line {
  runs: UnitRun[];
  beginsPage: boolean;
}

const INVISIBLE = /[\u200B\uFEFF\u00AD\uFFFC]/g;

/** An invisible character, a tab or two spaces in a row: most lines hold none and are left as they are. */
function needsCleaning(text: string): boolean {
  for (let at = 0; at < text.length; at++) {
    const code = text.charCodeAt(at);
    if (code === 0x09 || code === 0xad || code === 0x200b || code === 0xfeff || code === 0xfffc) return true;
    if (code === 0x20 && text.charCodeAt(at + 1) === 0x20) return true;
  }
  return false;
}

const cleanText = (text: string) =>
  needsCleaning(text) ? text.replace(INVISIBLE, "").replace(/\t/g, " ").replace(/ {2,}/g, " ") : text;

// Spaces and no-break spaces are cut from a line's ends; read by character, as most lines have none.
const isEdgeSpace = (code: number) => code === 0x20 || code === 0xa0;

function withoutLeadingSpaces(text: string): string {
  let start = 0;
  while (start < text.length && isEdgeSpace(text.charCodeAt(start))) start++;
  return start === 0 ? text : text.slice(start);
}

function withoutTrailingSpaces(text: string): string {
  let end = text.length;
  while (end > 0 && isEdgeSpace(text.charCodeAt(end - 1))) end--;
  return end === text.length ? text : text.slice(0, end);
}

/** The line's runs cleaned and trimmed; they are the line's own copies, changed in place. */
function cleanLine(runs: UnitRun[]): UnitRun[] {
  const cleaned: UnitRun[] = [];
  for (const run of runs) {
    let text = cleanText(run.text);
    if (cleaned.at(-1)?.text.endsWith(" ")) text = text.replace(/^ +/, "");
    if (text === "") continue;
    run.text = text;
    cleaned.push(run);
  }
  while (cleaned.length > 0) {
    cleaned[0]!.text = withoutLeadingSpaces(cleaned[0]!.text);
    if (cleaned[0]!.text !== "") break;
    cleaned.shift();
  }
  while (cleaned.length > 0) {
    const last = cleaned.at(-1)!;
    last.text = withoutTrailingSpaces(last.text);
    if (last.text !== "") break;
    cleaned.pop();
  }
  return mergeRuns(cleaned);
}

const LINE_BREAK = /[\r\n\f]/;

/** A paragraph's runs split into cleaned lines: a line feed starts a line, a form feed a line on a new page. */
function splitIntoLines(runs: readonly UnitRun[]): Line[] {
  const lines: Line[] = [{ runs: [], beginsPage: false }];
  for (const run of mergeRuns(runs)) {
    if (!LINE_BREAK.test(run.text)) {
      lines.at(-1)!.runs.push(run);
      continue;
    }
    const pieces = run.text.replace(/\r\n?/g, "\n").split(/([\n\f])/);
    pieces.forEach((piece, at) => {
      if (at % 2 === 1) lines.push({ runs: [], beginsPage: piece === "\f" });
      else if (piece !== "") lines.at(-1)!.runs.push({ ...run, text: piece });
    });
  }
  for (const line of lines) line.runs = cleanLine(line.runs);
  return lines;
}

function newUnit(source: number, paragraph: ReadParagraph, runs: UnitRun[], original: string): AnalysisUnit {
  const unit: AnalysisUnit = {
    source,
    original,
    runs,
    text: runsText(runs),
    gapBefore: 0,
    pageBreakBefore: false,
    kind: "body",
    lines: [],
    label: "",
    title: "",
    number: null,
    parsed: null,
    labelOnly: false,
    forced: false,
  };
  if (paragraph.styleName !== undefined) unit.styleName = paragraph.styleName;
  if (paragraph.align !== undefined) unit.align = paragraph.align;
  if (paragraph.sizeRatio !== undefined) unit.sizeRatio = paragraph.sizeRatio;
  if (paragraph.caps) unit.caps = true;
  if (paragraph.flags !== undefined) unit.flags = paragraph.flags;
  return unit;
}

/** The units of a read and the texts of its notes, in reading order. */
export function buildUnits(paragraphs: readonly ReadParagraph[]): { units: AnalysisUnit[]; notes: string[] } {
  const units: AnalysisUnit[] = [];
  const notes: string[] = [];
  let blankLines = 0;
  let pageBreak = false;
  const emit = (unit: AnalysisUnit) => {
    unit.gapBefore = blankLines;
    unit.pageBreakBefore = pageBreak;
    blankLines = 0;
    pageBreak = false;
    units.push(unit);
  };
  paragraphs.forEach((paragraph, source) => {
    if (paragraph.pageBreakBefore) pageBreak = true;
    const lines = splitIntoLines(paragraph.runs.map((run) => placeholderRun(run, notes)));
    const filled = lines.filter((line) => line.runs.length > 0);
    if (filled.length === 0) {
      const labelled =
        paragraph.heading !== undefined &&
        paragraph.listText !== undefined &&
        parseHeading(paragraph.listText) !== null;
      if (paragraph.ornament || labelled) {
        const unit = newUnit(source, paragraph, [], "");
        if (paragraph.heading !== undefined) unit.heading = paragraph.heading;
        if (paragraph.listText !== undefined) unit.listText = paragraph.listText;
        if (paragraph.ornament) unit.ornament = true;
        emit(unit);
        return;
      }
      if (!paragraph.pageBreakBefore) blankLines += lines.length;
      if (lines.some((line) => line.beginsPage)) pageBreak = true;
      return;
    }
    if (paragraph.heading !== undefined) {
      if (lines.some((line) => line.beginsPage)) pageBreak = true;
      const texts = filled.map((line) => runsText(line.runs));
      const runs = mergeRuns(filled.flatMap((line, at) => (at === 0 ? line.runs : [{ text: " " }, ...line.runs])));
      const unit = newUnit(source, paragraph, runs, texts.join("\n"));
      unit.heading = paragraph.heading;
      unit.lines = texts.length > 1 ? [texts[0]!, texts.slice(1).join(" ")] : [texts[0]!];
      if (paragraph.listText !== undefined) unit.listText = paragraph.listText;
      if (paragraph.ornament && filled.length === 1) unit.ornament = true;
      emit(unit);
      return;
    }
    let first = true;
    for (const line of lines) {
      if (line.beginsPage) pageBreak = true;
      if (line.runs.length === 0) {
        blankLines += 1;
        continue;
      }
      const unit = newUnit(source, paragraph, line.runs, runsText(line.runs));
      if (first && paragraph.listText !== undefined) unit.listText = paragraph.listText;
      if (paragraph.ornament && filled.length === 1) unit.ornament = true;
      first = false;
      emit(unit);
    }
  });
  return { units, notes };
}

/** A unit of no text that a pass puts into the list: a scene break or an opening made a chapter. */
export const emptyUnit = (source: number): AnalysisUnit => newUnit(source, { runs: [] }, [], "");

/** The runs without their first `length` characters. */
export function cutStart(runs: readonly UnitRun[], length: number): UnitRun[] {
  let left = length;
  const cut: UnitRun[] = [];
  for (const run of runs) {
    const drop = Math.min(left, run.text.length);
    left -= drop;
    if (drop < run.text.length) cut.push({ ...run, text: run.text.slice(drop) });
  }
  return cut;
}

/** The runs without the end of their text that the pattern (anchored at the end) matches. */
export function cutEnd(runs: readonly UnitRun[], pattern: RegExp): UnitRun[] {
  const match = pattern.exec(runsText(runs));
  if (!match) return [...runs];
  let keep = match.index;
  const cut: UnitRun[] = [];
  for (const run of runs) {
    const take = Math.min(keep, run.text.length);
    keep -= take;
    if (take > 0) cut.push({ ...run, text: run.text.slice(0, take) });
  }
  return cut;
}
