// Numbers of headings: figures, Roman numerals and the number words of French and English.

import { ANALYSIS } from "../analysis/constants";
import { slugOf } from "./fold";

const ENGLISH_ONES = [
  "one",
  "two",
  "three",
  "four",
  "five",
  "six",
  "seven",
  "eight",
  "nine",
  "ten",
  "eleven",
  "twelve",
  "thirteen",
  "fourteen",
  "fifteen",
  "sixteen",
  "seventeen",
  "eighteen",
  "nineteen",
];
const ENGLISH_TENS = ["twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"];
const ENGLISH_IRREGULAR_ORDINALS: Record<string, string> = {
  one: "first",
  two: "second",
  three: "third",
  five: "fifth",
  eight: "eighth",
  nine: "ninth",
  twelve: "twelfth",
};

const FRENCH_ONES = [
  "un",
  "deux",
  "trois",
  "quatre",
  "cinq",
  "six",
  "sept",
  "huit",
  "neuf",
  "dix",
  "onze",
  "douze",
  "treize",
  "quatorze",
  "quinze",
  "seize",
  "dix-sept",
  "dix-huit",
  "dix-neuf",
];
const FRENCH_TENS = ["vingt", "trente", "quarante", "cinquante", "soixante"];

function englishCardinals(): string[] {
  const words = [...ENGLISH_ONES];
  for (const ten of ENGLISH_TENS) words.push(ten, ...ENGLISH_ONES.slice(0, 9).map((one) => `${ten}-${one}`));
  words.push("one-hundred");
  return words;
}

function englishOrdinal(cardinal: string): string {
  const cut = cardinal.lastIndexOf("-") + 1;
  const last = cardinal.slice(cut);
  const ordinal = ENGLISH_IRREGULAR_ORDINALS[last] ?? (last.endsWith("y") ? `${last.slice(0, -1)}ieth` : `${last}th`);
  return cardinal.slice(0, cut) + ordinal;
}

function frenchCardinals(): string[] {
  const words = [...FRENCH_ONES];
  for (const ten of FRENCH_TENS)
    words.push(ten, `${ten}-et-un`, ...FRENCH_ONES.slice(1, 9).map((one) => `${ten}-${one}`));
  // 70 to 79 count on from soixante with the words of 10 to 19.
  words.push("soixante-dix", "soixante-et-onze", ...FRENCH_ONES.slice(11).map((one) => `soixante-${one}`));
  words.push("quatre-vingts", ...FRENCH_ONES.map((one) => `quatre-vingt-${one}`));
  words.push("cent");
  return words;
}

function frenchOrdinal(cardinal: string): string {
  // The s falls only from "vingts": trois stays whole in troisieme.
  const stem = cardinal.replace(/vingts$/, "vingt").replace(/e$/, "");
  if (stem.endsWith("cinq")) return `${stem}uieme`;
  if (stem.endsWith("neuf")) return `${stem.slice(0, -1)}vieme`;
  return `${stem}ieme`;
}

/** Slug to value, French words first then English, as a heading is tried. */
function numberWords(): Map<string, number> {
  const words = new Map<string, number>();
  const add = (word: string, value: number) => {
    if (!words.has(word)) words.set(word, value);
  };
  const french = frenchCardinals();
  french.forEach((word, at) => add(word, at + 1));
  ["premier", "premiere", "second", "seconde"].forEach((word, at) => add(word, at < 2 ? 1 : 2));
  french.forEach((word, at) => at > 0 && add(frenchOrdinal(word), at + 1));
  add("une", 1);
  add("quatre-vingt", 80);
  const english = englishCardinals();
  english.forEach((word, at) => add(word, at + 1));
  english.forEach((word, at) => add(englishOrdinal(word), at + 1));
  add("hundred", 100);
  return words;
}

export const NUMBER_WORDS: ReadonlyMap<string, number> = numberWords();

/** The most words in one number word: four, in "quatre-vingt-dix-sept" and its kin. */
const MOST_NUMBER_WORD_PARTS = Math.max(...[...NUMBER_WORDS.keys()].map((word) => word.split("-").length));

/**
 * Whether the text has more words than any number word, so that its slug cannot be one. Words are
 * cut at the white space and hyphens that cut the slug, and only characters below U+0300 make a
 * word: none of them is a mark, and each folds to something that is no break, so every word counted
 * here is a word of the slug. Any other character is taken for neither word nor break, which can
 * only count fewer words than the slug has.
 */
function hasMoreWordsThanNumbers(text: string): boolean {
  let words = 0;
  let inWord = false;
  for (let at = 0; at < text.length; at++) {
    const code = text.charCodeAt(at);
    if (code === 32 || code === 45 || (code >= 9 && code <= 13) || code === 0xa0) inWord = false;
    else if (code < 0x300 && !inWord) {
      if (++words > MOST_NUMBER_WORD_PARTS) return true;
      inWord = true;
    }
  }
  return false;
}

/** The value of the number word the text spells, however its joins are written. */
const numberWordValue = (text: string): number | undefined =>
  hasMoreWordsThanNumbers(text) ? undefined : NUMBER_WORDS.get(slugOf(text));

const ORDINAL_SUFFIX = "(?:ᵉʳ|ème|ère|er|re|st|nd|rd|th|e|è|ᵉ|ʳ)";
const FIGURES = new RegExp(`^(\\d{1,3})${ORDINAL_SUFFIX}?$`, "iu");
const ROMAN = /^M{0,3}(?:CM|CD|D?C{0,3})(?:XC|XL|L?X{0,3})(?:IX|IV|V?I{0,3})$/;
const ROMAN_WITH_SUFFIX = new RegExp(`^([IVXLCDM]+)${ORDINAL_SUFFIX}$`, "u");
const ROMAN_VALUES: Record<string, number> = { I: 1, V: 5, X: 10, L: 50, C: 100, D: 500, M: 1000 };

/** The value of a numeral in the standard subtractive form, or null. */
export function romanValue(numeral: string): number | null {
  if (numeral === "" || !ROMAN.test(numeral)) return null;
  let total = 0;
  for (let at = 0; at < numeral.length; at++) {
    const value = ROMAN_VALUES[numeral[at]!]!;
    const next = ROMAN_VALUES[numeral[at + 1] ?? ""] ?? 0;
    total += value < next ? -value : value;
  }
  return total;
}

function readNumber(text: string, bare: boolean): number | null {
  const figures = FIGURES.exec(text);
  if (figures) return Number(figures[1]);
  const word = numberWordValue(text);
  if (word !== undefined) return word;
  const roman = romanValue(text);
  if (roman !== null) return roman;
  if (bare) return null;
  if (/^[ivxlcdm]+$/.test(text)) return romanValue(text.toUpperCase());
  const suffixed = ROMAN_WITH_SUFFIX.exec(text);
  return suffixed ? romanValue(suffixed[1]!) : null;
}

/**
 * The number of a heading's label; `bare` for a line that is nothing but a number, where lower-case
 * Roman letters and suffixed numerals are not taken and the bound is lower.
 */
export function parseNumber(text: string, bare = false): number | null {
  const trimmed = text.trim().replace(/\.$/, "");
  if (trimmed === "") return null;
  const value = readNumber(trimmed, bare);
  return value !== null && value >= 1 && value <= (bare ? ANALYSIS.maxBareNumber : ANALYSIS.maxLabelNumber)
    ? value
    : null;
}
