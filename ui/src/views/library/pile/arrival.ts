// What an import under way brings to the pile: its phase and, once read, its counts.

import type { AnalysisResult } from "../../../import/analysis/types";
import type { Arrival } from "./figures";
import { wordsOf } from "../words";

type Importing = { phase: Arrival["phase"]; result: AnalysisResult | null };

export function arrivalOf(imports: Importing): Arrival | null {
  if (imports.phase === "idle") return null;
  const result = imports.phase === "ready" ? imports.result : undefined;
  if (!result) return { phase: imports.phase, words: 0, chapters: 0, dialogue: 0 };
  const chapters = result.content.filter((item) => item.type === "heading" && item.role === "chapter").length;
  return {
    phase: imports.phase,
    words: wordsOf(result.stats.words),
    chapters,
    dialogue: wordsOf(result.stats.dialogueLines),
  };
}
