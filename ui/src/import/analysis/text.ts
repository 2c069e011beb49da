// The passes over the running text: scene breaks from ornaments and blank lines, dialogue written
// with dashes or in guillemets, underline that stands for italic, and the author from the file.

import { isPlaceholderCreator } from "../headings/matter";
import { ANALYSIS } from "./constants";
import {
  hasDialogueStyle,
  isAttribution,
  isBody,
  isDialogueLike,
  isFree,
  isOrnamentLine,
  isPlace,
  isSingleDash,
  isTitleLike,
  shortRuns,
} from "./lineTests";
import type { AnalysisState } from "./state";
import type { AnalysisUnit } from "./types";
import { cutEnd, cutStart, emptyUnit, mergeRuns, runsText } from "./units";

const becomeSceneBreak = (unit: AnalysisUnit) => {
  unit.kind = "sceneBreak";
  unit.runs = [];
  unit.text = "";
};

/** Pass 24: ornament lines become scene breaks; those at an edge, by a place or doubled are dropped. */
export function markSceneBreaks(state: AnalysisState): void {
  const units = state.units;
  units.forEach((unit, at) => {
    if (!isOrnamentLine(unit)) return;
    const lone = /^[—–-]$/u.test(unit.text.trim()) && unit.align !== "center";
    if (lone && isDialogueLike(units[at - 1]) && isDialogueLike(units[at + 1])) return;
    becomeSceneBreak(unit);
  });
  const misplaced = (unit: AnalysisUnit, at: number, list: AnalysisUnit[]) =>
    unit.kind === "sceneBreak" &&
    (at === 0 ||
      at === list.length - 1 ||
      isPlace(list[at - 1]) ||
      isPlace(list[at + 1]) ||
      list[at - 1]!.kind === "sceneBreak");
  for (;;) {
    const list = state.units;
    const gone = list.filter((unit, at) => misplaced(unit, at, list));
    if (gone.length === 0) break;
    state.leaveAside(gone);
  }
  for (const unit of state.units) if (unit.kind === "sceneBreak") state.decide(unit, "sceneBreak", "ornament", "sure");
}

/** Pass 25: more blank lines than usual between paragraphs: a scene break, or a chapter pushed down the page. */
export function readBlankLines(state: AnalysisState): void {
  const { gapBaseline, words } = state.stats;
  const runs = shortRuns(state);
  const extra: AnalysisUnit[] = [];
  state.units.forEach((unit, at) => {
    if (!isFree(unit) || !isFree(state.units[at - 1]) || unit.gapBefore <= gapBaseline) return;
    if (unit.gapBefore >= ANALYSIS.pagePushGap && isTitleLike(state, unit) && !runs.has(unit))
      state.decide(unit, "chapter", "pagePush", "possible", false);
    else extra.push(unit);
  });
  const rare = gapBaseline === 0 && extra.length * ANALYSIS.blankLineRareWords <= words;
  const confidence = rare ? "likely" : "possible";
  const breaks = state.options.blankLineBreaks;
  for (const unit of extra) {
    if (!breaks) {
      state.decide(unit, "sceneBreak", "blankLine", confidence, false);
      continue;
    }
    const sceneBreak = emptyUnit(unit.source);
    sceneBreak.kind = "sceneBreak";
    state.units.splice(state.units.indexOf(unit), 0, sceneBreak);
    state.decide(sceneBreak, "sceneBreak", "blankLine", confidence, true);
  }
}

