// The words and line shapes of a book's front and back matter in French and English: tables of
// contents, copyright lines, title pages, author lines, scene-break ornaments and end marks.
// Both languages are always active; lines are matched folded (accents dropped) and in lower case.

import { ANALYSIS } from "../analysis/constants";
import { foldText, slugOf } from "./fold";
import { parseHeading } from "./headings";

// The vocabulary tests of a line are asked one after the other of the same text: the last text
// folded is kept with its fold, so that the line is folded once for all of them.
let lastFold = { text: "", folded: "" };

/** Accents dropped and lower case: the form every vocabulary word is matched against. */
export function foldLower(text: string): string {
  if (text !== lastFold.text) lastFold = { text, folded: foldText(text).toLowerCase() };
  return lastFold.folded;
}

const VOCABULARY = {
  sections: [
    "avant-propos",
    "preface",
    "introduction",
    "note de l'auteur",
    "note de l'autrice",
    "note de l'editeur",
    "postface",
    "remerciements",
    "remerciement",
    "annexe",
    "annexes",
    "glossaire",
    "lexique",
    "personnages",
    "post-scriptum",
    "foreword",
    "author's note",
    "authors note",
    "note from the author",
    "editor's note",
    "afterword",
    "acknowledgements",
    "acknowledgments",
    "acknowledgement",
    "acknowledgment",
    "appendix",
    "appendices",
    "glossary",
    "dramatis personae",
    "cast of characters",
  ],
  tocTitles: ["table des matieres", "sommaire", "contents", "table of contents"],
  alsoBy: [
    "du meme auteur",
    "de la meme autrice",
    "ouvrages du meme auteur",
    "a propos de l'auteur",
    "a propos de l'autrice",
    "dans la meme collection",
    "also by",
    "other books by",
    "books by",
    "about the author",
    "by the same author",
  ],
  authorPrefix: ["par", "de", "by"],
  genres: [
    "roman",
    "nouvelle",
    "recit",
    "polar",
    "conte",
    "essai",
    "a novel",
    "novel",
    "a novella",
    "novella",
    "a story",
    "short story",
    "a short story",
    "a memoir",
    "memoir",
  ],
  wordCount: ["mots", "words"],
  approx: ["environ", "approximativement", "approx", "~", "≈", "about", "approximately", "around"],
  copyright: [
    "copyright",
    "tous droits reserves",
    "depot legal",
    "isbn",
    "acheve d'imprimer",
    "imprime en",
    "all rights reserved",
    "printed in",
  ],
  streets: [
    "rue",
    "avenue",
    "boulevard",
    "chemin",
    "allee",
    "impasse",
    "place",
    "quai",
    "street",
    "road",
    "lane",
    "drive",
    "st",
    "rd",
  ],
  dedicationStart: ["a", "pour", "a la memoire de", "for", "to", "in memory of"],
} as const;

/**
 * A vocabulary as regular-expression alternatives over folded text, longer words first: an
 * apostrophe also matches ’, a space any run of white space, a hyphen a hyphen, a space or nothing.
 */
function alternatives(words: readonly string[]): string {
  return [...words]
    .sort((a, b) => b.length - a.length)
    .map((word) =>
      [...word]
        .map((char) => {
          if (char === "'") return "['’]";
          if (char === " ") return "\\s+";
          if (char === "-") return "(?:-|\\s|)";
          return char.replace(/[.*+?^${}()|[\]\\]/gu, "\\$&");
        })
        .join(""),
    )
    .join("|");
}

const words = Object.fromEntries(
  Object.entries(VOCABULARY).map(([key, list]) => [key, `(?:${alternatives(list)})`]),
) as Record<keyof typeof VOCABULARY, string>;

