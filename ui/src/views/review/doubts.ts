// The review's doubts as the plan shows them: which rows carry the "?" mark, and the possible
// chapters shown after the row of the place that holds their line.
import { enclosingRegion } from "../../book/region/moves";
import { openingBlocks, shortened, type PlanDoubts } from "../../import/review/questions";
import type { EditorBlock, Wyst } from "../../wyst";
import type { Row } from "../book/plan/rows";

export interface PossibleChapter {
  readonly block: EditorBlock;
  readonly text: string;
}

export interface PlanMarks {
  /** Keys of the rows that carry the mark. */
  readonly marked: ReadonlySet<string>;
  /** Row key → the possible chapters shown after that row; "" for those shown before every row. */
  readonly after: ReadonlyMap<string, readonly PossibleChapter[]>;
}

export function planMarks(doubts: PlanDoubts, rows: readonly Row[], editor: Wyst): PlanMarks {
  const marked = new Set<string>();
  const opening = doubts.opening ? new Set(openingBlocks(editor).map((block) => block.id)) : new Set<string>();
  for (const row of rows) {
    if ((row.kind === "place" || row.kind === "sub") && doubts.marks.has(row.region.block.id)) marked.add(row.key);
    if (row.kind === "run" && row.owner === undefined && doubts.opening) marked.add(row.key);
    if (row.kind === "block" && opening.has(row.block.id)) marked.add(row.key);
  }
  const keys = new Set(rows.map((row) => row.key));
  const after = new Map<string, PossibleChapter[]>();
  for (const id of doubts.ghosts) {
    const block = editor.blocks.get(id);
    if (!block) continue;
    let place = enclosingRegion(block);
    while (place && !keys.has(place.id)) place = enclosingRegion(place);
    const key = place?.id ?? "";
    after.set(key, [...(after.get(key) ?? []), { block, text: shortened(block.textBehavior?.text ?? "") }]);
  }
  return { marked, after };
}