const DASH_AND_SPACE = /^(?:--|[-\u2010-\u2015\u2212])\s+\S/u;
const BEGINS_WITH_DASH = /^(?:--|[-\u2010-\u2015\u2212])/u;
const LEADING_DASH = /^(--|[-\u2010-\u2015\u2212])(\s*)(?=\S)/u;
const LONG_DASH = /^[—–―−]/u;
const ENDS_LINE = /[.!?…»"”]$/u;
const OPENS_SPEECH = /^[\p{L}«"“‘'(]/u;

/** Pass 26: lines opened by a dash (or set in a dialogue style) are dialogue, unless they form a list. */
export function findDialogue(state: AnalysisState): void {
  const units = state.units;
  const dashWriting =
    units.filter((unit) => isFree(unit) && DASH_AND_SPACE.test(unit.text)).length >= ANALYSIS.dashStyleMin;
  const listItem = (unit: AnalysisUnit) =>
    isDialogueLike(unit) &&
    !(dashWriting && LONG_DASH.test(unit.text)) &&
    !hasDialogueStyle(unit) &&
    unit.text.length <= ANALYSIS.maxTitleLength &&
    !ENDS_LINE.test(unit.text);
  const lists = new Set<AnalysisUnit>();
  for (let at = 0; at < units.length;) {
    const start = at;
    while (at < units.length && listItem(units[at]!)) at++;
    if (at - start >= ANALYSIS.listMinItems) units.slice(start, at).forEach((unit) => lists.add(unit));
    if (at === start) at++;
  }
  const speak = (unit: AnalysisUnit) => {
    unit.kind = "dialogue";
    state.stats.dialogueLines += 1;
  };
  units.forEach((unit, at) => {
    if (!isFree(unit) || unit.ornament || unit.text === "" || lists.has(unit)) return;
    if (
      (unit.listText !== undefined && isSingleDash(unit.listText)) ||
      (!BEGINS_WITH_DASH.test(unit.text) && hasDialogueStyle(unit))
    ) {
      speak(unit);
      return;
    }
    const dash = LEADING_DASH.exec(unit.text);
    if (!dash || isAttribution(state, at)) return;
    const spaced = dash[2] !== "";
    const long = LONG_DASH.test(dash[1]!);
    if (!spaced && !(OPENS_SPEECH.test(unit.text.slice(dash[0].length)) && (long || dashWriting))) return;
    unit.runs = cutStart(unit.runs, dash[0].length);
    unit.text = runsText(unit.runs);
    speak(unit);
  });
}

interface Exchange {
  first: AnalysisUnit;
  last: AnalysisUnit;
}

const count = (text: string, char: string) => text.split(char).length - 1;

/** Pass 27: « Speech, — said she, — more speech. » written as one paragraph and its dialogue lines. */
export function readGuillemetExchanges(state: AnalysisState): void {
  const units = state.units;
  const exchanges: Exchange[] = [];
  units.forEach((unit, at) => {
    if (!isFree(unit) || !unit.text.startsWith("«") || count(unit.text, "«") <= count(unit.text, "»")) return;
    let end = at + 1;
    while (units[end]?.kind === "dialogue") end++;
    const last = units[end - 1]!;
    if (end > at + 1 && last.text.endsWith("»")) exchanges.push({ first: unit, last });
  });
  if (exchanges.length < ANALYSIS.guillemetExchangeMin) return;
  const rewrite = state.options.guillemetExchanges;
  state.decide(null, "guillemetExchanges", "exchange", "possible", rewrite, exchanges.length);
  if (!rewrite) return;
  for (const { first, last } of exchanges) {
    first.runs = cutStart(first.runs, /^«\s*/u.exec(first.text)![0].length);
    first.text = runsText(first.runs);
    first.kind = "dialogue";
    state.stats.dialogueLines += 1;
    last.runs = cutEnd(last.runs, /\s*»$/u);
    last.text = runsText(last.runs);
  }
}

/** Pass 28: a text that underlines and never italicises meant italic by its underline. */
export function readUnderlineAsItalic(state: AnalysisState): void {
  const units = state.units.filter((unit) => isBody(unit) || unit.kind === "dialogue");
  let total = 0;
  let underlined = 0;
  let italic = 0;
  for (const unit of units)
    for (const run of unit.runs) {
      total += run.text.length;
      if (run.underline) underlined += run.text.length;
      if (run.italic) italic += run.text.length;
    }
  if (underlined < ANALYSIS.underlineMinChars || italic > ANALYSIS.italicAlmostAbsent * total) return;
  const rewrite = state.options.underlineAsItalic;
  state.decide(null, "underlineAsItalic", "underline", "possible", rewrite, underlined);
  if (!rewrite) return;
  for (const unit of units) {
    for (const run of unit.runs) if (run.underline) run.italic = true;
    unit.runs = mergeRuns(unit.runs);
  }
}

/** Pass 29: without an author on the title page, the file's creator, unless a word processor's default. */
export function takeAuthorFromFile(state: AnalysisState): void {
  const creator = state.read.meta.creator;
  if (!state.authorFound && creator && !isPlaceholderCreator(creator)) state.meta.author = creator;
}
