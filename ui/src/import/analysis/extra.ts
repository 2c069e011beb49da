// Pass 5: tables of contents, lists of the author's other books and copyright lines, gathered into
// groups that are left aside, or kept when the writer asks for them.

import {
  cutPageNumber,
  endsWithPageNumber,
  hasCopyrightMark,
  isAlsoByTitle,
  isTocEntryWithPage,
  isTocTitle,
} from "../headings/matter";
import { ANALYSIS } from "./constants";
import { firstLine, isFree } from "./lineTests";
import type { AnalysisState } from "./state";
import type { AnalysisUnit, ExtraKind } from "./types";

const ENTRY_LENGTH = 120;
const COPYRIGHT_LENGTH = 200;

interface Group {
  kind: ExtraKind;
  units: AnalysisUnit[];
}

const entryReading = (state: AnalysisState, text: string) => state.parse(text) ?? state.parse(cutPageNumber(text));

function looksLikeEntry(state: AnalysisState, unit: AnalysisUnit | undefined): boolean {
  if (!unit || !isFree(unit) || unit.text.length > ENTRY_LENGTH) return false;
  return entryReading(state, unit.text) !== null || isTocEntryWithPage(unit.text);
}

/** Entries without a page number after the last one that has one are not the table's. */
function trimEntries(entries: AnalysisUnit[]): AnalysisUnit[] {
  const trimmed = [...entries];
  const paged = trimmed.map((unit) => endsWithPageNumber(unit.text));
  while (trimmed.length > 0 && !paged[trimmed.length - 1] && paged.slice(0, trimmed.length).some(Boolean))
    trimmed.pop();
  return trimmed;
}

function entryKey(state: AnalysisState, unit: AnalysisUnit): string {
  const reading = entryReading(state, unit.text);
  if (reading?.number != null) return `${reading.role}:${reading.number}`;
  return cutPageNumber(unit.text).trim().toLowerCase();
}

function titledGroups(state: AnalysisState, claimed: Set<AnalysisUnit>): Group[] {
  const units = state.units;
  const groups: Group[] = [];
  for (let at = 0; at < units.length; at++) {
    const head = units[at]!;
    if (claimed.has(head) || !(head.heading !== undefined || isFree(head))) continue;
    const line = firstLine(head);
    const following: AnalysisUnit[] = [];
    let kind: ExtraKind;
    if (isTocTitle(line)) {
      kind = "toc";
      for (let next = at + 1; looksLikeEntry(state, units[next]) && !claimed.has(units[next]!); next++)
        following.push(units[next]!);
      following.splice(0, Infinity, ...trimEntries(following));
    } else if (isAlsoByTitle(line)) {
      kind = "alsoBy";
      for (let next = at + 1; following.length < ANALYSIS.maxBlockLines; next++) {
        const unit = units[next];
        if (
          !unit ||
          !isFree(unit) ||
          claimed.has(unit) ||
          unit.text.length > ANALYSIS.maxTitleLength ||
          /[.!?…]$/u.test(unit.text)
        )
          break;
        following.push(unit);
      }
    } else continue;
    const group = { kind, units: [head, ...following] };
    group.units.forEach((unit) => claimed.add(unit));
    groups.push(group);
    at += following.length;
  }
  return groups;
}

/** Runs of heading-like lines that are a table of contents without its title. */
function untitledTables(state: AnalysisState, claimed: Set<AnalysisUnit>): Group[] {
  const units = state.units;
  const groups: Group[] = [];
  const inTable = (unit: AnalysisUnit) =>
    isFree(unit) &&
    !claimed.has(unit) &&
    unit.text.length <= ENTRY_LENGTH &&
    entryReading(state, unit.text)?.role != null;
  // A run long enough for a table holds one of every `minTocLines` units: only those are read
  // until one is in a table, and the run is found around it. Most lines are prose, and reading
  // them as entries is the costly part.
  const step = ANALYSIS.minTocLines;
  for (let probe = step - 1; probe < units.length; probe += step) {
    if (!inTable(units[probe]!)) continue;
    let at = probe;
    while (at > 0 && inTable(units[at - 1]!)) at--;
    let end = probe + 1;
    while (end < units.length && inTable(units[end]!)) end++;
    // The unit at `end` is in no table: the next run begins after it.
    probe = end;
    const run = units.slice(at, end);
    if (run.length < ANALYSIS.minTocLines) continue;
    const seen = new Set<string>();
    const entries: AnalysisUnit[] = [];
    for (const unit of trimEntries(run)) {
      const key = entryKey(state, unit);
      if (seen.has(key)) break;
      seen.add(key);
      entries.push(unit);
    }
    if (entries.length < ANALYSIS.minTocLines) continue;
    const paged = entries.some((unit) => endsWithPageNumber(unit.text));
    // The first two entries come again after the table: the text is read only until they have.
    const echoed = () => {
      const awaited = new Set(entries.slice(0, 2).map((unit) => entryKey(state, unit)));
      for (let next = at + entries.length; next < units.length && awaited.size > 0; next++)
        awaited.delete(entryKey(state, units[next]!));
      return awaited.size === 0;
    };
    if (paged || echoed()) {
      entries.forEach((unit) => claimed.add(unit));
      groups.push({ kind: "toc", units: entries });
    }
  }
  return groups;
}

function copyrightLines(state: AnalysisState, claimed: Set<AnalysisUnit>): Group[] {
  return state.units
    .filter(
      (unit) =>
        isFree(unit) && !claimed.has(unit) && unit.text.length <= COPYRIGHT_LENGTH && !/^[-—–«]/u.test(unit.text),
    )
    .filter((unit) => hasCopyrightMark(unit.text))
    .map((unit) => ({ kind: "copyright", units: [unit] }));
}

export function setExtraMatterAside(state: AnalysisState): void {
  const claimed = new Set<AnalysisUnit>();
  const groups = [
    ...titledGroups(state, claimed),
    ...untitledTables(state, claimed),
    ...copyrightLines(state, claimed),
  ];
  const position = new Map(state.units.map((unit, at) => [unit, at]));
  groups.sort((a, b) => position.get(a.units[0]!)! - position.get(b.units[0]!)!);
  for (const group of groups) {
    if (state.options.keep.includes(group.kind)) {
      for (const unit of group.units) if (unit.heading === undefined) unit.forced = true;
      state.decide(group.units[0]!, group.kind, "extra", "likely", false);
    } else state.leaveAside(group.units, group.kind);
  }
}
