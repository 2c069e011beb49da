// Guessing whether a manuscript is French or English from its commonest words, its guillemets and
// the keywords of its short heading lines.

import { ANALYSIS } from "../analysis/constants";
import { parseHeading, type Language } from "./headings";

const STOP_WORDS: Record<Language, ReadonlySet<string>> = {
  fr: new Set(
    (
      "le la les des du de et que qui une est pas dans pour je il elle nous vous ne se l qu j c au aux mais avec sur ce " +
      "cette ses sa ils elles était"
    ).split(" "),
  ),
  en: new Set(
    "the and of to that was he she his her with for had not you it is in this they but from have were said".split(" "),
  ),
};

/** What the guess reads of a unit of the analysis. */
export interface GuessedUnit {
  kind: string;
  heading?: number;
  text: string;
  lines: string[];
}

export interface LanguageGuess {
  fr: number;
  en: number;
  language: Language;
}

export function guessLanguage(units: readonly GuessedUnit[]): LanguageGuess {
  const score = { fr: 0, en: 0 };
  for (const unit of units) {
    if (unit.kind === "body" && unit.heading === undefined) {
      for (const [word] of unit.text.toLowerCase().matchAll(/\p{L}+/gu)) {
        if (STOP_WORDS.fr.has(word)) score.fr += 1;
        if (STOP_WORDS.en.has(word)) score.en += 1;
      }
      for (const _ of unit.text.matchAll(/[«»]/gu)) score.fr += ANALYSIS.guillemetWeight;
    }
    if (unit.text.length <= ANALYSIS.maxTitleLength) {
      const heading = parseHeading(unit.lines[0] ?? unit.text);
      if (heading?.role) for (const language of heading.langs) score[language] += ANALYSIS.keywordWeight;
    }
  }
  return { ...score, language: score.en > score.fr ? "en" : ANALYSIS.defaultLanguage };
}
