// The import analysis: a manuscript read turned into the content of a book, with every decision
// it was not sure of and the matter it left aside. A pure function of the read and the options.

import type { ManuscriptRead } from "../record";
import { buildContent } from "./content";
import { setExtraMatterAside } from "./extra";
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

export function analyzeManuscript(read: ManuscriptRead, options?: AnalysisOptions): AnalysisResult {
  const { units, notes } = buildUnits(read.paragraphs);
  const state = new AnalysisState(units, notes, read, withDefaults(options));
  for (const pass of PASSES) pass(state);
  const { content, decisions } = buildContent(state);
  return { content, decisions, removed: [...state.removed.values()], meta: state.meta, stats: state.stats };
}
