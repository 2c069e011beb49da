// What the review asks about: the analysis's unsure decisions as question states, settled by an
// answer or by the writer's own edits of the preview; the points still undecided; and what the
// plan and the text show of the open questions.
import { regionsOf, type PlaceTypeSet } from "../../book";
import { placeTypeOf } from "../fromManuscript";
import { RegionBlock } from "../../book/region/block.svelte";
import { texts } from "../../i18n/texts";
import type { BlockId, EditorBlock, Wyst } from "../../wyst";
import type { AnalysisOptions, ImportDecision } from "../analysis/types";
import type { BaselinePlace } from "../pending-state";

export type QuestionKind = "place" | "chapter" | "opening" | "other";

export interface QuestionState {
  /** The decision's kind, ":" and its index. */
  readonly key: string;
  readonly kind: QuestionKind | undefined;
  readonly decision: ImportDecision;
  readonly blockId: BlockId | undefined;
  readonly block: EditorBlock | undefined;
  readonly answered: boolean;
  readonly open: boolean;
}

/** A place of the preview as it was built. */
export type { BaselinePlace };
export type Baseline = ReadonlyMap<BlockId, BaselinePlace>;

export const PLACE_KINDS: ReadonlySet<string> = new Set([
  "part",
  "chapter",
  "scene",
  "prologue",
  "interlude",
  "epilogue",
  "section",
]);
/** Kinds and rules that the drawers handle rather than a question. */
const DRAWER_KINDS: ReadonlySet<string> = new Set(["guillemetExchanges", "underlineAsItalic"]);

export const decisionKey = (decision: Pick<ImportDecision, "kind" | "index">): string =>
  `${decision.kind}:${decision.index}`;

export function baselineOf(editor: Wyst): Map<BlockId, BaselinePlace> {
  const baseline = new Map<BlockId, BaselinePlace>();
  let previous: BlockId | undefined;
  for (const entry of regionsOf(editor)?.list ?? []) {
    baseline.set(entry.block.id, { type: entry.type, parentId: entry.parent?.block.id, prevId: previous });
    previous = entry.block.id;
  }
  return baseline;
}

export function isAsked(decision: ImportDecision): boolean {
  if (decision.confidence === "sure" && decision.applied) return false;
  if (DRAWER_KINDS.has(decision.kind) || decision.rule === "extra") return false;
  return !(decision.kind === "sceneBreak" && decision.rule === "blankLine");
}

export function questionKind(decision: ImportDecision): QuestionKind | undefined {
  if (decision.kind === "noStructure") return undefined;
  if (decision.kind === "openingText") return "opening";
  if (PLACE_KINDS.has(decision.kind)) {
    if (decision.applied) return decision.confidence === "likely" ? "place" : "other";
    return decision.kind === "chapter" ? "chapter" : undefined;
  }
  return "other";
}

export interface StatesInput {
  readonly decisions: readonly ImportDecision[];
  readonly editor: Wyst;
  readonly blockIds: ReadonlyMap<number, BlockId>;
  readonly baseline: Baseline;
  readonly answered: ReadonlySet<string>;
  readonly openingText: AnalysisOptions["openingText"];
}

/** The preview's places now, for the comparisons with the baseline. */
function placesNow(editor: Wyst, baseline: Baseline) {
  const parentOf = new Map<BlockId, BlockId | undefined>();
  const previousOf = new Map<BlockId, BlockId | undefined>();
  let previous: BlockId | undefined;
  for (const entry of regionsOf(editor)?.list ?? []) {
    parentOf.set(entry.block.id, entry.parent?.block.id);
    previousOf.set(entry.block.id, previous);
    if (baseline.has(entry.block.id)) previous = entry.block.id;
  }
  return { parentOf, previousOf };
}

/** The blocks before the first place. */
export const openingBlocks = (editor: Wyst): readonly EditorBlock[] => regionsOf(editor)?.preamble.blocks ?? [];

