// Heading lines in French and English: "Chapitre douze", "Part II: The Sea", "Deuxième partie",
// "Prologue", or a bare "3." — each read into its role, number and title.

import { foldedWithOrigins, isAscii } from "./fold";
import { parseNumber } from "./numbers";

export type HeadingRole = "part" | "chapter" | "scene" | "prologue" | "interlude" | "epilogue";
export type Language = "fr" | "en";

export interface ParsedHeading {
  role: HeadingRole | null;
  number: number | null;
  title: string;
  /** The languages whose profile read the line; empty for a bare number. */
  langs: Language[];
}

interface Profile {
  lang: Language;
  /** Keywords folded and lower-cased, by role; longer ones are tried first. */
  numbered: Partial<Record<HeadingRole, string[]>>;
  lone: Partial<Record<HeadingRole, string[]>>;
  /** A word allowed between the number sign and the number ("Chapter the First"). */
  article?: string;
}

const PROFILES: readonly Profile[] = [
  {
    lang: "fr",
    numbered: {
      chapter: ["chapitre", "chap", "ch"],
      part: ["partie", "livre", "tome", "volume", "acte"],
      scene: ["scene"],
    },
    lone: {
      prologue: ["prologue", "prelude"],
      interlude: ["interlude", "intermede", "entracte"],
      epilogue: ["epilogue"],
    },
  },
  {
    lang: "en",
    numbered: { chapter: ["chapter", "chap", "ch"], part: ["part", "book", "volume", "act"], scene: ["scene"] },
    lone: { prologue: ["prologue", "prelude"], interlude: ["interlude", "intermission"], epilogue: ["epilogue"] },
    article: "the",
  },
];

const NOT_WORD = "(?![\\p{L}\\p{N}])";
// Global, to be searched from a given place: the first match from there is the first of the text
// cut there, since the pattern looks neither behind nor at the start.
const LABEL_SEPARATOR = /\s*[:.–—]\s*|\s+-\s*|-\s+|\s+·\s+/gu;
const LEADING_DECORATION = /^[\s(—–\-*·•~]+/u;
const TRAILING_DECORATION = /[\s)—–\-*·•~.]+$/u;

const alternatives = (words: string[]) => [...words].sort((a, b) => b.length - a.length).join("|");

/** The keyword alternatives of some roles, each in a group named after its role. */
const roleGroups = (keywords: Partial<Record<HeadingRole, string[]>>) =>
  Object.entries(keywords)
    .map(([role, words]) => `(?<${role}>${alternatives(words)})`)
    .join("|");

const matchedRole = (match: RegExpExecArray): HeadingRole =>
  Object.entries(match.groups ?? {}).find(([name, value]) => name !== "rest" && value !== undefined)![0] as HeadingRole;

interface CompiledProfile {
  lang: Language;
  numbered: RegExp;
  lone: RegExp;
  invertedPart: RegExp;
}

const COMPILED: readonly CompiledProfile[] = PROFILES.map((profile) => ({
  lang: profile.lang,
  numbered: new RegExp(
    `^(?:${roleGroups(profile.numbered)})${NOT_WORD}\\.?\\s*(?:(?:n°|nº|no\\.|#)\\s*)?${profile.article ? `(?:${profile.article}\\s+)?` : ""}(?<rest>.+)$`,
    "u",
  ),
  lone: new RegExp(`^(?:${roleGroups(profile.lone)})${NOT_WORD}(?:\\s*(?:[:.–—]|-\\s)\\s*(?<rest>.*))?$`, "u"),
  invertedPart: new RegExp(`\\s(?:${alternatives(profile.numbered.part ?? [])})$`, "u"),
}));

interface Separator {
  start: number;
  end: number;
}

/** The first label separator at or after `from`. */
function findSeparator(text: string, from: number): Separator | null {
  LABEL_SEPARATOR.lastIndex = from;
  const match = LABEL_SEPARATOR.exec(text);
  return match && { start: match.index, end: match.index + match[0].length };
}

/** The text from `from` on, before and after its first label separator; the title is null when there is none. */
function splitAt(text: string, from: number, separator: Separator | null): [string, string | null] {
  if (!separator) return [text.slice(from), null];
  return [text.slice(from, separator.start), text.slice(separator.end)];
}

