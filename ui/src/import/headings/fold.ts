// Folding for comparisons that ignore accents, case and the spelling of word joins.

const COMBINING_MARK = /\p{M}/gu;
const ASCII = /^[\x00-\x7f]*$/;

export const isAscii = (text: string): boolean => ASCII.test(text);

/**
 * Accents dropped: Unicode NFD, then every combining mark removed. ASCII text is returned as it
 * is: no ASCII character decomposes, and none is a mark.
 */
export const foldText = (text: string): string =>
  isAscii(text) ? text : text.normalize("NFD").replace(COMBINING_MARK, "");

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
  const pieces: string[] = [];
  const origins: number[] = [];
  let at = 0;
  while (at < text.length) {
    let end = at;
    while (end < text.length && text.charCodeAt(end) < 0x80) end++;
    if (end > at) {
      // ASCII has nothing to decompose and lower-cases one character to one: a run of it is one piece.
      pieces.push(text.slice(at, end).toLowerCase());
      for (let unit = at; unit < end; unit++) origins.push(unit);
      at = end;
      continue;
    }
    const char = String.fromCodePoint(text.codePointAt(at)!);
    const lowered = foldText(char).toLowerCase();
    pieces.push(lowered);
    for (let unit = 0; unit < lowered.length; unit++) origins.push(at);
    at += char.length;
  }
  origins.push(text.length);
  return { folded: pieces.join(""), origins };
}
