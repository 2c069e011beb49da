// Heading lines in French and English: "Chapitre douze", "Part II: The Sea", "Deuxième partie",
// "Prologue", or a bare "3." — each read into its role, number and title.

import { foldedWithOrigins } from "./fold";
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
const LABEL_SEPARATOR = /\s*[:.–—]\s*|\s+-\s*|-\s+|\s+·\s+/u;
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

/** The text before and after the first label separator; the title is null when there is none. */
export function splitLabel(text: string): [string, string | null] {
  const separator = LABEL_SEPARATOR.exec(text);
  if (!separator) return [text, null];
  return [text.slice(0, separator.index), text.slice(separator.index + separator[0].length)];
}

type Reading = Omit<ParsedHeading, "langs">;

/** A line read by every profile: its fold, and its label before a separator, found once for all. */
class HeadingLine {
  readonly folded: string;
  readonly origins: readonly number[];
  #label: { label: string; title: string | null; folded: string } | undefined;

  constructor(readonly line: string) {
    ({ folded: this.folded, origins: this.origins } = foldedWithOrigins(line));
  }

  /**
   * The label and title, and the label's fold: the line's fold up to the label's end, since a line
   * is folded character by character.
   */
  get label(): { label: string; title: string | null; folded: string } {
    if (this.#label) return this.#label;
    const [label, title] = splitLabel(this.line);
    let cut = 0;
    while (this.origins[cut]! < label.length) cut++;
    return (this.#label = { label, title, folded: this.folded.slice(0, cut) });
  }
}

function readWith(profile: CompiledProfile, heading: HeadingLine): Reading | null {
  const { line, folded, origins } = heading;
  const original = (match: RegExpExecArray) => {
    const rest = match.groups?.rest;
    if (rest === undefined) return "";
    const start = match[0].length - rest.length;
    return line.slice(origins[start], origins[match[0].length]);
  };
  const numbered = profile.numbered.exec(folded);
  if (numbered) {
    const [label, title] = splitLabel(original(numbered));
    const number = parseNumber(label);
    return number === null ? null : { role: matchedRole(numbered), number, title: title?.trim() ?? "" };
  }
  const lone = profile.lone.exec(folded);
  if (lone) return { role: matchedRole(lone), number: null, title: original(lone).trim() };
  const { label, title, folded: foldedLabel } = heading.label;
  const part = profile.invertedPart.exec(foldedLabel);
  if (!part) return null;
  const number = parseNumber(label.slice(0, origins[part.index]));
  return number === null ? null : { role: "part", number, title: title?.trim() ?? "" };
}

function bareReading(line: string): ParsedHeading | null {
  const number = parseNumber(line.replace(LEADING_DECORATION, "").replace(TRAILING_DECORATION, ""), true);
  if (number !== null) return { role: null, number, title: "", langs: [] };
  const [label, title] = splitLabel(line.replace(LEADING_DECORATION, ""));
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
  return first ? { ...first, langs } : bareReading(line);
}
