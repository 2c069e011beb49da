// French punctuation in an export: the space a writer types before ; : ! ? » and after « becomes
// a narrow no-break space (U+202F), so that no export breaks a line there and leaves the sign
// alone at the start or the end of a line. Only the exported text changes, never the book.

const NARROW = "\u202F";
// Ordinary and no-break spaces, each kept as one narrow space so that offsets stay the same.
const BEFORE_CLOSING = /[ \u00A0]+(?=[;:!?»])/g;
const AFTER_OPENING = /(?<=«)[ \u00A0]+/g;

const narrowed = (spaces: string) => NARROW.repeat(spaces.length);

/** The text with those spaces narrowed; every other character, and the length, unchanged. */
export function narrowPunctuationSpaces(text: string): string {
  return text.replace(BEFORE_CLOSING, narrowed).replace(AFTER_OPENING, narrowed);
}