export function questionStates(input: StatesInput): QuestionState[] {
  const { editor, baseline } = input;
  const now = placesNow(editor, baseline);
  const isPlaceNow = (id: BlockId | undefined) => id !== undefined && editor.blocks.get(id) instanceof RegionBlock;
  const opening = new Set(openingBlocks(editor).map((block) => block.id));

  const settledByEdits = (kind: QuestionKind, id: BlockId, block: EditorBlock | undefined): boolean => {
    if (!block) return true;
    if (kind === "opening") return input.openingText === "chapter" || input.openingText === "drop" || !opening.has(id);
    if (kind !== "place") return false;
    if (!(block instanceof RegionBlock)) return true;
    const base = baseline.get(id);
    if (!base) return false;
    if (block.regionType !== base.type) return true;
    const parent = now.parentOf.get(id);
    if (parent !== base.parentId && (parent === undefined || baseline.has(parent))) return true;
    const previous = now.previousOf.get(id);
    return previous !== base.prevId && (base.prevId === undefined || isPlaceNow(base.prevId));
  };

  return input.decisions.filter(isAsked).map((decision) => {
    const key = decisionKey(decision);
    const kind = questionKind(decision);
    const blockId = input.blockIds.get(decision.index);
    const block = blockId === undefined ? undefined : editor.blocks.get(blockId);
    const answered =
      input.answered.has(key) || (kind !== undefined && blockId !== undefined && settledByEdits(kind, blockId, block));
    return {
      key,
      kind,
      decision,
      blockId,
      block,
      answered,
      open: kind !== undefined && block !== undefined && !answered,
    };
  });
}

export interface Point {
  readonly key: string;
  /** The content index the point is about. */
  readonly index: number;
  readonly label: string;
}

/** White space collapsed and trimmed, cut to 38 characters with "…". */
export function shortened(text: string, limit = 38): string {
  const flat = text.replace(/\s+/g, " ").trim();
  return flat.length > limit ? `${flat.slice(0, limit).trimEnd()}…` : flat;
}

const typeName = (kind: string, types: PlaceTypeSet) => {
  const id = placeTypeOf(kind, types).id;
  return types[id]?.name || id;
};

function pointLabel(decision: ImportDecision, types: PlaceTypeSet): string {
  const words = texts.importReview.point;
  if (decision.kind === "openingText") return words.opening(decision.count ?? 0);
  if (decision.kind === "noStructure") return words.noStructure;
  if (decision.original === "") return words.generic;
  const what = PLACE_KINDS.has(decision.kind)
    ? typeName(decision.kind, types)
    : decision.kind === "sceneBreak"
      ? words.sceneBreak
      : words.text;
  return words.readAs(shortened(decision.original), what);
}

export function pointsOf(states: readonly QuestionState[], types: PlaceTypeSet): Point[] {
  return states
    .filter((state) => !state.answered)
    .map((state) => ({ key: state.key, index: state.decision.index, label: pointLabel(state.decision, types) }));
}

export interface PlanDoubts {
  /** Places with an open "place" question. */
  readonly marks: ReadonlySet<BlockId>;
  /** Lines with an open "chapter" question: possible chapters. */
  readonly ghosts: ReadonlySet<BlockId>;
  /** The question about the text before the first place is open. */
  readonly opening: boolean;
}

export function planDoubtsOf(states: readonly QuestionState[]): PlanDoubts {
  const open = states.filter((state) => state.open);
  const ids = (kind: QuestionKind) =>
    new Set(open.filter((state) => state.kind === kind).map((state) => state.blockId!));
  return { marks: ids("place"), ghosts: ids("chapter"), opening: open.some((state) => state.kind === "opening") };
}

export interface Question {
  readonly key: string;
  readonly kind: QuestionKind;
  readonly blockId: BlockId;
  /** The name of the book's type for the decision's kind. */
  readonly as: string;
  readonly original: string;
  readonly rule: string;
  readonly count: number;
  readonly other: "part" | "chapter";
}

export function questionsOf(states: readonly QuestionState[], types: PlaceTypeSet): Question[] {
  return states
    .filter((state) => state.open)
    .map((state) => ({
      key: state.key,
      kind: state.kind!,
      blockId: state.blockId!,
      as: typeName(state.decision.kind, types),
      original: state.decision.original,
      rule: state.decision.rule,
      count: state.decision.count ?? 0,
      other: state.decision.kind === "chapter" ? "part" : "chapter",
    }));
}
