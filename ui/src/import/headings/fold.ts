// Folding for comparisons that ignore accents, case and the spelling of word joins.

const COMBINING_MARK = /\p{M}/gu;

/** Accents dropped: Unicode NFD, then every combining mark removed. */
export const foldText = (text: string): string => text.normalize("NFD").replace(COMBINING_MARK, "");

/** Folded, lower case, trimmed, every run of white space and hyphens one hyphen: "Vingt et un" is "vingt-et-un". */
export const slugOf = (text: string): string =>
  foldText(text)
    .toLowerCase()
    .trim()
    .replace(/[\s-]+/gu, "-");

/**
 * The text folded and lower-cased character by character, with the index in the text of each
 * folded character, so that a match on the folded text can be cut out of the text itself.
 */
export function foldedWithOrigins(text: string): { folded: string; origins: number[] } {
  let folded = "";
  const origins: number[] = [];
  let at = 0;
  for (const char of text) {
    // An ASCII character has nothing to decompose: its fold is its lower case.
    const lowered = char.charCodeAt(0) < 0x80 ? char.toLowerCase() : foldText(char).toLowerCase();
    for (const piece of lowered) {
      folded += piece;
      for (let unit = 0; unit < piece.length; unit++) origins.push(at);
    }
    at += char.length;
  }
  origins.push(text.length);
  return { folded, origins };
}
