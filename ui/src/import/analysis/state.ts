// What the passes share: the units, the decisions made so far, the matter left aside, the meta and
// the stats, with a memo of heading readings (the same lines are read by many passes).

import { parseHeading, type ParsedHeading } from "../headings/headings";
import type { ManuscriptRead, ReadMeta } from "../record";
import { ANALYSIS } from "./constants";
import type {
  AnalysisOptions,
  AnalysisStats,
  AnalysisUnit,
  Confidence,
  LeftAside,
  LeftAsideKind,
  PlaceKind,
  PlaceRule,
} from "./types";

/** A decision before the content exists: on a unit, or on the whole text (`unit` null). */
export interface PendingDecision {
  unit: AnalysisUnit | null;
  kind: string;
  rule: string;
  confidence: Confidence;
  applied: boolean;
  count?: number;
}

export type Options = Required<AnalysisOptions>;

export const withDefaults = (options: AnalysisOptions = {}): Options => ({
  blankLineBreaks: options.blankLineBreaks ?? false,
  guillemetExchanges: options.guillemetExchanges ?? false,
  underlineAsItalic: options.underlineAsItalic ?? false,
  keep: options.keep ?? [],
  notesInText: options.notesInText ?? true,
  openingText: options.openingText ?? "keep",
});

export class AnalysisState {
  readonly decisions: PendingDecision[] = [];
  readonly removed = new Map<LeftAsideKind, LeftAside>();
  readonly meta: ReadMeta;
  readonly stats: AnalysisStats;
  mode: "assist" | "plain" = "plain";
  /** The paragraph index of the title found at the top of the file. */
  titleSource: number | null = null;
  authorFound = false;
  private readonly readings = new Map<string, ParsedHeading | null>();

  constructor(
    public units: AnalysisUnit[],
    readonly notes: readonly string[],
    readonly read: ManuscriptRead,
    readonly options: Options,
  ) {
    this.meta = { ...read.meta };
    this.stats = { words: 0, gapBaseline: 0, dialogueLines: 0, notes: notes.length };
  }

  /** `parseHeading`, remembered for the length of the analysis. */
  parse(text: string): ParsedHeading | null {
    let reading = this.readings.get(text);
    if (reading === undefined) {
      reading = parseHeading(text);
      this.readings.set(text, reading);
    }
    return reading;
  }

  decide(
    unit: AnalysisUnit | null,
    kind: string,
    rule: string,
    confidence: Confidence,
    applied = true,
    count?: number,
  ): void {
    const decision: PendingDecision = { unit, kind, rule, confidence, applied };
    if (count !== undefined) decision.count = count;
    this.decisions.push(decision);
  }

  /** Counts one piece of matter under its kind, keeping the first few samples. */
  count(kind: LeftAsideKind, sample?: string): void {
    let aside = this.removed.get(kind);
    if (!aside) {
      aside = { kind, count: 0, samples: [] };
      this.removed.set(kind, aside);
    }
    aside.count += 1;
    if (sample !== undefined && aside.samples.length < ANALYSIS.maxSamples) aside.samples.push(sample);
  }

  /** Takes the units out of the list, counting each under the kind (with its text) when one is given. */
  leaveAside(units: Iterable<AnalysisUnit>, kind?: LeftAsideKind): void {
    const gone = new Set(units);
    if (gone.size === 0) return;
    if (kind) for (const unit of this.units) if (gone.has(unit)) this.count(kind, unit.text);
    this.units = this.units.filter((unit) => !gone.has(unit));
  }

  /** Makes the unit a place of the kind; a unit without heading lines takes its text as its one line. */
  makePlace(unit: AnalysisUnit, kind: PlaceKind, rule: PlaceRule, confidence: Confidence): void {
    unit.kind = kind;
    unit.rule = rule;
    unit.confidence = confidence;
    if (unit.lines.length === 0) unit.lines = [unit.text];
  }
}
