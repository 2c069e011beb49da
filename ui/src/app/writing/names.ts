// How the writer's name is compared with the names in the book's journals, and the initials
// shown for an author.

export type NameMatch = "same" | "close" | "different";

export const normaliseName = (text: string): string => text.normalize("NFC").trim().replace(/\s+/gu, " ").toLowerCase();

export const foldName = (text: string): string => normaliseName(text).normalize("NFD").replace(/\p{M}/gu, "");

export function compareNames(a: string, b: string): NameMatch {
  const left = normaliseName(a);
  const right = normaliseName(b);
  if (left === "" || right === "") return "close";
  if (left === right) return "same";
  return foldName(a) === foldName(b) ? "close" : "different";
}

export function isYourName(writerName: string, name: string): boolean {
  return writerName.trim() !== "" && name.trim() !== "" && compareNames(writerName, name) !== "different";
}

const isCapital = (character: string) => character === character.toUpperCase() && character !== character.toLowerCase();

export function initialsOf(name: string): string {
  const firsts = name
    .split(/\s+/u)
    .filter((piece) => piece !== "")
    .map((piece) => String.fromCodePoint(piece.codePointAt(0) as number));
  if (firsts.length === 0) return "";
  const capitals = firsts.filter(isCapital);
  return capitals.length > 0 ? capitals.slice(0, 2).join("") : (firsts[0] as string).toUpperCase();
}

/** The candidates with their initials, those whose name is close to the writer's first. */
export function orderCandidates<T extends { readonly name: string }>(
  writerName: string,
  candidates: readonly T[],
): (T & { initials: string; yourName: boolean })[] {
  const rows = candidates.map((candidate) => ({
    ...candidate,
    initials: initialsOf(candidate.name),
    yourName: isYourName(writerName, candidate.name),
  }));
  return [...rows.filter((row) => row.yourName), ...rows.filter((row) => !row.yourName)];
}