const SPACED = (chars: string, min: number, max = "") => `(?:[${chars}]\\s*){${min},${max}}`;
const ORNAMENT = new RegExp(
  `^(?:${[
    SPACED("*", 1, "5"),
    "⁂",
    SPACED("#", 1, "3"),
    SPACED("~", 1, "5"),
    "§",
    SPACED("—–\\-", 1, "7"),
    SPACED("_", 3),
    SPACED("=", 3),
    `(?:[\\-–—~*]\\s*)?${SPACED("oO0", 3, "3")}(?:[\\-–—~*]\\s*)?`,
    SPACED("•·●○◦", 1, "5"),
    SPACED(".", 3, "5"),
    SPACED("❦❧☙✻✽❋✦✧◆◇❖★☆♦∗※", 1, "5"),
  ].join("|")})$`,
  "u",
);
const END_MARK = /^(?:(?:fin|the end)\.?|#\s*#\s*#|-30-)$/iu;

/** A scene-break ornament line: asterisks, dashes, a fleuron and the like. */
export const isOrnamentText = (text: string): boolean => ORNAMENT.test(text.trim());
/** "Fin", "The End", "###", "-30-". */
export const isEndMark = (text: string): boolean => END_MARK.test(text.trim());

const LEADERS = "(?:\\s*[.…·_]){2,}\\s*";
const TRAILING_PAGE = new RegExp(`(?:${LEADERS}|\\s+)\\d{1,4}$`, "u");
const LEADER_PAGE = new RegExp(`${LEADERS}\\d{1,4}$`, "u");
const TOC_ENTRY = new RegExp(`^\\S.{0,78}?(?:${LEADERS}|\\s+)\\d{1,4}$`, "u");

/** The text without a trailing page number (leaders or white space, then 1 to 4 digits). */
export const cutPageNumber = (text: string): string => text.replace(TRAILING_PAGE, "");
/** A table-of-contents entry followed by its page number. */
export const isTocEntryWithPage = (text: string): boolean => TOC_ENTRY.test(text.trim());

/** The heading reading of a line, or of the line without its trailing page number. */
export function parseEntry(text: string): ReturnType<typeof parseHeading> {
  return parseHeading(text) ?? parseHeading(cutPageNumber(text));
}

/** Ends with leaders and a page number, or is a heading once its page number is cut. */
export function endsWithPageNumber(text: string): boolean {
  const line = text.trim();
  if (LEADER_PAGE.test(line)) return true;
  const cut = cutPageNumber(line);
  return cut !== line && parseHeading(line) === null && parseHeading(cut) !== null;
}

const wholeLine = (source: string) => new RegExp(`^${source}$`, "u");
const SECTION = wholeLine(`${words.sections}(?:\\s+(?:\\d{1,2}|[ivxlc]{1,5}|\\p{L}))?\\s*[:.]?`);
const TOC_TITLE = wholeLine(`${words.tocTitles}\\s*[:.]?`);
const ALSO_BY_TITLE = wholeLine(`${words.alsoBy}\\s*[:.]?`);
const AUTHOR_PREFIX = new RegExp(`^${words.authorPrefix}\\s+`, "u");
const AUTHOR_NAME = new RegExp(`^\\p{Lu}[\\p{L}.'’-]*(?: [\\p{L}.'’-]+){0,${ANALYSIS.maxAuthorWords - 1}}$`, "u");
const GENRE = wholeLine(`(?:(?:un|une|a|an)\\s+)?${words.genres}\\.?`);
const WORD_COUNT = wholeLine(
  `(?:\\(\\s*)?(?:${words.approx}\\s*)?\\d[\\d\\s.,\\u00A0\\u202F\\u2009]*\\s*${words.wordCount}\\.?\\)?`,
);
const CONTACT = [
  /[^\s@]+@[^\s@]+\.[^\s@]+/u,
  /(?:https?:\/\/|www\.)\S+/u,
  /(?:\+\d|(?<![\p{L}\p{N}])0\d)(?:[ .-]?\d){8,}/u,
  /^\d{5}\s+\p{L}/u,
  new RegExp(`^\\d{1,4}\\s*(?:bis|ter)?[,\\s]+${words.streets}(?!\\p{L})`, "u"),
];
const COPYRIGHT = new RegExp(`©|(?<![\\p{L}\\p{N}])${words.copyright}(?![\\p{L}\\p{N}])`, "u");
const DEDICATION = new RegExp(`^${words.dedicationStart}\\s`, "u");

const folded = (text: string) => foldLower(text.trim());

// No whole line of these vocabularies is longer: prose is turned away before it is folded.
const LONGEST_MATTER_LINE = 80;
const wholeMatterLine = (pattern: RegExp) => (text: string) =>
  text.length <= LONGEST_MATTER_LINE && pattern.test(folded(text));

/** "Preface", "Annexe B", "Acknowledgements:" and the other sections of a book. */
export const isSectionHeading = wholeMatterLine(SECTION);
export const isTocTitle = wholeMatterLine(TOC_TITLE);
export const isAlsoByTitle = wholeMatterLine(ALSO_BY_TITLE);
export const isGenreLine = wholeMatterLine(GENRE);
export const isWordCountLine = wholeMatterLine(WORD_COUNT);
export const isContactLine = (text: string): boolean => CONTACT.some((pattern) => pattern.test(folded(text)));
export const hasCopyrightMark = (text: string): boolean => COPYRIGHT.test(foldLower(text));
export const beginsLikeDedication = (text: string): boolean => DEDICATION.test(folded(text));

/** At most 40 characters and 4 words of letters, stops, apostrophes and hyphens, beginning with a capital. */
export const looksLikeAuthorName = (name: string): boolean =>
  name.length <= ANALYSIS.maxAuthorLength && AUTHOR_NAME.test(name);

/** The name of an author line ("by Jane Doe", "par Marie Curie"), or null. */
export function authorLineName(text: string): string | null {
  const line = text.trim();
  // The prefixes are plain ASCII: the prefix is as long in the folded line as in the line.
  const prefix = AUTHOR_PREFIX.exec(foldLower(line));
  if (!prefix) return null;
  const name = line.slice(prefix[0].length).trim();
  return name !== "" && looksLikeAuthorName(name) ? name : null;
}

const PLACEHOLDER_CREATORS = new Set(
  [
    "Microsoft Office User",
    "Utilisateur de Microsoft Office",
    "Usuario de Microsoft Office",
    "user",
    "admin",
    "Administrator",
  ].map(slugOf),
);

/** A name that word processors put in the creator field by default, never the author's. */
export const isPlaceholderCreator = (name: string): boolean => PLACEHOLDER_CREATORS.has(slugOf(name));

/** How a note kept in the text is written, by language. */
export const NOTE_MARKERS = {
  fr: { open: " [Note : ", close: "]" },
  en: { open: " [Note: ", close: "]" },
} as const;
