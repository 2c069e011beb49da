// Where an author's name is cut between given names and surname: the manuscript's running heads
// show the surname. The cuts the writer chose are kept per name by ../app/author.

/** Where the surname begins (the index of its first word), per name as `nameWords` joins it. */
export type AuthorCuts = Record<string, number>;

/** A name's words: trimmed, split at runs of white space. */
export const nameWords = (name: string): string[] =>
  name
    .trim()
    .split(/\s+/)
    .filter((word) => word !== "");

/** Words that stay with the surname when they stand before it, compared in lower case. */
export const SURNAME_PARTICLES: ReadonlySet<string> = new Set([
  "di",
  "de",
  "du",
  "des",
  "d’",
  "d'",
  "da",
  "dal",
  "del",
  "della",
  "dos",
  "das",
  "do",
  "van",
  "von",
  "der",
  "den",
  "ter",
  "ten",
  "le",
  "la",
  "lo",
  "mac",
  "mc",
  "bin",
  "ibn",
  "al",
  "el",
  "y",
  "zu",
  "af",
  "av",
]);

/** The index of the surname's first word: the last word with the particles before it, never the first word. */
export function defaultCut(words: readonly string[]): number {
  if (words.length < 2) return 0;
  let cut = words.length - 1;
  while (cut > 1 && SURNAME_PARTICLES.has(words[cut - 1]!.toLowerCase())) cut -= 1;
  return cut;
}

/** The kept cut of the name when it is a whole number inside the name, else the default cut. */
export function cutOf(name: string, cuts: AuthorCuts): number {
  const words = nameWords(name);
  const key = words.join(" ");
  const kept: unknown = Object.hasOwn(cuts, key) ? cuts[key] : undefined;
  const valid = words.length > 1 && Number.isInteger(kept) && (kept as number) >= 1 && (kept as number) < words.length;
  return valid ? (kept as number) : defaultCut(words);
}

export function surnameOf(name: string, cuts: AuthorCuts): string {
  return nameWords(name).slice(cutOf(name, cuts)).join(" ");
}

/** The cut kept between the first and the last gap of the name (0 for a name of one word). */
export function clampCut(name: string, cut: number): number {
  const count = nameWords(name).length;
  return count < 2 ? 0 : Math.min(Math.max(cut, 1), count - 1);
}