/** The text before and after the first label separator; the title is null when there is none. */
export function splitLabel(text: string): [string, string | null] {
  return splitAt(text, 0, findSeparator(text, 0));
}

type Reading = Omit<ParsedHeading, "langs">;

/**
 * A line read by every profile and as a bare number: its fold, its first label separator and its
 * label before it, found once for all.
 */
class HeadingLine {
  readonly folded: string;
  /** The index in the line of each folded character, then the line's length; none for ASCII, folded one to one. */
  readonly #origins: readonly number[] | null;
  #separator: Separator | null | undefined;
  #label: { label: string; title: string | null; folded: string } | undefined;

  constructor(readonly line: string) {
    if (isAscii(line)) {
      this.folded = line.toLowerCase();
      this.#origins = null;
    } else ({ folded: this.folded, origins: this.#origins } = foldedWithOrigins(line));
  }

  /** The index in the line of the folded character at `at` (the line's length past the last). */
  origin(at: number): number {
    return this.#origins ? this.#origins[at]! : at;
  }

  /**
   * `splitLabel` of the line cut at `from`: the line's first separator is the cut line's when it
   * begins at `from` or later, or when the line has none.
   */
  splitFrom(from: number): [string, string | null] {
    this.#separator ??= findSeparator(this.line, 0);
    const first = this.#separator;
    return splitAt(this.line, from, first === null || first.start >= from ? first : findSeparator(this.line, from));
  }

  /**
   * The label and title, and the label's fold: the line's fold up to the label's end, since a line
   * is folded character by character.
   */
  get label(): { label: string; title: string | null; folded: string } {
    if (this.#label) return this.#label;
    const [label, title] = this.splitFrom(0);
    let cut = 0;
    while (this.origin(cut) < label.length) cut++;
    return (this.#label = { label, title, folded: this.folded.slice(0, cut) });
  }
}

function readWith(profile: CompiledProfile, heading: HeadingLine): Reading | null {
  const { line, folded } = heading;
  // A match runs to the end of the line: its rest is the line from where the rest begins.
  const restStart = (match: RegExpExecArray) => {
    const rest = match.groups?.rest;
    return rest === undefined ? line.length : heading.origin(match[0].length - rest.length);
  };
  const numbered = profile.numbered.exec(folded);
  if (numbered) {
    const [label, title] = heading.splitFrom(restStart(numbered));
    const number = parseNumber(label);
    return number === null ? null : { role: matchedRole(numbered), number, title: title?.trim() ?? "" };
  }
  const lone = profile.lone.exec(folded);
  if (lone) return { role: matchedRole(lone), number: null, title: line.slice(restStart(lone)).trim() };
  const { label, title, folded: foldedLabel } = heading.label;
  const part = profile.invertedPart.exec(foldedLabel);
  if (!part) return null;
  const number = parseNumber(label.slice(0, heading.origin(part.index)));
  return number === null ? null : { role: "part", number, title: title?.trim() ?? "" };
}

function bareReading(heading: HeadingLine): ParsedHeading | null {
  const undecorated = heading.line.replace(LEADING_DECORATION, "");
  const number = parseNumber(undecorated.replace(TRAILING_DECORATION, ""), true);
  if (number !== null) return { role: null, number, title: "", langs: [] };
  const [label, title] = heading.splitFrom(heading.line.length - undecorated.length);
  if (title === null || title.trim() === "" || !/^(?:\d{1,3}|[IVXLCDM]+)$/.test(label)) return null;
  const labelled = parseNumber(label, true);
  return labelled === null ? null : { role: null, number: labelled, title: title.trim(), langs: [] };
}

/** Reads a heading line with the French profile, then the English one, then as a bare number. */
export function parseHeading(text: string): ParsedHeading | null {
  const line = text.trim();
  if (line === "" || line.length > 200) return null;
  let first: Reading | null = null;
  const langs: Language[] = [];
  const heading = new HeadingLine(line);
  for (const profile of COMPILED) {
    const reading = readWith(profile, heading);
    if (!reading) continue;
    first ??= reading;
    langs.push(profile.lang);
  }
  return first ? { ...first, langs } : bareReading(heading);
}
