// The import analysis: a manuscript read turned into the content of a book, with every decision
// it was not sure of and the matter it left aside. A pure function of the read and the options,
// run at once or a slice at a time.

import type { ManuscriptRead } from "../record";
import { buildContent } from "./content";
import { readEntriesAhead, setExtraMatterAside } from "./extra";
import { readFrontMatter } from "./front";
import {
  applyKeywords,
  chooseMode,
  demoteProseHeadings,
  dropEndMark,
  findSections,
  mapOutlineLevels,
  putListLabels,
  removeWholeFormatting,
  resolveNotes,
  takeBookTitle,
  takeStats,
} from "./outline";
import {
  checkConsistency,
  checkSanity,
  findKeywordLines,
  findNumberedSeries,
  findSignatureLook,
  suggestPageBreaks,
} from "./plain";
import { checkNumbering, foldHeadings, labelPlaces, takeTitlesFromNextLine } from "./places";
import { AnalysisState, withDefaults } from "./state";
import {
  findDialogue,
  markSceneBreaks,
  readBlankLines,
  readGuillemetExchanges,
  readUnderlineAsItalic,
  takeAuthorFromFile,
} from "./text";
import type { AnalysisOptions, AnalysisResult } from "./types";
import { buildUnits } from "./units";

/** In this order: a later pass sees what the earlier ones decided. */
const PASSES: readonly ((state: AnalysisState) => void)[] = [
  resolveNotes,
  removeWholeFormatting,
  dropEndMark,
  takeStats,
  setExtraMatterAside,
  putListLabels,
  demoteProseHeadings,
  takeBookTitle,
  chooseMode,
  findSections,
  mapOutlineLevels,
  applyKeywords,
  findKeywordLines,
  findNumberedSeries,
  findSignatureLook,
  checkConsistency,
  checkSanity,
  suggestPageBreaks,
  readFrontMatter,
  labelPlaces,
  takeTitlesFromNextLine,
  foldHeadings,
  checkNumbering,
  markSceneBreaks,
  readBlankLines,
  findDialogue,
  readGuillemetExchanges,
  readUnderlineAsItalic,
  takeAuthorFromFile,
];

/** The analysis in steps: it yields wherever it may stop for a while, and returns the result. */
function* analysisSteps(read: ManuscriptRead, options?: AnalysisOptions): Generator<void, AnalysisResult> {
  const { units, notes } = buildUnits(read.paragraphs);
  const state = new AnalysisState(units, notes, read, withDefaults(options));
  for (const pass of PASSES) {
    yield;
    if (pass === setExtraMatterAside) yield* readEntriesAhead(state);
    pass(state);
  }
  yield;
  const { content, decisions } = buildContent(state);
  return { content, decisions, removed: [...state.removed.values()], meta: state.meta, stats: state.stats };
}

export function analyzeManuscript(read: ManuscriptRead, options?: AnalysisOptions): AnalysisResult {
  const steps = analysisSteps(read, options);
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

/** The longest stretch of analysis between two turns of the event loop. */
export const ANALYSIS_SLICE_MS = 16;

/** A turn of the event loop: input, timers and frames are handled. */
const breathe = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * The same analysis, giving the event loop a turn about every `ANALYSIS_SLICE_MS` of work: the
 * window answers and draws while a long manuscript is analysed.
 */
export async function analyzeManuscriptCooperatively(
  read: ManuscriptRead,
  options?: AnalysisOptions,
): Promise<AnalysisResult> {
  const steps = analysisSteps(read, options);
  let sliceStart = performance.now();
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
    if (performance.now() - sliceStart >= ANALYSIS_SLICE_MS) {
      await breathe();
      sliceStart = performance.now();
    }
  }
}
