// The units turned into the book's content, and the decisions pointed at the items they concern.

import { isPlace } from "./lineTests";
import type { AnalysisState, PendingDecision } from "./state";
import type { AnalysisUnit, ContentItem, ContentRun, ImportDecision, PlaceKind } from "./types";

/** Underline is read by the analysis but never written: the runs without it, merged again. */
function contentRuns(unit: AnalysisUnit): ContentRun[] {
  const runs: ContentRun[] = [];
  for (const { text, italic, bold } of unit.runs) {
    if (text === "") continue;
    const last = runs.at(-1);
    if (last && !!last.italic === !!italic && !!last.bold === !!bold) {
      last.text += text;
      continue;
    }
    const run: ContentRun = { text };
    if (italic) run.italic = italic;
    if (bold) run.bold = bold;
    runs.push(run);
  }
  return runs;
}

const roleOf = (kind: PlaceKind) => (kind === "part" ? "part" : kind === "scene" ? "scene" : "chapter");

function itemOf(unit: AnalysisUnit): ContentItem | null {
  if (unit.kind === "body" || unit.kind === "dialogue") {
    const runs = contentRuns(unit);
    return runs.length > 0 ? { type: unit.kind === "body" ? "paragraph" : "dialogue", runs } : null;
  }
  if (unit.kind === "sceneBreak") return { type: "sceneBreak" };
  if (!isPlace(unit)) return null;
  const kind = unit.kind as PlaceKind;
  return { type: "heading", role: roleOf(kind), placeType: kind, label: unit.label, title: unit.title };
}

export function buildContent(state: AnalysisState): { content: ContentItem[]; decisions: ImportDecision[] } {
  const content: ContentItem[] = [];
  const indexOf = new Map<AnalysisUnit, number>();
  const headings: PendingDecision[] = [];
  for (const unit of state.units) {
    const item = itemOf(unit);
    if (!item) continue;
    indexOf.set(unit, content.length);
    content.push(item);
    if (item.type === "heading")
      headings.push({
        unit,
        kind: unit.kind,
        rule: unit.rule ?? "headingLevel",
        confidence: unit.confidence ?? "sure",
        applied: true,
      });
  }
  const decisions: ImportDecision[] = [];
  for (const pending of [...headings, ...state.decisions]) {
    const index = pending.unit ? indexOf.get(pending.unit) : content.length > 0 ? 0 : undefined;
    if (index === undefined) continue;
    const decision: ImportDecision = {
      index,
      kind: pending.kind,
      rule: pending.rule,
      confidence: pending.confidence,
      original: pending.unit?.original ?? "",
      applied: pending.applied,
    };
    if (pending.count !== undefined) decision.count = pending.count;
    decisions.push(decision);
  }
  decisions.sort((a, b) => a.index - b.index);
  return { content, decisions };
}
